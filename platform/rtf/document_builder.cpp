#include "document_builder.h"

#include "list_table.h"

#include <QTextDocument>
#include <QTextList>
#include <QTextTable>

#include <optional>

namespace rtf {

DocumentBuilder::DocumentBuilder(QTextDocument *doc, qint64 cellBudget, ListFormats listFormats)
    : doc_(doc), cursor_(doc), cellsLeft_(cellBudget), listFormats_(std::move(listFormats))
{
    // One edit block for the whole load: outside one, every insertion lays
    // out its paragraph again to place the cursor, and a long paragraph of
    // many runs takes quadratic time.
    cursor_.beginEditBlock();
}

DocumentBuilder::~DocumentBuilder()
{
    // Also run when a load fails with an exception: no second one from here.
    try {
        QTextCursor(doc_).endEditBlock();
    } catch (...) {
    }
}

// ---- what the reader puts in

void DocumentBuilder::insertText(const QString &text, const QTextCharFormat &format, int level)
{
    place(level);
    put(Op{Op::Text, 0, 0, text, format});
}

void DocumentBuilder::insertImage(const QTextImageFormat &format, int level)
{
    place(level);
    put(Op{Op::Image, 0, 0, {}, format});
    lastImageCount_ = count_;
}

void DocumentBuilder::endParagraph(const QTextBlockFormat &format, int level)
{
    place(level);
    put(Op{Op::EndParagraph, 0, 0, {}, format});
}

void DocumentBuilder::breakPage(const QTextBlockFormat &format, int level)
{
    endParagraph(format, level);
    put(Op{Op::BreakPage, 0, 0, {}, {}});
}

void DocumentBuilder::endCell(const QTextBlockFormat &format, int level)
{
    level = qMax(1, level);
    place(level);
    if (tracks_.empty()) {
        // No table could be made: the cell is a paragraph.
        endParagraph(format, 0);
        return;
    }
    put(Op{Op::EndCell, 0, 0, {}, format});
    tracks_.back().cellEnded = true;
}

void DocumentBuilder::endRow(int level, const RowFormat &format)
{
    level = qBound(1, level, kMaxTableDepth);
    while (int(tracks_.size()) > level && tracks_.back().rowEnded)
        closeTable();
    if (int(tracks_.size()) != level)
        return;  // a row end with no row: nothing to end
    Track &t = tracks_.back();
    t.rowEnded = true;
    t.cellEnded = false;
    if (!format.cells.isEmpty()) {
        std::vector<RowFormat> &formats = shapes_[size_t(t.shape)].formats;
        if (formats.size() <= size_t(t.row))
            formats.resize(size_t(t.row) + 1);
        formats[size_t(t.row)] = format;
    }
}

void DocumentBuilder::finish(const QTextBlockFormat &format)
{
    // Tables still open are made as far as they go.
    playBack();
    flushBatch();
    while (!made_.isEmpty()) {
        finishTable();
        knownBlockValid_ = false;
    }
    if (tracks_.empty() && endedByPar_ && cursor_.block().length() <= 1) {
        // The last \par ends the last paragraph; it opens no new one.
        const QTextBlock previous = cursor_.block().previous();
        QTextCursor prev(previous);
        if (previous.isValid() && !prev.currentTable() && prev.currentFrame() == cursor_.currentFrame()) {
            // The paragraph that stays is the one \par ended, in its own
            // format (Qt would keep the empty one's: a page break before
            // it would be lost).
            const QTextBlockFormat ended = previous.blockFormat();
            cursor_.deletePreviousChar();
            cursor_.setBlockFormat(ended);
            return;
        }
    }
    if (tracks_.empty() || !tracks_.back().rowEnded)
        applyBlockFormat(format);
}

QTextImageFormat DocumentBuilder::lastImage() const
{
    if (lastImageCount_ != count_)
        return {};
    if (lastImageOp_ >= 0)
        return recorded_[size_t(lastImageOp_)].format.toImageFormat();
    QTextCursor c(doc_);
    c.setPosition(lastImagePosition_);
    c.setPosition(lastImagePosition_ + 1, QTextCursor::KeepAnchor);
    return c.charFormat().toImageFormat();
}

void DocumentBuilder::setLastImage(const QTextImageFormat &format)
{
    if (lastImageCount_ != count_)
        return;
    if (lastImageOp_ >= 0) {
        recorded_[size_t(lastImageOp_)].format = format;
        return;
    }
    QTextCursor c(doc_);
    c.setPosition(lastImagePosition_);
    c.setPosition(lastImagePosition_ + 1, QTextCursor::KeepAnchor);
    c.setCharFormat(format);
}

// ---- tables, as they are read

void DocumentBuilder::place(int level)
{
    level = qBound(0, level, kMaxTableDepth);
    // A finished row followed by shallower content ends its table. Content
    // that leaves the table in the middle of a row stays in the cell.
    while (int(tracks_.size()) > level && tracks_.back().rowEnded)
        closeTable();
    if (!tracks_.empty()) {
        Track &t = tracks_.back();
        if (t.rowEnded) {
            // With no cells left for another row, what follows comes after
            // the table.
            if (!nextRow(t)) {
                closeTable();
                return;
            }
        } else if (t.cellEnded) {
            nextColumn(t);
            t.cellEnded = false;
            put(Op{Op::EnterCell, t.row, t.column, {}, {}});
        }
    }
    while (int(tracks_.size()) < level && cellsLeft_ > 0)
        openTable();
}

void DocumentBuilder::openTable()
{
    --cellsLeft_;
    shapes_.push_back(Shape{});
    tracks_.push_back(Track{int(shapes_.size() - 1)});
    put(Op{Op::OpenTable, tracks_.back().shape, 0, {}, {}});
}

void DocumentBuilder::closeTable()
{
    tracks_.pop_back();
    put(Op{Op::CloseTable, 0, 0, {}, {}});
    if (tracks_.empty())
        playBack();
}

bool DocumentBuilder::nextRow(Track &t)
{
    Shape &shape = shapes_[size_t(t.shape)];
    if (t.row + 1 >= shape.rows) {
        if (cellsLeft_ < shape.columns)
            return false;
        ++shape.rows;
        cellsLeft_ -= shape.columns;
    }
    ++t.row;
    t.column = 0;
    t.rowEnded = t.cellEnded = false;
    put(Op{Op::EnterCell, t.row, 0, {}, {}});
    return true;
}

// Moves to the next cell of the row, adding a column where the row is the
// widest yet. False (the current cell stays) past the widest a table gets,
// or with no cells left.
bool DocumentBuilder::nextColumn(Track &t)
{
    Shape &shape = shapes_[size_t(t.shape)];
    if (t.column + 1 >= kMaxColumns)
        return false;
    if (t.column + 1 >= shape.columns) {
        if (cellsLeft_ < shape.rows)
            return false;
        ++shape.columns;
        cellsLeft_ -= shape.rows;
    }
    ++t.column;
    return true;
}

// ---- building

void DocumentBuilder::put(Op &&op)
{
    if (op.kind == Op::Text || op.kind == Op::Image || op.kind == Op::EndParagraph || op.kind == Op::EndCell)
        ++count_;
    switch (op.kind) {
    case Op::Text: case Op::Image:
        blockHasContent_ = true;
        break;
    case Op::EndParagraph: case Op::OpenTable: case Op::EnterCell: case Op::CloseTable:
        blockHasContent_ = false;
        break;
    default:
        break;
    }
    if (tracks_.empty() && op.kind != Op::CloseTable && recorded_.empty()) {
        run(op);
        return;
    }
    if (op.kind == Op::Image)
        lastImageOp_ = qsizetype(recorded_.size());
    recorded_.push_back(std::move(op));
}

void DocumentBuilder::playBack()
{
    lastImageOp_ = -1;
    for (Op &op : recorded_)
        run(op);
    recorded_.clear();
    if (tracks_.empty())
        shapes_.clear();
}

// Paragraphs of one run each, all in the same formats (most of a plain
// document), go into the document together: one insertText with paragraph
// separators makes the same blocks as a run and a block end each, in half
// the time.
void DocumentBuilder::flushBatch()
{
    if (batch_.isEmpty())
        return;
    cursor_.insertText(batch_, batchFormat_);
    batch_.resize(0);
}

void DocumentBuilder::run(Op &op)
{
    if (op.kind == Op::Text) {
        const QTextCharFormat format = op.format.toCharFormat();
        if (batch_.isEmpty() || format != batchFormat_) {
            flushBatch();
            batchFormat_ = format;
        }
        batch_ += op.text;
        batchEndsRun_ = true;
        endedByPar_ = false;
        return;
    }
    if (op.kind == Op::EndParagraph && batchEndsRun_ && !knownFormat_.pageBreakPolicy() && knownBlockValid_
        && op.format == knownFormat_) {
        // The block keeps its format, and the next one copies it.
        batch_ += QChar::ParagraphSeparator;
        batchEndsRun_ = false;
        endedByPar_ = true;
        return;
    }
    batchEndsRun_ = false;
    flushBatch();
    switch (op.kind) {
    case Op::Text:
        break;
    case Op::Image:
        lastImagePosition_ = cursor_.position();
        cursor_.insertImage(op.format.toImageFormat());
        endedByPar_ = false;
        break;
    case Op::EndParagraph: {
        applyBlockFormat(op.format.toBlockFormat());
        QTextBlockFormat next = currentBlockFormat();
        cursor_.insertBlock();
        endedByPar_ = true;
        knownFormat_ = next;
        knownBlockValid_ = true;
        // The new block copies the old one's format; a page break stays behind.
        if (next.pageBreakPolicy() != QTextFormat::PageBreak_Auto) {
            next.clearProperty(QTextFormat::PageBreakPolicy);
            setCurrentBlockFormat(next);
        }
        break;
    }
    case Op::EndCell:
        applyBlockFormat(op.format.toBlockFormat());
        endedByPar_ = false;
        break;
    case Op::BreakPage: {
        QTextBlockFormat next = currentBlockFormat();
        next.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
        setCurrentBlockFormat(next);
        break;
    }
    case Op::OpenTable:
        makeTable(shapes_[size_t(op.row)]);
        madeShapes_.append(op.row);
        break;
    case Op::EnterCell:
        cursor_ = made_.last()->cellAt(op.row, op.column).lastCursorPosition();
        knownBlockValid_ = false;
        break;
    case Op::CloseTable:
        finishTable();
        cursor_.movePosition(QTextCursor::NextBlock);
        knownBlockValid_ = false;
        break;
    }
}

void DocumentBuilder::makeTable(const Shape &shape)
{
    // The empty paragraph a \par left before the table is the table's own
    // place: dropping it keeps "text\par" + table the same as text, table.
    std::optional<QTextBlockFormat> placeFormat;
    if (cursor_.atBlockStart() && cursor_.block().length() <= 1) {
        const QTextBlock previous = cursor_.block().previous();
        if (previous.isValid()) {
            QTextCursor prev(previous);
            QTextTable *here = cursor_.currentTable();
            const bool sameCell = prev.currentTable() == here
                && (!here || here->cellAt(prev.position()) == here->cellAt(cursor_.position()));
            if (sameCell && prev.currentFrame() == cursor_.currentFrame()) {
                placeFormat = previous.blockFormat();
                cursor_.deletePreviousChar();
            }
        }
    }
    knownBlockValid_ = false;
    QTextTableFormat format;
    format.setBorder(1);
    format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
    format.setCellSpacing(0);
    format.setCellPadding(3);
    QTextTable *table = cursor_.insertTable(shape.rows, shape.columns, format);
    // The paragraph the table was put after loses a page break before it
    // in Qt's insertion: it is given back.
    if (placeFormat && placeFormat->pageBreakPolicy() != QTextFormat::PageBreak_Auto) {
        QTextCursor before(doc_->findBlock(table->firstPosition() - 1));
        QTextBlockFormat f = before.blockFormat();
        if (before.currentTable() != table && f.pageBreakPolicy() == QTextFormat::PageBreak_Auto) {
            f.setPageBreakPolicy(placeFormat->pageBreakPolicy());
            before.setBlockFormat(f);
        }
    }
    formatTable(table, shape);
    made_.append(table);
    cursor_ = table->cellAt(0, 0).firstCursorPosition();
}

// The widths of the columns, from the first row that defines as many
// cells as the table has columns (else the one that defines the most), and
// the format of each cell its row defines.
void DocumentBuilder::formatTable(QTextTable *table, const Shape &shape)
{
    const RowFormat *widest = nullptr;
    for (const RowFormat &row : shape.formats) {
        if (!widest || row.rights.size() > widest->rights.size())
            widest = &row;
        if (widest->rights.size() >= shape.columns)
            break;
    }
    if (widest && !widest->rights.isEmpty()) {
        QList<QTextLength> widths;
        qreal left = 0;
        for (int c = 0; c < shape.columns; ++c) {
            if (c < widest->rights.size() && widest->rights.at(c) > left) {
                widths.append(QTextLength(QTextLength::FixedLength, widest->rights.at(c) - left));
                left = widest->rights.at(c);
            } else {
                widths.append(QTextLength());
            }
        }
        QTextTableFormat format = table->format();
        format.setColumnWidthConstraints(widths);
        table->setFormat(format);
    }
    for (size_t r = 0; r < shape.formats.size() && r < size_t(shape.rows); ++r) {
        const QList<QTextTableCellFormat> &cells = shape.formats[r].cells;
        for (int c = 0; c < cells.size() && c < shape.columns; ++c)
            if (!cells.at(c).properties().isEmpty())
                table->cellAt(int(r), c).setFormat(cells.at(c));
    }
}

// Cells are merged once the table's content is in: before, the content of
// each cell the file has, merged or not, has a cell of its own to go to.
void DocumentBuilder::finishTable()
{
    QTextTable *table = made_.takeLast();
    const int shape = madeShapes_.takeLast();
    mergeCells(table, shapes_[size_t(shape)]);
    cursor_ = table->lastCursorPosition();
}

// Cells merged across (\clmgf, \clmrg) and down (\clvmgf, \clvmrg): each
// first cell with the cells that follow it merged into it, as long as they
// are not part of another merge already. Qt's merge takes time in the
// table's size, so a table has a budget of merges, ample for any table a
// person makes; past it, cells stay as they are, with all their content.
void DocumentBuilder::mergeCells(QTextTable *table, const Shape &shape)
{
    const int rows = qMin(table->rows(), int(shape.formats.size()));
    const int columns = table->columns();
    auto flags = [&](int r, int c) -> quint8 {
        const QList<quint8> &merges = shape.formats[size_t(r)].merges;
        return c < merges.size() ? merges.at(c) : 0;
    };
    constexpr qint64 kBudget = 8'000'000;  // merges times cells
    const qint64 cells = qint64(table->rows()) * columns;
    qint64 spent = 0;
    std::vector<bool> covered(size_t(rows) * size_t(columns));
    auto at = [&](int r, int c) { return covered[size_t(r) * size_t(columns) + size_t(c)]; };
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            const quint8 f = flags(r, c);
            if (at(r, c) || !(f & (RowFormat::FirstAcross | RowFormat::FirstDown)))
                continue;
            int across = 1, down = 1;
            if (f & RowFormat::FirstAcross)
                while (c + across < columns && (flags(r, c + across) & RowFormat::Across) && !at(r, c + across))
                    ++across;
            if (f & RowFormat::FirstDown)
                while (r + down < rows && (flags(r + down, c) & RowFormat::Down) && !at(r + down, c))
                    ++down;
            if (across == 1 && down == 1)
                continue;
            if ((spent += cells) > kBudget)
                return;
            bool free = true;
            for (int rr = r; rr < r + down && free; ++rr)
                for (int cc = c; cc < c + across && free; ++cc)
                    free = !at(rr, cc);
            if (!free)
                continue;
            // Qt can give the paragraph just before a cell it merges away
            // that cell's paragraph format: the formats are put back.
            struct Kept
            {
                QTextCursor at;
                QTextBlockFormat block;
            };
            std::vector<Kept> kept;
            for (int rr = r; rr < r + down; ++rr)
                for (int cc = c; cc < c + across; ++cc) {
                    if (rr == r && cc == c)
                        continue;
                    const QTextBlock before = table->cellAt(rr, cc).firstCursorPosition().block().previous();
                    if (!before.isValid())
                        continue;
                    // Only a paragraph that stays: not one of a cell merged away.
                    const QTextTableCell holder = table->cellAt(before.position());
                    const bool goes = holder.isValid() && holder.row() >= r && holder.row() < r + down
                                      && holder.column() >= c && holder.column() < c + across
                                      && !(holder.row() == r && holder.column() == c);
                    if (!goes)
                        kept.push_back({QTextCursor(before), before.blockFormat()});
                }
            table->mergeCells(r, c, down, across);
            for (Kept &k : kept)
                k.at.setBlockFormat(k.block);
            for (int rr = r; rr < r + down; ++rr)
                for (int cc = c; cc < c + across; ++cc)
                    covered[size_t(rr) * size_t(columns) + size_t(cc)] = true;
        }
    }
}

