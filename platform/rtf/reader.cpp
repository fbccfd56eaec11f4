#include "reader.h"

#include "control_words.h"

#include <QTextCursor>
#include <QTextDocument>

#include <array>
#include <cstring>

namespace rtf {

namespace {

constexpr int kMaxFields = 65536;
constexpr int kMaxInstruction = 4096;

bool on(const Token &t) { return ControlWord::on(t.hasParam, t.param); }

// Leaves in text what a document can hold as characters. A surrogate
// without its other half is no character: it shows as one that could not
// be read. NUL and the characters that would be read as the document's own
// structure (paragraph and frame marks, the stand-in for a picture) are
// left out. Other control characters (a tab, a form feed) are text like any
// other, and a save writes them back.
void keepStorable(QString &text)
{
    QChar *d = text.data();
    const qsizetype n = text.size();
    qsizetype kept = 0;
    for (qsizetype i = 0; i < n; ++i) {
        QChar c = d[i];
        switch (c.unicode()) {
        case 0x0000: case 0x000A: case 0x000D: case 0x2029: case 0xFDD0: case 0xFDD1: case 0xFFFC:
            continue;
        default:
            break;
        }
        if (c.isHighSurrogate() && i + 1 < n && d[i + 1].isLowSurrogate()) {
            d[kept++] = c;
            c = d[++i];
        } else if (c.isSurrogate()) {
            c = QChar::ReplacementCharacter;
        }
        d[kept++] = c;
    }
    text.truncate(kept);
}

} // namespace

Reader::Reader(QByteArrayView bytes, QTextDocument *doc)
    : tokens_(bytes), doc_(doc), builder_(doc, DocumentBuilder::cellBudget(bytes.size()))
{
    stack_.reserve(64);
    stack_.push_back(GroupState{});
}

ReadResult Reader::read()
{
    for (;;) {
        const Token t = tokens_.next();
        switch (t.type) {
        case Token::End: {
            flush();
            builder_.finish(blockFormat(state().para));
            // After a stray closing brace, the document's own group is
            // left open by the brace that was its end.
            if (strayBrace_ >= 0 && stack_.size() == 2 && !tokens_.binaryTruncated())
                return recovered();
            return {ReadResult::Damaged, QStringLiteral("ファイルが途中で切れています"), t.offset};
        }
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
            groupEnd(t.offset);
            if (stack_.size() == 1) {
                flush();
                builder_.finish(blockFormat(state().para));
                if (tokens_.binaryTruncated())
                    return {ReadResult::Damaged, QStringLiteral("ファイルが途中で切れています"), t.offset};
                if (strayBrace_ >= 0)
                    return recovered();
                ReadResult done;
                done.leftOut = leftOut_;
                return done;
            }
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

ReadResult Reader::recovered() const
{
    ReadResult r{ReadResult::Recovered,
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
    if (stack_.size() == 2 || s.para != stack_[stack_.size() - 2].para)
        flush();
    if (s.destination == Destination::FontTable)
        endFontEntry();
    // A destination that collects text ends with the group that opened it.
    const Destination outer = stack_[stack_.size() - 2].destination;
    if (s.destination == Destination::LevelText && outer != Destination::LevelText)
        endLevelText();
    if (s.destination == Destination::Title && outer != Destination::Title) {
        const QString title = title_.take().trimmed();
        if (!title.isEmpty())
            doc_->setMetaInformation(QTextDocument::DocumentTitle, title);
    }
    if (s.ownsPicture)
        endPicture();
    if (s.ownsObject)
        endObject(s.start, offset);
    stack_.pop_back();
    charsMayHaveChanged_ = true;
}

void Reader::endFontEntry()
{
    fonts_.end();
}

void Reader::endLevelText()
{
    lists_.setLevelText(levelText_.take());
}

// Text outside the body (a field instruction, a list level's text, the
// title) is in the document's code page unless its group names a font: the
// body's default font is often a Western one in a Japanese document.
int Reader::destinationCodePage(const CharState &chars) const
{
    return chars.font >= 0 ? codePageOf(chars) : documentCodePage_;
}

void Reader::endPicture()
{
    QByteArray bytes;
    picture::Kind kind;
    QSizeF size;
    const bool had = picture_.hasData();
    const bool ok = picture_.take(&bytes, &kind, &size);
    picture_.reset();
    if (!ok) {
        // A picture in a form the document can't keep would be lost by a save.
        if (had)
            leftOut_ = true;
        return;
    }
    flush();
    startParagraph();
    const int level = stack_.size() > 1 ? stack_[stack_.size() - 2].para.level() : 0;
    QTextImageFormat format = picture::add(doc_, bytes, kind, size);
    const int link = state().chars.link;  // a picture can be a link's content
    if (link >= 0 && link < links_.size()) {
        format.setAnchor(true);
        format.setAnchorHref(links_.at(link));
    }
    builder_.insertImage(format, level);
    if (inObject_ && objectPicture_ < 0)
        objectPicture_ = builder_.count();
    if (stack_.size() > 1 && stack_[stack_.size() - 2].destination == Destination::ShapeValue)
        shapePictured_ = true;
}

// An embedded object is kept whole, as the file has it, with the picture
// its result shows; an object with no picture is shown by nothing and kept
// by nothing.
void Reader::endObject(qint64 start, qint64 end)
{
    flush();
    inObject_ = false;
    const qint64 picture = objectPicture_;
    objectPicture_ = -1;
    // Only an object shown by its picture alone: text in its result would
    // be written twice, once in the object and once as text.
    const QByteArrayView input = tokens_.input();
    if (picture < 0 || picture != objectStart_ + 1 || builder_.count() != picture || start < 0
        || end >= input.size() || end < start)
        return;
    QTextImageFormat format = builder_.lastImage();
    if (!format.isValid())
        return;
    picture::keepObject(doc_, &format, input.sliced(start, end - start + 1).toByteArray());
    builder_.setLastImage(format);
}

// Words that open a destination. Returns false for any other word.
bool Reader::destinationWord(QByteArrayView name, int, bool)
{
    const ControlWord info = rtf::controlWord(name);
    GroupState &s = state();
    switch (info.word) {
    case Word::FontTbl:
        s.destination = Destination::FontTable;
        return true;
    case Word::ColorTbl:
        s.destination = Destination::ColorTable;
        return true;
    case Word::Info:
        s.destination = Destination::Info;
        return true;
    case Word::Title:
        if (s.destination == Destination::Info) {
            s.destination = Destination::Title;
            title_.clear();
        } else {
            s.destination = Destination::Skip;
        }
        return true;
    case Word::SkipDestination:
        s.destination = Destination::Skip;
        return true;
    case Word::LeftOut:
        if (s.destination == Destination::Body)
            leftOut_ = true;
        s.destination = Destination::Skip;
        return true;
    case Word::Pict:
        // A floating picture is a shape whose "pib" property holds it.
        if (s.destination == Destination::Body
            || (s.destination == Destination::ShapeValue && shapeProperty_ == "pib")) {
            flush();
            picture_.reset();
            s.destination = Destination::Picture;
            s.ownsPicture = true;
        } else {
            s.destination = Destination::Skip;
        }
        return true;
    case Word::Field:
        if (fields_.size() < kMaxFields) {
            fields_.append(Field{TextCollector(&decoder_, kMaxInstruction), -2});
            s.field = int(fields_.size() - 1);
        } else {
            s.field = -1;
        }
        return true;
    case Word::FldInst:
        s.destination = s.field >= 0 ? Destination::FieldInstruction : Destination::Skip;
        return true;
    case Word::FldRslt:
        if (s.destination != Destination::Skip)
            s.destination = Destination::Body;
        if (s.field >= 0 && s.destination == Destination::Body) {
            Field &f = fields_[s.field];
            if (f.link == -2) {
                const QString target = hyperlinkTarget(f.instruction.take());
                f.instruction = TextCollector(&decoder_);  // read once; not kept for every field
                f.link = -1;
                if (!target.isEmpty()) {
                    links_.append(target);
                    f.link = int(links_.size() - 1);
                }
            }
            if (f.link >= 0)
                s.chars.link = f.link;
        }
        return true;
    case Word::Upr:
        s.uprOuter = s.destination;
        s.destination = Destination::Upr;
        return true;
    case Word::Ud:
        if (s.destination == Destination::Upr)
            s.destination = s.uprOuter;
        return true;
    case Word::BodyDestination:
        return true;
    case Word::ListLabel:
        s.listLabel = true;
        // \listtext is the label a list paragraph shows where the list
        // itself can't be numbered; it is held until the paragraph starts.
        if (name == "listtext")
            s.chars.label = 1;
        return true;
    case Word::ListTbl:
        s.destination = Destination::ListTable;
        return true;
    case Word::Shp:
        shapePictured_ = false;
        return true;
    case Word::Object:
        if (s.destination == Destination::Body && !inObject_) {
            flush();
            s.ownsObject = true;
            inObject_ = true;
            objectPicture_ = -1;
            objectStart_ = builder_.count();
        }
        return true;
    case Word::ShpInst:
        s.destination = s.destination == Destination::Body ? Destination::Shape : Destination::Skip;
        return true;
    case Word::ShpRslt:
        // What a reader shows for a shape it can't draw: not needed when
        // the shape's own picture was read.
        if (shapePictured_ || s.destination != Destination::Body)
            s.destination = Destination::Skip;
        return true;
    case Word::Sn:
        if (s.destination == Destination::Shape) {
            s.destination = Destination::ShapeName;
            shapeProperty_.clear();
        } else {
            s.destination = Destination::Skip;
        }
        return true;
    case Word::Sv:
        s.destination = s.destination == Destination::Shape ? Destination::ShapeValue : Destination::Skip;
        return true;
    case Word::ListOverrideTbl:
        s.destination = Destination::ListOverrideTable;
        return true;
    case Word::List:
        if (s.destination == Destination::ListTable)
            lists_.beginList();
        else
            s.destination = Destination::Skip;
        return true;
    case Word::ListLevel:
        if (s.destination == Destination::ListTable)
            lists_.beginLevel();
        else
            s.destination = Destination::Skip;
        return true;
    case Word::LevelText:
        if (s.destination == Destination::ListTable) {
            s.destination = Destination::LevelText;
            levelText_.clear();
        } else {
            s.destination = Destination::Skip;
        }
        return true;
    case Word::ListOverride:
        if (s.destination == Destination::ListOverrideTable)
            lists_.beginOverride();
        else
            s.destination = Destination::Skip;
        return true;
    default:
        return false;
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
    charsMayHaveChanged_ = true;
    const ControlWord info = rtf::controlWord(t.name);
    const int param = info.param(t.hasParam, t.param);
    if (skip_ > 0 && !starred) {
        // A control word in the fallback of \uN counts as one character;
        // paragraph and table structure is never part of a fallback.
        switch (info.word) {
        case Word::U: case Word::Par: case Word::Cell: case Word::NestCell: case Word::Row:
        case Word::NestRow: case Word::Sect: case Word::Page:
            skip_ = 0;
            break;
        default:
            --skip_;
            return;
        }
    }
    // Pending text is placed before anything that changes paragraphs or
    // where text goes; a change of character format ends the run when the
    // next text comes, so runs with the same format stay one run.
    switch (info.word) {
    case Word::Pard: case Word::Ql: case Word::Qr: case Word::Qc: case Word::Qj: case Word::Li:
    case Word::Ri: case Word::Fi: case Word::Sb: case Word::Sa: case Word::Sl: case Word::SlMult:
    case Word::InTbl: case Word::Itap: case Word::PageBb: case Word::Ls: case Word::Ilvl:
    case Word::Par: case Word::Sect: case Word::Page: case Word::Cell: case Word::NestCell:
    case Word::Row: case Word::NestRow:
    case Word::FontTbl: case Word::ColorTbl: case Word::Info: case Word::Title: case Word::SkipDestination:
    case Word::LeftOut: case Word::Field: case Word::FldInst: case Word::FldRslt: case Word::Upr: case Word::Ud: case Word::BodyDestination:
    case Word::ListLabel: case Word::ListTbl: case Word::ListOverrideTbl:
    case Word::Ansi: case Word::Mac: case Word::Pc: case Word::Pca: case Word::AnsiCpg: case Word::Deff:
        flush();
        break;
    default:
        break;
    }

    if (starred) {
        if (!destinationWord(t.name, t.param, t.hasParam))
            s.destination = Destination::Skip;
        return;
    }

    CharState &c = s.chars;
    ParaState &p = s.para;
    const int level = p.level();
    const bool body = s.destination == Destination::Body;
    switch (info.word) {
    case Word::Unknown:
    case Word::LevelIndent: case Word::Trowd: case Word::CellX: case Word::ClCbPat: case Word::ClBrdrT:
    case Word::ClBrdrL: case Word::ClBrdrB: case Word::ClBrdrR: case Word::BrdrW: case Word::BrdrS:
    case Word::BrdrNone:
        return;
    case Word::Ansi: if (documentCodePage_ == 0) documentCodePage_ = 1252; return;
    case Word::Mac: documentCodePage_ = 10000; return;
    case Word::Pc: documentCodePage_ = 437; return;
    case Word::Pca: documentCodePage_ = 850; return;
    case Word::AnsiCpg: if (param > 0) documentCodePage_ = param; return;
    case Word::Deff: defaultFont_ = param; return;

    case Word::FontTbl: case Word::ColorTbl: case Word::Info: case Word::Title: case Word::SkipDestination:
    case Word::LeftOut: case Word::Pict:
    case Word::Field: case Word::FldInst: case Word::FldRslt: case Word::Upr: case Word::Ud:
    case Word::BodyDestination: case Word::ListLabel: case Word::ListTbl: case Word::ListOverrideTbl:
    case Word::Shp: case Word::ShpInst: case Word::ShpRslt: case Word::Sn: case Word::Sv: case Word::Object:
    case Word::List: case Word::ListLevel: case Word::LevelText: case Word::ListOverride:
        destinationWord(t.name, t.param, t.hasParam);
        return;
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
        if (s.destination == Destination::ListOverrideTable)
            lists_.setOverrideNumber(param);
        else
            p.list = param;
        return;
    case Word::Ilvl: p.listLevel = qBound(0, param, ListTable::kMaxLevels - 1); return;

    case Word::F:
        if (s.destination == Destination::FontTable) {
            fonts_.begin(param, documentCodePage_);
        } else {
            c.font = param;
        }
        return;
    case Word::FCharset: fonts_.setCharset(param); return;
    case Word::Cpg: fonts_.setCodePage(param); return;
    case Word::Red: colors_.setRed(param); return;
    case Word::Green: colors_.setGreen(param); return;
    case Word::Blue: colors_.setBlue(param); return;

    case Word::Plain: {
        // What the group is (a link's text, a list label) is not formatting.
        const int link = c.link;
        const int label = c.label;
        c = CharState{};
        c.link = link;
        c.label = label;
        return;
    }
    case Word::B: c.bold = on(t); return;
    case Word::I: c.italic = on(t); return;
    case Word::Ul: c.underline = on(t) ? CharState::Single : CharState::NoUnderline; return;
    case Word::UlNone: c.underline = CharState::NoUnderline; return;
    case Word::UlDb: c.underline = CharState::Double; return;
    case Word::UlD: c.underline = CharState::Dotted; return;
    case Word::UlDash: c.underline = CharState::Dash; return;
    case Word::UlDashD: c.underline = CharState::DashDot; return;
    case Word::UlDashDD: c.underline = CharState::DashDotDot; return;
    case Word::UlWave: c.underline = CharState::Wave; return;
    case Word::UlTh: c.underline = CharState::Thick; return;
    case Word::UlW: c.underline = CharState::Words; return;
    case Word::Strike: c.strike = on(t); return;
    case Word::Fs: c.size = param > 0 ? qMin(param, 3276) : 24; return;
    case Word::Cf: c.foreground = param; return;
    case Word::Cb: c.background = param; return;
    case Word::Highlight: c.highlight = param; return;
    case Word::Super: c.vertical = CharState::Super; return;
    case Word::Sub: c.vertical = CharState::Sub; return;
    case Word::NoSuperSub: c.vertical = CharState::Baseline; return;
    case Word::Up: c.vertical = param ? CharState::Super : CharState::Baseline; return;
    case Word::Dn: c.vertical = param ? CharState::Sub : CharState::Baseline; return;
    case Word::V: c.hidden = on(t); return;
    // Some writers give East Asian text its bold, italic and size as the
    // associated properties of \dbch text.
    case Word::Dbch: c.doubleByte = 1; return;
    case Word::Hich: c.doubleByte = 0; return;
    case Word::Ab: c.assocBold = on(t); return;
    case Word::Ai: c.assocItalic = on(t); return;
    case Word::Afs: c.assocSize = param > 0 ? qMin(param, 3276) : 0; return;

    case Word::Pard: {
        const ParaState old = p;
        p = ParaState{};
        if (s.listLabel) {
            p.inTable = old.inTable;
            p.tableDepth = old.tableDepth;
        }
        return;
    }
    case Word::Ql: p.align = ParaState::Left; return;
    case Word::Qr: p.align = ParaState::Right; return;
    case Word::Qc: p.align = ParaState::Center; return;
    case Word::Qj: p.align = ParaState::Justify; return;
    case Word::Li: p.leftIndent = param; return;
    case Word::Ri: p.rightIndent = param; return;
    case Word::Fi: p.firstIndent = param; return;
    case Word::Sb: p.spaceBefore = param; return;
    case Word::Sa: p.spaceAfter = param; return;
    case Word::Sl: p.lineSpacing = param; return;
    case Word::SlMult: p.lineMultiple = param ? 1 : 0; return;
    case Word::InTbl: p.inTable = on(t); return;
    case Word::Itap:
        p.tableDepth = qBound(0, param, DocumentBuilder::kMaxTableDepth);
        if (p.tableDepth == 0)
            p.inTable = 0;
        else
            p.inTable = 1;
        return;
    case Word::PageBb: p.pageBreakBefore = on(t); return;

    case Word::Par:
        if (body) {
            endParagraphContent();
            builder_.endParagraph(blockFormat(p), level);
        }
        return;
    case Word::Sect:
        if (body && !builder_.currentBlockEmpty()) {
            endParagraphContent();
            builder_.endParagraph(blockFormat(p), level);
        }
        return;
    case Word::Page:
        if (body) {
            endParagraphContent();
            builder_.breakPage(blockFormat(p), level);
        }
        return;
    case Word::Line: appendBodyChar(QChar::LineSeparator); return;
    case Word::Tab: appendBodyChar(u'\t'); return;
    case Word::Cell:
        if (body) {
            endParagraphContent();
            builder_.endCell(blockFormat(p), 1);
        }
        return;
    case Word::NestCell:
        if (body) {
            endParagraphContent();
            builder_.endCell(blockFormat(p), qMax(1, p.tableDepth));
        }
        return;
    case Word::Row:
        if (body)
            builder_.endRow(1);
        return;
    case Word::NestRow:
        if (body)
            builder_.endRow(qMax(1, p.tableDepth));
        return;

    case Word::Special: appendBodyChar(info.character); return;
    case Word::U:
        if (t.hasParam)
            unicode(t.param);
        return;
    case Word::Uc: s.uc = qBound(0, param, 16); return;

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
            endParagraphContent();
            builder_.endParagraph(blockFormat(state().para), state().para.level());
        }
        break;
    default:
        break;
    }
}

void Reader::text(QByteArrayView bytes)
{
    groupJustOpened_ = false;
    starred_ = false;
    if (skip_ > 0) {
        const qsizetype n = qMin<qsizetype>(skip_, bytes.size());
        skip_ -= int(n);
        bytes = bytes.sliced(n);
        if (bytes.isEmpty())
            return;
    }
    GroupState &s = state();
    switch (s.destination) {
    case Destination::Body:
        appendBodyBytes(bytes);
        break;
    case Destination::FontTable:
        while (!bytes.isEmpty()) {
            const qsizetype semi = bytes.indexOf(';');
            if (semi < 0) {
                fonts_.addNameBytes(bytes);
                break;
            }
            fonts_.addNameBytes(bytes.first(semi));
            endFontEntry();
            bytes = bytes.sliced(semi + 1);
        }
        break;
    case Destination::ColorTable:
        for (char c : bytes)
            if (c == ';')
                colors_.endEntry();
        break;
    case Destination::Picture:
        picture_.addHex(bytes);
        break;
    case Destination::FieldInstruction:
        if (s.field >= 0)
            fields_[s.field].instruction.addBytes(bytes, destinationCodePage(s.chars));
        break;
    case Destination::LevelText:
        levelText_.addBytes(bytes, destinationCodePage(s.chars));
        break;
    case Destination::Title:
        title_.addBytes(bytes, destinationCodePage(s.chars));
        break;
    case Destination::ShapeName:
        if (shapeProperty_.size() < 64)
            shapeProperty_.append(bytes.trimmed());
        break;
    default:
        break;
    }
}

void Reader::hexByte(uchar byte)
{
    groupJustOpened_ = false;
    starred_ = false;
    if (skip_ > 0) {
        --skip_;
        return;
    }
    const char c = char(byte);
    GroupState &s = state();
    switch (s.destination) {
    case Destination::Body:
        appendBodyBytes(QByteArrayView(&c, 1));
        break;
    case Destination::FontTable:
        fonts_.addNameBytes(QByteArrayView(&c, 1));
        break;
    case Destination::FieldInstruction:
        if (s.field >= 0)
            fields_[s.field].instruction.addBytes(QByteArrayView(&c, 1), destinationCodePage(s.chars));
        break;
    case Destination::LevelText:
        levelText_.addBytes(QByteArrayView(&c, 1), destinationCodePage(s.chars));
        break;
    case Destination::Title:
        title_.addBytes(QByteArrayView(&c, 1), destinationCodePage(s.chars));
        break;
    default:
        break;
    }
}

void Reader::binary(QByteArrayView bytes)
{
    groupJustOpened_ = false;
    if (skip_ > 0) {
        --skip_;
        return;
    }
    if (state().destination == Destination::Picture)
        picture_.addBinary(bytes);
}

void Reader::unicode(int value)
{
    GroupState &s = state();
    if (value < -32768 || value > 65535) {
        skip_ = s.uc;  // not a UTF-16 unit: only its fallback is dropped
        return;
    }
    const char16_t unit = char16_t(value < 0 ? value + 65536 : value);
    switch (s.destination) {
    case Destination::Body:
        appendBodyChar(unit);
        break;
    case Destination::FontTable:
        fonts_.addNameChar(unit);
        break;
    case Destination::FieldInstruction:
        if (s.field >= 0)
            fields_[s.field].instruction.addUnit(unit);
        break;
    case Destination::LevelText:
        levelText_.addUnit(unit);
        break;
    case Destination::Title:
        title_.addUnit(unit);
        break;
    default:
        break;
    }
    skip_ = s.uc;
}

int Reader::codePageOf(const CharState &chars) const
{
    return fonts_.codePageOf(chars.font < 0 ? defaultFont_ : chars.font, documentCodePage_);
}

// Starts a run with the current character state, unless the pending run
// has that state already. The state is compared only after something
// could have changed it (a control word, the end of a group).
void Reader::continueRun()
{
    const GroupState &s = state();
    if (body_.isEmpty()) {
        pendingChars_ = s.chars;
        pendingCodePage_ = codePageOf(s.chars);
        charsMayHaveChanged_ = false;
        return;
    }
    if (charsMayHaveChanged_) {
        charsMayHaveChanged_ = false;
        if (pendingChars_ != s.chars) {
            flush();
            pendingChars_ = s.chars;
            pendingCodePage_ = codePageOf(s.chars);
        }
    }
}

void Reader::appendBodyBytes(QByteArrayView bytes)
{
    continueRun();
    body_.addBytes(bytes, pendingCodePage_);
}

void Reader::appendBodyChar(char16_t unit)
{
    if (state().destination != Destination::Body)
        return;
    continueRun();
    body_.addUnit(unit);
}

void Reader::flush()
{
    QString &text = body_.text();
    keepStorable(text);
    if (text.isEmpty())
        return;
    if (pendingChars_.label) {
        CharState chars = pendingChars_;
        chars.label = 0;
        const ParaState &p = state().para;
        if (!paragraphStarted_) {
            labelText_ += text;
            labelFormat_ = charFormat(chars);
        } else if (!paragraphNumbered_) {
            // A label after the paragraph's first text: shown where it is.
            builder_.insertText(text, charFormat(chars), p.level());
        }
        body_.clear();  // keeps its buffers for the next run
        return;
    }
    startParagraph();
    // Hidden text is shown: a load and save must not drop it.
    builder_.insertText(text, charFormat(pendingChars_), state().para.level());
    body_.clear();
}

// A paragraph's first content: a list paragraph gets its label first, the
// list's own numbering where the list is known, else its \listtext.
void Reader::startParagraph()
{
    if (paragraphStarted_)
        return;
    paragraphStarted_ = true;
    const ParaState &p = state().para;
    QString label;
    paragraphNumbered_ = p.list > 0 && lists_.knows(p.list);
    if (paragraphNumbered_)
        label = lists_.nextLabel(p.list, p.listLevel);
    else
        label = labelText_;
    if (!label.isEmpty()) {
        CharState chars = state().chars;
        chars.label = 0;
        builder_.insertText(label, labelText_.isEmpty() ? charFormat(chars) : labelFormat_, p.level());
    }
    labelText_.clear();
}

void Reader::endParagraphContent()
{
    startParagraph();
    paragraphStarted_ = false;
}

QTextCharFormat Reader::charFormat(const CharState &chars)
{
    // Runs mostly alternate between a few formats; the last one is at hand.
    if (lastFormatValid_ && chars == lastChars_)
        return lastFormat_;
    lastFormat_ = lookUpCharFormat(chars);
    lastChars_ = chars;
    lastFormatValid_ = true;
    return lastFormat_;
}

QTextCharFormat Reader::lookUpCharFormat(const CharState &chars)
{
    auto it = charFormats_.constFind(chars);
    if (it != charFormats_.constEnd())
        return it.value();
    QTextCharFormat f;
    if (const FontTable::Font *font = fonts_.find(chars.font < 0 ? defaultFont_ : chars.font))
        if (!font->name.isEmpty())
            f.setFontFamilies(QStringList{font->name});
    const bool asian = chars.doubleByte;
    f.setFontPointSize((asian && chars.assocSize ? chars.assocSize : chars.size) / 2.0);
    if (chars.bold || (asian && chars.assocBold))
        f.setFontWeight(QFont::Bold);
    if (chars.italic || (asian && chars.assocItalic))
        f.setFontItalic(true);
    switch (chars.underline) {
    case CharState::NoUnderline: break;
    case CharState::Dotted: f.setUnderlineStyle(QTextCharFormat::DotLine); break;
    case CharState::Dash: f.setUnderlineStyle(QTextCharFormat::DashUnderline); break;
    case CharState::DashDot: f.setUnderlineStyle(QTextCharFormat::DashDotLine); break;
    case CharState::DashDotDot: f.setUnderlineStyle(QTextCharFormat::DashDotDotLine); break;
    case CharState::Wave: f.setUnderlineStyle(QTextCharFormat::WaveUnderline); break;
    default: f.setUnderlineStyle(QTextCharFormat::SingleUnderline); break;
    }
    if (chars.strike)
        f.setFontStrikeOut(true);
    if (chars.vertical == CharState::Super)
        f.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
    else if (chars.vertical == CharState::Sub)
        f.setVerticalAlignment(QTextCharFormat::AlignSubScript);
    const QColor fg = colors_.at(chars.foreground);
    if (fg.isValid())
        f.setForeground(fg);
    QColor bg = colors_.at(chars.highlight);
    if (!bg.isValid())
        bg = colors_.at(chars.background);
    if (bg.isValid())
        f.setBackground(bg);
    if (chars.link >= 0 && chars.link < links_.size()) {
        f.setAnchor(true);
        f.setAnchorHref(links_.at(chars.link));
    }
    charFormats_.insert(chars, f);
    return f;
}

QTextBlockFormat Reader::blockFormat(const ParaState &para)
{
    auto it = blockFormats_.constFind(para);
    if (it != blockFormats_.constEnd())
        return it.value();
    QTextBlockFormat f;
    switch (para.align) {
    case ParaState::Right: f.setAlignment(Qt::AlignRight); break;
    case ParaState::Center: f.setAlignment(Qt::AlignHCenter); break;
    case ParaState::Justify: f.setAlignment(Qt::AlignJustify); break;
    default: break;
    }
    // Twips to pixels, 15 to one.
    if (para.leftIndent)
        f.setLeftMargin(para.leftIndent / 15.0);
    if (para.rightIndent)
        f.setRightMargin(para.rightIndent / 15.0);
    if (para.firstIndent)
        f.setTextIndent(para.firstIndent / 15.0);
    if (para.spaceBefore)
        f.setTopMargin(para.spaceBefore / 15.0);
    if (para.spaceAfter)
        f.setBottomMargin(para.spaceAfter / 15.0);
    if (para.lineSpacing) {
        if (para.lineMultiple && para.lineSpacing > 0)
            f.setLineHeight(para.lineSpacing * 100.0 / 240.0, QTextBlockFormat::ProportionalHeight);
        else if (para.lineSpacing > 0)
            f.setLineHeight(para.lineSpacing / 15.0, QTextBlockFormat::MinimumHeight);
        else
            f.setLineHeight(-double(para.lineSpacing) / 15.0, QTextBlockFormat::FixedHeight);
    }
    if (para.pageBreakBefore)
        f.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
    blockFormats_.insert(para, f);
    return f;
}

} // namespace rtf
