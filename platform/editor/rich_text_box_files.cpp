// The editor's files: a document read and made on a worker and taken
// whole, and saves whose RTF is built, written and synced on workers.
#include "rich_text_box.h"

#include "document_loader.h"
#include "file_stamp.h"
#include "file_system.h"
#include "pictures.h"
#include "rtf/rtf.h"
#include "version_store.h"
#include "web_pictures.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFutureWatcher>
#include <QPointer>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>

#include <memory>
#include <type_traits>

// Runs work on a worker and gives its result. Meanwhile *busy is set and
// the window goes on painting and running its timers; with
// ExcludeUserInputEvents, input waits (the event filter keeps it while the
// page is busy) and is delivered after.
template <typename Work>
auto RichTextBox::onWorker(bool *busy, QEventLoop::ProcessEventsFlags flags, Work work)
{
    *busy = true;
    QFutureWatcher<std::invoke_result_t<Work>> watcher;
    QEventLoop wait;
    connect(&watcher, &QFutureWatcherBase::finished, &wait, &QEventLoop::quit);
    watcher.setFuture(QtConcurrent::run(std::move(work)));
    if (!watcher.isFinished())
        wait.exec(flags);
    *busy = false;
    giveBackInput();
    return watcher.result();
}

Editor::Loaded RichTextBox::loadFile(const QString &path, QString *error, FileStamp *stamp)
{
    return load([files = &files_, path](QByteArray *bytes, QString *why, FileStamp *read) {
        return files->readFile(path, bytes, why, read);
    }, path, error, stamp);
}

Editor::Loaded RichTextBox::loadData(const QByteArray &bytes, const QString &path, QString *error)
{
    return load([bytes](QByteArray *out, QString *, FileStamp *) {
        *out = bytes;
        return true;
    }, path, error, nullptr);
}

// Reading the file and making the document of it run on a worker, into a
// scratch document, so a file that fails to load leaves the editor's content
// as it was. Meanwhile the window goes on painting and its timers run;
// input waits until the page is in (it is delivered right after).
Editor::Loaded RichTextBox::load(const std::function<bool(QByteArray *, QString *, FileStamp *)> &read,
                                 const QString &path, QString *error, FileStamp *stamp)
{
    struct Outcome
    {
        QTextDocument *doc = nullptr;
        LoadOutcome load;
        bool read = false;
        QString readError;
        FileStamp stamp;
    };
    QThread *here = thread();
    const QFont font = this->font();
    Outcome o = onWorker(&loading_, QEventLoop::ExcludeUserInputEvents, [read, path, font, here] {
        Outcome o;
        QByteArray bytes;
        o.read = read(&bytes, &o.readError, &o.stamp);
        if (!o.read)
            return o;
        auto doc = std::make_unique<QTextDocument>();
        doc->setDefaultFont(font);
        o.load = loadDocument(bytes, path, doc.get());
        bytes.clear();
        if (o.load.kind == LoadOutcome::Failed)
            return o;
        doc->moveToThread(here);
        o.doc = doc.release();
        return o;
    });
    Loaded loaded = Loaded::Failed;
    if (!o.read) {
        *error = o.readError;
    } else if (!o.doc) {
        *error = o.load.error;
    } else {
        o.doc->setParent(this);
        adopt(o.doc);
        if (stamp)
            *stamp = o.stamp;
        if (o.load.damaged)
            *error = o.load.error;
        loaded = o.load.damaged ? Loaded::Damaged
                 : o.load.kind == LoadOutcome::Rtf ? Loaded::Rtf : Loaded::Imported;
    }
    return loaded;
}

void RichTextBox::adopt(QTextDocument *doc)
{
    // The editor deletes a replaced document it owns; one it doesn't own
    // but that was made here is ours to delete.
    QPointer<QTextDocument> old = document();
    doc->setModified(false);
    setDocument(doc);
    pacer_.watch(doc);
    zoom_.apply(doc);
    if (old && old->parent() == this)
        delete old.data();
    moveCursor(QTextCursor::Start);
}

bool RichTextBox::saveFile(const QString &path, QString *error, FileStamp *stamp)
{
    struct Outcome
    {
        bool saved = false;
        QString error;
        FileStamp stamp;
        QString versionError;
    };
    // The bytes are the document as it is now; writing and syncing them run
    // on a worker while the window goes on, typing included.
    QByteArray bytes = buildRtf();
    const quint64 editsBefore = edits_;
    const VersionStore::Policy policy = VersionStore::configuredPolicy();
    const Outcome o = onWorker(&saving_, QEventLoop::AllEvents, [files = &files_, versions = versions_, policy, path,
                                                                 bytes = std::move(bytes)]() mutable {
        Outcome o;
        // The version the save replaces; not keeping it never stops the save.
        if (versions)
            versions->keepBefore(path, bytes, &o.versionError);
        o.saved = files->writeFile(path, bytes, &o.error, &o.stamp);
        bytes = QByteArray();  // a big page is let go of here, not in the window
        if (versions && o.saved)
            versions->thin(policy);
        return o;
    });
    if (!o.versionError.isEmpty())
        Q_EMIT versionNotKept(o.versionError);
    if (!o.saved) {
        *error = o.error;
        return false;
    }
    if (stamp)
        *stamp = o.stamp;
    Q_EMIT fileWritten(path);
    // What was typed while the file was written is not in it.
    if (edits_ == editsBefore)
        document()->setModified(false);
    return true;
}

QByteArray RichTextBox::buildRtf()
{
    QTextDocument *doc = document();
    // A table brings its cell grid up to date when it is first asked after a
    // change: ask here, where the document lives, not on the worker.
    QList<QTextFrame *> frames{doc->rootFrame()};
    while (!frames.isEmpty()) {
        QTextFrame *frame = frames.takeLast();
        if (auto *table = qobject_cast<QTextTable *>(frame))
            table->cellAt(0, 0);
        frames += frame->childFrames();
    }
    webPictures_->hold(true);
    QByteArray rtf = onWorker(&building_, QEventLoop::ExcludeUserInputEvents, [doc] { return rtf::write(*doc); });
    webPictures_->hold(false);
    return rtf;
}

void RichTextBox::giveBackInput()
{
    for (const auto &[target, event] : std::as_const(deferred_))
        QCoreApplication::postEvent(target, event);
    deferred_.clear();
}

clippings::PictureFiles RichTextBox::readPicturesAhead(const QMimeData *source)
{
    const QStringList paths = clippings::offeredFiles(source);
    if (paths.isEmpty())
        return {};
    // A photo of many megabytes takes a while to read and decode: on a
    // worker, with input waiting as it does while a save reads the page.
    try {
        return onWorker(&building_, QEventLoop::ExcludeUserInputEvents,
                        [paths] { return clippings::readPictureFiles(paths); });
    } catch (...) {
        return {};  // read again, as the clipping goes in
    }
}
