/*
 * Fetches the web pictures a paste left as links and puts each in its link's place. take queues a
 * batch, and after the current event askNext decides by the stored setting or by asking; fetch
 * groups links by address so each address is downloaded once, arrived hands the bytes to a worker
 * for decode, and decoded passes the result to place for every link waiting on that address. While
 * held, results are parked and questions postponed until hold(false). settle lowers the pending
 * count and emits settled, for a picture declined, failed or placed.
 */
#include "web_pictures.h"

#include "pictures.h"
#include "rtf/picture.h"
#include "scratch_document.h"

#include <QBuffer>
#include <QCheckBox>
#include <QFutureWatcher>
#include <QImageReader>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QtConcurrent/QtConcurrentRun>

#include <utility>

namespace clippings {

namespace {

using namespace Qt::StringLiterals;

const QString policy_key = u"clippings/fetchPictures"_s;

// Whether every character of the text at [from, from + length) is a link to
// href.
bool allLinkTo(QTextDocument *doc, int from, int length, const QString &href)
{
    // Walks every block the range touches and, in each, only the fragments overlapping [from, from
    // + length); a picture, unlinked text or a link elsewhere means the text was changed. With
    // from 10 and length 5, a fragment at 8 of length 3 is checked, one at 15 is skipped.
    for (QTextBlock block = doc->findBlock(from); block.isValid() && block.position() < from + length;
         block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.position() >= from + length || fragment.position() + fragment.length() <= from)
                continue;
            const QTextCharFormat format = fragment.charFormat();
            if (format.isImageFormat() || !format.isAnchor() || format.anchorHref() != href)
                return false;
        }
    }
    return true;
}

} // namespace

// The setting holds "ask", "always" or "never"; anything else, or no value, reads as Ask.
WebPictures::Policy WebPictures::policy()
{
    const QString value = QSettings().value(policy_key, u"ask"_s).toString();
    if (value == u"always"_s)
        return Policy::Always;
    if (value == u"never"_s)
        return Policy::Never;
    return Policy::Ask;
}

void WebPictures::setPolicy(Policy policy)
{
    QSettings().setValue(policy_key, policy == Policy::Always  ? u"always"_s
                                     : policy == Policy::Never ? u"never"_s
                                                               : u"ask"_s);
}

WebPictures::WebPictures(QTextEdit *editor)
    : QObject(editor), editor_(editor), downloader_(this)
{
    // The default question is the message box below, over the editor's window; setAsk replaces it.
    ask_ = [this](int count) { return askToFetchPictures(editor_->window(), count); };
    // Every download, failed or not, comes back through arrived.
    connect(&downloader_, &PictureDownloader::done, this, &WebPictures::arrived);
}

int WebPictures::pending() const
{
    return pending_;
}

void WebPictures::take(const QList<WebPicture> &pictures)
{
    if (pictures.isEmpty())
        return;
    QTextDocument *doc = editor_->document();
    // The revision and undo count right after the paste let place tell whether anything happened
    // since, so a picture may join the paste's undo step.
    auto batch = std::make_shared<Batch>(Batch{pictures, doc->revision(), doc->availableUndoSteps()});
    // pending_ counts pictures, not batches, and only falls in settle.
    pending_ += int(pictures.size());
    toAsk_.append(batch);
    // Not from inside the paste (a drop, say): its text is in the page first.
    QMetaObject::invokeMethod(this, &WebPictures::askNext, Qt::QueuedConnection);
}

void WebPictures::askNext()
{
    // One question at a time; none while the page is being read for a save.
    if (asking_ || held_)
        return;
    // asking_ stops a second question while the box's own event loop runs, where another queued
    // askNext can fire; batches taken meanwhile join toAsk_ and this loop reaches them after the
    // answer.
    while (!toAsk_.isEmpty()) {
        const BatchPtr batch = toAsk_.takeFirst();
        bool wanted = false;
        switch (policy()) {
        case Policy::Always: wanted = true; break;
        case Policy::Never: wanted = false; break;
        case Policy::Ask: {
            asking_ = true;
            const QPointer<WebPictures> self(this);
            const Answer answer = ask_(int(batch->pictures.size()));
            // The question's event loop can see this object destroyed; then nothing more may be
            // touched and the batch is left unsettled.
            if (!self)
                return;
            asking_ = false;
            // policy() is read per batch, so a remembered answer also decides batches still queued
            // in this loop.
            if (answer.remember)
                setPolicy(answer.fetch ? Policy::Always : Policy::Never);
            wanted = answer.fetch;
            break;
        }
        }
        if (wanted) {
            fetch(batch);
        } else {
            // A declined picture settles as not placed; its link stays in the text.
            for (const WebPicture &picture : std::as_const(batch->pictures))
                settle(picture.url, false);
        }
    }
}

