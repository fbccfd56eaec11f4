#include "clippings.h"

#include "document_loader.h"
#include "rtf/picture.h"
#include "rtf/rtf.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QImageReader>
#include <QMimeData>
#include <QPalette>
#include <QStringDecoder>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextEdit>
#include <QTextTable>
#include <QUrl>

#include <functional>
#include <new>
#include <optional>

namespace clippings {

namespace {

using namespace Qt::StringLiterals;

// Files larger than this are linked to, never read in as pictures.
constexpr qint64 max_picture_file = qint64(512) * 1024 * 1024;

const QString picture_scheme = u"petario-picture"_s;

// ---------------------------------------------------------------- pictures

struct Picture
{
    QByteArray bytes;     // as the document keeps them; empty when not a picture
    picture::Kind kind = picture::Kind::Png;
    QSizeF size;          // the size to show it at, in logical pixels
};

// The picture in bytes, the way documents keep pictures: PNG and JPEG as
// they came; a lossy WebP photo as JPEG, which keeps it about as small;
// anything else Qt reads (GIF, BMP, lossless WebP...) as PNG.
std::optional<Picture> storable(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    if (!reader.canRead())
        return std::nullopt;

    Picture result;
    if (picture::sniff(bytes, &result.kind)) {
        const QSize size = reader.size();
        if (!size.isValid())
            return std::nullopt;
        result.bytes = bytes;
        result.size = size;
        return result;
    }

    const bool lossyWebp = reader.format() == "webp" && bytes.mid(12, 4) == "VP8 ";
    QImage image;
    if (!reader.read(&image) || image.isNull())
        return std::nullopt;
    QBuffer out(&result.bytes);
    out.open(QIODevice::WriteOnly);
    if (lossyWebp && !image.hasAlphaChannel()) {
        image.save(&out, "JPEG", 92);
        result.kind = picture::Kind::Jpeg;
    } else {
        image.save(&out, "PNG");
        result.kind = picture::Kind::Png;
    }
    result.size = image.size();
    return result;
}

std::optional<Picture> pictureFile(const QString &path)
{
    const QFileInfo info(path);
    if (!info.isFile() || info.size() > max_picture_file)
        return std::nullopt;
    if (QImageReader::imageFormat(path).isEmpty())
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return storable(file.readAll());
}

// The width a picture may take in the editor before it is scaled down.
double availableWidth(const QTextEdit *editor)
{
    // What the user sees of the page; lines may wrap further out than that.
    double width = editor->viewport()->width();
    if (editor->lineWrapMode() == QTextEdit::FixedPixelWidth)
        width = qMin(width, double(editor->lineWrapColumnOrWidth()));
    width -= 2 * editor->document()->documentMargin() + 2;
    return qMax(width, 16.0);
}

QSizeF fitted(QSizeF size, double width)
{
    if (size.width() > width)
        return QSizeF(width, size.height() * width / size.width());
    return size;
}

// Adds the picture to the editor's document and returns the format that
// shows it.
QTextImageFormat addPicture(QTextEdit *editor, const Picture &pic)
{
    QTextDocument *doc = editor->document();
    const QSizeF shown = fitted(pic.size, availableWidth(editor));
    return picture::add(doc, pic.bytes, pic.kind, shown);
}

// ---------------------------------------------------------------- links

QTextCharFormat linkFormat(QTextCharFormat format, const QUrl &url)
{
    format.setAnchor(true);
    format.setAnchorHref(url.toString(QUrl::FullyEncoded));
    format.setForeground(QGuiApplication::palette().link());
    format.setFontUnderline(true);
    return format;
}

void insertLink(QTextCursor &cursor, const QUrl &url, const QString &text)
{
    const QTextCharFormat plain = cursor.charFormat();
    cursor.insertText(text, linkFormat(plain, url));
    // What is typed after the link is not part of it.
    cursor.setCharFormat(plain);
}

QString linkText(const QUrl &url)
{
    if (url.isLocalFile()) {
        const QString name = QFileInfo(url.toLocalFile()).fileName();
        if (!name.isEmpty())
            return name;
    }
    return url.toDisplayString();
}

// ---------------------------------------------------------------- text

QString decodeWith(const QByteArray &bytes, const QByteArray &charset)
{
    QStringDecoder decoder(charset.constData());
    if (!decoder.isValid())
        return decodeText(bytes);
    QString text = decoder.decode(bytes);
    if (text.startsWith(QChar::ByteOrderMark))
        text.remove(0, 1);
    return text;
}

QByteArray charsetOf(const QString &mimeType)
{
    const int at = mimeType.indexOf(u"charset="_s, 0, Qt::CaseInsensitive);
    if (at < 0)
        return {};
    QString name = mimeType.mid(at + 8).section(u';', 0, 0).trimmed();
    name.remove(u'"');
    return name.toLatin1();
}

// The plain text on offer, in whichever encoding it was declared in.
std::optional<QString> plainText(const QMimeData *source)
{
    const QStringList formats = source->formats();
    auto take = [&](const QString &format) -> QString {
        const QByteArray charset = charsetOf(format);
        const QByteArray bytes = source->data(format);
        return charset.isEmpty() ? decodeText(bytes) : decodeWith(bytes, charset);
    };
    for (const QString &format : formats)
        if (format.compare(u"text/plain;charset=utf-8"_s, Qt::CaseInsensitive) == 0)
            return take(format);
    for (const QString &format : formats)
        if (format.startsWith(u"text/plain;"_s, Qt::CaseInsensitive) && !charsetOf(format).isEmpty())
            return take(format);
    // Undeclared: a byte-order mark, UTF-8, or the Japanese ANSI code page.
    if (source->hasFormat(u"text/plain"_s))
        return decodeText(source->data(u"text/plain"_s));
    if (source->hasText())
        return source->text();
    for (const QString &format : formats)
        if (format == u"UTF8_STRING"_s)
            return decodeWith(source->data(format), "UTF-8");
    return std::nullopt;
}

void insertPlainText(QTextCursor &cursor, QString text)
{
    text.replace(u"\r\n"_s, u"\n"_s);
    text.replace(u'\r', u'\n');
    text.remove(QChar(0));
    cursor.insertText(text);
}

// ---------------------------------------------------------------- HTML

QString clipboardHtml(const QByteArray &bytes)
{
    // Some browsers hand over their HTML as UTF-16 without a byte-order mark.
    if (bytes.size() >= 4 && bytes[0] != 0 && bytes[1] == 0 && bytes[3] == 0)
        return decodeWith(bytes, "UTF-16LE");
    QString html = decodeHtml(bytes);
    if (html.startsWith(QChar::ByteOrderMark))
        html.remove(0, 1);
    // The clipboard's HTML on some systems starts with a header of offsets.
    if (html.startsWith(u"Version:"_s)) {
        const int start = html.indexOf(u'<');
        html = start < 0 ? QString() : html.mid(start);
    }
    return html;
}

std::optional<Picture> dataUrlPicture(const QString &url)
{
    const int comma = url.indexOf(u',');
    if (comma < 0)
        return std::nullopt;
    const QString header = url.left(comma);
    const QByteArray payload = url.mid(comma + 1).toLatin1();
    const QByteArray bytes = header.endsWith(u";base64"_s, Qt::CaseInsensitive)
                                 ? QByteArray::fromBase64(QByteArray::fromPercentEncoding(payload))
                                 : QByteArray::fromPercentEncoding(payload);
    // Metafiles only come from this program's own copies.
    if (header.contains(u"image/x-wmf"_s) || header.contains(u"image/x-emf"_s)) {
        Picture pic;
        pic.bytes = bytes;
        pic.kind = header.contains(u"image/x-wmf"_s) ? picture::Kind::Wmf : picture::Kind::Emf;
        return pic;
    }
    return storable(bytes);
}

// ------------------------------------------------- the scratch document

// What stands in a clipping's place of a picture: the picture itself, a link
// to where it is, or nothing.
struct Resolved
{
    std::optional<Picture> picture;
    QUrl link;
};

using Resolver = std::function<Resolved(const QTextImageFormat &)>;

struct ImageAt
{
    int position;
    QTextImageFormat format;
};

QList<ImageAt> imagesIn(const QTextDocument &doc)
{
    QList<ImageAt> images;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.charFormat().isImageFormat())
                continue;
            // Adjacent equal pictures share one fragment: one entry each.
            for (int i = 0; i < fragment.length(); ++i)
                images.append({fragment.position() + i, fragment.charFormat().toImageFormat()});
        }
    }
    return images;
}

