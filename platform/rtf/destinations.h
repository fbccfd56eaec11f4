#pragma once

#include "code_page.h"
#include "group_state.h"
#include "text_collector.h"

#include <QByteArray>
#include <QColor>
#include <QHash>
#include <QList>
#include <QSizeF>
#include <QString>

#include "picture.h"

namespace rtf {

// \fonttbl: numbered fonts, each with a name and the code page its text is in.
class FontTable
{
public:
    struct Font
    {
        QString name;
        int charset = -1;
        int codePage = 0;   // from \cpg; 0 when not given
    };

    static constexpr int kMaxFonts = 4096;
    static constexpr int kMaxName = 256;

    explicit FontTable(TextDecoder *decoder) : name_(decoder, kMaxName) {}

    void begin(int number, int documentCodePage);  // \fN inside the table
    void setCharset(int charset);
    void setCodePage(int codePage);
    // The name's bytes are in the font's own code page.
    void addNameBytes(QByteArrayView bytes);
    void addNameChar(char16_t unit);
    void end();  // ';' or the entry's '}'

    const Font *find(int number) const;
    // Counts the entries made: what was looked up before may have changed.
    int changes() const { return changes_; }
    // The code page text in this font is written in; -2 for a symbol font.
    int codePageOf(int number, int documentCodePage) const;

private:
    int nameCodePage() const;

    QHash<int, Font> fonts_;
    int changes_ = 0;
    int current_ = -1;
    int documentCodePage_ = 1252;
    Font entry_;
    TextCollector name_;
    bool open_ = false;
};

// \colortbl: colours numbered from 0; an entry with no components is "auto".
class ColorTable
{
public:
    static constexpr int kMaxColors = 4096;

    void setRed(int v) { red_ = v; any_ = true; }
    void setGreen(int v) { green_ = v; any_ = true; }
    void setBlue(int v) { blue_ = v; any_ = true; }
    void endEntry();  // ';'
    QColor at(int index) const;

private:
    QList<QColor> colors_;
    int red_ = 0, green_ = 0, blue_ = 0;
    bool any_ = false;
};

// \pict: the picture's bytes and the size it is shown at.
class PictureData
{
public:
    enum Format { Unknown, Png, Jpeg, Wmf, Emf, Dib, Unsupported };

    void reset();
    void setFormat(Format f) { format_ = f; }
    void setWidth(int v) { picw_ = v; }
    void setHeight(int v) { pich_ = v; }
    void setGoalWidth(int v) { goalw_ = v; }
    void setGoalHeight(int v) { goalh_ = v; }
    void setScaleX(int v) { scalex_ = v; }
    void setScaleY(int v) { scaley_ = v; }
    void addHex(QByteArrayView text);
    void addBinary(QByteArrayView bytes) { bytes_.append(bytes); }

    // The picture as it is stored in a document, or false when there is
    // nothing that can be kept (no data, or a kind the program can't hold).
    bool hasData() const { return !bytes_.isEmpty(); }
    bool take(QByteArray *bytes, picture::Kind *kind, QSizeF *displaySize);

private:
    QByteArray bytes_;
    Format format_ = Unknown;
    int picw_ = 0, pich_ = 0, goalw_ = 0, goalh_ = 0, scalex_ = 100, scaley_ = 100;
    int highNibble_ = -1;
};

// The target of a HYPERLINK field instruction, empty for any other field.
QString hyperlinkTarget(const QString &instruction);

} // namespace rtf
