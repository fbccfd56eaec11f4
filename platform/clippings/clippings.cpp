#include "clippings.h"

#include "links.h"
#include "mime_sources.h"
#include "pictures.h"
#include "rtf/rtf.h"
#include "scratch_document.h"
#include "selection_mime_data.h"

#include <QColor>
#include <QDateTime>
#include <QMimeData>
#include <QSettings>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextEdit>

#include <algorithm>
#include <new>
#include <optional>

namespace clippings {

namespace {

using namespace Qt::StringLiterals;
using namespace detail;

void insertPlainText(QTextCursor &cursor, QString text,
                     const std::optional<QTextCharFormat> &format = std::nullopt)
{
    text.replace(u"\r\n"_s, u"\n"_s);
    text.replace(u'\r', u'\n');
    text.remove(QChar(0));
    if (format)
        cursor.insertText(text, *format);
    else
        cursor.insertText(text);
}

// What a paste puts at the cursor: the scratch document as it is, or only
// what it is made of, dressed as the page at the caret.
struct Target
{
    QTextCursor &cursor;
    PasteMode mode;
    QTextCharFormat page;
    QList<WebPicture> *webPictures = nullptr;
};

// The links marked in the scratch document as web pictures, found again in
// the editor's document between from and to; the marks come off (within
// the paste's step for undo).
void collectWebPictures(Target &to, int from, int end, const QList<WebPictureLink> &links)
{
    QTextDocument *doc = to.cursor.document();
    struct Found { int position, length; QTextCharFormat format; };
    QList<Found> found;
    for (QTextBlock block = doc->findBlock(from); block.isValid() && block.position() < end;
         block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.position() >= end || fragment.position() + fragment.length() <= from)
                continue;
            if (webPictureIndex(fragment.charFormat()) >= 0)
                found.append({fragment.position(), fragment.length(), fragment.charFormat()});
        }
    }
    for (Found &f : found) {
        const int index = webPictureIndex(f.format);
        QTextCursor link(doc);
        link.setPosition(f.position);
        link.setPosition(f.position + f.length, QTextCursor::KeepAnchor);
        const QString text = link.selectedText();
        clearWebPictureIndex(f.format);
        link.setCharFormat(f.format);
        if (!to.webPictures || index >= links.size())
            continue;
        QTextCursor at(doc);
        at.setPosition(f.position);
        const WebPictureLink &web = links[index];
        to.webPictures->append({web.url, at, text, web.requested, web.around});
    }
}

void insertScratch(Target &to, QTextDocument &scratch, const QList<WebPictureLink> &webLinks = {})
{
    if (to.mode == PasteMode::StructureOnly)
        keepStructureOnly(scratch, to.page);
    const int from = to.cursor.selectionStart();
    to.cursor.insertFragment(QTextDocumentFragment(&scratch));
    if (!webLinks.isEmpty())
        collectWebPictures(to, from, to.cursor.position(), webLinks);
}

// The format typed text takes at the caret, without the link or picture
// the caret may stand after.
QTextCharFormat typingFormat(const QTextEdit *editor)
{
    QTextCharFormat format = editor->currentCharFormat();
    format.setAnchor(false);
    format.clearProperty(QTextFormat::AnchorHref);
    format.clearProperty(QTextFormat::AnchorName);
    format.clearProperty(QTextFormat::ImageName);
    format.clearProperty(QTextFormat::ImageWidth);
    format.clearProperty(QTextFormat::ImageHeight);
    format.setObjectType(QTextFormat::NoObject);
    return format;
}

// An office program's RTF on offer, read by the same reader as the files
// into scratch: false when there is none (or none the reader takes). A
// read that runs out of memory fails the paste as a whole.
bool readOfferedRtf(const QMimeData *source, QTextDocument &scratch)
{
    for (const QString &format : rtfFormats()) {
        if (!source->hasFormat(format))
            continue;
        scratch.clear();
        const rtf::ReadResult read = rtf::read(source->data(format), &scratch);
        if (read.status == rtf::ReadResult::Failed)
            throw std::bad_alloc();
        if (read.status != rtf::ReadResult::NotRtf && !scratch.isEmpty())
            return true;
    }
    return false;
}

