#include "rtf.h"

#include "reader.h"
#include "writer.h"

#include <QStringDecoder>
#include <QTextDocument>

#include <climits>
#include <new>
#include <optional>
#include <vector>

namespace rtf {

namespace {

bool isSpace(char16_t c) { return c == ' ' || c == '\r' || c == '\n' || c == '\t'; }
bool isLetter(char16_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char16_t c) { return c >= '0' && c <= '9'; }

// Where "{\rtf" starts: after a byte-order mark and white space, or -1.
qsizetype rtfStart(QByteArrayView bytes)
{
    qsizetype i = 0;
    if (bytes.startsWith("\xEF\xBB\xBF"))
        i = 3;
    while (i < bytes.size() && isSpace(char16_t(uchar(bytes[i]))))
        ++i;
    return bytes.sliced(i).startsWith("{\\rtf") ? i : -1;
}

// The byte order of an RTF file stored as UTF-16: its byte-order mark,
// then "{\rtf" after optional white space. None for any other file.
std::optional<QStringDecoder::Encoding> utf16Rtf(QByteArrayView bytes)
{
    bool little;
    if (bytes.startsWith("\xFF\xFE"))
        little = true;
    else if (bytes.startsWith("\xFE\xFF"))
        little = false;
    else
        return std::nullopt;
    auto unit = [&](qsizetype k) {
        const uchar a = uchar(bytes[2 + 2 * k]), b = uchar(bytes[3 + 2 * k]);
        return char16_t(little ? a | b << 8 : a << 8 | b);
    };
    const qsizetype units = (bytes.size() - 2) / 2;
    qsizetype k = 0;
    while (k < units && isSpace(unit(k)))
        ++k;
    for (char c : QByteArrayView("{\\rtf")) {
        if (k >= units || unit(k) != char16_t(c))
            return std::nullopt;
        ++k;
    }
    return little ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE;
}

// Turns the text of an RTF file stored as UTF-16 into the bytes the reader
// takes, one unit at a time: ASCII as it is, any other unit (each half of
// a surrogate pair too) as \uN with as many '?' after it as the \ucN in
// force asks for, so that the reader skips exactly those. \uc and the
// groups that scope it are followed for that.
class Utf16ToRtf
{
public:
    void add(char16_t c)
    {
        if (c >= 0x80) {
            endWord();
            at_ = Text;
            const int value = c > 0x7FFF ? int(c) - 0x10000 : int(c);
            out_ += "\\u" + QByteArray::number(value) + ' ';
            out_.append(uc_.back(), '?');
            return;
        }
        out_ += char(c);
        switch (at_) {
        case Backslash:
            at_ = Text;
            if (isLetter(c)) {
                at_ = Name;
                name_ = QByteArray(1, char(c));
                param_ = 0;
                negative_ = false;
            }
            return;  // else a control symbol: \\, \{ and \} are text
        case Name:
            if (isLetter(c)) {
                if (name_.size() <= Tokenizer::kMaxWordLength)
                    name_ += char(c);
                return;
            }
            if (c == '-' || isDigit(c)) {
                at_ = Param;
                negative_ = c == '-';
                param_ = negative_ ? 0 : c - '0';
                return;
            }
            break;
        case Param:
            if (isDigit(c)) {
                param_ = qMin<qint64>(param_ * 10 + (c - '0'), INT_MAX);
                return;
            }
            break;
        case Text:
            break;
        }
        endWord();
        at_ = Text;
        if (c == '\\')
            at_ = Backslash;
        else if (c == '{')
            uc_.push_back(uc_.back());
        else if (c == '}' && uc_.size() > 1)
            uc_.pop_back();
    }

    QByteArray &bytes() { return out_; }

private:
    void endWord()
    {
        if ((at_ == Name || at_ == Param) && name_ == "uc")
            uc_.back() = int(qBound<qint64>(qint64(0), negative_ ? -param_ : param_, qint64(16)));
    }

    enum { Text, Backslash, Name, Param } at_ = Text;
    QByteArray out_;
    std::vector<int> uc_{1};
    QByteArray name_;
    qint64 param_ = 0;
    bool negative_ = false;
};

QByteArray rtfBytes(QStringView text)
{
    Utf16ToRtf converter;
    converter.bytes().reserve(text.size() + text.size() / 8);
    for (QChar c : text)
        converter.add(c.unicode());
    return std::move(converter.bytes());
}

// The offset in the UTF-16 file of a byte of its converted form.
qint64 utf16Offset(QStringView text, qint64 converted)
{
    Utf16ToRtf converter;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (converter.bytes().size() > converted)
            return 2 + 2 * (i - 1);
        converter.add(text[i].unicode());
    }
    return 2 + 2 * text.size();
}

ReadResult readRtf(QByteArrayView bytes, QTextDocument *doc)
{
    const qsizetype start = rtfStart(bytes);
    if (start < 0)
        return {ReadResult::NotRtf, QStringLiteral("RTF ファイルではありません"), 0};
    // The load is no step to undo; undo comes back on however it ends.
    struct UndoOff
    {
        QTextDocument *doc;
        bool was = doc->isUndoRedoEnabled();
        UndoOff(QTextDocument *d) : doc(d) { doc->setUndoRedoEnabled(false); }
        ~UndoOff() { doc->setUndoRedoEnabled(was); }
    } undoOff(doc);
    doc->clear();
    Reader reader(bytes.sliced(start), doc);
    ReadResult result = reader.read();
    if (result.offset >= 0 && result.status != ReadResult::Ok)
        result.offset += start;
    return result;
}

ReadResult readAny(QByteArrayView bytes, QTextDocument *doc)
{
    const std::optional<QStringDecoder::Encoding> utf16 = utf16Rtf(bytes);
    if (!utf16)
        return readRtf(bytes, doc);
    QStringDecoder decoder(*utf16, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(bytes.sliced(2));
    ReadResult result = readRtf(rtfBytes(text), doc);
    if (result.offset >= 0 && result.status != ReadResult::Ok)
        result.offset = utf16Offset(text, result.offset);
    return result;
}

} // namespace

bool looksLikeRtf(QByteArrayView bytes)
{
    return rtfStart(bytes) >= 0 || utf16Rtf(bytes).has_value();
}

ReadResult read(QByteArrayView bytes, QTextDocument *doc)
{
    // Whatever went wrong, the half-built document is no use to anyone.
    auto failed = [doc](const QString &why) {
        try {
            doc->clear();
        } catch (...) {
        }
        return ReadResult{ReadResult::Failed, why, -1};
    };
    try {
        return readAny(bytes, doc);
    } catch (const std::bad_alloc &) {
        return failed(QStringLiteral("メモリが足りないため、このファイルを読めませんでした"));
    } catch (...) {
        return failed(QStringLiteral("このファイルを読む途中でエラーが起きました"));
    }
}

QByteArray write(const QTextDocument &doc)
{
    return Writer(doc).write();
}

} // namespace rtf
