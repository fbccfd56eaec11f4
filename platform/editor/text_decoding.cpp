#include "text_decoding.h"

#include <QRegularExpression>
#include <QStringDecoder>

#include <uchardet/uchardet.h>

#include <cstring>
#include <memory>
#include <optional>

namespace {

using namespace Qt::StringLiterals;

// What the first megabyte says is what the rest says; detection over a
// whole large file would only take longer.
constexpr qsizetype detection_sample = 1024 * 1024;

bool startsWith(const QByteArray &bytes, const char *prefix, qsizetype size)
{
    return bytes.size() >= size && memcmp(bytes.constData(), prefix, size_t(size)) == 0;
}

std::optional<QString> byByteOrderMark(const QByteArray &bytes)
{
    static const struct { const char *mark; qsizetype size; QStringConverter::Encoding encoding; } marks[] = {
        // UTF-32 first: its little-endian mark begins with UTF-16's.
        {"\xFF\xFE\x00\x00", 4, QStringConverter::Utf32LE},
        {"\x00\x00\xFE\xFF", 4, QStringConverter::Utf32BE},
        {"\xEF\xBB\xBF", 3, QStringConverter::Utf8},
        {"\xFF\xFE", 2, QStringConverter::Utf16LE},
        {"\xFE\xFF", 2, QStringConverter::Utf16BE},
    };
    for (const auto &m : marks) {
        if (startsWith(bytes, m.mark, m.size)) {
            QStringDecoder decoder(m.encoding);
            return decoder.decode(QByteArrayView(bytes).sliced(m.size));
        }
    }
    return std::nullopt;
}

// The name Qt is to decode a character set by.
QByteArray qtName(QByteArray name)
{
    name = name.trimmed().toLower();
    if (name == "shift_jis" || name == "shift-jis" || name == "sjis" || name == "x-sjis"
        || name == "ms_kanji")
        return "windows-31j";
    // Latin-1 text from Windows has its quotes and dashes in the range
    // Latin-1 leaves to control characters.
    if (name == "iso-8859-1" || name == "latin1" || name == "us-ascii")
        return "windows-1252";
    if (name == "uhc")
        return "windows-949";
    return name;
}

// The text in charset; nothing when Qt doesn't know it, or, when strict,
// when the bytes are not valid in it.
std::optional<QString> decodeIn(const QByteArray &bytes, const QByteArray &charset, bool strict)
{
    if (charset.isEmpty())
        return std::nullopt;
    QStringDecoder decoder(qtName(charset).constData(),
                           strict ? QStringDecoder::Flag::Stateless : QStringDecoder::Flag::Default);
    if (!decoder.isValid())
        return std::nullopt;
    QString text = decoder.decode(bytes);
    if (strict && decoder.hasError())
        return std::nullopt;
    if (text.startsWith(QChar::ByteOrderMark))
        text.remove(0, 1);
    return text;
}

// uchardet's name for the character set of bytes; empty when it can't tell.
QByteArray detected(const QByteArray &bytes)
{
    const std::unique_ptr<uchardet, decltype(&uchardet_delete)> detector(uchardet_new(), uchardet_delete);
    if (!detector)
        return {};
    const qsizetype size = qMin(bytes.size(), detection_sample);
    if (uchardet_handle_data(detector.get(), bytes.constData(), size_t(size)) != 0)
        return {};
    uchardet_data_end(detector.get());
    const QByteArray name = uchardet_get_charset(detector.get());
    // Says only that the bytes have no eighth bit set.
    return name == "ASCII" ? QByteArray() : name;
}

bool multiByteCharset(const QByteArray &name)
{
    static const char *const prefixes[] = {"UTF-", "X-ISO-10646", "SHIFT_JIS", "EUC-", "ISO-2022-",
                                           "GB18030", "HZ-GB", "BIG5", "UHC"};
    const QByteArray upper = name.toUpper();
    for (const char *prefix : prefixes)
        if (upper.startsWith(prefix))
            return true;
    return false;
}

// Shift-JIS that reads without a fault and without a character of the
// user-defined area (where Latin-1 letters in pairs tend to land).
std::optional<QString> cleanShiftJis(const QByteArray &bytes)
{
    std::optional<QString> text = decodeIn(bytes, "windows-31j", true);
    if (!text)
        return std::nullopt;
    for (const QChar c : *text)
        if (c.category() == QChar::Other_PrivateUse)
            return std::nullopt;
    return text;
}

// The escapes ISO-2022-JP (and its Korean and Chinese kin) switch
// character sets with; text in them is 7-bit, and so also valid UTF-8.
bool hasIso2022Escapes(const QByteArray &bytes)
{
    for (qsizetype at = bytes.indexOf('\x1b'); at >= 0 && at + 1 < bytes.size();
         at = bytes.indexOf('\x1b', at + 1)) {
        if (bytes[at + 1] == '$' || bytes[at + 1] == '(')
            return true;
    }
    return false;
}

} // namespace

QString decodeText(const QByteArray &bytes, const QByteArray &declared)
{
    if (auto text = byByteOrderMark(bytes))
        return *text;
    if (auto text = decodeIn(bytes, declared, false))
        return *text;

    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString asUtf8 = utf8.decode(bytes);
    if (!utf8.hasError()) {
        if (hasIso2022Escapes(bytes)) {
            const QByteArray charset = detected(bytes);
            if (charset.toUpper().startsWith("ISO-2022-"))
                if (auto text = decodeIn(bytes, charset, true))
                    return *text;
        }
        return asUtf8;
    }

    const std::optional<QString> shiftJis = cleanShiftJis(bytes);
    const QByteArray charset = detected(bytes);
    const bool multiByte = multiByteCharset(charset);
    if (multiByte || !shiftJis)
        if (auto text = decodeIn(bytes, charset, true))
            return *text;
    if (shiftJis)
        return *shiftJis;
    // A file in EUC-JP (or the like) with a damaged character is still in
    // EUC-JP: one character lost, not all of them. Not so for UTF-8, which
    // these bytes are known not to be.
    if (multiByte && !charset.toUpper().startsWith("UTF-"))
        if (auto text = decodeIn(bytes, charset, false))
            return *text;
    if (auto text = decodeIn(bytes, "windows-31j", false))
        return *text;
    return QString::fromLatin1(bytes);
}

QString decodeHtml(const QByteArray &bytes)
{
    static const QRegularExpression meta(
        u"<meta[^>]*charset\\s*=\\s*[\"']?([A-Za-z0-9_:.-]+)"_s,
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = meta.match(QString::fromLatin1(bytes.left(4096)));
    return decodeText(bytes, m.hasMatch() ? m.captured(1).toLatin1() : QByteArray());
}