// The text a clipping holds: the plain text on offer, else the text of its
// richer forms.
QString textOf(const QMimeData *source)
{
    if (const auto *own = dynamic_cast<const SelectionData *>(source))
        return own->fragment().toPlainText();
    if (auto text = plainText(source); text && !text->isEmpty())
        return *text;
    const QString html = htmlOf(source);
    if (!html.trimmed().isEmpty()) {
        const ScratchDocument loadsNothing;
        return QTextDocumentFragment::fromHtml(html, &loadsNothing).toPlainText();
    }
    if (QTextDocument scratch; readOfferedRtf(source, scratch))
        return scratch.toPlainText();
    QStringList links;
    for (const QUrl &url : offeredUrls(source))
        links << (url.isLocalFile() ? url.toLocalFile() : url.toString());
    return links.join(u'\n');
}

// Under a web clipping, where it came from: 出典: the page's title (or
// address) as a link, and when it was clipped, small and grey, as text of
// the page like any other. What is typed next has the page's format again.
void insertSourceLine(Target &to, const WebSource &from)
{
    QTextCharFormat line = to.page;
    line.setFontPointSize(qMax(6.0, (to.page.fontPointSize() > 0 ? to.page.fontPointSize() : 11.0) * 0.75));
    line.setForeground(QColor(0x80, 0x80, 0x80));
    line.setAnchor(false);
    line.setAnchorHref(QString());
    line.setFontUnderline(false);
    to.cursor.insertBlock(QTextBlockFormat(), line);
    to.cursor.insertText(u"出典: "_s, line);
    QTextCharFormat link = line;
    link.setAnchor(true);
    link.setAnchorHref(from.url.toString(QUrl::FullyEncoded));
    link.setFontUnderline(true);
    to.cursor.insertText(from.title.isEmpty() ? from.url.toDisplayString() : from.title, link);
    to.cursor.insertText(u" (%1)"_s.arg(QDateTime::currentDateTime().toString(u"yyyy-MM-dd HH:mm"_s)), line);
    to.cursor.setCharFormat(to.page);
}

bool sourceLinesWanted()
{
    return QSettings().value(u"clippings/sourceLine"_s, true).toBool();
}

