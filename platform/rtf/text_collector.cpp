#include "text_collector.h"

#include "code_page.h"

namespace rtf {

qsizetype TextCollector::room(qsizetype wanted) const
{
    if (limit_ < 0)
        return wanted;
    return qBound<qsizetype>(0, limit_ - bytes_.size() - text_.size(), wanted);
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
    if (room(1))
        text_.append(QChar(unit));
}

void TextCollector::decodePending()
{
    if (bytes_.isEmpty())
        return;
    decoder_->decode(bytes_, codePage_, &text_);
    bytes_.resize(0);  // keeps its buffer for the next run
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

} // namespace rtf
