#pragma once

#include <QByteArrayView>
#include <QString>

#include <memory>
#include <unordered_map>

class QStringDecoder;

namespace rtf {

// The Windows code page a font's \fcharset stands for; 0 when the charset
// names no code page of its own (default, symbol, unknown), so the
// document's code page applies.
int codePageForCharset(int charset);

// The character a byte stands for in the Symbol font.
char16_t symbolFontChar(uchar byte);

// Code pages of fonts that draw their own glyphs for each byte.
constexpr int kSymbolFont = -2;   // the Symbol font: mapped to Unicode
constexpr int kPictureFont = -3;  // Wingdings and the like: private-use U+F0xx

// Decodes the raw bytes of a run with a code page (or kSymbolFont,
// kPictureFont). Decoders are opened once per code page and reused; plain
// ASCII never reaches them.
class TextDecoder
{
public:
    TextDecoder();
    ~TextDecoder();

    void decode(QByteArrayView bytes, int codePage, QString *out);

private:
    QStringDecoder *decoderFor(int codePage);
    std::unordered_map<int, std::unique_ptr<QStringDecoder>> decoders_;
};

} // namespace rtf
