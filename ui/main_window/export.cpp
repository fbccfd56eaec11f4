/*
 * Turns a QTextDocument into bytes for saving. html takes the document's own HTML and rewrites
 * each img source into a base64 data: address, using the image resource the document holds under
 * that name. pdf prints a clone of the document through an A4 QPdfWriter into an in-memory buffer.
 * The two functions share nothing and can be called in either order.
 */
#include "export.h"

#include <QBuffer>
#include <QImage>
#include <QPageSize>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QTextDocument>
#include <QUrl>
#include <QVariant>

#include <memory>

namespace page_export {

QByteArray html(const QTextDocument &doc)
{
    QString text = doc.toHtml();
    // Each picture the page holds, by the name the HTML gives it.
    static const QRegularExpression source(QStringLiteral("<img([^>]*) src=\"([^\"]+)\""));
    QString out;
    qsizetype last = 0;
    for (auto m = source.globalMatch(text); m.hasNext();) {
        const QRegularExpressionMatch hit = m.next();
        const QString name = hit.captured(2);
        // resource() is not const on QTextDocument, hence the cast. A name the document holds
        // nothing for gives neither a byte array nor an image, so bytes stay empty.
        const QVariant resource = const_cast<QTextDocument &>(doc).resource(QTextDocument::ImageResource, QUrl(name));
        QByteArray bytes;
        QByteArray type = "image/png";
        if (resource.userType() == QMetaType::QByteArray) {
            bytes = resource.toByteArray();
            // Bytes starting with these two are labelled JPEG; any other byte array is labelled
            // PNG.
            if (bytes.startsWith("\xFF\xD8"))
                type = "image/jpeg";
        } else if (resource.userType() == QMetaType::QImage) {
            // An image held as a QImage is encoded to PNG in memory, which matches the default
            // type.
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            resource.value<QImage>().save(&buffer, "PNG");
        }
        // Copies the text between the previous match and this one.
        out += QStringView(text).mid(last, hit.capturedStart() - last);
        // With no bytes, the tag is kept exactly as the document wrote it.
        if (bytes.isEmpty())
            out += hit.captured(0);
        else
            out += QStringLiteral("<img%1 src=\"data:%2;base64,%3\"")
                       .arg(hit.captured(1), QString::fromLatin1(type), QString::fromLatin1(bytes.toBase64()));
        last = hit.capturedEnd();
    }
    out += QStringView(text).mid(last);
    return out.toUtf8();
}

QByteArray pdf(const QTextDocument &doc)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setTitle(doc.metaInformation(QTextDocument::DocumentTitle));
        std::unique_ptr<QTextDocument> copy(doc.clone());
        copy->print(&writer);
    }
    return bytes;
}

} // namespace page_export
