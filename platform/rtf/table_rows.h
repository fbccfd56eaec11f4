#pragma once

#include "control_words.h"
#include "group_state.h"

#include <QList>
#include <QTextFormat>

#include <array>

namespace rtf {

class ColorTable;

// A table row as the document builder makes it: where each cell ends, in
// pixels from the row's left edge, and how each is drawn (its shading and
// borders). A cell without a format of its own is drawn as its table is.
struct RowFormat
{
    // How a cell is merged with its neighbours: the first of cells merged
    // across or down, or one merged into the cell before it or above it.
    enum Merge : quint8 { FirstAcross = 1, Across = 2, FirstDown = 4, Down = 8 };

    QList<qreal> rights;
    QList<QTextTableCellFormat> cells;
    QList<quint8> merges;  // by cell, as Merge flags
};

// \trowd ... \cellx: the definitions of table rows, one for each depth of
// nesting. \trowd starts a row's definition; a cell's shading and borders
// come before the \cellx that ends it.
class RowDefinitions
{
public:
    // How far a cell's right edge can be from the row's left edge, in
    // twips: 22 inches, the widest page a word processor offers.
    static constexpr int kMaxRight = 31680;

    // False for a word that is not about rows.
    bool apply(Word word, int param, int depth);
    RowFormat format(int depth, const ColorTable &colors) const;

private:
    enum Side { Top, Left, Bottom, Right, None };
    struct Border
    {
        bool given = false;
        int width = 15;      // twips
        int style = 0;       // QTextFrameFormat::BorderStyle, 0 for none
        int color = -1;      // colour-table index
    };
    struct Cell
    {
        int right = 0;       // twips
        int shading = -1;
        quint8 merge = 0;
        std::array<Border, 4> borders;
    };
    struct Row
    {
        QList<Cell> cells;
        Cell next;           // the cell whose \cellx has not come yet
        Side side = None;    // the border words that follow are of this side
    };
    static constexpr int kMaxCells = 256;

    std::array<Row, kMaxTableDepth + 1> rows_;
};

} // namespace rtf