// ---- paragraph formats

QTextBlockFormat DocumentBuilder::currentBlockFormat() const
{
    // The format of the cursor's block is known while the cursor stays in
    // the blocks \par makes (each copies the one before); moving into or
    // out of a table forgets it. That spares a lookup for nearly every
    // paragraph.
    if (knownBlockValid_)
        return knownFormat_;
    return cursor_.blockFormat();
}

void DocumentBuilder::setCurrentBlockFormat(const QTextBlockFormat &format)
{
    cursor_.setBlockFormat(format);
    knownFormat_ = format;
    knownBlockValid_ = true;
}

// Puts the current block into the list its format names, made when the
// list, or the level, begins.
void DocumentBuilder::joinList(QTextBlockFormat *format)
{
    const int ls = format->intProperty(blockproperty::List);
    const int level = qBound(0, format->intProperty(blockproperty::ListLevel), kMaxListLevels - 1);
    format->clearProperty(blockproperty::List);
    format->clearProperty(blockproperty::ListLevel);
    if (!listFormats_)
        return;
    auto &levels = lists_[ls];
    for (int k = level + 1; k < kMaxListLevels; ++k)
        levels[size_t(k)] = OpenList{};
    OpenList &open = levels[size_t(level)];
    if (!open.list || open.items >= kMaxListItems) {
        QTextListFormat listFormat = listFormats_(ls, level);
        if (open.list)  // on from where the last one stopped
            listFormat.setProperty(listproperty::Start, open.start + open.items);
        open.start = listFormat.intProperty(listproperty::Start);
        open.items = 0;
        open.list = cursor_.createList(listFormat);
        knownBlockValid_ = false;
    }
    ++open.items;
    format->setObjectIndex(open.list->objectIndex());
}

void DocumentBuilder::applyBlockFormat(QTextBlockFormat format)
{
    if (format.hasProperty(blockproperty::List))
        joinList(&format);
    const QTextBlockFormat current = currentBlockFormat();
    if (current.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore
        && !(format.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore)) {
        QTextBlockFormat withBreak = format;
        withBreak.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
        if (current != withBreak)
            setCurrentBlockFormat(withBreak);
    } else if (current != format) {
        setCurrentBlockFormat(format);
    }
}

} // namespace rtf
