#include "text_collector.h"

#include "code_page.h"

namespace rtf {

// Bytes are held up to four for each character still allowed (a character
// takes one to four bytes in any code page); the decoded text is cut to
// the limit.
qsizetype TextCollector::room(qsizetype wanted) const
{
    if (limit_ < 0)
        return wanted;
    return qBound<qsizetype>(0, 4 * (limit_ - text_.size()) - bytes_.size(), wanted);
}

void TextCollector::addBytes(QByteArrayView bytes, int codePage)
{
    if (!bytes_.isEmpty() && codePage != codePage_)
        decodePending();
    codePage_ = codePage;
    bytes_.append(bytes.first(room(bytes.size())));
}

void TextCollector::addUnit(char16_t unit)
{
    decodePending();
    if (limit_ < 0 || text_.size() < limit_)
        text_.append(QChar(unit));
}

void TextCollector::decodePending()
{
    if (bytes_.isEmpty())
        return;
    decoder_->decode(bytes_, codePage_, &text_);
    bytes_.resize(0);  // keeps its buffer for the next run
    if (limit_ >= 0 && text_.size() > limit_)
        text_.truncate(limit_);
}

QString &TextCollector::text()
{
    decodePending();
    return text_;
}

QString TextCollector::take()
{
    decodePending();
    QString out = text_;
    text_.resize(0);
    return out;
}

void TextCollector::clear()
{
    bytes_.resize(0);
    text_.resize(0);
}

void keepStorable(QString &text)
{
    QChar *d = text.data();
    const qsizetype n = text.size();
    qsizetype kept = 0;
    for (qsizetype i = 0; i < n; ++i) {
        QChar c = d[i];
        switch (c.unicode()) {
        case 0x0000: case 0x000A: case 0x000D: case 0x2029: case 0xFDD0: case 0xFDD1: case 0xFFFC:
            continue;
        default:
            break;
        }
        if (c.isHighSurrogate() && i + 1 < n && d[i + 1].isLowSurrogate()) {
            d[kept++] = c;
            c = d[++i];
        } else if (c.isSurrogate()) {
            c = QChar::ReplacementCharacter;
        }
        d[kept++] = c;
    }
    text.truncate(kept);
}

} // namespace rtf
