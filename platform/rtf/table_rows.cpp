/*
 * Turns the row-definition control words of an RTF table into RowFormat values. apply is fed each
 * word together with its table nesting depth: shading, merge and border words build up in the
 * row's pending cell until \cellx gives that cell its right edge and appends it, after which a
 * fresh pending cell starts. format reads the record for the same depth and converts it, with
 * twips becoming pixels, colour indices becoming colours through the colour table, and border
 * flags becoming cell formats. Both methods clamp depth to 1..kMaxTableDepth, so depth 0 shares
 * the depth-1 record and any deeper nesting shares the deepest one.
 */
#include "table_rows.h"

#include "destinations.h"
#include "twips.h"

#include <QTextFrameFormat>

namespace rtf {

bool RowDefinitions::apply(Word word, int param, int depth)
{
    Row &row = rows_[size_t(qBound(1, depth, kMaxTableDepth))];
    // Taken before the switch, so width, colour and style words land on the side named by an
    // earlier word; while no side is named the pointer is null and those words are accepted but
    // change nothing.
    Border *border = row.side == None ? nullptr : &row.next.borders[size_t(row.side)];
    switch (word) {
    case Word::Trowd:
        row = Row{};
        return true;
    case Word::CellX:
        // Cells past kMaxCells are dropped, but the pending cell is still reset, so their
        // properties never spill onto a later cell.
        if (row.cells.size() < kMaxCells) {
            row.next.right = param;
            row.cells.append(row.next);
        }
        row.next = Cell{};
        // A new cell starts with no side named, so stray border words after \cellx change nothing
        // until a side word comes.
        row.side = None;
        return true;
    case Word::ClCbPat: row.next.shading = param; return true;
    case Word::ClMgf: row.next.merge |= RowFormat::FirstAcross; return true;
    case Word::ClMrg: row.next.merge |= RowFormat::Across; return true;
    case Word::ClVmgf: row.next.merge |= RowFormat::FirstDown; return true;
    case Word::ClVmrg: row.next.merge |= RowFormat::Down; return true;
    // The four side words leave the switch and reach the shared code at its end, which marks that
    // side as given.
    case Word::ClBrdrT: row.side = Top; break;
    case Word::ClBrdrL: row.side = Left; break;
    case Word::ClBrdrB: row.side = Bottom; break;
    case Word::ClBrdrR: row.side = Right; break;
    // Border words of other kinds clear the side, so the width, colour and style words after them
    // are not applied to the side named before.
    case Word::OtherBorder: row.side = None; return true;
    case Word::BrdrW: if (border) border->width = qBound(0, param, 1000); return true;
    case Word::BrdrCf: if (border) border->color = param; return true;
    case Word::BrdrS: if (border) border->style = QTextFrameFormat::BorderStyle_Solid; return true;
    case Word::BrdrDot: if (border) border->style = QTextFrameFormat::BorderStyle_Dotted; return true;
    case Word::BrdrDash: if (border) border->style = QTextFrameFormat::BorderStyle_Dashed; return true;
    case Word::BrdrDb: if (border) border->style = QTextFrameFormat::BorderStyle_Double; return true;
    case Word::BrdrNone: if (border) border->style = QTextFrameFormat::BorderStyle_None; return true;
    // False lets the caller hand the word to another handler.
    default: return false;
    }
    // A side named: its border is given, solid unless a style follows.
    Border &named = row.next.borders[size_t(row.side)];
    named.given = true;
    // Solid is only the starting style: the next \brdrdot, \brdrdb and so on overwrites it,
    // because border then points at this side.
    named.style = QTextFrameFormat::BorderStyle_Solid;
    return true;
}

RowFormat RowDefinitions::format(int depth, const ColorTable &colors) const
{
    const Row &row = rows_[size_t(qBound(1, depth, kMaxTableDepth))];
    RowFormat out;
    for (const Cell &cell : row.cells) {
        // Twips to pixels, 15 to one.
        out.rights.append(qBound(0, cell.right, kMaxRight) / double(twips_per_pixel));
        QTextTableCellFormat f;
        // Only a valid colour sets a background; otherwise the cell gets none.
        if (const QColor shading = colors.at(cell.shading); shading.isValid())
            f.setBackground(shading);
        // A cell that names any border is drawn with exactly the borders
        // it names; one that names none is drawn as its table is.
        bool any = false;
        for (const Border &b : cell.borders)
            any = any || b.given;
        if (any) {
            // Top to Right are 0 to 3, the same order as the borders array.
            for (int side = Top; side <= Right; ++side) {
                const Border &b = cell.borders[size_t(side)];
                // A named side without a width word keeps 15 twips, which is 1 pixel; a side not
                // named, or named with \brdrnone, gets width 0.
                const qreal width = b.given && b.style != QTextFrameFormat::BorderStyle_None ? b.width / double(twips_per_pixel) : 0;
                // A zero width (for example from \brdrw0) always gets the style none, whatever
                // style was named.
                const auto style = QTextFrameFormat::BorderStyle(width > 0 ? b.style : QTextFrameFormat::BorderStyle_None);
                const QColor color = colors.at(b.color);
                switch (side) {
                case Top:
                    f.setTopBorder(width);
                    f.setTopBorderStyle(style);
                    if (color.isValid())
                        f.setTopBorderBrush(color);
                    break;
                case Left:
                    f.setLeftBorder(width);
                    f.setLeftBorderStyle(style);
                    if (color.isValid())
                        f.setLeftBorderBrush(color);
                    break;
                case Bottom:
                    f.setBottomBorder(width);
                    f.setBottomBorderStyle(style);
                    if (color.isValid())
                        f.setBottomBorderBrush(color);
                    break;
                default:
                    f.setRightBorder(width);
                    f.setRightBorderStyle(style);
                    if (color.isValid())
                        f.setRightBorderBrush(color);
                    break;
                }
            }
        }
        // rights, cells and merges each get one entry per cell, so the same index refers to the
        // same cell in all three.
        out.cells.append(f);
        out.merges.append(cell.merge);
    }
    return out;
}

} // namespace rtf