// The size a clipping asked a picture to be shown at, if it asked.
QSizeF requestedSize(const QTextImageFormat &format, QSizeF natural)
{
    const double w = format.width();
    const double h = format.height();
    if (w > 0 && h > 0)
        return QSizeF(w, h);
    if (w > 0 && natural.width() > 0)
        return QSizeF(w, natural.height() * w / natural.width());
    if (h > 0 && natural.height() > 0)
        return QSizeF(natural.width() * h / natural.height(), h);
    return natural;
}

// Replaces the pictures of the scratch document by pictures of the editor's
// document, or by links where they can't be had.
void resolvePictures(QTextEdit *editor, QTextDocument &scratch, const Resolver &resolve)
{
    const QList<ImageAt> images = imagesIn(scratch);
    // From the end, so that a link longer than its picture shifts nothing
    // still to be done.
    for (auto it = images.crbegin(); it != images.crend(); ++it) {
        QTextCursor cursor(&scratch);
        cursor.setPosition(it->position);
        cursor.setPosition(it->position + 1, QTextCursor::KeepAnchor);
        Resolved found = resolve(it->format);
        if (found.picture) {
            Picture pic = *found.picture;
            pic.size = requestedSize(it->format, pic.size);
            QTextImageFormat format = addPicture(editor, pic);
            if (it->format.isAnchor()) {
                format.setAnchor(true);
                format.setAnchorHref(it->format.anchorHref());
            }
            cursor.insertImage(format);
        } else if (found.link.isValid() && !found.link.isEmpty()) {
            QTextCharFormat around = it->format;
            around.clearProperty(QTextFormat::ImageName);
            around.clearProperty(QTextFormat::ImageWidth);
            around.clearProperty(QTextFormat::ImageHeight);
            around.setObjectType(QTextFormat::NoObject);
            cursor.insertText(linkText(found.link), linkFormat(QTextCharFormat(around), found.link));
        } else {
            cursor.removeSelectedText();
        }
    }
}

