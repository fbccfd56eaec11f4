#include "writer.h"

#include "picture.h"
#include "writer_output.h"

#include <QBuffer>
#include <QImage>
#include <QPixmap>
#include <QRegularExpression>
#include <QStringEncoder>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>

#include <array>
#include <cstring>
#include <memory>

namespace rtf {

namespace {

} // namespace

Writer::Writer(const QTextDocument &doc) : doc_(doc)
{
    defaultFamily_ = doc.defaultFont().family();
    if (doc.defaultFont().pointSizeF() > 0)
        defaultSize_ = doc.defaultFont().pointSizeF();
    else if (doc.defaultFont().pixelSize() > 0)
        defaultSize_ = doc.defaultFont().pixelSize() * 0.75;
    fontNumber(defaultFamily_);  // \f0, the \deff
}

QByteArray Writer::write()
{
    // Fonts and colours are numbered before the header that lists them is
    // written: the body goes straight after it, never copied to make room.
    for (QTextBlock b = doc_.begin(); b.isValid(); b = b.next()) {
        const QTextBlockFormat f = b.blockFormat();
        if (f.hasProperty(QTextFormat::BackgroundBrush) && f.background().style() != Qt::NoBrush)
            colorNumber(f.background().color());
        for (QTextBlock::iterator it = b.begin(); !it.atEnd(); ++it)
            runInfo(it.fragment());
    }
    numberTableColours(doc_.rootFrame());
    numberLists();
    writeHeader();
    writeFrameContent(doc_.rootFrame(), 0);
    out_ += "}\n";
    return std::move(out_);
}

void Writer::writeHeader()
{
    QByteArray &h = out_;
    h += "{\\rtf1\\ansi\\ansicpg932\\deff0\\uc1\n{\\fonttbl";
    for (qsizetype i = 0; i < fonts_.size(); ++i) {
        const QString &name = fonts_.at(i);
        appendNumber(h, "{\\f", i);
        h += isJapaneseFont(name) ? "\\fnil\\fcharset128 " : "\\fnil\\fcharset0 ";
        // Names are written in the font's own code page, as word processors
        // expect, with \uN for anything that has no such form.
        const auto &table = cp932Table();
        for (QChar c : name) {
            const ushort u = c.unicode();
            if (u < 0x80) {
                if (u == '\\' || u == '{' || u == '}' || u == ';')
                    appendHex(h, uchar(u));
                else if (u >= 0x20)
                    h += char(u);
            } else if (table[u] && isJapaneseFont(name)) {
                appendHex(h, uchar(table[u] & 0xff));
                if (table[u] > 0xff)
                    appendHex(h, uchar(table[u] >> 8));
            } else {
                appendNumber(h, "\\u", qint16(u));
                h += '?';
            }
        }
        h += ";}";
    }
    h += "}\n{\\colortbl;";
    for (quint32 rgb : colors_) {
        appendNumber(h, "\\red", (rgb >> 16) & 0xff);
        appendNumber(h, "\\green", (rgb >> 8) & 0xff);
        appendNumber(h, "\\blue", rgb & 0xff);
        h += ';';
    }
    h += "}\n";
    writeListTables();
    h += "{\\*\\generator petario;}";
    const QString title = doc_.metaInformation(QTextDocument::DocumentTitle);
    if (!title.isEmpty()) {
        h += "{\\info{\\title ";
        uc_ = 1;
        writeText(title);
        h += "}}";
    }
    h += "\\viewkind4\n";
}

int Writer::fontNumber(const QString &family)
{
    auto it = fontNumbers_.constFind(family);
    if (it != fontNumbers_.constEnd())
        return it.value();
    const int n = int(fonts_.size());
    fonts_.append(family);
    fontNumbers_.insert(family, n);
    return n;
}

int Writer::colorNumber(const QColor &color)
{
    const quint32 rgb = color.rgb() & 0xffffff;
    auto it = colorNumbers_.constFind(rgb);
    if (it != colorNumbers_.constEnd())
        return it.value();
    colors_.append(rgb);
    const int n = int(colors_.size());  // entry 0 is "auto"
    colorNumbers_.insert(rgb, n);
    return n;
}

void Writer::writeFrameContent(QTextFrame *frame, int depth)
{
    // Every paragraph of the body ends with \par, the last one too, as
    // word processors write it; readers open no paragraph after it.
    writeElements(frame->begin(), frame->end(), depth, "\\par\n");
}

void Writer::writeCellContent(const QTextTableCell &cell, int depth)
{
    writeElements(cell.begin(), cell.end(), depth, depth > 1 ? "\\nestcell\n" : "\\cell\n");
}

// Blocks end with \par, except the last of a frame or cell (it ends with
// lastEnding) and an empty first block with a table right after it: a
// reader puts the table there itself.
template <typename It>
void Writer::writeElements(It begin, It end, int depth, const char *lastEnding)
{
    bool first = true;
    for (It it = begin; !(it == end);) {
        QTextFrame *child = it.currentFrame();
        const QTextBlock block = it.currentBlock();
        ++it;
        if (child) {
            if (auto *table = qobject_cast<QTextTable *>(child))
                writeTable(table, depth + 1);
            else
                writeFrameContent(child, depth);
            first = false;
            continue;
        }
        if (!block.isValid())
            continue;
        const bool last = it == end;
        const bool tableNext = !last && it.currentFrame() != nullptr;
        if (first && tableNext && block.length() <= 1) {
            first = false;
            continue;
        }
        first = false;
        writeBlock(block, depth);
        out_ += last ? lastEnding : "\\par\n";
    }
}

void Writer::writeBlock(const QTextBlock &block, int depth)
{
    writeParagraphProperties(block, depth);
    writeListText(block);
    writeRuns(block);
}

void Writer::writeParagraphProperties(const QTextBlock &block, int depth)
{
    const QTextBlockFormat f = block.blockFormat();
    out_ += "\\pard";
    if (depth > 0) {
        out_ += "\\intbl";
        if (depth > 1)
            appendNumber(out_, "\\itap", depth);
    }
    const Qt::Alignment a = f.alignment() & Qt::AlignHorizontal_Mask;
    if (a & Qt::AlignRight)
        out_ += "\\qr";
    else if (a & Qt::AlignHCenter)
        out_ += "\\qc";
    else if (a & Qt::AlignJustify)
        out_ += "\\qj";
    if (block.textList()) {
        writeListWords(block);
    } else {
        // Indent steps (a quotation in a web page) are part of the margin.
        if (const int v = twips(f.leftMargin() + f.indent() * doc_.indentWidth()); v)
            appendNumber(out_, "\\li", v);
        if (const int v = twips(f.textIndent()); v)
            appendNumber(out_, "\\fi", v);
    }
    if (const int v = twips(f.rightMargin()); v)
        appendNumber(out_, "\\ri", v);
    if (const int v = twips(f.topMargin()); v)
        appendNumber(out_, "\\sb", v);
    if (const int v = twips(f.bottomMargin()); v)
        appendNumber(out_, "\\sa", v);
    if (f.hasProperty(QTextFormat::LineHeightType)) {
        switch (f.lineHeightType()) {
        case QTextBlockFormat::ProportionalHeight:
            if (rounded(f.lineHeight()) != 100 && f.lineHeight() > 0) {
                appendNumber(out_, "\\sl", rounded(f.lineHeight() * 240 / 100));
                out_ += "\\slmult1";
            }
            break;
        case QTextBlockFormat::MinimumHeight:
            appendNumber(out_, "\\sl", twips(f.lineHeight()));
            out_ += "\\slmult0";
            break;
        case QTextBlockFormat::FixedHeight:
            appendNumber(out_, "\\sl", -twips(f.lineHeight()));
            out_ += "\\slmult0";
            break;
        default:
            break;
        }
    }
    if (f.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore)
        out_ += "\\pagebb";
    if (f.hasProperty(QTextFormat::BackgroundBrush) && f.background().style() != Qt::NoBrush)
        appendNumber(out_, "\\cbpat", colorNumber(f.background().color()));
    out_ += ' ';
}

// The size text is shown at, in points: a web page gives it in pixels (96
// to the inch), or as a step up or down from the document's size.
double Writer::shownPointSize(const QTextCharFormat &f) const
{
    if (f.fontPointSize() > 0)
        return f.fontPointSize();
    if (f.intProperty(QTextFormat::FontPixelSize) > 0)
        return f.intProperty(QTextFormat::FontPixelSize) * 0.75;
    if (f.hasProperty(QTextFormat::FontSizeAdjustment)) {
        static const double steps[7] = {0.7, 0.8, 1.0, 1.2, 1.5, 2, 2.4};
        return defaultSize_ * steps[qBound(0, f.intProperty(QTextFormat::FontSizeAdjustment) + 2, 6)];
    }
    return defaultSize_;
}

QByteArray Writer::runPrefix(const QTextCharFormat &f)
{
    QByteArray p = "{";
    QString family;
    const QVariant families = f.property(QTextFormat::FontFamilies);
    if (families.isValid() && !families.toStringList().isEmpty())
        family = families.toStringList().constFirst();
    else if (f.hasProperty(QTextFormat::FontFamily))
        family = f.property(QTextFormat::FontFamily).toString();
    if (family.isEmpty())
        family = defaultFamily_;
    appendNumber(p, "\\f", fontNumber(family));
    appendNumber(p, "\\fs", rounded(shownPointSize(f) * 2));
    if (f.fontWeight() >= QFont::DemiBold)
        p += "\\b";
    if (f.fontItalic())
        p += "\\i";
    if (f.fontUnderline() || f.underlineStyle() != QTextCharFormat::NoUnderline) {
        switch (f.underlineStyle()) {
        case QTextCharFormat::DashUnderline: p += "\\uldash"; break;
        case QTextCharFormat::DotLine: p += "\\uld"; break;
        case QTextCharFormat::DashDotLine: p += "\\uldashd"; break;
        case QTextCharFormat::DashDotDotLine: p += "\\uldashdd"; break;
        case QTextCharFormat::WaveUnderline:
        case QTextCharFormat::SpellCheckUnderline: p += "\\ulwave"; break;
        default: p += "\\ul"; break;
        }
    }
    if (f.fontStrikeOut())
        p += "\\strike";
    if (f.verticalAlignment() == QTextCharFormat::AlignSuperScript)
        p += "\\super";
    else if (f.verticalAlignment() == QTextCharFormat::AlignSubScript)
        p += "\\sub";
    if (f.hasProperty(QTextFormat::ForegroundBrush) && f.foreground().style() != Qt::NoBrush)
        appendNumber(p, "\\cf", colorNumber(f.foreground().color()));
    if (f.hasProperty(QTextFormat::BackgroundBrush) && f.background().style() != Qt::NoBrush)
        appendNumber(p, "\\highlight", colorNumber(f.background().color()));
    p += ' ';
    return p;
}

const Writer::RunInfo &Writer::runInfo(const QTextFragment &fragment)
{
    const int index = fragment.charFormatIndex();
    auto it = runs_.constFind(index);
    if (it != runs_.constEnd())
        return it.value();
    const QTextCharFormat format = fragment.charFormat();
    RunInfo info;
    info.image = format.isImageFormat();
    if (format.isAnchor())
        info.link = format.anchorHref();
    if (!info.image)
        info.prefix = runPrefix(format);
    return runs_.insert(index, info).value();
}

void Writer::writeRuns(const QTextBlock &block)
{
    QString link;  // the target of the field being written, if any
    for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        const RunInfo &info = runInfo(fragment);
        const QString &target = info.link;
        if (target != link) {
            if (!link.isEmpty())
                out_ += "}}";
            if (!target.isEmpty()) {
                out_ += "{\\field{\\*\\fldinst{HYPERLINK \"";
                uc_ = 1;
                // Field codes escape a backslash and a quote with a backslash.
                QString escaped = target;
                // Web addresses go out in their ASCII form: some readers
                // take only the fallback bytes of a field instruction.
                static const QRegularExpression scheme(QStringLiteral("^[a-zA-Z][a-zA-Z0-9+.-]+:"));
                if (scheme.match(target).hasMatch()) {
                    QString encoded;
                    for (qsizetype k = 0; k < target.size(); ++k) {
                        const QChar ch = target.at(k);
                        if (ch.unicode() < 0x80) {
                            encoded += ch;
                            continue;
                        }
                        const qsizetype n = ch.isHighSurrogate() && k + 1 < target.size() ? 2 : 1;
                        const QByteArray utf8 = target.mid(k, n).toUtf8();
                        for (char b : utf8)
                            encoded += u'%' + QString::number(uchar(b), 16).toUpper().rightJustified(2, u'0');
                        k += n - 1;
                    }
                    escaped = encoded;
                }
                escaped.replace(u'\\', QLatin1String("\\\\")).replace(u'"', QLatin1String("\\\""));
                writeText(escaped);
                out_ += "\"}}{\\fldrslt";
            }
            link = target;
        }
        if (info.image) {
            const QTextImageFormat image = fragment.charFormat().toImageFormat();
            for (int k = 0; k < fragment.length(); ++k)
                writeImage(image);
            continue;
        }
        out_ += info.prefix;
        uc_ = 1;
        writeFragmentText(fragment);
        out_ += '}';
    }
    if (!link.isEmpty())
        out_ += "}}";
}

