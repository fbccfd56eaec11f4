#pragma once

#include "group_state.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QTextListFormat>

namespace rtf {

// How one level of an RTF list numbers its paragraphs.
struct ListLevel
{
    int format = 0;     // \levelnfc: 0 1 2 3 4 decimal, roman, letters; 23 a bullet; 255 none
    int startAt = 1;
    int follow = 0;     // what follows the label: 0 a tab, 1 a space, 2 nothing
    // \leveltext: the first character is the length of the rest, and
    // characters 0 to 8 in the rest stand for the numbers of levels 1 to 9.
    QString text;
};

// Properties of a QTextListFormat that keep what a list was in its RTF
// file, for saving it back as it came. Start is the property Qt 6.6 gives
// its own start value (Qt 6.4 numbers every list from 1, but keeps it).
namespace listproperty {
constexpr int Start = 0x3004;
constexpr int Id = QTextFormat::UserProperty + 0x100;  // the \listid it belongs to
constexpr int Level = Id + 1;                          // its level, 0 to 8
constexpr int NumberFormat = Id + 2;                   // \levelnfc
constexpr int Text = Id + 3;                           // \leveltext
constexpr int Follow = Id + 4;                         // \levelfollow
constexpr int Override = Id + 5;                       // the \ls its paragraphs named
} // namespace listproperty

// The list format of an RTF list level: a Qt style for what Qt can draw
// (numbers, roman numerals, letters, three bullets), the text around the
// number, and the level as the file had it in listproperty's properties.
QTextListFormat listFormat(const ListLevel &level, int levelIndex, int listId, int override);

// The level a list format stands for, from its properties where it came
// from RTF, else from its style, prefix and suffix.
ListLevel listLevel(const QTextListFormat &format);

// The label of a paragraph numbered n in a level: "3.", "iv)", "•".
QString listLabel(const ListLevel &level, int n);

// \listtable and \listoverridetable: how each list numbers its paragraphs.
// A paragraph names its list with \lsN and its level with \ilvlN.
class ListTable
{
public:
    static constexpr int kMaxLists = 1024;
    static constexpr int kMaxLevels = kMaxListLevels;
    static constexpr int kMaxLevelText = 64;
    // Start values stay within this, so that no count wraps.
    static constexpr int kMaxStart = 999999999;

    void beginList();
    void beginLevel();
    void setListId(int id);
    void setFormat(int nfc);
    void setStartAt(int n);
    void setFollow(int follow);
    void setLevelText(const QString &text);
    void beginOverride();
    void setOverrideListId(int id);
    void setOverrideNumber(int ls);

    bool knows(int ls) const;
    // The level a paragraph of \ls at level (0 to 8) is at: the list's
    // last when it has fewer.
    int level(int ls, int level) const;
    // The format of that level.
    QTextListFormat format(int ls, int level) const;

private:
    struct List
    {
        int id = 0;
        QList<ListLevel> levels;
    };

    const List *listFor(int ls) const;

    QList<List> lists_;
    QHash<int, int> overrides_;  // \ls -> \listid
    int overrideListId_ = 0;
    bool inOverride_ = false;
};

} // namespace rtf
