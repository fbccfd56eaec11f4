#include "code_page.h"

#include <QStringDecoder>

namespace rtf {

int codePageForCharset(int charset)
{
    switch (charset) {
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

namespace {

// Names the ICU-backed QStringDecoder knows. Mac double-byte code pages
// have no decoder of their own; their Windows counterparts read the same
// text for everything but a handful of vendor symbols.
const char *decoderName(int codePage)
{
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
    auto it = decoders_.find(codePage);
    if (it != decoders_.end())
        return it->second.get();
    auto decoder = std::make_unique<QStringDecoder>(decoderName(codePage), QStringDecoder::Flag::Stateless);
    if (!decoder->isValid())
        decoder = std::make_unique<QStringDecoder>("windows-1252", QStringDecoder::Flag::Stateless);
    QStringDecoder *raw = decoder.get();
    decoders_.emplace(codePage, std::move(decoder));
    return raw;
}

void TextDecoder::decode(QByteArrayView bytes, int codePage, QString *out)
{
    bool ascii = true;
    for (char c : bytes) {
        if (uchar(c) >= 0x80) {
            ascii = false;
            break;
        }
    }
    if (ascii) {
        out->append(QLatin1StringView(bytes.data(), bytes.size()));
        return;
    }
    QStringDecoder *decoder = decoderFor(codePage);
    out->append(decoder->decode(bytes));
    decoder->resetState();
}

} // namespace rtf
