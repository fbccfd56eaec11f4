#include "document_builder.h"

#include <QTextDocument>
#include <QTextTable>

namespace rtf {

DocumentBuilder::DocumentBuilder(QTextDocument *doc) : doc_(doc), cursor_(doc)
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

void DocumentBuilder::place(int level)
{
    level = qBound(0, level, kMaxTableDepth);
    // A finished row followed by shallower content ends its table. Content
    // that leaves the table in the middle of a row stays in the cell.
    while (tables_.size() > level && tables_.last().rowEnded)
        closeTable();
    if (!tables_.isEmpty()) {
        Table &t = tables_.last();
        if (t.rowEnded) {
            ++t.row;
            if (t.row >= t.table->rows())
                t.table->appendRows(1);
            t.column = 0;
            t.rowEnded = t.cellEnded = false;
            cursor_ = t.table->cellAt(t.row, 0).lastCursorPosition();
            knownBlockValid_ = false;
        } else if (t.cellEnded) {
            if (t.column + 1 < kMaxColumns) {
                ++t.column;
                if (t.column >= t.table->columns())
                    t.table->appendColumns(1);
            }
            t.cellEnded = false;
            cursor_ = t.table->cellAt(t.row, t.column).lastCursorPosition();
            knownBlockValid_ = false;
        }
    }
    while (tables_.size() < level)
        openTable();
}

void DocumentBuilder::openTable()
{
    // The empty paragraph a \par left before the table is the table's own
    // place: dropping it keeps "text\par" + table the same as text, table.
    if (cursor_.atBlockStart() && currentBlockEmpty()) {
        const QTextBlock previous = cursor_.block().previous();
        if (previous.isValid()) {
            QTextCursor prev(previous);
            QTextTable *here = cursor_.currentTable();
            const bool sameCell = prev.currentTable() == here
                && (!here || here->cellAt(prev.position()) == here->cellAt(cursor_.position()));
            if (sameCell && prev.currentFrame() == cursor_.currentFrame())
                cursor_.deletePreviousChar();
        }
    }
    knownBlockValid_ = false;
    QTextTableFormat format;
    format.setBorder(1);
    format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
    format.setCellSpacing(0);
    format.setCellPadding(3);
    QTextTable *table = cursor_.insertTable(1, 1, format);
    tables_.append(Table{table, 0, 0, false, false});
    cursor_ = table->cellAt(0, 0).firstCursorPosition();
}

void DocumentBuilder::closeTable()
{
    const Table t = tables_.takeLast();
    cursor_ = t.table->lastCursorPosition();
    knownBlockValid_ = false;
    cursor_.movePosition(QTextCursor::NextBlock);
}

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

void DocumentBuilder::applyBlockFormat(const QTextBlockFormat &format)
{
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

void DocumentBuilder::insertText(const QString &text, const QTextCharFormat &format, int level)
{
    place(level);
    endedByPar_ = false;
    cursor_.insertText(text, format);
}

int DocumentBuilder::insertImage(const QTextImageFormat &format, int level)
{
    place(level);
    endedByPar_ = false;
    const int position = cursor_.position();
    cursor_.insertImage(format);
    return position;
}

void DocumentBuilder::endParagraph(const QTextBlockFormat &format, int level)
{
    place(level);
    applyBlockFormat(format);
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
}

void DocumentBuilder::breakPage(const QTextBlockFormat &format, int level)
{
    endParagraph(format, level);
    QTextBlockFormat next = currentBlockFormat();
    next.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
    setCurrentBlockFormat(next);
}

void DocumentBuilder::endCell(const QTextBlockFormat &format, int level)
{
    level = qMax(1, level);
    place(level);
    applyBlockFormat(format);
    tables_.last().cellEnded = true;
    endedByPar_ = false;
}

void DocumentBuilder::endRow(int level)
{
    level = qBound(1, level, kMaxTableDepth);
    while (tables_.size() > level && tables_.last().rowEnded)
        closeTable();
    if (tables_.size() != level)
        return;  // a row end with no row: nothing to end
    tables_.last().rowEnded = true;
    tables_.last().cellEnded = false;
}

void DocumentBuilder::finish(const QTextBlockFormat &format)
{
    if (tables_.isEmpty() && endedByPar_ && currentBlockEmpty()) {
        // The last \par ends the last paragraph; it opens no new one.
        const QTextBlock previous = cursor_.block().previous();
        QTextCursor prev(previous);
        if (previous.isValid() && !prev.currentTable() && prev.currentFrame() == cursor_.currentFrame()) {
            cursor_.deletePreviousChar();
            return;
        }
    }
    if (tables_.isEmpty() || !tables_.last().rowEnded)
        applyBlockFormat(format);
}

} // namespace rtf