bool nearWhite(const QBrush &brush)
{
    return brush.style() != Qt::NoBrush && brush.color().lightnessF() > 0.9;
}

// A web page's backgrounds stay with the page. Text the page drew light on a
// dark background gets the document's own colour, or it would vanish.
void dropBackgrounds(QTextDocument &scratch)
{
    struct Change { int from, to; QTextCharFormat format; };
    QList<Change> chars;
    QList<QPair<int, QTextBlockFormat>> blocks;
    for (QTextBlock block = scratch.begin(); block.isValid(); block = block.next()) {
        QTextBlockFormat blockFormat = block.blockFormat();
        if (blockFormat.hasProperty(QTextFormat::BackgroundBrush)) {
            blockFormat.clearBackground();
            blocks.append({block.position(), blockFormat});
        }
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            QTextCharFormat format = fragment.charFormat();
            const bool background = format.hasProperty(QTextFormat::BackgroundBrush);
            const bool light = format.hasProperty(QTextFormat::ForegroundBrush)
                               && nearWhite(format.foreground());
            if (!background && !light)
                continue;
            format.clearBackground();
            if (light)
                format.clearForeground();
            chars.append({fragment.position(), fragment.position() + fragment.length(), format});
        }
    }
    QTextCursor cursor(&scratch);
    for (const auto &[position, format] : blocks) {
        cursor.setPosition(position);
        cursor.setBlockFormat(format);
    }
    for (const Change &change : chars) {
        cursor.setPosition(change.from);
        cursor.setPosition(change.to, QTextCursor::KeepAnchor);
        cursor.setCharFormat(change.format);
    }
    // Table cells and frames carry backgrounds of their own.
    QList<QTextFrame *> frames = scratch.rootFrame()->childFrames();
    while (!frames.isEmpty()) {
        QTextFrame *frame = frames.takeFirst();
        frames.append(frame->childFrames());
        QTextFrameFormat frameFormat = frame->frameFormat();
        if (frameFormat.hasProperty(QTextFormat::BackgroundBrush)) {
            frameFormat.clearBackground();
            frame->setFrameFormat(frameFormat);
        }
        if (auto *table = qobject_cast<QTextTable *>(frame)) {
            for (int r = 0; r < table->rows(); ++r) {
                for (int c = 0; c < table->columns(); ++c) {
                    QTextTableCell cell = table->cellAt(r, c);
                    QTextCharFormat cellFormat = cell.format();
                    if (cell.row() == r && cell.column() == c
                        && cellFormat.hasProperty(QTextFormat::BackgroundBrush)) {
                        cellFormat.clearBackground();
                        cell.setFormat(cellFormat);
                    }
                }
            }
        }
    }
}