// A long run (a whole book in one paragraph) is escaped a slice at a time:
// beside the RTF it makes, a save needs memory for one copy of the run's
// text (QTextCursor could give slices without it, but placing one on a
// paragraph copies the paragraph's text into its layout for good).
void Writer::writeFragmentText(const QTextFragment &fragment)
{
    constexpr qsizetype kSlice = 1 << 16;
    const QString text = fragment.text();
    for (qsizetype at = 0; at < text.size(); at += kSlice)
        writeText(QStringView(text).sliced(at, qMin(kSlice, text.size() - at)));
}

void Writer::writeText(QStringView text)
{
    const qsizetype n = text.size();
    const char16_t *s = text.utf16();
    // Room for the worst case (every character a \ucN switch and an
    // escape), written through a pointer and cut to size at the end.
    const qsizetype old = out_.size();
    out_.resize(old + n * qsizetype(sizeof(Escape::bytes) + 4));
    char *const begin = out_.data() + old;
    char *d = begin;
    auto put = [&d](const char *bytes, qsizetype len) {
        memcpy(d, bytes, size_t(len));
        d += len;
    };
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = s[i];
        if (u >= 0x20 && u < 0x7f && u != '\\' && u != '{' && u != '}') {
            *d++ = char(u);
            continue;
        }
        switch (u) {
        case '\\': put("\\\\", 2); continue;
        case '{': put("\\{", 2); continue;
        case '}': put("\\}", 2); continue;
        case '\t': put("\\tab ", 5); continue;
        case 0x2028: put("\\line ", 6); continue;
        case 0x00A0: put("\\~", 2); continue;
        case 0x00AD: put("\\-", 2); continue;
        case 0x2011: put("\\_", 2); continue;
        case 0xFFFC: continue;  // an object with no picture behind it
        case 0x0000: continue;  // no character (the reader leaves it out too)
        default: break;
        }
        // Anything else, control characters too, as \uN.
        const Escape &e = escapes()[u];
        if (e.fallback != uc_) {
            const char uc[4] = {'\\', 'u', 'c', char('0' + e.fallback)};
            put(uc, 4);
            uc_ = e.fallback;
        }
        put(e.bytes, e.length);
    }
    out_.resize(old + (d - begin));
}