// Inserts what source offers, the richest form first; false when it offers
// nothing the editor can take.
bool insertAt(QTextEdit *editor, QTextCursor &cursor, const QMimeData *source, PasteMode mode,
              QList<WebPicture> *webPictures, const PictureFiles *readAhead)
{
    Target to{cursor, mode, typingFormat(editor), webPictures};
    if (mode == PasteMode::TextOnly) {
        QString text = textOf(source);
        text.remove(QChar::ObjectReplacementCharacter);
        if (text.isEmpty())
            return false;
        insertPlainText(cursor, text, to.page);
        return true;
    }

    // Copied or dragged inside this program: the selection as it was.
    if (const auto *own = dynamic_cast<const SelectionData *>(source)) {
        QTextDocument scratch;
        QTextCursor(&scratch).insertFragment(own->fragment());
        resolvePictures(editor, scratch, [own](const QTextImageFormat &format) -> Resolved {
            return {own->pictureNamed(format.name()), {}};
        });
        insertScratch(to, scratch);
        return true;
    }

    // An office program's RTF.
    if (QTextDocument scratch; readOfferedRtf(source, scratch)) {
        // Office programs end even a few copied words with a paragraph mark;
        // pasted into a line, they should stay in it.
        if (scratch.blockCount() > 1 && scratch.lastBlock().length() <= 1) {
            QTextCursor end(&scratch);
            end.movePosition(QTextCursor::End);
            end.deletePreviousChar();
        }
        resolvePictures(editor, scratch, [&scratch](const QTextImageFormat &format) -> Resolved {
            return {ownPicture(scratch, format), {}};
        });
        insertScratch(to, scratch);
        return true;
    }

    const QString html = htmlOf(source);
    if (!html.trimmed().isEmpty()) {
        ScratchDocument scratch;
        scratch.setHtml(html);
        const auto from = webSourceOf(source);
        const Resolver resolve = htmlResolver(editor, from.has_value());
        // A copied picture often comes as its address in HTML beside the
        // picture itself: the picture is what the user wants.
        bool useImageInstead = false;
        if (blank(scratch) && hasImageData(source)) {
            for (const ImageAt &image : imagesIn(scratch))
                useImageInstead = useImageInstead || !resolve(image.format).picture;
        }
        if (!useImageInstead && !scratch.isEmpty()) {
            dropBackgrounds(scratch);
            QList<WebPictureLink> webLinks;
            resolvePictures(editor, scratch, resolve, &webLinks);
            if (!scratch.isEmpty()) {
                insertScratch(to, scratch, webLinks);
                if (from && sourceLinesWanted())
                    insertSourceLine(to, *from);
                return true;
            }
        }
    }

    const QList<QUrl> urls = offeredUrls(source);
    const bool allLocal = !urls.isEmpty() && std::all_of(urls.cbegin(), urls.cend(), [](const QUrl &u) {
        return u.isLocalFile();
    });
    if (allLocal) {
        insertUrls(editor, cursor, urls, readAhead);
        return true;
    }

    if (auto pic = offeredImage(source)) {
        cursor.insertImage(addPicture(editor, *pic));
        return true;
    }

    if (!urls.isEmpty()) {
        insertUrls(editor, cursor, urls, readAhead);
        return true;
    }

    if (auto text = plainText(source); text && !text->isEmpty()) {
        insertPlainText(cursor, *text);
        return true;
    }
    return false;
}

} // namespace

bool canInsert(const QMimeData *source)
{
    if (!source)
        return false;
    if (dynamic_cast<const SelectionData *>(source))
        return true;
    if (source->hasHtml() || source->hasText() || !offeredUrls(source).isEmpty()
        || hasImageData(source))
        return true;
    const QStringList formats = source->formats();
    for (const QString &format : formats) {
        if (rtfFormats().contains(format) || format.startsWith(u"text/plain"_s)
            || format == u"UTF8_STRING"_s)
            return true;
    }
    return false;
}

QStringList offeredFiles(const QMimeData *source)
{
    QStringList paths;
    if (source)
        for (const QUrl &url : offeredUrls(source))
            if (url.isLocalFile())
                paths += url.toLocalFile();
    return paths;
}

PictureFiles readPictureFiles(const QStringList &paths)
{
    PictureFiles read;
    for (const QString &path : paths)
        read.insert(path, pictureFile(path));
    return read;
}

bool insert(QTextEdit *editor, const QMimeData *source, PasteMode mode, QList<WebPicture> *webPictures,
            const PictureFiles *readAhead)
{
    if (!source)
        return false;
    QTextDocument *doc = editor->document();
    const int undoSteps = doc->availableUndoSteps();
    QTextCursor cursor = editor->textCursor();
    cursor.beginEditBlock();
    bool inserted = false;
    try {
        inserted = insertAt(editor, cursor, source, mode, webPictures, readAhead);
    } catch (...) {
        // A clipping too big for the memory there is: whatever part of it
        // went in comes out again, and the paste has not happened.
        qWarning("clippings: a paste failed (out of memory)");
        if (webPictures)
            webPictures->clear();
        try {
            cursor.endEditBlock();
            if (doc->availableUndoSteps() > undoSteps)
                doc->undo();
        } catch (...) {
        }
        return false;
    }
    cursor.endEditBlock();
    if (inserted) {
        editor->setTextCursor(cursor);
        editor->ensureCursorVisible();
    }
    return inserted;
}

QMimeData *fromSelection(const QTextEdit *editor)
{
    return new detail::SelectionData(*editor->document(), editor->textCursor().selection());
}

} // namespace clippings