bool blank(const QTextDocument &doc)
{
    QString text = doc.toPlainText();
    text.remove(QChar::ObjectReplacementCharacter);
    return text.trimmed().isEmpty();
}

void insertScratch(QTextCursor &cursor, const QTextDocument &scratch)
{
    cursor.insertFragment(QTextDocumentFragment(&scratch));
}

// ---------------------------------------------------------------- sources

// A picture in the editor's own document, by its stored name.
std::optional<Picture> ownPicture(const QTextDocument &doc, const QTextImageFormat &format)
{
    const picture::Original original = picture::original(doc, format);
    if (original.bytes.isEmpty())
        return std::nullopt;
    Picture pic;
    pic.bytes = original.bytes;
    pic.kind = original.kind;
    // A format that went through HTML has lost its kind; PNG and JPEG are
    // told by their bytes, a metafile keeps the kind it was stored with.
    picture::sniff(pic.bytes, &pic.kind);
    return pic;
}

Resolver htmlResolver(QTextEdit *editor)
{
    return [editor](const QTextImageFormat &format) -> Resolved {
        const QString name = format.name();
        const QUrl url(name);
        if (url.scheme() == u"data"_s)
            return {dataUrlPicture(name), {}};
        if (url.scheme() == picture_scheme)
            return {ownPicture(*editor->document(), format), {}};
        if (url.isLocalFile()) {
            // Read now: the file may be a browser's temporary copy.
            if (auto pic = pictureFile(url.toLocalFile()))
                return {pic, {}};
            return {std::nullopt, url};
        }
        // Pictures on the web are never fetched: a link keeps the address.
        if (url.isValid() && !url.scheme().isEmpty())
            return {std::nullopt, url};
        return {};
    };
}

QString htmlOf(const QMimeData *source)
{
    if (!source->hasFormat(u"text/html"_s))
        return {};
    return clipboardHtml(source->data(u"text/html"_s));
}

std::optional<Picture> offeredImage(const QMimeData *source)
{
    // The original bytes first: a JPEG stays the same JPEG.
    static const QString preferred[] = {u"image/jpeg"_s, u"image/png"_s, u"image/webp"_s,
                                        u"image/gif"_s, u"image/bmp"_s, u"image/x-bmp"_s};
    for (const QString &format : preferred) {
        if (source->hasFormat(format)) {
            if (auto pic = storable(source->data(format)))
                return pic;
        }
    }
    for (const QString &format : source->formats()) {
        if (format.startsWith(u"image/"_s)) {
            if (auto pic = storable(source->data(format)))
                return pic;
        }
    }
    if (source->hasImage()) {
        const QImage image = qvariant_cast<QImage>(source->imageData());
        if (!image.isNull()) {
            QByteArray png;
            QBuffer out(&png);
            out.open(QIODevice::WriteOnly);
            image.save(&out, "PNG");
            return storable(png);
        }
    }
    return std::nullopt;
}

