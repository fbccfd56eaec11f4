#pragma once

#include <QByteArray>
#include <QString>

#include <array>

// What the writer writes its RTF with: numbers without a temporary string,
// escapes made once for every character, sizes in twips.
namespace rtf {

// Code page 932 bytes of each BMP character, for the fallback after \uN:
// low byte first, 0 when the character has no Shift-JIS form.
const std::array<quint16, 65536> &cp932Table();

// "\uN" and its Shift-JIS fallback for a character, with the \ucN count of
// the fallback.
struct Escape
{
    char bytes[22];
    quint8 length = 0;
    quint8 fallback = 1;
};
const std::array<Escape, 65536> &escapes();

// Fonts whose names say they are Japanese get the Shift-JIS charset.
bool isJapaneseFont(const QString &family);

// Writes "-123" into buf (at least 21 bytes); returns the length.
int formatNumber(char *buf, long long n);
// word and n: "\\fs" and 24 make "\\fs24".
void appendNumber(QByteArray &out, const char *word, long long n);
// "\\'xx".
void appendHex(QByteArray &out, uchar b);
// Rounded and bounded: a format from elsewhere may hold any size.
int rounded(double v);
int twips(double pixels);

} // namespace rtf
