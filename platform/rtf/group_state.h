#pragma once

#include "control_words.h"

#include <QtGlobal>

#include <cstring>

namespace rtf {

// How deep tables nest, and how many levels a list has, at most.
constexpr int kMaxTableDepth = 16;
constexpr int kMaxListLevels = 9;

// Character properties of a group. Plain ints, no padding, so a state can be
// compared and hashed as bytes (the builder caches one format per state).
struct CharState
{
    enum Underline { NoUnderline, Single, Double, Dotted, Dash, DashDot, DashDotDot, Wave, Thick, Words };
    enum Vertical { Baseline, Super, Sub };

    int font = -1;       // font number, -1 for the document's default font
    int size = 24;       // half-points
    int bold = 0;
    int italic = 0;
    int underline = NoUnderline;
    int strike = 0;
    int vertical = Baseline;
    int hidden = 0;
    int foreground = -1; // colour-table index, -1 for automatic
    int background = -1;
    int highlight = -1;
    int link = -1;       // index into the reader's link targets
    int label = 0;       // text of a \listtext list label
    int doubleByte = 0;  // \dbch: the text that follows is East Asian
    int assocBold = 0;   // \ab, \ai, \afs: what East Asian text gets
    int assocItalic = 0;
    int assocSize = 0;

    bool operator==(const CharState &o) const { return std::memcmp(this, &o, sizeof *this) == 0; }
    bool operator!=(const CharState &o) const { return !(*this == o); }
};

inline size_t qHash(const CharState &s, size_t seed = 0) { return qHashBits(&s, sizeof s, seed); }

// Paragraph properties of a group; \pard returns them to these values.
struct ParaState
{
    enum Align { Left, Right, Center, Justify };

    int align = Left;
    int leftIndent = 0;      // twips
    int rightIndent = 0;
    int firstIndent = 0;
    int spaceBefore = 0;
    int spaceAfter = 0;
    int lineSpacing = 0;     // \sl: 0 single, > 0 at least, < 0 exactly
    int lineMultiple = 0;    // \slmult: \sl is a multiple of single spacing
    int inTable = 0;
    int tableDepth = 1;      // \itap, for paragraphs in a table
    int pageBreakBefore = 0;
    int list = 0;            // \ls: the list the paragraph belongs to, 0 for none
    int listLevel = 0;       // \ilvl
    int background = -1;     // \cbpat: colour-table index, -1 for none

    // How deep in tables the paragraph sits: 0 outside any table.
    int level() const { return inTable ? qMax(1, tableDepth) : 0; }

    bool operator==(const ParaState &o) const { return std::memcmp(this, &o, sizeof *this) == 0; }
    bool operator!=(const ParaState &o) const { return !(*this == o); }
};

inline size_t qHash(const ParaState &s, size_t seed = 0) { return qHashBits(&s, sizeof s, seed); }

// Where the text of a group goes.
enum class Destination : quint8 {
    Body,        // the document (also field results, list labels, shape results)
    FontTable,
    ColorTable,
    Info,        // \info: only its title is read
    Title,
    Picture,
    FieldInstruction,
    Upr,         // the ANSI half of \upr: skipped up to its \ud part
    ListTable,
    ListOverrideTable,
    LevelText,   // a list level's label template
    Shape,       // \shpinst: only a picture property is read
    ShapeName,   // \sn
    ShapeValue,  // \sv
    ObjectHead,  // an embedded \object outside its \result: not shown
    Skip,        // anything else that is not shown
};

struct GroupState
{
    CharState chars;
    ParaState para;
    Destination destination = Destination::Body;
    Destination uprOuter = Destination::Body;  // where \ud text goes inside \upr
    int uc = 1;              // bytes of fallback after each \uN
    int field = -1;          // the field this group belongs to
    bool ownsPicture = false;   // this group opened the \pict
    bool ownsObject = false;    // this group is an embedded \object
    qint64 start = 0;           // offset of the group's '{' 
    bool listLabel = false;  // \listtext or \pntext: its \pard keeps the table level
};

// What a character formatting word (\b, \fs24, \plain) does to a group's
// characters; false for a word that is no such word. given is the word's
// parameter as the file has it.
bool applyCharacterWord(CharState &chars, const ControlWord &word, bool hasParam, int given);

// What a paragraph formatting word (\pard, \qc, \li720, \intbl, \ls2) does
// to a group's paragraph; false for a word that is no such word. A list
// label's \pard keeps the paragraph's table level.
bool applyParagraphWord(ParaState &para, const ControlWord &word, bool hasParam, int given, bool inListLabel);

} // namespace rtf
