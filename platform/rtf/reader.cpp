#include "reader.h"

#include "control_words.h"

#include <QTextDocument>

namespace rtf {

namespace {

const QString kCutShort = QStringLiteral("ファイルが途中で切れています");

} // namespace

Reader::Reader(QByteArrayView bytes, QTextDocument *doc)
    : tokens_(bytes), doc_(doc),
      builder_(doc, DocumentBuilder::cellBudget(bytes.size()),
               [this](int list, int level) { return lists_.format(list, level); })
{
    stack_.reserve(64);
    stack_.push_back(GroupState{});
}

ReadResult Reader::read()
{
    for (;;) {
        const Token t = tokens_.next();
        switch (t.type) {
        case Token::End:
            // After a stray closing brace, the document's own group is
            // left open by the brace that was its end.
            return finish(t.offset, strayBrace_ >= 0 && stack_.size() == 2, state().para);
        case Token::GroupStart:
            // Past the cap, groups are counted but share the deepest
            // state: memory stays bounded and the text is still read.
            if (stack_.size() > kMaxDepth) {
                ++overflowDepth_;
                skip_ = 0;
                break;
            }
            groupStart(t.offset);
            break;
        case Token::GroupEnd:
            if (overflowDepth_ > 0) {
                --overflowDepth_;
                skip_ = 0;
                break;
            }
            if (stack_.size() == 2 && contentFollows(tokens_.position())) {
                // The document ends here, but there is more of it: this
                // brace is one too many, and what follows is read on as
                // the document's body.
                if (strayBrace_ < 0)
                    strayBrace_ = t.offset;
                skip_ = 0;
                starred_ = false;
                groupJustOpened_ = false;
                break;
            }
            if (stack_.size() == 2) {
                // The document's last paragraph keeps its format, whether
                // \par ended it or the document did.
                const ParaState last = state().para;
                groupEnd(t.offset);
                return finish(t.offset, true, last);
            }
            groupEnd(t.offset);
            break;
        case Token::ControlWord:
            controlWord(t);
            break;
        case Token::ControlSymbol:
            controlSymbol(t.symbol);
            break;
        case Token::HexByte:
            hexByte(uchar(t.param));
            break;
        case Token::Text:
            text(t.data);
            break;
        case Token::Binary:
            binary(t.data);
            break;
        }
    }
}

// The end of the input or of the document's group: whole unless the file
// was cut short.
ReadResult Reader::finish(qint64 offset, bool whole, const ParaState &last)
{
    flush();
    builder_.finish(formats_.blockFormat(last));
    if (!whole || tokens_.binaryTruncated())
        return {ReadResult::Damaged, kCutShort, offset};
    ReadResult r;
    if (strayBrace_ >= 0)
        r = {ReadResult::Recovered,
             QStringLiteral("括弧の数が合いません。文書が閉じた後の部分も続きとして読みました"), strayBrace_};
    r.leftOut = leftOut_;
    return r;
}

// True when anything but padding follows from: white space, NUL bytes, the
// end-of-file mark of old systems and more closing braces lose nothing
// when they are left unread. Remembers the next content found, so that a
// run of stray braces before it is not scanned again for each brace.
bool Reader::contentFollows(qint64 from)
{
    if (nextContent_ >= from)
        return true;
    const QByteArrayView input = tokens_.input();
    for (qint64 i = from; i < input.size(); ++i) {
        switch (input[i]) {
        case ' ': case '\t': case '\r': case '\n': case '\0': case '\x1a': case '}':
            continue;
        default:
            nextContent_ = i;
            return true;
        }
    }
    return false;
}

// ---- groups

void Reader::groupStart(qint64 offset)
{
    stack_.push_back(stack_.back());
    GroupState &s = state();
    s.ownsPicture = false;
    s.ownsObject = false;
    s.start = offset;
    skip_ = 0;
    starred_ = false;
    groupJustOpened_ = true;
}

void Reader::groupEnd(qint64 offset)
{
    skip_ = 0;
    starred_ = false;
    groupJustOpened_ = false;
    if (stack_.size() <= 1)
        return;
    const GroupState &s = state();
    // Text of this group is placed with this group's paragraph (its table
    // level, its list) before the outer group's comes back.
    if (stack_.size() == 2 || s.para != outer().para)
        flush();
    if (s.destination == Destination::FontTable)
        fonts_.end();
    // A destination that collects text ends with the group that opened it.
    const Destination outside = outer().destination;
    if (s.destination == Destination::LevelText && outside != Destination::LevelText)
        lists_.setLevelText(levelText_.take());
    if (s.destination == Destination::Title && outside != Destination::Title) {
        const QString title = title_.take().trimmed();
        if (!title.isEmpty())
            doc_->setMetaInformation(QTextDocument::DocumentTitle, title);
    }
    if (s.ownsPicture)
        endPicture();
    if (s.ownsObject)
        endObject(s.start, offset);
    stack_.pop_back();
    body_.charsMayHaveChanged();
}

// ---- control words and symbols

// A control word in the fallback of \uN counts as one character, and is
// skipped; paragraph and table structure is never part of a fallback.
bool Reader::skipFallback(Word word)
{
    switch (word) {
    case Word::U: case Word::Par: case Word::Cell: case Word::NestCell: case Word::Row:
    case Word::NestRow: case Word::Sect: case Word::Page:
        skip_ = 0;
        return false;
    default:
        --skip_;
        return true;
    }
}

void Reader::controlWord(const Token &t)
{
    const bool starred = starred_;
    starred_ = false;
    groupJustOpened_ = false;
    GroupState &s = state();

    if (s.destination == Destination::Skip)
        return;
    if (s.destination == Destination::Upr) {
        if (t.name == "ud")
            s.destination = s.uprOuter;
        return;
    }
    // \uN is most of a Japanese document: it skips the table. A \u
    // without its number is no character.
    if (t.name.size() == 1 && t.name.front() == 'u' && !starred) {
        if (t.hasParam)
            unicode(t.param);
        return;
    }
    body_.charsMayHaveChanged();
    const ControlWord w = rtf::controlWord(t.name);
    if (skip_ > 0 && !starred && skipFallback(w.word))
        return;

    // A destination word places the pending text first; after \*, a word
    // that opens no destination the reader knows skips its group.
    if (w.kind == WordKind::Destination || starred) {
        flush();
        if (!openDestination(w.word) && starred)
            state().destination = Destination::Skip;
        return;
    }

    const int param = w.param(t.hasParam, t.param);
    switch (w.word) {
    // The document's code page and default font.
    case Word::Ansi: flush(); return;
    case Word::Mac: flush(); documentCodePage_ = 10000; return;
    case Word::Pc: flush(); documentCodePage_ = 437; return;
    case Word::Pca: flush(); documentCodePage_ = 850; return;
    case Word::AnsiCpg: flush(); if (param > 0) documentCodePage_ = param; return;
    case Word::Deff: flush(); formats_.setDefaultFont(param); return;
    // Words whose meaning depends on the destination.
    case Word::F:
        if (s.destination == Destination::FontTable) {
            fonts_.begin(param, documentCodePage_);
            return;
        }
        break;
    case Word::FCharset: fonts_.setCharset(param); return;
    case Word::Cpg: fonts_.setCodePage(param); return;
    case Word::Red: colors_.setRed(param); return;
    case Word::Green: colors_.setGreen(param); return;
    case Word::Blue: colors_.setBlue(param); return;
    case Word::ListId:
        if (s.destination == Destination::ListOverrideTable)
            lists_.setOverrideListId(param);
        else if (s.destination == Destination::ListTable)
            lists_.setListId(param);
        return;
    case Word::LevelNfc: if (s.destination == Destination::ListTable) lists_.setFormat(param); return;
    case Word::LevelStartAt: if (s.destination == Destination::ListTable) lists_.setStartAt(param); return;
    case Word::LevelFollow: if (s.destination == Destination::ListTable) lists_.setFollow(param); return;
    case Word::Ls:
        if (s.destination == Destination::ListOverrideTable) {
            lists_.setOverrideNumber(param);
            return;
        }
        break;
    case Word::Uc: s.uc = qBound(0, param, 16); return;
    case Word::Trowd: case Word::CellX: case Word::ClCbPat: case Word::ClBrdrT: case Word::ClBrdrL:
    case Word::ClBrdrB: case Word::ClBrdrR: case Word::OtherBorder: case Word::BrdrW: case Word::BrdrCf:
    case Word::ClMgf: case Word::ClMrg: case Word::ClVmgf: case Word::ClVmrg:
    case Word::BrdrS: case Word::BrdrDot: case Word::BrdrDash: case Word::BrdrDb: case Word::BrdrNone:
        // Rows are defined at the depth of the paragraph they come with.
        rows_.apply(w.word, param, s.para.tableDepth);
        return;
    case Word::PngBlip: picture_.setFormat(PictureData::Png); return;
    case Word::JpegBlip: picture_.setFormat(PictureData::Jpeg); return;
    case Word::WMetafile: picture_.setFormat(PictureData::Wmf); return;
    case Word::EmfBlip: picture_.setFormat(PictureData::Emf); return;
    case Word::DiBitmap: picture_.setFormat(PictureData::Dib); return;
    case Word::OtherPicture: picture_.setFormat(PictureData::Unsupported); return;
    case Word::PicW: picture_.setWidth(param); return;
    case Word::PicH: picture_.setHeight(param); return;
    case Word::PicWGoal: picture_.setGoalWidth(param); return;
    case Word::PicHGoal: picture_.setGoalHeight(param); return;
    case Word::PicScaleX: picture_.setScaleX(param); return;
    case Word::PicScaleY: picture_.setScaleY(param); return;
    default:
        break;
    }

    // A change of character format ends the run when the next text comes,
    // so runs with the same format stay one run; pending text is placed
    // before its paragraph changes.
    if (applyCharacterWord(s.chars, w, t.hasParam, t.param))
        return;
    ParaState para = s.para;
    if (applyParagraphWord(para, w, t.hasParam, t.param, s.listLabel)) {
        if (para != s.para) {
            flush();
            state().para = para;
        }
        return;
    }
    bodyWord(w);
}

// Words of the body's structure: paragraphs, cells and rows, characters
// by name.
void Reader::bodyWord(const ControlWord &w)
{
    const GroupState &s = state();
    const bool body = s.destination == Destination::Body;
    const ParaState &p = s.para;
    switch (w.word) {
    case Word::Line: appendBodyChar(QChar::LineSeparator); return;
    case Word::Tab: appendBodyChar(u'\t'); return;
    case Word::Special: appendBodyChar(w.character); return;
    case Word::Par: case Word::Sect: case Word::Page: case Word::Cell: case Word::NestCell:
    case Word::Row: case Word::NestRow:
        break;
    default:
        return;  // a word the reader does not know, or has no use for here
    }
    flush();
    if (!body)
        return;
    switch (w.word) {
    case Word::Sect:
        if (builder_.currentBlockEmpty())
            return;
        [[fallthrough]];
    case Word::Par:
        body_.endParagraph(state());
        builder_.endParagraph(formats_.blockFormat(p), p.level());
        return;
    case Word::Page:
        body_.endParagraph(state());
        builder_.breakPage(formats_.blockFormat(p), p.level());
        return;
    case Word::Cell:
    case Word::NestCell:
        body_.endParagraph(state());
        builder_.endCell(formats_.blockFormat(p), w.word == Word::Cell ? 1 : qMax(1, p.tableDepth));
        return;
    case Word::Row: builder_.endRow(1, rows_.format(1, colors_)); return;
    case Word::NestRow: builder_.endRow(qMax(1, p.tableDepth), rows_.format(qMax(1, p.tableDepth), colors_)); return;
    default: return;
    }
}

void Reader::controlSymbol(char symbol)
{
    const bool justOpened = groupJustOpened_;
    groupJustOpened_ = false;
    if (symbol == '*') {
        starred_ = justOpened || starred_;
        return;
    }
    starred_ = false;
    if (skip_ > 0 && symbol != '\n') {
        --skip_;
        return;
    }
    skip_ = 0;
    switch (symbol) {
    case '~': appendBodyChar(0x00A0); break;
    case '-': appendBodyChar(0x00AD); break;
    case '_': appendBodyChar(0x2011); break;
    case '\t': appendBodyChar(u'\t'); break;
    case '\n':
        if (state().destination == Destination::Body) {
            flush();
            body_.endParagraph(state());
            builder_.endParagraph(formats_.blockFormat(state().para), state().para.level());
        }
        break;
    default:
        break;
    }
}

// ---- body text

void Reader::appendBodyBytes(QByteArrayView bytes)
{
    body_.addBytes(bytes, state(), codePageOf(state().chars));
}

// A character by name (\~, \tab, \emdash) in the body, or in a destination
// that collects text (a title, a link's target).
void Reader::appendBodyChar(char16_t unit)
{
    if (state().destination == Destination::Body)
        body_.addUnit(unit, state(), codePageOf(state().chars));
    else
        collectUnit(unit);
}

void Reader::flush()
{
    body_.flush(state());
}

} // namespace rtf
