#include "picture.h"

#include <QCryptographicHash>
#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QTextDocument>
#include <QUrl>

namespace picture {

namespace {

// Names are derived from the content, so the same picture dropped twice is
// stored once and a document always names its pictures the same way.
QUrl nameFor(const QByteArray &bytes)
{
    const QByteArray hash = QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex();
    return QUrl(QStringLiteral("petario-picture:") + QString::fromLatin1(hash));
}

// A document holds one resource per name, whatever its type, so the
// original bytes live under a name of their own.
QUrl originalNameFor(const QString &imageName)
{
    QString name = imageName;
    name.replace(QLatin1String("petario-picture:"), QLatin1String("petario-original:"));
    return QUrl(name);
}

constexpr int kind_property = QTextFormat::UserProperty + 1;
constexpr int object_property = QTextFormat::UserProperty + 2;

// Pictures are held for drawing at no more than this many pixels a side;
// the document still shows them at their own size.
constexpr int kMaxDrawnSide = 2048;

QImage decode(const QByteArray &bytes, const char *format)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    const QSize size = reader.size();
    if (size.isValid() && qMax(size.width(), size.height()) > kMaxDrawnSide)
        reader.setScaledSize(size.scaled(kMaxDrawnSide, kMaxDrawnSide, Qt::KeepAspectRatio));
    QImage image = reader.read();
    if (!image.isNull() && size.isValid())
        image.setDevicePixelRatio(double(size.width()) / image.width());
    return image;
}

QImage placeholder(QSizeF size)
{
    // Drawn scaled to the picture's size: a small image does for any size.
    const QSize px = size.isEmpty() ? QSize(32, 32)
                                    : size.toSize().boundedTo(QSize(256, 256)).expandedTo(QSize(1, 1));
    QImage image(px, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(0xf0, 0xf0, 0xf0));
    QPainter p(&image);
    p.setPen(QColor(0x99, 0x99, 0x99));
    p.drawRect(image.rect().adjusted(0, 0, -1, -1));
    p.drawLine(image.rect().topLeft(), image.rect().bottomRight());
    p.drawLine(image.rect().topRight(), image.rect().bottomLeft());
    return image;
}

} // namespace

bool sniff(const QByteArray &bytes, Kind *kind)
{
    if (bytes.startsWith("\x89PNG\r\n\x1a\n")) {
        *kind = Kind::Png;
        return true;
    }
    if (bytes.startsWith("\xFF\xD8\xFF")) {
        *kind = Kind::Jpeg;
        return true;
    }
    return false;
}

QTextImageFormat add(QTextDocument *doc, const QByteArray &bytes, Kind kind, QSizeF displaySize)
{
    const QUrl name = nameFor(bytes);
    QImage image;
    if (kind == Kind::Png || kind == Kind::Jpeg)
        image = decode(bytes, kind == Kind::Png ? "PNG" : "JPEG");
    if (image.isNull())
        image = placeholder(displaySize);
    if (displaySize.isEmpty())
        displaySize = image.deviceIndependentSize();
    doc->addResource(QTextDocument::ImageResource, name, image);
    doc->addResource(QTextDocument::UserResource, originalNameFor(name.toString()), bytes);

    QTextImageFormat format;
    format.setName(name.toString());
    format.setWidth(displaySize.width());
    format.setHeight(displaySize.height());
    format.setProperty(kind_property, int(kind));
    return format;
}

Original original(const QTextDocument &doc, const QTextImageFormat &format)
{
    const QVariant stored = doc.resource(QTextDocument::UserResource, originalNameFor(format.name()));
    if (stored.userType() != QMetaType::QByteArray)
        return {};
    return {stored.toByteArray(), Kind(format.intProperty(kind_property))};
}

void keepObject(QTextDocument *doc, QTextImageFormat *format, const QByteArray &bytes)
{
    const QString hash = QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex());
    const QUrl name(QStringLiteral("petario-object:") + hash);
    doc->addResource(QTextDocument::UserResource, name, bytes);
    format->setProperty(object_property, name.toString());
}

QByteArray object(const QTextDocument &doc, const QTextImageFormat &format)
{
    const QString name = format.stringProperty(object_property);
    if (name.isEmpty())
        return {};
    const QVariant stored = doc.resource(QTextDocument::UserResource, QUrl(name));
    return stored.userType() == QMetaType::QByteArray ? stored.toByteArray() : QByteArray();
}

} // namespace picture
