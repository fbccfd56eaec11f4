// The writer's lists: every QTextList becomes a level of an RTF list in the
// list table, its paragraphs name it with \ls and \ilvl, and each carries
// its label in \listtext for readers that don't number lists themselves.
#include "writer.h"

#include "list_table.h"
#include "writer_output.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextList>

namespace rtf {

// Lists read from RTF keep their list, level and \ls (their properties say
// which); any other QTextList is a list of its own, as deep as its indent.
void Writer::numberLists()
{
    QHash<int, int> byId;  // the Id property -> index in lists_
    QHash<QPair<int, int>, int> byOverride;  // the list and the Override property -> \ls
    for (QTextBlock b = doc_.begin(); b.isValid(); b = b.next()) {
        QTextList *list = b.textList();
        if (!list || listOf_.contains(list))
            continue;
        const QTextListFormat format = list->format();
        int level = qBound(0, format.indent() - 1, kMaxListLevels - 1);
        int index;
        if (format.hasProperty(listproperty::Id)) {
            level = qBound(0, format.intProperty(listproperty::Level), kMaxListLevels - 1);
            const int id = format.intProperty(listproperty::Id);
            auto it = byId.constFind(id);
            index = it != byId.constEnd() ? it.value() : int(lists_.size());
            byId.insert(id, index);
        } else {
            index = int(lists_.size());
        }
        if (index == lists_.size())
            lists_.append(RtfList{});
        RtfList &rtfList = lists_[index];
        const ListLevel own = listLevel(format);
        if (!rtfList.defined[size_t(level)]) {
            rtfList.levels[size_t(level)] = own;
            rtfList.defined[size_t(level)] = true;
        }
        int override;
        const QPair<int, int> key{index, format.intProperty(listproperty::Override)};
        if (format.hasProperty(listproperty::Override) && byOverride.contains(key)) {
            override = byOverride.value(key);
        } else {
            overrides_.append(index);
            override = int(overrides_.size());
            byOverride.insert(key, override);
        }
        listOf_.insert(list, ListUse{index, override, level, own, 0});
    }
}

namespace {

// A level's text as \leveltext: the length and the placeholders as bytes.
void appendLevelText(QByteArray &out, const QString &text)
{
    out += "{\\leveltext";
    QByteArray numbers;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const ushort u = text.at(i).unicode();
        if (i == 0 || u < 0x20 || u == ';' || u == '\\' || u == '{' || u == '}') {
            appendHex(out, uchar(qMin<ushort>(u, 0xff)));
            if (i > 0 && u < kMaxListLevels)
                appendHex(numbers, uchar(i));
        } else if (u < 0x80) {
            out += char(u);
        } else {
            appendNumber(out, "\\u", qint16(u));
            out += '?';
        }
    }
    out += ";}{\\levelnumbers";
    out += numbers;
    out += ";}";
}

} // namespace

void Writer::writeListTables()
{
    if (lists_.isEmpty())
        return;
    out_ += "{\\*\\listtable";
    for (qsizetype n = 0; n < lists_.size(); ++n) {
        const RtfList &list = lists_.at(n);
        out_ += "\n{\\list\\listtemplateid";
        out_ += QByteArray::number(n + 1);
        for (int k = 0; k < kMaxListLevels; ++k) {
            // Levels no paragraph uses are numbered like the nearest one above.
            int from = k;
            while (from > 0 && !list.defined[size_t(from)])
                --from;
            ListLevel level = list.levels[size_t(from)];
            if (!list.defined[size_t(from)] || (from != k && level.format != 23 && level.format != 255)) {
                QTextListFormat decimal;
                decimal.setStyle(QTextListFormat::ListDecimal);
                decimal.setIndent(k + 1);
                level = listLevel(decimal);
            }
            appendNumber(out_, "{\\listlevel\\levelnfc", level.format);
            appendNumber(out_, "\\levelnfcn", level.format);
            appendNumber(out_, "\\leveljc0\\levelfollow", level.follow);
            appendNumber(out_, "\\levelstartat", level.startAt);
            appendLevelText(out_, level.text);
            appendNumber(out_, "\\fi-360\\li", 720 * (k + 1));
            out_ += '}';
        }
        appendNumber(out_, "{\\listname ;}\\listid", n + 1);
        out_ += '}';
    }
    out_ += "}\n{\\*\\listoverridetable";
    for (qsizetype n = 0; n < overrides_.size(); ++n) {
        appendNumber(out_, "{\\listoverride\\listid", overrides_.at(n) + 1);
        appendNumber(out_, "\\listoverridecount0\\ls", n + 1);
        out_ += '}';
    }
    out_ += "}\n";
}

// \ls and \ilvl of a list paragraph, with the indent the list level gives
// it in other programs.
void Writer::writeListWords(const QTextBlock &block)
{
    QTextList *list = block.textList();
    if (!list)
        return;
    const ListUse &use = listOf_.value(list);
    appendNumber(out_, "\\ls", use.override);
    appendNumber(out_, "\\ilvl", use.level);
    appendNumber(out_, "\\fi-360\\li", 720 * (use.level + 1));
}

// The paragraph's label as other readers show it, counted here: Qt's own
// count looks the paragraph up in the whole list each time.
void Writer::writeListText(const QTextBlock &block)
{
    QTextList *list = block.textList();
    if (!list)
        return;
    ListUse &use = listOf_[list];
    const QString label = listLabel(use.own, use.own.startAt + use.written);
    ++use.written;
    out_ += "{\\listtext ";
    uc_ = 1;
    writeText(label);
    out_ += use.own.follow == 0 ? "\\tab}" : use.own.follow == 1 ? " }" : "}";
}

} // namespace rtf
