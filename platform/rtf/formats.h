#pragma once

#include "group_state.h"

#include <QHash>
#include <QStringList>
#include <QTextBlockFormat>
#include <QTextCharFormat>

namespace rtf {

class ColorTable;
class FontTable;
class ListTable;

// Turns the reader's character and paragraph states into Qt formats, each
// state once: a document has few states and very many runs.
class FormatMaker
{
public:
    FormatMaker(const FontTable &fonts, const ColorTable &colors, const ListTable &lists, const QStringList &links)
        : fonts_(fonts), colors_(colors), lists_(lists), links_(links) {}

    void setDefaultFont(int font) { defaultFont_ = font; }
    int defaultFont() const { return defaultFont_; }

    QTextCharFormat charFormat(const CharState &chars);
    QTextBlockFormat blockFormat(const ParaState &para);

private:
    QTextCharFormat makeCharFormat(const CharState &chars) const;
    QTextBlockFormat makeBlockFormat(const ParaState &para) const;

    const FontTable &fonts_;
    const ColorTable &colors_;
    const ListTable &lists_;
    const QStringList &links_;  // targets of links, by CharState::link
    int defaultFont_ = 0;
    QHash<CharState, QTextCharFormat> charFormats_;
    QHash<ParaState, QTextBlockFormat> blockFormats_;
    CharState lastChars_;
    QTextCharFormat lastFormat_;
    bool lastValid_ = false;
};

} // namespace rtf
