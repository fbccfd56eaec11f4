/*
 * Applies one RTF formatting control word to the character or paragraph state of a group. Each
 * function returns false for a word outside its set, which lets the caller try the word elsewhere.
 * Parameters come through ControlWord::param, and on/off words use ControlWord::on. Values that
 * would leave a bound (sizes, table depth, list level) are clamped as they are stored, so every
 * state that is later hashed stays within range.
 */
#include "group_state.h"

namespace rtf {

namespace {

// Sizes in half-points, bounded to what a format can hold.
int halfPoints(int v, int fallback) { return v > 0 ? qMin(v, 3276) : fallback; }

} // namespace

bool applyCharacterWord(CharState &c, const ControlWord &w, bool hasParam, int given)
{
    // The value used for this word depends on whether the file gave a parameter and what it was.
    const int param = w.param(hasParam, given);
    const bool on = ControlWord::on(hasParam, given);
    switch (w.word) {
    // \plain resets every character property but link and label. Text after \plain inside a link
    // therefore keeps its anchor and its place in a list label.
    case Word::Plain: {
        // What the group is (a link's text, a list label) is not formatting.
        const int link = c.link;
        const int label = c.label;
        c = CharState{};
        c.link = link;
        c.label = label;
        return true;
    }
    case Word::F: c.font = param; return true;
    case Word::B: c.bold = on; return true;
    case Word::I: c.italic = on; return true;
    case Word::Ul: c.underline = on ? CharState::Single : CharState::NoUnderline; return true;
    case Word::UlNone: c.underline = CharState::NoUnderline; return true;
    // The other underlines are toggles too: \uldb0 ends a double underline.
    case Word::UlDb: c.underline = on ? CharState::Double : CharState::NoUnderline; return true;
    case Word::UlD: c.underline = on ? CharState::Dotted : CharState::NoUnderline; return true;
    case Word::UlDash: c.underline = on ? CharState::Dash : CharState::NoUnderline; return true;
    case Word::UlDashD: c.underline = on ? CharState::DashDot : CharState::NoUnderline; return true;
    case Word::UlDashDD: c.underline = on ? CharState::DashDotDot : CharState::NoUnderline; return true;
    case Word::UlWave: c.underline = on ? CharState::Wave : CharState::NoUnderline; return true;
    case Word::UlTh: c.underline = on ? CharState::Thick : CharState::NoUnderline; return true;
    case Word::UlW: c.underline = on ? CharState::Words : CharState::NoUnderline; return true;
    case Word::Strike: c.strike = on; return true;
    // A missing, zero or negative \fs gives 24 half-points (12 pt), and \fs5000 is cut to 3276.
    case Word::Fs: c.size = halfPoints(param, 24); return true;
    case Word::Cf: c.foreground = param; return true;
    case Word::Cb: c.background = param; return true;
    case Word::Highlight: c.highlight = param; return true;
    case Word::Super: c.vertical = CharState::Super; return true;
    case Word::Sub: c.vertical = CharState::Sub; return true;
    case Word::NoSuperSub: c.vertical = CharState::Baseline; return true;
    case Word::Up: c.vertical = param ? CharState::Super : CharState::Baseline; return true;
    case Word::Dn: c.vertical = param ? CharState::Sub : CharState::Baseline; return true;
    case Word::V: c.hidden = on; return true;
    // Some writers give East Asian text its bold, italic and size as the
    // associated properties of \dbch text.
    case Word::Dbch: c.doubleByte = 1; return true;
    // \hich returns to ordinary text, so the associated \ab, \ai and \afs stop applying without
    // being cleared.
    case Word::Hich: c.doubleByte = 0; return true;
    case Word::Ab: c.assocBold = on; return true;
    case Word::Ai: c.assocItalic = on; return true;
    // A fallback of 0 leaves assocSize unset, and makeCharFormat then uses the ordinary size.
    case Word::Afs: c.assocSize = halfPoints(param, 0); return true;
    default: return false;
    }
}

bool applyParagraphWord(ParaState &p, const ControlWord &w, bool hasParam, int given, bool inListLabel)
{
    const int param = w.param(hasParam, given);
    switch (w.word) {
    // \pard resets the paragraph to ParaState's defaults. Inside a list label it keeps the table
    // flag and depth, so the label's own \pard cannot pull the paragraph out of its table.
    case Word::Pard: {
        const ParaState old = p;
        p = ParaState{};
        if (inListLabel) {
            p.inTable = old.inTable;
            p.tableDepth = old.tableDepth;
        }
        return true;
    }
    case Word::Ql: p.align = ParaState::Left; return true;
    case Word::Qr: p.align = ParaState::Right; return true;
    case Word::Qc: p.align = ParaState::Center; return true;
    case Word::Qj: p.align = ParaState::Justify; return true;
    case Word::Li: p.leftIndent = param; return true;
    case Word::Ri: p.rightIndent = param; return true;
    case Word::Fi: p.firstIndent = param; return true;
    case Word::Sb: p.spaceBefore = param; return true;
    case Word::Sa: p.spaceAfter = param; return true;
    case Word::Sl: p.lineSpacing = param; return true;
    // Any nonzero \slmult is stored as 1, so states that differ only in that value compare and
    // hash equal.
    case Word::SlMult: p.lineMultiple = param ? 1 : 0; return true;
    case Word::InTbl: p.inTable = ControlWord::on(hasParam, given); return true;
    case Word::Itap:
        // \itap0 clears inTable, and a depth above 16 is cut to 16.
        p.tableDepth = qBound(0, param, kMaxTableDepth);
        p.inTable = p.tableDepth > 0;
        return true;
    case Word::PageBb: p.pageBreakBefore = ControlWord::on(hasParam, given); return true;
    case Word::CbPat: p.background = param; return true;
    case Word::Ls: p.list = param; return true;
    // \ilvl is kept within the nine levels a list can have, 0 to 8.
    case Word::Ilvl: p.listLevel = qBound(0, param, kMaxListLevels - 1); return true;
    default: return false;
    }
}

} // namespace rtf
