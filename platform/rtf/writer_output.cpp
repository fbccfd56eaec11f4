#include "writer_output.h"

#include "twips.h"

#include <QRegularExpression>
#include <QStringEncoder>

#include <memory>

namespace rtf {

// Code page 932 bytes of each BMP character, for the fallback after \uN:
// low byte first, 0 when the character has no Shift-JIS form.
const std::array<quint16, 65536> &cp932Table()
{
    static const std::unique_ptr<std::array<quint16, 65536>> table = [] {
        auto t = std::make_unique<std::array<quint16, 65536>>();
        t->fill(0);
        QStringEncoder encoder("windows-31j", QStringEncoder::Flag::Stateless);
        if (!encoder.isValid())
            return t;
        for (int u = 0x80; u < 0x10000; ++u) {
            if (u >= 0xD800 && u < 0xE000)
                continue;
            const QChar ch(u);
            // The encoder's error flag stays set once raised; its
            // substitute, FC FC, is no Shift-JIS character.
            const QByteArray b = encoder.encode(QStringView(&ch, 1));
            if (b == "\xFC\xFC")
                continue;
            if (b.size() == 1 && b[0] != '?')
                (*t)[u] = quint16(uchar(b[0]));
            else if (b.size() == 2)
                (*t)[u] = quint16(uchar(b[0]) | uchar(b[1]) << 8);
        }
        return t;
    }();
    return *table;
}

bool isJapaneseFont(const QString &family)
{
    for (QChar c : family)
        if (c.unicode() >= 0x80)
            return true;
    static const QRegularExpression names(
        QStringLiteral("gothic|mincho|meiryo|^yu |ms ui|osaka|hiragino|^ipa|takao|^vl |cjk jp|"
                       "source han|kozuka|^hg|ud digi|biz ud|noto sans jp|noto serif jp"),
        QRegularExpression::CaseInsensitiveOption);
    return names.match(family).hasMatch();
}

// Writes "-123" into buf (at least 21 bytes); returns the length.
int formatNumber(char *buf, long long n)
{
    char tmp[24];
    int len = 0;
    const bool negative = n < 0;
    unsigned long long v = negative ? 0ull - (unsigned long long)n : (unsigned long long)n;
    do {
        tmp[len++] = char('0' + v % 10);
        v /= 10;
    } while (v);
    int k = 0;
    if (negative)
        buf[k++] = '-';
    while (len)
        buf[k++] = tmp[--len];
    return k;
}

// Numbers are written without a temporary allocation: the writer emits one
// for every non-ASCII character.
void appendNumber(QByteArray &out, const char *word, long long n)
{
    out += word;
    char buf[24];
    out.append(buf, formatNumber(buf, n));
}

// "\uN" and its Shift-JIS fallback for a character, with the \ucN count
// of the fallback: Japanese text is mostly such escapes, so each is made
// once, for all characters, the first time one is needed.

const std::array<Escape, 65536> &escapes()
{
    static const std::unique_ptr<std::array<Escape, 65536>> all = [] {
        auto t = std::make_unique<std::array<Escape, 65536>>();
        const auto &sjisOf = cp932Table();
        static const char digits[] = "0123456789abcdef";
        for (int u = 0; u < 65536; ++u) {
            Escape &e = (*t)[size_t(u)];
            const quint16 sjis = sjisOf[size_t(u)];
            e.fallback = sjis > 0xff ? 2 : 1;
            int k = 0;
            e.bytes[k++] = '\\';
            e.bytes[k++] = 'u';
            k += formatNumber(e.bytes + k, qint16(u));
            if (sjis == 0) {
                e.bytes[k++] = '?';
            } else {
                for (int b = 0; b < e.fallback; ++b) {
                    const uchar byte = uchar(b == 0 ? sjis & 0xff : sjis >> 8);
                    e.bytes[k++] = '\\';
                    e.bytes[k++] = '\'';
                    e.bytes[k++] = digits[byte >> 4];
                    e.bytes[k++] = digits[byte & 15];
                }
            }
            e.length = quint8(k);
        }
        return t;
    }();
    return *all;
}

void appendHex(QByteArray &out, uchar b)
{
    static const char digits[] = "0123456789abcdef";
    out += "\\'";
    out += digits[b >> 4];
    out += digits[b & 15];
}

// Rounded and bounded: a format from elsewhere may hold any size.
int rounded(double v)
{
    return qRound(qBound(-1e8, v, 1e8));
}

int twips(double pixels)
{
    return rounded(pixels * twips_per_pixel);
}

} // namespace rtf