void WebPictures::fetch(const BatchPtr &batch)
{
    for (const WebPicture &picture : std::as_const(batch->pictures)) {
        // fetching_ maps an address to each link waiting for it; operator[] makes the list on
        // first use.
        QList<Waiting> &waiting = fetching_[picture.url];
        waiting.append({picture, batch});
        // The same address twice (in this paste or an earlier one still
        // under way) is fetched once.
        if (waiting.size() == 1)
            downloader_.get(picture.url);
    }
}

void WebPictures::arrived(const QUrl &url, const QByteArray &bytes, const QString &failure)
{
    // A failure or an empty body settles every link waiting on this address as not placed, through
    // decoded with no picture.
    if (!failure.isEmpty() || bytes.isEmpty()) {
        qInfo("clippings: picture not fetched: %s: %s", qPrintable(url.toDisplayString()),
              qPrintable(failure));
        decoded(url, std::nullopt);
        return;
    }
    // Decoding runs on a worker thread; the watcher, a child of this object, brings the result
    // back here and is deleted afterwards.
    auto *watcher = new QFutureWatcher<std::optional<Decoded>>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, url] {
        watcher->deleteLater();
        decoded(url, watcher->result());
    });
    watcher->setFuture(QtConcurrent::run(&WebPictures::decode, bytes));
}

