/*
 * Holds the reader's side of several destinations. The font table decodes each font's name and
 * tells which code page a font's text uses. The colour table collects colours by index. The hex
 * data of a picture becomes bytes, a kind and a display size. A HYPERLINK field yields its target.
 * FontTable expects begin, then charset, code page and name pieces in any order, then end, which
 * stores the entry; its setters do nothing outside that span. PictureData gathers hex across
 * calls, and take reads the result.
 */
#include "destinations.h"

#include "twips.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QtEndian>

namespace rtf {

// ---- font table

void FontTable::begin(int number, int documentCodePage)
{
    // The name is decoded with the document code page saved here, since the font's own charset and
    // \cpg may come later.
    open_ = true;
    current_ = number;
    documentCodePage_ = documentCodePage;
    entry_ = Font{};
    name_.clear();
}

void FontTable::setCharset(int charset)
{
    if (open_)
        entry_.charset = charset;
}

void FontTable::setCodePage(int codePage)
{
    if (open_)
        entry_.codePage = codePage;
}

int FontTable::nameCodePage() const
{
    // An explicit \cpg wins over the charset. Charset 2, a negative charset and a charset with no
    // code page of its own all decode the name in the document's code page.
    int cp = entry_.codePage ? entry_.codePage : codePageForCharset(entry_.charset);
    if (cp <= 0 || entry_.charset == 2 || entry_.charset < 0)
        cp = documentCodePage_;
    return cp;
}

void FontTable::addNameBytes(QByteArrayView bytes)
{
    if (open_)
        name_.addBytes(bytes, nameCodePage());
}

void FontTable::addNameChar(char16_t unit)
{
    if (open_)
        name_.addUnit(unit);
}

void FontTable::end()
{
    if (!open_)
        return;
    // Control characters are no part of a name (and the writer leaves
    // them out).
    QString name = name_.take();
    name.removeIf([](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7f; });
    entry_.name = name.trimmed();
    // At most kMaxFonts distinct numbers are kept, but a number already present can still be
    // replaced. changes_ counts each entry stored.
    if (fonts_.size() < kMaxFonts || fonts_.contains(current_)) {
        fonts_.insert(current_, entry_);
        ++changes_;
    }
    open_ = false;
}

const FontTable::Font *FontTable::find(int number) const
{
    auto it = fonts_.constFind(number);
    return it == fonts_.constEnd() ? nullptr : &it.value();
}

int FontTable::codePageOf(int number, int documentCodePage) const
{
    const Font *f = find(number);
    if (!f)
        return documentCodePage;
    // For charset 2, a font named Symbol (in any case) maps through the Symbol table, and any
    // other name is treated as a picture font.
    if (f->charset == 2)
        return f->name.compare(QLatin1String("Symbol"), Qt::CaseInsensitive) == 0 ? kSymbolFont : kPictureFont;
    // After that, a positive \cpg wins, then a negative charset means the document's code page,
    // then the charset's own. For example, charset 204 without \cpg gives 1251, and charset 0
    // gives 1252 whatever the document's code page.
    if (f->codePage > 0)
        return f->codePage;
    if (f->charset < 0)
        return documentCodePage;
    const int cp = codePageForCharset(f->charset);
    return cp ? cp : documentCodePage;
}

// ---- colour table

void ColorTable::endEntry()
{
    // An entry without any colour word becomes an invalid QColor. Components are clamped, so
    // \red300 reads as 255. Entries past kMaxColors are dropped, but the components are still
    // reset for the next entry.
    if (colors_.size() < kMaxColors)
        colors_.append(any_ ? QColor(qBound(0, red_, 255), qBound(0, green_, 255), qBound(0, blue_, 255))
                            : QColor());
    red_ = green_ = blue_ = 0;
    any_ = false;
}

QColor ColorTable::at(int index) const
{
    // An index out of range, negative included, gives an invalid QColor, the same as an entry with
    // no colour words.
    return index >= 0 && index < colors_.size() ? colors_.at(index) : QColor();
}

// ---- pictures

void PictureData::reset()
{
    *this = PictureData{};
}

void PictureData::addHex(QByteArrayView text)
{
    // Two hex digits make one byte, so half the text's length is reserved.
    bytes_.reserve(bytes_.size() + text.size() / 2);
    for (char c : text) {
        int v;
        if (c >= '0' && c <= '9') v = c - '0';
        else if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
        else continue;
        // highNibble_ holds a lone digit until the next one, even across calls, so "4" then "1"
        // yields byte 0x41.
        if (highNibble_ < 0) {
            highNibble_ = v;
        } else {
            bytes_.append(char(highNibble_ << 4 | v));
            highNibble_ = -1;
        }
    }
}

namespace {

// A device-independent bitmap becomes a BMP file by putting the file header
// in front of it; Qt reads that, and the picture is kept as PNG.
QByteArray dibToPng(const QByteArray &dib)
{
    // A DIB shorter than 40 bytes, or with a header size outside 12 to its own length, is
    // rejected.
    if (dib.size() < 40)
        return {};
    const uchar *p = reinterpret_cast<const uchar *>(dib.constData());
    const quint32 headerSize = qFromLittleEndian<quint32>(p);
    if (headerSize < 12 || headerSize > quint32(dib.size()))
        return {};
    // Bit count, compression and colours-used are read at offsets 14, 16 and 32 of the info
    // header. The last two are read only when the header is at least 40 bytes.
    const quint16 bits = qFromLittleEndian<quint16>(p + 14);
    const quint32 compression = headerSize >= 40 ? qFromLittleEndian<quint32>(p + 16) : 0;
    quint32 colors = headerSize >= 40 ? qFromLittleEndian<quint32>(p + 32) : 0;
    // A count of 0 with 8 bits or fewer means a full palette of 1 << bits entries. A count above
    // 256 is rejected.
    if (colors == 0 && bits <= 8)
        colors = 1u << bits;
    if (colors > 256)
        return {};
    // Pixels start after the 14-byte file header, the info header, 4 bytes per palette entry and,
    // for compression 3, 12 bytes of masks. An 8-bit DIB with a 40-byte header and count 0 gives
    // 14 + 40 + 256 * 4 = 1078.
    quint32 offset = 14 + headerSize + colors * 4 + (compression == 3 ? 12 : 0);
    QByteArray file(14, '\0');
    file[0] = 'B';
    file[1] = 'M';
    // The file size field is the 14-byte header plus the whole DIB.
    qToLittleEndian<quint32>(quint32(14 + dib.size()), file.data() + 2);
    qToLittleEndian<quint32>(offset, file.data() + 10);
    file.append(dib);
    QImage image;
    // Data Qt can't read as a BMP gives empty bytes, which makes take return false.
    if (!image.loadFromData(file, "BMP"))
        return {};
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

// Pixels bounded to a sane size and kept to whole twips, so that writing
// the size and reading it back gives the same size.
double wholeTwips(double pixels)
{
    // At 15 twips to a pixel, 10.05 pixels is 150.75 twips, rounded to 151, which gives back about
    // 10.067 pixels. Sizes are first bounded to 1 to 20000 pixels.
    return qRound(qBound(1.0, pixels, 20000.0) * twips_per_pixel) / double(twips_per_pixel);
}

} // namespace

bool PictureData::take(QByteArray *bytes, picture::Kind *kind, QSizeF *displaySize)
{
    // A picture group with no hex data gives no picture.
    if (bytes_.isEmpty())
        return false;
    Format format = format_;
    if (format == Unknown) {
        // Without a format word the bytes are sniffed. Any kind sniff reports other than PNG is
        // taken as JPEG, and a failed sniff drops the picture.
        if (!picture::sniff(bytes_, kind))
            return false;
        format = *kind == picture::Kind::Png ? Png : Jpeg;
    }
    switch (format) {
    case Png: *kind = picture::Kind::Png; *bytes = bytes_; break;
    case Jpeg: *kind = picture::Kind::Jpeg; *bytes = bytes_; break;
    case Wmf: *kind = picture::Kind::Wmf; *bytes = bytes_; break;
    case Emf: *kind = picture::Kind::Emf; *bytes = bytes_; break;
    case Dib:
        *kind = picture::Kind::Png;
        *bytes = dibToPng(bytes_);
        if (bytes->isEmpty())
            return false;
        break;
    default:
        return false;
    }
    // \picw and \pich are pixels for bitmaps and hundredths of a millimetre
    // for metafiles; the goal sizes are twips, 15 to a pixel.
    const bool metafile = format == Wmf || format == Emf;
    // For metafiles, 2540 hundredths of a millimetre (one inch) become 96 pixels. Bitmap sizes are
    // pixels already.
    auto natural = [metafile](int v) { return metafile ? v * 96.0 / 2540.0 : double(v); };
    // A goal size wins over \picw and \pich, so \picwgoal1500 gives 100 pixels.
    double w = goalw_ > 0 ? goalw_ / double(twips_per_pixel) : natural(picw_);
    double h = goalh_ > 0 ? goalh_ / double(twips_per_pixel) : natural(pich_);
    // A bitmap with no usable size takes the size from its image header. If the reader can't tell
    // the size, it reports -1, and the picture ends with an empty display size.
    if ((w <= 0 || h <= 0) && !metafile) {
        // No size given: the picture's own, read from its header.
        QBuffer buffer(bytes);
        QImageReader reader(&buffer);
        const QSize own = reader.size();
        w = own.width();
        h = own.height();
    }
    if (w > 0 && h > 0) {
        // Kept to whole twips, so that writing the size and reading it back
        // gives the same size.
        w = wholeTwips(w * (scalex_ > 0 ? scalex_ : 100) / 100.0);
        h = wholeTwips(h * (scaley_ > 0 ? scaley_ : 100) / 100.0);
        *displaySize = QSizeF(w, h);
    } else {
        *displaySize = metafile ? QSizeF(32, 32) : QSizeF();
    }
    return true;
}

// ---- fields

QString hyperlinkTarget(const QString &instruction)
{
    // Only an instruction starting with HYPERLINK, in any case, gives a target; any other field
    // gives an empty string.
    const QString s = instruction.trimmed();
    if (!s.startsWith(QLatin1String("HYPERLINK"), Qt::CaseInsensitive))
        return {};
    // Arguments: the target, quoted or bare, and switches such as \l "anchor".
    QStringList args;
    // Scanning starts right after the 9 letters of HYPERLINK.
    qsizetype i = 9;
    while (i < s.size()) {
        while (i < s.size() && s[i].isSpace())
            ++i;
        if (i >= s.size())
            break;
        QString arg;
        if (s[i] == u'"') {
            ++i;
            while (i < s.size() && s[i] != u'"') {
                // Inside quotes a backslash escapes only a backslash or a quote. A quote left open
                // runs to the end of the instruction.
                if (s[i] == u'\\' && i + 1 < s.size() && (s[i + 1] == u'\\' || s[i + 1] == u'"'))
                    ++i;
                arg += s[i++];
            }
            ++i;
        } else {
            while (i < s.size() && !s[i].isSpace())
                arg += s[i++];
        }
        args << arg;
    }
    QString target, anchor;
    // The first argument that is not a switch is the target. \l takes the next argument as the
    // anchor, \o and \t swallow their value, and other switches stand alone.
    for (qsizetype k = 0; k < args.size(); ++k) {
        const QString &a = args[k];
        if (a.compare(QLatin1String("\\l"), Qt::CaseInsensitive) == 0 && k + 1 < args.size()) {
            anchor = args[++k];
        } else if (a.startsWith(u'\\')) {
            if ((a == QLatin1String("\\o") || a == QLatin1String("\\t")) && k + 1 < args.size())
                ++k;  // tooltip, target frame
        } else if (target.isEmpty()) {
            target = a;
        }
    }
    // HYPERLINK "page.htm" \l "top" gives page.htm#top, and an instruction with only \l "top"
    // gives #top.
    if (!anchor.isEmpty())
        target += u'#' + anchor;
    return target;
}

} // namespace rtf
