#pragma once

// Small helpers shared by the RTF tests.
#include "rtf/picture.h"
#include "rtf/rtf.h"

#include <QBuffer>
#include <QImage>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextList>

namespace rtftest {

inline QByteArray encoded(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

inline QImage sampleImage(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, qRgb(x * 255 / w, y * 255 / h, (x * y) & 0xff));
    return image;
}

// A minimal Windows metafile header: Qt can't draw it, so it becomes a
// placeholder whose bytes must survive a load and save.
inline QByteArray sampleWmf()
{
    QByteArray wmf = QByteArray::fromHex("010009000003220000000000");
    wmf += QByteArray::fromHex("0300000000000300");  // an end record
    return wmf;
}

// The image formats of a document, in order.
inline QList<QTextImageFormat> pictures(const QTextDocument &doc)
{
    QList<QTextImageFormat> out;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat())
                for (int k = 0; k < it.fragment().length(); ++k)
                    out << it.fragment().charFormat().toImageFormat();
    return out;
}

// The format of the first character of the first fragment holding text.
inline QTextCharFormat formatOf(const QTextDocument &doc, const QString &text)
{
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (it.fragment().text().contains(text))
                return it.fragment().charFormat();
    return {};
}

// The document's text as the editor shows it: as toPlainText gives it, but
// with a list paragraph's label in front of it, as Qt draws the label (a
// bullet, or the number with its prefix and suffix), and a tab.
inline QString shownText(const QTextDocument &doc)
{
    QString out;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        if (b != doc.begin())
            out += u'\n';
        if (QTextList *list = b.textList()) {
            switch (list->format().style()) {
            case QTextListFormat::ListDisc: out += QChar(0x2022); break;
            case QTextListFormat::ListCircle: out += QChar(0x25E6); break;
            case QTextListFormat::ListSquare: out += QChar(0x25AA); break;
            case QTextListFormat::ListStyleUndefined: break;
            default: out += list->itemText(b); break;
            }
            out += u'\t';
        }
        QString text = b.text();
        text.replace(QChar::Nbsp, u' ').replace(QChar::LineSeparator, u'\n');
        out += text;
    }
    return out;
}

inline QTextBlock blockWith(const QTextDocument &doc, const QString &text)
{
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        if (b.text().contains(text))
            return b;
    return {};
}

} // namespace rtftest