bool hasImageData(const QMimeData *source)
{
    if (source->hasImage())
        return true;
    for (const QString &format : source->formats())
        if (format.startsWith(u"image/"_s))
            return true;
    return false;
}

QList<QUrl> offeredUrls(const QMimeData *source)
{
    if (source->hasUrls())
        return source->urls();
    // Some file managers copy files only in a list of their own: "copy" or
    // "cut", then one address a line.
    const QString gnomeFiles = u"x-special/gnome-copied-files"_s;
    QList<QUrl> urls;
    if (source->hasFormat(gnomeFiles)) {
        const QList<QByteArray> lines = source->data(gnomeFiles).split('\n');
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QUrl url = QUrl::fromEncoded(lines[i].trimmed());
            if (url.isValid() && !url.isEmpty())
                urls.append(url);
        }
    }
    return urls;
}

void insertUrls(QTextEdit *editor, QTextCursor &cursor, const QList<QUrl> &urls)
{
    bool first = true;
    for (const QUrl &url : urls) {
        if (!first)
            cursor.insertBlock();
        first = false;
        if (url.isLocalFile()) {
            if (auto pic = pictureFile(url.toLocalFile())) {
                cursor.insertImage(addPicture(editor, *pic));
                continue;
            }
        }
        insertLink(cursor, url, linkText(url));
    }
}

const QStringList &rtfFormats()
{
    static const QStringList formats = {u"text/rtf"_s, u"application/rtf"_s, u"text/richtext"_s,
                                        u"application/x-rtf"_s};
    return formats;
}

// The editor's own selection, as copied or dragged inside this program.
class SelectionData : public QMimeData
{
public:
    SelectionData(const QTextDocument &doc, const QTextDocumentFragment &fragment)
        : fragment_(fragment)
    {
        QTextDocument scratch;
        QTextCursor(&scratch).insertFragment(fragment);
        for (const ImageAt &image : imagesIn(scratch)) {
            const QString name = image.format.name();
            if (pictures_.contains(name))
                continue;
            if (auto pic = ownPicture(doc, image.format))
                pictures_.insert(name, *pic);
        }
    }

    QTextDocumentFragment fragment() const { return fragment_; }

    std::optional<Picture> pictureNamed(const QString &name) const
    {
        const auto it = pictures_.constFind(name);
        if (it == pictures_.cend())
            return std::nullopt;
        return *it;
    }

    QStringList formats() const override
    {
        if (fragment_.isEmpty())
            return {};
        return {u"text/html"_s, u"text/rtf"_s, u"text/plain"_s};
    }

    bool hasFormat(const QString &mimeType) const override
    {
        return formats().contains(mimeType);
    }

protected:
    // Made when asked for: a large picture is only encoded if another
    // program wants it.
    QVariant retrieveData(const QString &mimeType, QMetaType) const override
    {
        if (fragment_.isEmpty())
            return {};
        if (mimeType == u"text/plain"_s) {
            QString text = fragment_.toPlainText();
            text.remove(QChar::ObjectReplacementCharacter);
            return text;
        }
        if (mimeType == u"text/html"_s)
            return htmlWithPictures().toUtf8();
        if (mimeType == u"text/rtf"_s)
            return rtfWithPictures();
        return {};
    }

private:
    static QByteArray mimeOf(picture::Kind kind)
    {
        switch (kind) {
        case picture::Kind::Jpeg: return "image/jpeg";
        case picture::Kind::Wmf: return "image/x-wmf";
        case picture::Kind::Emf: return "image/x-emf";
        case picture::Kind::Png: break;
        }
        return "image/png";
    }

    QString htmlWithPictures() const
    {
        QString html = fragment_.toHtml();
        for (auto it = pictures_.cbegin(); it != pictures_.cend(); ++it) {
            const QString dataUrl = u"data:"_s + QString::fromLatin1(mimeOf(it->kind))
                                    + u";base64,"_s + QString::fromLatin1(it->bytes.toBase64());
            html.replace(u'"' + it.key() + u'"', u'"' + dataUrl + u'"');
        }
        return html;
    }