void Writer::writeImage(const QTextImageFormat &format)
{
    // An embedded object goes back as it came, its picture inside it.
    const QByteArray object = picture::object(doc_, format);
    if (!object.isEmpty()) {
        out_ += object;
        return;
    }
    picture::Original original = picture::original(doc_, format);
    QSize pixels;
    if (original.bytes.isEmpty()) {
        // A picture with no stored original (pasted, imported) goes out as PNG.
        const QVariant resource = doc_.resource(QTextDocument::ImageResource, QUrl(format.name()));
        QImage image;
        if (resource.userType() == QMetaType::QImage)
            image = resource.value<QImage>();
        else if (resource.userType() == QMetaType::QPixmap)
            image = resource.value<QPixmap>().toImage();
        else if (resource.userType() == QMetaType::QByteArray)
            image.loadFromData(resource.toByteArray());
        if (image.isNull())
            return;
        QBuffer buffer(&original.bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        original.kind = picture::Kind::Png;
        pixels = image.size();
    } else if (original.kind == picture::Kind::Png || original.kind == picture::Kind::Jpeg) {
        const QVariant resource = doc_.resource(QTextDocument::ImageResource, QUrl(format.name()));
        if (resource.userType() == QMetaType::QImage)
            pixels = resource.value<QImage>().size();
    }
    double w = format.width();
    double h = format.height();
    if (w <= 0 || h <= 0) {
        w = pixels.width();
        h = pixels.height();
    }
    out_ += "{\\pict";
    switch (original.kind) {
    case picture::Kind::Png: out_ += "\\pngblip"; break;
    case picture::Kind::Jpeg: out_ += "\\jpegblip"; break;
    case picture::Kind::Wmf: out_ += "\\wmetafile8"; break;
    case picture::Kind::Emf: out_ += "\\emfblip"; break;
    }
    if (original.kind == picture::Kind::Wmf || original.kind == picture::Kind::Emf) {
        // Metafiles give their extent in hundredths of a millimetre.
        appendNumber(out_, "\\picw", rounded(w * 2540 / 96));
        appendNumber(out_, "\\pich", rounded(h * 2540 / 96));
    } else if (pixels.isValid()) {
        appendNumber(out_, "\\picw", pixels.width());
        appendNumber(out_, "\\pich", pixels.height());
    }
    appendNumber(out_, "\\picwgoal", twips(w));
    appendNumber(out_, "\\pichgoal", twips(h));
    out_ += '\n';
    // Hex in long lines: a photo's text form stays close to twice its size.
    const QByteArray hex = original.bytes.toHex();
    constexpr qsizetype line = 4096;
    for (qsizetype k = 0; k < hex.size(); k += line) {
        out_.append(hex.constData() + k, qMin<qsizetype>(line, hex.size() - k));
        out_ += '\n';
    }
    out_ += '}';
}

} // namespace rtf
