// The reader's destinations: what opening one does, and where the text of
// each goes (the font and colour tables, pictures, fields, list levels, the
// title, shapes and embedded objects).
#include "reader.h"

#include <QTextDocument>

namespace rtf {

namespace {

constexpr int kMaxFields = 65536;
constexpr int kMaxInstruction = 4096;

} // namespace

// ---- destinations

bool Reader::openDestination(Word word)
{
    GroupState &s = state();
    const std::optional<Route> r = route(word, s, {shapeProperty_ == "pib", shapePictured_, inObject_});
    if (!r)
        return false;
    switch (r->opening) {
    case Opening::Nothing:
        break;
    case Opening::Picture:
        picture_.reset();
        s.ownsPicture = true;
        break;
    case Opening::Field:
        s.field = -1;
        if (fields_.size() < kMaxFields) {
            fields_.append(Field{TextCollector(&decoder_, kMaxInstruction)});
            s.field = int(fields_.size() - 1);
        }
        break;
    case Opening::FieldResult: {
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
        break;
    }
    case Opening::Object:
        s.ownsObject = true;
        inObject_ = true;
        objectPicture_ = -1;
        objectStart_ = builder_.count();
        break;
    case Opening::Shape: shapePictured_ = false; break;
    case Opening::ShapeName: shapeProperty_.clear(); break;
    case Opening::LeftOut: leftOut_ = true; break;
    case Opening::Title: title_.clear(); break;
    case Opening::List: lists_.beginList(); break;
    case Opening::ListLevel: lists_.beginLevel(); break;
    case Opening::LevelText:
        levelText_.clear();
        levelTextEnded_ = false;
        break;
    case Opening::ListOverride: lists_.beginOverride(); break;
    case Opening::Upr: s.uprOuter = s.destination; break;
    // \listtext (and \pntext, of older lists) is the label a list
    // paragraph shows where the list itself can't be numbered; it is held
    // until the paragraph starts.
    case Opening::ListText: s.listLabel = true; s.chars.label = 1; break;
    }
    s.destination = r->destination;
    return true;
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
    switch (state().destination) {
    case Destination::Body:
        appendBodyBytes(bytes);
        break;
    case Destination::FontTable:
        // A ';' ends the entry.
        while (!bytes.isEmpty()) {
            const qsizetype semi = bytes.indexOf(';');
            if (semi < 0) {
                fonts_.addNameBytes(bytes);
                break;
            }
            fonts_.addNameBytes(bytes.first(semi));
            fonts_.end();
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
    case Destination::LevelText:
        // A ';' ends the level's text; one in the text is written \'3b.
        if (!levelTextEnded_) {
            const qsizetype semi = bytes.indexOf(';');
            collectBytes(semi < 0 ? bytes : bytes.first(semi));
            levelTextEnded_ = semi >= 0;
        }
        break;
    case Destination::ShapeName:
        if (shapeProperty_.size() < 64)
            shapeProperty_.append(bytes.trimmed());
        break;
    default:
        collectBytes(bytes);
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
    if (state().destination == Destination::Body)
        appendBodyBytes(QByteArrayView(&c, 1));
    else
        collectBytes(QByteArrayView(&c, 1));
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
    if (s.destination == Destination::Body)
        appendBodyChar(unit);
    else
        collectUnit(unit);
    skip_ = s.uc;
}

// Text of the destinations that collect it: font names, field
// instructions, list level texts, the title.
void Reader::collectBytes(QByteArrayView bytes)
{
    const GroupState &s = state();
    switch (s.destination) {
    case Destination::FontTable:
        fonts_.addNameBytes(bytes);
        break;
    case Destination::FieldInstruction:
        if (s.field >= 0)
            fields_[s.field].instruction.addBytes(bytes, destinationCodePage(s.chars));
        break;
    case Destination::LevelText:
        if (levelTextEnded_ || bytes.isEmpty())
            break;
        // Its first byte is the length of the rest: a number, no character.
        if (levelText_.isEmpty()) {
            levelText_.addUnit(uchar(bytes.front()));
            bytes = bytes.sliced(1);
        }
        levelText_.addBytes(bytes, destinationCodePage(s.chars));
        break;
    case Destination::Title:
        title_.addBytes(bytes, destinationCodePage(s.chars));
        break;
    default:
        break;
    }
}

void Reader::collectUnit(char16_t unit)
{
    const GroupState &s = state();
    switch (s.destination) {
    case Destination::FontTable: fonts_.addNameChar(unit); break;
    case Destination::FieldInstruction:
        if (s.field >= 0)
            fields_[s.field].instruction.addUnit(unit);
        break;
    case Destination::LevelText:
        if (!levelTextEnded_)
            levelText_.addUnit(unit);
        break;
    case Destination::Title: title_.addUnit(unit); break;
    default: break;
    }
}

int Reader::codePageOf(const CharState &chars) const
{
    // Asked for every run of text: the last answer is kept until the font
    // table or the document's code page changes.
    const int font = chars.font < 0 ? formats_.defaultFont() : chars.font;
    if (font != codePage_.font || fonts_.changes() != codePage_.fonts || documentCodePage_ != codePage_.document) {
        codePage_ = {font, fonts_.changes(), documentCodePage_,
                     fonts_.codePageOf(font, documentCodePage_)};
    }
    return codePage_.codePage;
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
    body_.startParagraph(state());
    QTextImageFormat format = picture::add(doc_, bytes, kind, size);
    const int link = state().chars.link;  // a picture can be a link's content
    if (link >= 0 && link < links_.size()) {
        format.setAnchor(true);
        format.setAnchorHref(links_.at(link));
    }
    builder_.insertImage(format, outer().para.level());
    if (inObject_ && objectPicture_ < 0)
        objectPicture_ = builder_.count();
    if (outer().destination == Destination::ShapeValue)
        shapePictured_ = true;
}

namespace {

// Whether bytes are one group whose braces pair up, as a writer can put
// them back into a file: \{ \} and \\ are characters, \binN data is skipped.
bool wholeGroup(QByteArrayView bytes)
{
    if (bytes.isEmpty() || bytes.front() != '{' || bytes.back() != '}')
        return false;
    int depth = 0;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c == '\\' && i + 1 < bytes.size()) {
            if (bytes.sliced(i + 1).startsWith("bin")) {
                qsizetype at = i + 4;
                qint64 count = 0;
                while (at < bytes.size() && bytes[at] >= '0' && bytes[at] <= '9' && count < (qint64(1) << 40))
                    count = count * 10 + (bytes[at++] - '0');
                if (at < bytes.size() && bytes[at] == ' ')
                    ++at;
                i = at + count - 1;
                continue;
            }
            ++i;  // the escaped character, whatever it is
            continue;
        }
        if (c == '{')
            ++depth;
        else if (c == '}' && --depth == 0 && i != bytes.size() - 1)
            return false;  // the group ends before the bytes do
    }
    return depth == 0;
}

// Whether a group begins with \object itself.
bool ownGroup(QByteArrayView group)
{
    constexpr QByteArrayView opening = "{\\object";
    if (!group.startsWith(opening) || group.size() == opening.size())
        return false;
    const char next = group[opening.size()];
    return !((next >= 'a' && next <= 'z') || (next >= 'A' && next <= 'Z'));
}

} // namespace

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
    // A damaged file can make the object's group run on past where it
    // should end; kept, it would damage every file it is saved into.
    // And the group must be the object's own: \object first in it, so that
    // nothing read before it is kept again inside it.
    const QByteArrayView group = input.sliced(start, end - start + 1);
    if (!ownGroup(group) || !wholeGroup(group))
        return;
    QTextImageFormat format = builder_.lastImage();
    if (!format.isValid())
        return;
    picture::keepObject(doc_, &format, group.toByteArray());
    builder_.setLastImage(format);
}

} // namespace rtf
