#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

namespace rtf {

// What a control word does for the reader.
enum class Word : quint8 {
    Unknown,
    // the document
    Ansi, Mac, Pc, Pca, AnsiCpg, Deff,
    // destinations
    FontTbl, ColorTbl, Info, Title, SkipDestination, LeftOut, Pict, Field, FldInst, FldRslt, Upr, Ud,
    BodyDestination, ListText, PnText, Object, Shp, ShpInst, ShpRslt, Sn, Sv, ListTbl, ListOverrideTbl, List,
    ListLevel, LevelText, ListOverride,
    // lists
    ListId, LevelNfc, LevelStartAt, LevelFollow, LevelIndent, Ls, Ilvl,
    // font and colour tables
    F, FCharset, Cpg, Red, Green, Blue,
    // characters
    Plain, B, I, Ul, UlNone, UlDb, UlD, UlDash, UlDashD, UlDashDD, UlWave, UlTh, UlW,
    Strike, Fs, Cf, Cb, Dbch, Hich, Ab, Ai, Afs, Highlight, Super, Sub, NoSuperSub, Up, Dn, V,
    // paragraphs
    Pard, Ql, Qr, Qc, Qj, Li, Ri, Fi, Sb, Sa, Sl, SlMult, InTbl, Itap, PageBb, CbPat,
    // table rows and cells
    Trowd, CellX, ClCbPat, ClBrdrT, ClBrdrL, ClBrdrB, ClBrdrR, OtherBorder, ClMgf, ClMrg, ClVmgf, ClVmrg,
    BrdrW, BrdrCf, BrdrS, BrdrDot, BrdrDash, BrdrDb, BrdrNone,
    // structure
    Par, Sect, Page, Line, Tab, Cell, NestCell, Row, NestRow,
    // characters by name
    Special, U, Uc,
    // pictures
    PngBlip, JpegBlip, WMetafile, EmfBlip, DiBitmap, OtherPicture,
    PicW, PicH, PicWGoal, PicHGoal, PicScaleX, PicScaleY,
};

// How a control word takes its parameter.
enum class WordKind : quint8 {
    Unknown,
    Destination, // opens a destination: what the group's text is for
    Flag,        // no parameter (\par, \pard)
    Toggle,      // on, or off with a parameter of 0 (\b, \b0)
    Value,       // a number; defaultParam when the file gives none (\fs)
    Symbol,      // a character by name (\emdash)
};

struct ControlWord
{
    Word word = Word::Unknown;
    WordKind kind = WordKind::Unknown;
    int defaultParam = 0;
    char16_t character = 0;  // for symbols

    // The parameter as the word means it: its own, or the default.
    int param(bool hasParam, int given) const { return hasParam ? given : defaultParam; }
    // For toggles: on unless the file says 0.
    static bool on(bool hasParam, int given) { return !hasParam || given != 0; }
};

// The word a name stands for; Word::Unknown for a name the reader does not
// know (it is ignored, or skips its group after \*).
ControlWord controlWord(QByteArrayView name);

// Every name the reader knows, for tools (the fuzzer's dictionary).
QList<QByteArray> controlWordNames();

} // namespace rtf
