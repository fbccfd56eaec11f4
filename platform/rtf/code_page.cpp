/*
 * Turns a font's bytes into Unicode. A font's charset picks a Windows code page, the code page
 * picks a decoder name, and TextDecoder keeps one decoder per code page for the runs that need
 * one. Two font code pages bypass decoders: Symbol font bytes go through a fixed table, and
 * picture font bytes move into a private-use block. A run whose bytes are all below 0x80 is
 * appended as it is, so the decoders only see runs with high bytes.
 */
#include "code_page.h"

#include <QStringDecoder>

namespace rtf {

// Any charset not listed here gives 0, charset 2 among them. FontTable turns 0 into the document's
// code page, and charset 2 into kSymbolFont or kPictureFont.
int codePageForCharset(int charset)
{
    switch (charset) {
    case 0: return 1252;     // ANSI: Western, whatever the document's code page
    case 77: return 10000;   // Mac Roman
    case 78: return 10001;   // Mac Japanese
    case 79: return 10003;   // Mac Korean
    case 80: return 10008;   // Mac Simplified Chinese
    case 81: return 10002;   // Mac Traditional Chinese
    case 83: return 10005;   // Mac Hebrew
    case 84: return 10004;   // Mac Arabic
    case 85: return 10006;   // Mac Greek
    case 86: return 10081;   // Mac Turkish
    case 87: return 10021;   // Mac Thai
    case 88: return 10029;   // Mac Central European
    case 89: return 10007;   // Mac Cyrillic
    case 128: return 932;
    case 129: return 949;
    case 130: return 1361;
    case 134: return 936;
    case 136: return 950;
    case 161: return 1253;
    case 162: return 1254;
    case 163: return 1258;
    case 177: return 1255;
    case 178: return 1256;
    case 186: return 1257;
    case 204: return 1251;
    case 222: return 874;
    case 238: return 1250;
    case 254: return 437;
    case 255: return 850;
    default: return 0;
    }
}

// The table holds 224 entries, one for each byte from 0x20 to 0xFF. Byte 0x20 reads index 0 and
// byte 0xFF reads index 223, the last, so no byte can index past its end.
char16_t symbolFontChar(uchar byte)
{
    // The Symbol font's layout (Greek letters, mathematical signs, arrows)
    // from 0x20 up; bytes below that are control characters anyway.
    static const char16_t table[224] = {
        0x0020, 0x0021, 0x2200, 0x0023, 0x2203, 0x0025, 0x0026, 0x220B, 0x0028, 0x0029, 0x2217,
        0x002B, 0x002C, 0x2212, 0x002E, 0x002F, 0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035,
        0x0036, 0x0037, 0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F, 0x2245,
        0x0391, 0x0392, 0x03A7, 0x0394, 0x0395, 0x03A6, 0x0393, 0x0397, 0x0399, 0x03D1, 0x039A,
        0x039B, 0x039C, 0x039D, 0x039F, 0x03A0, 0x0398, 0x03A1, 0x03A3, 0x03A4, 0x03A5, 0x03C2,
        0x03A9, 0x039E, 0x03A8, 0x0396, 0x005B, 0x2234, 0x005D, 0x22A5, 0x005F, 0x203E, 0x03B1,
        0x03B2, 0x03C7, 0x03B4, 0x03B5, 0x03C6, 0x03B3, 0x03B7, 0x03B9, 0x03D5, 0x03BA, 0x03BB,
        0x03BC, 0x03BD, 0x03BF, 0x03C0, 0x03B8, 0x03C1, 0x03C3, 0x03C4, 0x03C5, 0x03D6, 0x03C9,
        0x03BE, 0x03C8, 0x03B6, 0x007B, 0x007C, 0x007D, 0x223C, 0xF07F, 0xF080, 0xF081, 0xF082,
        0xF083, 0xF084, 0xF085, 0xF086, 0xF087, 0xF088, 0xF089, 0xF08A, 0xF08B, 0xF08C, 0xF08D,
        0xF08E, 0xF08F, 0xF090, 0xF091, 0xF092, 0xF093, 0xF094, 0xF095, 0xF096, 0xF097, 0xF098,
        0xF099, 0xF09A, 0xF09B, 0xF09C, 0xF09D, 0xF09E, 0xF09F, 0x20AC, 0x03D2, 0x2032, 0x2264,
        0x2044, 0x221E, 0x0192, 0x2663, 0x2666, 0x2665, 0x2660, 0x2194, 0x2190, 0x2191, 0x2192,
        0x2193, 0x00B0, 0x00B1, 0x2033, 0x2265, 0x00D7, 0x221D, 0x2202, 0x2022, 0x00F7, 0x2260,
        0x2261, 0x2248, 0x2026, 0x23D0, 0x23AF, 0x21B5, 0x2135, 0x2111, 0x211C, 0x2118, 0x2297,
        0x2295, 0x2205, 0x2229, 0x222A, 0x2283, 0x2287, 0x2284, 0x2282, 0x2286, 0x2208, 0x2209,
        0x2220, 0x2207, 0x00AE, 0x00A9, 0x2122, 0x220F, 0x221A, 0x22C5, 0x00AC, 0x2227, 0x2228,
        0x21D4, 0x21D0, 0x21D1, 0x21D2, 0x21D3, 0x25CA, 0x2329, 0x00AE, 0x00A9, 0x2122, 0x2211,
        0x239B, 0x239C, 0x239D, 0x23A1, 0x23A2, 0x23A3, 0x23A7, 0x23A8, 0x23A9, 0x23AA, 0xF0F0,
        0x232A, 0x222B, 0x2320, 0x23AE, 0x2321, 0x239E, 0x239F, 0x23A0, 0x23A4, 0x23A5, 0x23A6,
        0x23AB, 0x23AC, 0x23AD, 0xF0FF
    };
    return byte < 0x20 ? char16_t(byte) : table[byte - 0x20];
}

namespace {

// Names the ICU-backed QStringDecoder knows. Mac double-byte code pages
// have no decoder of their own; their Windows counterparts read the same
// text for everything but a handful of vendor symbols.
const char *decoderName(int codePage)
{
    // Code pages that can come from \ansicpg or \cpg rather than a charset are listed too (852,
    // 866, 20127, 28591, 65001). Any code page missing here, 10004 for example, falls to
    // windows-1252.
    switch (codePage) {
    case 437: return "ibm-437";
    case 850: return "ibm-850";
    case 852: return "ibm-852";
    case 866: return "ibm-866";
    case 874: return "windows-874";
    case 932: return "windows-31j";
    case 936: return "GBK";
    case 949: return "windows-949";
    case 950: return "Big5";
    case 1250: return "windows-1250";
    case 1251: return "windows-1251";
    case 1252: return "windows-1252";
    case 1253: return "windows-1253";
    case 1254: return "windows-1254";
    case 1255: return "windows-1255";
    case 1256: return "windows-1256";
    case 1257: return "windows-1257";
    case 1258: return "windows-1258";
    // 1361 and 10003 share the windows-949 decoder with 949.
    case 1361: return "windows-949";
    case 10000: return "macintosh";
    case 10001: return "windows-31j";
    case 10002: return "Big5";
    case 10003: return "windows-949";
    case 10006: return "x-mac-greek";
    case 10007: return "x-mac-cyrillic";
    case 10008: return "GBK";
    case 10029: return "x-mac-centraleurroman";
    case 10081: return "x-mac-turkish";
    case 20127: return "US-ASCII";
    case 28591: return "ISO-8859-1";
    case 65001: return "UTF-8";
    default: return "windows-1252";
    }
}

} // namespace

TextDecoder::TextDecoder() = default;
TextDecoder::~TextDecoder() = default;

QStringDecoder *TextDecoder::decoderFor(int codePage)
{
    // Each decoder is made on first use and owned by the map. The unique_ptr keeps the decoder at
    // a fixed address when the map rehashes, so the pointer returned stays valid as long as this
    // TextDecoder.
    auto it = decoders_.find(codePage);
    if (it != decoders_.end())
        return it->second.get();
    auto decoder = std::make_unique<QStringDecoder>(decoderName(codePage), QStringDecoder::Flag::Stateless);
    // A name the decoder does not know gives an invalid decoder. windows-1252 takes its place and
    // is stored under the requested code page, so the failing name is tried only once.
    if (!decoder->isValid())
        decoder = std::make_unique<QStringDecoder>("windows-1252", QStringDecoder::Flag::Stateless);
    QStringDecoder *raw = decoder.get();
    decoders_.emplace(codePage, std::move(decoder));
    return raw;
}

void TextDecoder::decode(QByteArrayView bytes, int codePage, QString *out)
{
    if (codePage == kSymbolFont) {
        for (char b : bytes)
            out->append(QChar(symbolFontChar(uchar(b))));
        return;
    }
    if (codePage == kPictureFont) {
        // Fonts of pictures draw their own glyph for each byte; Windows
        // gives them the private-use block at U+F000.
        for (char b : bytes)
            out->append(QChar(uchar(b) < 0x20 ? ushort(uchar(b)) : ushort(0xF000 + uchar(b))));
        return;
    }
    bool ascii = true;
    for (char c : bytes) {
        if (uchar(c) >= 0x80) {
            ascii = false;
            break;
        }
    }
    if (ascii) {
        // Each byte below 0x80 becomes one Latin-1 unit, with no decoder lookup.
        out->append(QLatin1StringView(bytes.data(), bytes.size()));
        return;
    }
    // Decoded straight into the run's text, without a string in between.
    QStringDecoder *decoder = decoderFor(codePage);
    const qsizetype old = out->size();
    // requiredSpace is an upper bound. The string grows by it, is decoded in place after the old
    // text, then is cut back to where appendToBuffer stopped. With 10 units already there and 4
    // bytes decoding to 2 units, the final size is 12.
    out->resize(old + decoder->requiredSpace(bytes.size()));
    QChar *end = decoder->appendToBuffer(out->data() + old, bytes);
    out->resize(end - out->constData());
    // One decoder serves every run of this code page, so its state is reset after each run and
    // nothing carries into the next.
    decoder->resetState();
}

} // namespace rtf
