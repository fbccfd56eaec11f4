// The writer's tables: each row defined before its cells (\trowd, each
// cell's shading and borders, \cellx), nested tables' rows in their
// \nesttableprops.
#include "writer.h"

#include "table_rows.h"
#include "writer_output.h"

#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>

namespace rtf {

namespace {

// Text width of an A4 page with the usual margins, in twips: what tables
// are spread over when their columns have no width of their own.
constexpr int kTextWidth = 9638;

struct Side
{
    const char *word;
    QTextFormat::Property width, style, brush;
};

constexpr Side kSides[4] = {
    {"\\clbrdrt", QTextFormat::TableCellTopBorder, QTextFormat::TableCellTopBorderStyle,
     QTextFormat::TableCellTopBorderBrush},
    {"\\clbrdrl", QTextFormat::TableCellLeftBorder, QTextFormat::TableCellLeftBorderStyle,
     QTextFormat::TableCellLeftBorderBrush},
    {"\\clbrdrb", QTextFormat::TableCellBottomBorder, QTextFormat::TableCellBottomBorderStyle,
     QTextFormat::TableCellBottomBorderBrush},
    {"\\clbrdrr", QTextFormat::TableCellRightBorder, QTextFormat::TableCellRightBorderStyle,
     QTextFormat::TableCellRightBorderBrush},
};

bool hasColour(const QTextFormat &f, int property)
{
    return f.hasProperty(property) && f.brushProperty(property).style() != Qt::NoBrush;
}

// A side's width and style: the cell's own where it has them, else its
// table's.
double sideWidth(const QTextTableFormat &table, const QTextTableCellFormat &f, const Side &side)
{
    return f.hasProperty(side.width) ? f.doubleProperty(side.width) : table.border();
}

int sideStyle(const QTextTableFormat &table, const QTextTableCellFormat &f, const Side &side)
{
    return f.hasProperty(side.width) && f.hasProperty(side.style) ? f.intProperty(side.style) : table.borderStyle();
}

// Whether a side is written with a colour of its own: only a border the
// cell draws itself. (A colour numbered but not written would be gone
// from the file read back, and its next save would differ.)
bool sideColoured(const QTextTableFormat &table, const QTextTableCellFormat &f, const Side &side)
{
    return f.hasProperty(side.width) && sideWidth(table, f, side) > 0
           && sideStyle(table, f, side) != QTextFrameFormat::BorderStyle_None && hasColour(f, side.brush);
}

} // namespace

// Colours of cells and their borders are numbered before the header is
// written, in the order the tables come.
void Writer::numberTableColours(QTextFrame *frame)
{
    for (QTextFrame *child : frame->childFrames()) {
        if (auto *table = qobject_cast<QTextTable *>(child)) {
            for (int r = 0; r < table->rows(); ++r)
                for (int c = 0; c < table->columns(); ++c) {
                    const QTextTableCellFormat f = table->cellAt(r, c).format().toTableCellFormat();
                    if (hasColour(f, QTextFormat::BackgroundBrush))
                        colorNumber(f.background().color());
                    for (const Side &side : kSides)
                        if (sideColoured(table->format(), f, side))
                            colorNumber(f.brushProperty(side.brush).color());
                }
        }
        numberTableColours(child);
    }
}

// A cell's shading and its four borders: its own where its format has
// them, else its table's.
void Writer::writeCellDefinition(const QTextTableFormat &table, const QTextTableCellFormat &f, quint8 merge,
                                 qint64 right, QByteArray *out)
{
    if (merge & RowFormat::FirstAcross)
        *out += "\\clmgf";
    if (merge & RowFormat::Across)
        *out += "\\clmrg";
    if (merge & RowFormat::FirstDown)
        *out += "\\clvmgf";
    if (merge & RowFormat::Down)
        *out += "\\clvmrg";
    if (hasColour(f, QTextFormat::BackgroundBrush))
        appendNumber(*out, "\\clcbpat", colorNumber(f.background().color()));
    for (const Side &side : kSides) {
        const double width = sideWidth(table, f, side);
        const int style = sideStyle(table, f, side);
        *out += side.word;
        if (width <= 0 || style == QTextFrameFormat::BorderStyle_None) {
            *out += "\\brdrnone";
            continue;
        }
        switch (style) {
        case QTextFrameFormat::BorderStyle_Dotted: *out += "\\brdrdot"; break;
        case QTextFrameFormat::BorderStyle_Dashed:
        case QTextFrameFormat::BorderStyle_DotDash:
        case QTextFrameFormat::BorderStyle_DotDotDash: *out += "\\brdrdash"; break;
        case QTextFrameFormat::BorderStyle_Double: *out += "\\brdrdb"; break;
        default: *out += "\\brdrs"; break;  // RTF has no 3-D borders
        }
        appendNumber(*out, "\\brdrw", qBound(1, twips(width), 1000));
        if (sideColoured(table, f, side))
            appendNumber(*out, "\\brdrcf", colorNumber(f.brushProperty(side.brush).color()));
    }
    appendNumber(*out, "\\cellx", right);
}

void Writer::writeTable(QTextTable *table, int depth)
{
    const int rows = table->rows();
    const int columns = table->columns();
    const QTextTableFormat format = table->format();
    // Column widths, the table's own where it has them, at least a twip.
    QList<qint64> w;
    const QList<QTextLength> widths = format.columnWidthConstraints();
    qint64 total = 0;
    for (int c = 0; c < columns; ++c) {
        qint64 width = kTextWidth / qMax(1, columns);
        if (c < widths.size()) {
            const QTextLength &l = widths.at(c);
            if (l.type() == QTextLength::FixedLength && l.rawValue() > 0)
                width = twips(l.rawValue());
            else if (l.type() == QTextLength::PercentageLength && l.rawValue() > 0)
                width = rounded(kTextWidth * l.rawValue() / 100.0);
        }
        w.append(qMax<qint64>(1, width));
        total += w.last();
    }
    // A row no wider than readers take (a wider one is narrowed, each
    // column in proportion), so that the widths read back are these.
    const qint64 widest = RowDefinitions::kMaxRight - columns;
    if (total > widest)
        for (qint64 &width : w)
            width = qMax<qint64>(1, width * widest / total);
    QList<qint64> bounds;
    qint64 x = 0;
    for (qint64 width : w)
        bounds.append(x += width);

    for (int r = 0; r < rows; ++r) {
        QByteArray definition = "\\trowd\\trgaph108\\trleft0";
        for (int c = 0; c < columns; ++c) {
            // A merged cell is defined at each place it covers: first, or
            // merged into the place before it or above it.
            const QTextTableCell cell = table->cellAt(r, c);
            quint8 merge = 0;
            if (c > cell.column())
                merge |= RowFormat::Across;
            else if (cell.columnSpan() > 1)
                merge |= RowFormat::FirstAcross;
            if (r > cell.row())
                merge |= RowFormat::Down;
            else if (cell.rowSpan() > 1)
                merge |= RowFormat::FirstDown;
            writeCellDefinition(format, cell.format().toTableCellFormat(), merge, bounds.at(c), &definition);
        }
        definition += '\n';
        if (depth == 1)
            out_ += definition;
        for (int c = 0; c < columns; ++c) {
            const QTextTableCell cell = table->cellAt(r, c);
            if (cell.row() != r || cell.column() != c) {
                // The covered part of a merged cell: an empty cell keeps
                // every row as wide as the table.
                out_ += "\\pard\\intbl";
                if (depth > 1)
                    appendNumber(out_, "\\itap", depth);
                out_ += depth > 1 ? "\\nestcell\n" : "\\cell\n";
                continue;
            }
            writeCellContent(cell, depth);
        }
        if (depth == 1) {
            out_ += "\\row\n";
        } else {
            out_ += "{\\*\\nesttableprops";
            out_ += definition;
            out_ += "\\nestrow}{\\nonesttables\\par}\n";
        }
    }
}

} // namespace rtf