    QByteArray rtfWithPictures() const
    {
        QTextDocument doc;
        QTextCursor cursor(&doc);
        cursor.insertFragment(fragment_);
        for (const ImageAt &image : imagesIn(doc)) {
            if (auto pic = pictureNamed(image.format.name())) {
                QTextCursor at(&doc);
                at.setPosition(image.position);
                at.setPosition(image.position + 1, QTextCursor::KeepAnchor);
                QTextImageFormat format = picture::add(
                    &doc, pic->bytes, pic->kind, QSizeF(image.format.width(), image.format.height()));
                if (image.format.isAnchor()) {
                    format.setAnchor(true);
                    format.setAnchorHref(image.format.anchorHref());
                }
                at.insertImage(format);
            }
        }
        return rtf::write(doc);
    }

    QTextDocumentFragment fragment_;
    QHash<QString, Picture> pictures_;
};

// Inserts what source offers, the richest form first; false when it offers
// nothing the editor can take.
bool insertAt(QTextEdit *editor, QTextCursor &cursor, const QMimeData *source)
{
    // Copied or dragged inside this program: the selection as it was.
    if (const auto *own = dynamic_cast<const SelectionData *>(source)) {
        QTextDocument scratch;
        QTextCursor(&scratch).insertFragment(own->fragment());
        resolvePictures(editor, scratch, [own](const QTextImageFormat &format) -> Resolved {
            return {own->pictureNamed(format.name()), {}};
        });
        insertScratch(cursor, scratch);
        return true;
    }

    // An office program's RTF, read by the same reader as the files.
    for (const QString &format : rtfFormats()) {
        if (!source->hasFormat(format))
            continue;
        QTextDocument scratch;
        const rtf::ReadResult read = rtf::read(source->data(format), &scratch);
        if (read.status == rtf::ReadResult::Failed)
            throw std::bad_alloc();  // the paste fails as a whole
        if (read.status == rtf::ReadResult::NotRtf || scratch.isEmpty())
            continue;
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
        insertScratch(cursor, scratch);
        return true;
    }

    const QString html = htmlOf(source);
    if (!html.trimmed().isEmpty()) {
        QTextDocument scratch;
        scratch.setHtml(html);
        // A copied picture often comes as its address in HTML beside the
        // picture itself: the picture is what the user wants.
        bool useImageInstead = false;
        if (blank(scratch) && hasImageData(source)) {
            const Resolver resolve = htmlResolver(editor);
            for (const ImageAt &image : imagesIn(scratch))
                useImageInstead = useImageInstead || !resolve(image.format).picture;
        }
        if (!useImageInstead && !scratch.isEmpty()) {
            dropBackgrounds(scratch);
            resolvePictures(editor, scratch, htmlResolver(editor));
            if (!scratch.isEmpty()) {
                insertScratch(cursor, scratch);
                return true;
            }
        }
    }

    const QList<QUrl> urls = offeredUrls(source);
    const bool allLocal = !urls.isEmpty() && std::all_of(urls.cbegin(), urls.cend(), [](const QUrl &u) {
        return u.isLocalFile();
    });
    if (allLocal) {
        insertUrls(editor, cursor, urls);
        return true;
    }

    if (auto pic = offeredImage(source)) {
        cursor.insertImage(addPicture(editor, *pic));
        return true;
    }

    if (!urls.isEmpty()) {
        insertUrls(editor, cursor, urls);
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

bool insert(QTextEdit *editor, const QMimeData *source)
{
    if (!source)
        return false;
    QTextDocument *doc = editor->document();
    const int undoSteps = doc->availableUndoSteps();
    QTextCursor cursor = editor->textCursor();
    cursor.beginEditBlock();
    bool inserted = false;
    try {
        inserted = insertAt(editor, cursor, source);
    } catch (...) {
        // A clipping too big for the memory there is: whatever part of it
        // went in comes out again, and the paste has not happened.
        qWarning("clippings: a paste failed (out of memory)");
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
    return new SelectionData(*editor->document(), editor->textCursor().selection());
}

} // namespace clippings