std::optional<WebPictures::Decoded> WebPictures::decode(const QByteArray &bytes)
{
    // On a worker: as documents keep pictures (PNG and JPEG as they came),
    // decoded for drawing by the same code as any picture, in a document of
    // the worker's own.
    const std::optional<detail::Picture> pic = detail::storable(bytes);
    // Only PNG and JPEG go on; other kinds, and bytes storable rejects, count as no picture.
    if (!pic || (pic->kind != picture::Kind::Png && pic->kind != picture::Kind::Jpeg))
        return std::nullopt;
    {
        // A picture that doesn't decode is no picture (picture::add would
        // draw a placeholder for it).
        QBuffer buffer;
        buffer.setData(pic->bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        const QSize size = reader.size();
        // The check reads the picture at most 64 pixels on its longer side: a 4000×3000 picture is
        // read at 64×48.
        if (size.isValid() && qMax(size.width(), size.height()) > 64)
            reader.setScaledSize(size.scaled(64, 64, Qt::KeepAspectRatio));
        if (reader.read().isNull())
            return std::nullopt;
    }
    // The picture is added to a document made on this worker, and the image that document's
    // resource returns is what the editor's document will draw.
    detail::ScratchDocument scratch;
    Decoded out;
    out.bytes = pic->bytes;
    out.size = pic->size;
    out.format = picture::add(&scratch, pic->bytes, pic->kind);
    out.image = qvariant_cast<QImage>(scratch.resource(QTextDocument::ImageResource, QUrl(out.format.name())));
    if (out.image.isNull())
        return std::nullopt;
    return out;
}

void WebPictures::decoded(const QUrl &url, const std::optional<Decoded> &picture)
{
    // While held the page may not change: the result waits, and fetching_ keeps its waiters until
    // hold(false) replays it.
    if (held_) {
        arrivedWhileHeld_.append({url, picture});
        return;
    }
    // take removes the address, so a later paste of it starts a new download.
    const QList<Waiting> waiting = fetching_.take(url);
    // Each waiting link settles once, placed only if the picture decoded and place succeeded.
    for (const Waiting &w : waiting)
        settle(url, picture && place(w.picture, *w.batch, *picture));
}

bool WebPictures::place(const WebPicture &picture, Batch &batch, const Decoded &decoded)
{
    QTextDocument *doc = editor_->document();
    // Another page is open now, or the link has gone or been changed.
    if (picture.at.isNull() || picture.at.document() != doc || picture.text.isEmpty())
        return false;
    const int from = picture.at.position();
    const int length = int(picture.text.size());
    // characterCount includes the final paragraph separator: with a count of 100, the link must
    // end by position 99.
    if (from + length > doc->characterCount() - 1)
        return false;
    QTextCursor link(doc);
    link.setPosition(from);
    link.setPosition(from + length, QTextCursor::KeepAnchor);
    // Unless the text is the same and every character still links to the picture's address, the
    // link is left as the user made it.
    if (link.selectedText() != picture.text
        || !allLinkTo(doc, from, length, picture.url.toString(QUrl::FullyEncoded)))
        return false;

    // The size the clipping asked for, else the picture's own, passed through shownSize.
    const QSizeF shown = detail::shownSize(editor_, detail::requestedSize(picture.requested, decoded.size));
    // Stores the original bytes under the picture's name; drawing a
    // metafile's placeholder costs next to nothing, and the picture decoded
    // on the worker takes its place.
    const QTextImageFormat stored = picture::add(doc, decoded.bytes, picture::Kind::Emf, shown);
    // The names must match so the worker's image, added next, replaces the resource picture::add
    // just stored for these bytes.
    Q_ASSERT(stored.name() == decoded.format.name());
    doc->addResource(QTextDocument::ImageResource, QUrl(decoded.format.name()), decoded.image);
    QTextImageFormat format = decoded.format;
    format.setWidth(shown.width());
    format.setHeight(shown.height());
    // The link the picture was wrapped in becomes the image's own link.
    if (!picture.around.isEmpty()) {
        format.setAnchor(true);
        format.setAnchorHref(picture.around);
    }

    // Nothing changed since the paste: the picture is part of its step for
    // undo. Otherwise a step of its own, after what was typed.
    const bool join = doc->revision() == batch.revision && doc->availableUndoSteps() == batch.undoSteps
                      && doc->availableRedoSteps() == 0 && doc->isModified();
    if (join)
        link.joinPreviousEditBlock();
    else
        link.beginEditBlock();
    // Inserting over the selected link text replaces it with the picture.
    link.insertImage(format);
    link.endEditBlock();
    if (!doc->isModified())
        doc->setModified(true);
    // A second picture of the same paste arriving next, with nothing else in between, joins the
    // same step.
    batch.revision = doc->revision();
    batch.undoSteps = doc->availableUndoSteps();
    return true;
}

void WebPictures::settle(const QUrl &url, bool placed)
{
    --pending_;
    Q_EMIT settled(url, placed);
}

void WebPictures::hold(bool held)
{
    held_ = held;
    if (held)
        return;
    // Results parked while held are replayed in arrival order; std::exchange empties the list
    // before they are.
    const auto arrived = std::exchange(arrivedWhileHeld_, {});
    for (const auto &[url, picture] : arrived)
        decoded(url, picture);
    // Postponed questions are asked after the current event, not inside the release.
    if (!toAsk_.isEmpty())
        QMetaObject::invokeMethod(this, &WebPictures::askNext, Qt::QueuedConnection);
}

WebPictures::Answer askToFetchPictures(QWidget *parent, int count)
{
    QMessageBox box(parent);
    box.setObjectName(u"fetch_pictures"_s);
    box.setWindowTitle(u"画像の取得"_s);
    box.setIcon(QMessageBox::Question);
    box.setText(u"この貼り付けに含まれる画像 %1 枚をインターネットから取得しますか？"_s.arg(count));
    box.setInformativeText(u"取得しない画像は、そのアドレスへのリンクのまま残ります。"_s);
    QPushButton *fetch = box.addButton(u"取得する"_s, QMessageBox::AcceptRole);
    QPushButton *skip = box.addButton(u"取得しない"_s, QMessageBox::RejectRole);
    fetch->setObjectName(u"fetch"_s);
    skip->setObjectName(u"skip"_s);
    box.setDefaultButton(fetch);
    box.setEscapeButton(skip);
    auto *remember = new QCheckBox(u"今後も同じようにする"_s);
    remember->setObjectName(u"remember"_s);
    box.setCheckBox(remember);
    box.exec();
    // Only a click on the fetch button means fetching; Escape or closing the box counts as
    // skipping.
    return {box.clickedButton() == fetch, remember->isChecked()};
}

} // namespace clippings
