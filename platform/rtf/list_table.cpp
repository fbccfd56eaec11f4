/*
 * Converts RTF list levels to Qt list formats and back, writes a paragraph's label text, and
 * collects the list and override tables as the reader meets them. The reader calls beginList and
 * beginLevel, and each setter then acts on the last list and its last level. After beginOverride,
 * setListId feeds the override instead, and setOverrideNumber maps an \ls number to that list id.
 * Lookups go from \ls through overrides_ to the first list with that id that has at least one
 * level. listFormat stores the RTF level in custom properties so listLevel can recover it exactly.
 * Formats made elsewhere are rebuilt from their style, prefix and suffix.
 */
#include "list_table.h"

#include "code_page.h"

namespace rtf {

namespace {

constexpr int kBullet = 23;
constexpr int kNoNumber = 255;

QString roman(int n, bool upper)
{
    // Zero, negative numbers and numbers of 4000 or more are written in digits.
    if (n <= 0 || n >= 4000)
        return QString::number(n);  // no Roman numeral for these
    static const struct { int v; const char *s; } parts[] = {
        {1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"}, {100, "c"}, {90, "xc"},
        {50, "l"}, {40, "xl"}, {10, "x"}, {9, "ix"}, {5, "v"}, {4, "iv"}, {1, "i"}};
    QString out;
    // The table is read greedily from the largest value: 14 takes "x", then "iv", giving "xiv".
    for (const auto &p : parts)
        while (n >= p.v) {
            out += QLatin1String(p.s);
            n -= p.v;
        }
    return upper ? out.toUpper() : out;
}

// a..z, then aa..zz, as word processors count; a count the letters would
// spell out at length is given in digits.
QString letters(int n, bool upper)
{
    // For n = 28, repeats = 27 / 26 + 1 = 2 and the letter is 27 % 26 = 1, giving "bb". Numbers
    // past 416 would need more than 16 letters and are written in digits.
    const int repeats = (n - 1) / 26 + 1;
    if (n <= 0 || repeats > 16)
        return QString::number(n);
    return QString(repeats, QChar(char16_t((upper ? 'A' : 'a') + (n - 1) % 26)));
}

QString number(int n, int format)
{
    switch (format) {
    case 1: return roman(n, true);
    case 2: return roman(n, false);
    case 3: return letters(n, true);
    case 4: return letters(n, false);
    // Single digits get a leading zero (7 becomes "07"), while other numbers are written as they
    // are.
    case 22: return n >= 0 && n < 10 ? u'0' + QString::number(n) : QString::number(n);
    default: return QString::number(n);
    }
}

// The characters of a level text after its length, up to the length given.
QStringView body(const QString &text)
{
    if (text.isEmpty())
        return {};
    // The stated length is clamped to the characters present. A five-character text whose first
    // character says 10 yields the four characters after it.
    const qsizetype length = qMin<qsizetype>(text.at(0).unicode(), text.size() - 1);
    return QStringView(text).sliced(1, length);
}

// Characters 0 to 8 stand for the numbers of levels 1 to 9.
bool isPlaceholder(QChar c) { return c.unicode() < kMaxListLevels; }

// A bullet drawn from the Symbol font is a private-use character.
QChar shown(QChar c)
{
    // The low byte of a character in this range is mapped through symbolFontChar, and every other
    // character is shown as it is.
    return c.unicode() >= 0xF020 && c.unicode() <= 0xF0FF ? QChar(symbolFontChar(uchar(c.unicode() - 0xF000))) : c;
}

QTextListFormat::Style bulletStyle(const QString &text)
{
    // The first recognised character decides the style. A text with none is drawn as a disc.
    for (QChar c : body(text)) {
        switch (shown(c).unicode()) {
        case u'o': case 0x25CB: case 0x25E6:  // o ○ ◦
            return QTextListFormat::ListCircle;
        case 0x25AA: case 0x25A0: case 0x00A7: case 0xF0A7:  // ▪ ■ § (a Wingdings square)
            return QTextListFormat::ListSquare;
        default:
            break;
        }
    }
    return QTextListFormat::ListDisc;
}

// The level text of a bullet: one character.
QString bullet(char16_t c)
{
    // The result is a length of 1 followed by the bullet character.
    return QString(QChar(char16_t(1))) + QChar(c);
}

} // namespace

QTextListFormat listFormat(const ListLevel &level, int levelIndex, int listId, int override)
{
    QTextListFormat f;
    switch (level.format) {
    case 1: f.setStyle(QTextListFormat::ListUpperRoman); break;
    case 2: f.setStyle(QTextListFormat::ListLowerRoman); break;
    case 3: f.setStyle(QTextListFormat::ListUpperAlpha); break;
    case 4: f.setStyle(QTextListFormat::ListLowerAlpha); break;
    case kBullet: f.setStyle(bulletStyle(level.text)); break;
    case kNoNumber: f.setStyle(QTextListFormat::ListStyleUndefined); break;
    default: f.setStyle(QTextListFormat::ListDecimal); break;
    }
    // Bullets and unnumbered levels carry no prefix or suffix.
    if (level.format != kBullet && level.format != kNoNumber) {
        // The text before the first number and after the last: Qt shows a
        // level's own number only.
        const QStringView b = body(level.text);
        // For a body of "Chapter ", a placeholder and ")", the prefix is "Chapter " and the suffix
        // is ")".
        qsizetype first = -1, last = -1;
        for (qsizetype i = 0; i < b.size(); ++i)
            if (isPlaceholder(b[i])) {
                if (first < 0)
                    first = i;
                last = i;
            }
        f.setNumberPrefix(first < 0 ? QString() : b.first(first).toString());
        f.setNumberSuffix(last < 0 ? QString() : b.sliced(last + 1).toString());
        // When the body has no placeholder, last also stays -1, so the suffix is empty and the
        // whole text becomes the prefix.
        if (first < 0)  // no number in the text: a label of text only
            f.setNumberPrefix(b.toString());
    }
    // Qt indents are counted from 1, so level 0 is indent 1. listLevel subtracts the 1 again.
    f.setIndent(levelIndex + 1);
    f.setProperty(listproperty::Start, level.startAt);
    f.setProperty(listproperty::Id, listId);
    f.setProperty(listproperty::Level, levelIndex);
    f.setProperty(listproperty::NumberFormat, level.format);
    f.setProperty(listproperty::Text, level.text);
    f.setProperty(listproperty::Follow, level.follow);
    f.setProperty(listproperty::Override, override);
    return f;
}

ListLevel listLevel(const QTextListFormat &f)
{
    ListLevel level;
    // Only formats built by listFormat carry an Id, and their stored values are read back with the
    // same bounds the table keeps.
    if (f.hasProperty(listproperty::Id)) {
        level.format = f.intProperty(listproperty::NumberFormat);
        level.startAt = qBound(0, f.intProperty(listproperty::Start), ListTable::kMaxStart);
        level.follow = qBound(0, f.intProperty(listproperty::Follow), 2);
        level.text = f.stringProperty(listproperty::Text).left(ListTable::kMaxLevelText);
        return level;
    }
    const int index = qBound(0, f.indent() - 1, kMaxListLevels - 1);
    if (f.hasProperty(listproperty::Start))
        level.startAt = qBound(0, f.intProperty(listproperty::Start), ListTable::kMaxStart);
    switch (f.style()) {
    case QTextListFormat::ListDisc: level.format = kBullet; level.text = bullet(0x2022); return level;
    case QTextListFormat::ListCircle: level.format = kBullet; level.text = bullet(0x25E6); return level;
    case QTextListFormat::ListSquare: level.format = kBullet; level.text = bullet(0x25AA); return level;
    case QTextListFormat::ListStyleUndefined: level.format = kNoNumber; return level;
    case QTextListFormat::ListUpperRoman: level.format = 1; break;
    case QTextListFormat::ListLowerRoman: level.format = 2; break;
    case QTextListFormat::ListUpperAlpha: level.format = 3; break;
    case QTextListFormat::ListLowerAlpha: level.format = 4; break;
    default: level.format = 0; break;
    }
    const QString prefix = f.numberPrefix();
    // A format with no suffix of its own gets ".", so a decimal level reads "1.".
    const QString suffix = f.hasProperty(QTextFormat::ListNumberSuffix) ? f.numberSuffix() : QStringLiteral(".");
    // The placeholder for the level is put between the prefix and suffix, and the result is cut to
    // 63 characters so that with its length character it fits in 64. For indent 1 with no prefix
    // and the default suffix, the rest is the placeholder for level 0 and ".", so the length is 2.
    const QString rest = (prefix + QChar(char16_t(index)) + suffix).left(ListTable::kMaxLevelText - 1);
    level.text = QChar(char16_t(rest.size())) + rest;
    return level;
}

QString listLabel(const ListLevel &level, int n)
{
    if (level.format == kNoNumber)
        return {};
    QString label;
    for (QChar c : body(level.text)) {
        if (isPlaceholder(c)) {
            // A bullet level drops its placeholders and shows only its other characters.
            if (level.format != kBullet)
                label += number(n, level.format);
        } else {
            label += shown(c);
        }
    }
    // A bullet whose text shows nothing but blanks is given a round bullet.
    if (level.format == kBullet && label.trimmed().isEmpty())
        label = QStringLiteral("\u2022");
    return label.left(ListTable::kMaxLevelText);
}

// ---- the tables of a file

void ListTable::beginList()
{
    // A new list leaves override mode, so setListId goes to the list again. Lists past kMaxLists
    // are not added.
    inOverride_ = false;
    if (lists_.size() < kMaxLists)
        lists_.append(List{});
}

void ListTable::beginLevel()
{
    // Levels past the ninth are not added.
    if (!lists_.isEmpty() && lists_.last().levels.size() < kMaxLevels)
        lists_.last().levels.append(ListLevel{});
}

void ListTable::setListId(int id)
{
    if (inOverride_)
        overrideListId_ = id;
    else if (!lists_.isEmpty())
        lists_.last().id = id;
}

void ListTable::setFormat(int nfc)
{
    if (!lists_.isEmpty() && !lists_.last().levels.isEmpty())
        lists_.last().levels.last().format = nfc;
}

void ListTable::setStartAt(int n)
{
    if (!lists_.isEmpty() && !lists_.last().levels.isEmpty())
        lists_.last().levels.last().startAt = qBound(0, n, kMaxStart);
}

void ListTable::setFollow(int follow)
{
    if (!lists_.isEmpty() && !lists_.last().levels.isEmpty())
        lists_.last().levels.last().follow = qBound(0, follow, 2);
}

void ListTable::setLevelText(const QString &text)
{
    // What follows the length it gives (the ';' that ends it) is no part
    // of the text.
    if (lists_.isEmpty() || lists_.last().levels.isEmpty() || text.isEmpty())
        return;
    // The length is a byte.
    const char16_t length = qMin<char16_t>(text.at(0).unicode(), 0xff);
    QString &kept = lists_.last().levels.last().text;
    kept = text.left(qMin<qsizetype>(kMaxLevelText, 1 + length));
    kept[0] = QChar(length);
}

void ListTable::beginOverride()
{
    inOverride_ = true;
    // An override that names no \listid maps its \ls to list id 0.
    overrideListId_ = 0;
}

void ListTable::setOverrideListId(int id)
{
    overrideListId_ = id;
}

void ListTable::setOverrideNumber(int ls)
{
    // A repeated \ls replaces the list it named before. Once kMaxLists overrides are held, new \ls
    // numbers are not added.
    if (overrides_.size() < kMaxLists)
        overrides_.insert(ls, overrideListId_);
}

const ListTable::List *ListTable::listFor(int ls) const
{
    // An \ls with no override gives no list. Otherwise the first list with the override's id and
    // at least one level is used.
    const auto it = overrides_.constFind(ls);
    if (it == overrides_.constEnd())
        return nullptr;
    for (const List &l : lists_)
        if (l.id == it.value() && !l.levels.isEmpty())
            return &l;
    return nullptr;
}

bool ListTable::knows(int ls) const
{
    // \ls0 means no list, so it is never known.
    return ls > 0 && listFor(ls) != nullptr;
}

int ListTable::level(int ls, int level) const
{
    const List *list = listFor(ls);
    // An unknown \ls gives level 0.
    return list ? qBound(0, level, int(list->levels.size()) - 1) : 0;
}

QTextListFormat ListTable::format(int ls, int level) const
{
    const List *list = listFor(ls);
    if (!list)
        return {};
    // A level deeper than the list has falls back to its last level, the same level that level()
    // reports.
    level = qBound(0, level, int(list->levels.size()) - 1);
    return listFormat(list->levels.at(level), level, list->id, ls);
}

} // namespace rtf
