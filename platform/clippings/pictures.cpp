#include "pictures.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QTextDocument>
#include <QTextEdit>

namespace clippings::detail {

namespace {

using namespace Qt::StringLiterals;

// Files larger than this are linked to, never read in as pictures.
constexpr qint64 max_picture_file = qint64(512) * 1024 * 1024;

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

} // namespace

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

QTextImageFormat addPicture(QTextEdit *editor, const Picture &pic)
{
    return picture::add(editor->document(), pic.bytes, pic.kind, shownSize(editor, pic.size));
}

QSizeF shownSize(const QTextEdit *editor, QSizeF size)
{
    return fitted(size, availableWidth(editor));
}

} // namespace clippings::detail
