#pragma once

#include "group_state.h"
#include "table_rows.h"

#include <QList>
#include <QTextBlock>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QPointer>
#include <QTextCursor>
#include <QTextImageFormat>
#include <QTextList>

#include <array>
#include <functional>
#include <unordered_map>
#include <vector>

class QTextDocument;
class QTextTable;

namespace rtf {

// A paragraph of a list names its list in its block format with these
// properties; the builder puts the paragraph into a QTextList of that list
// and level, and takes them off again.
namespace blockproperty {
constexpr int List = QTextFormat::UserProperty + 0x110;       // \ls
constexpr int ListLevel = QTextFormat::UserProperty + 0x111;  // \ilvl
} // namespace blockproperty

// Builds the document from paragraphs, runs and table cells as the reader
// meets them. "level" is how deep in tables the content sits (0 outside).
// Tables are opened when content first asks for them and closed when content
// at a shallower level follows a finished row.
//
// A table is built whole: while it is open, what goes into it is recorded
// along with the table's shape (its rows and columns, nested tables too);
// when it is closed, it is made at its final size and the recording is
// played into it. Qt lays a table's grid out again each time rows or
// columns are added, so a table grown row by row takes time in the square
// of its cells.
//
// The cells of a document are bounded by a budget: content that would need
// more cells goes into the current cell, or after the table.
class DocumentBuilder
{
public:
    static constexpr int kMaxTableDepth = rtf::kMaxTableDepth;
    static constexpr int kMaxColumns = 256;

    // Cells for a file of inputBytes: a cell takes at least five bytes of
    // RTF ("\cell"), so only rows padded out to the widest row of their
    // table (a row of 256 cells over rows of one) come near it.
    static qint64 cellBudget(qint64 inputBytes) { return 16384 + inputBytes / 2; }

    // The format of a list level, for lists' first paragraphs.
    using ListFormats = std::function<QTextListFormat(int list, int level)>;
    // Qt counts a list's items each time one is added: a long list goes on
    // in a QTextList of its own every kMaxListItems paragraphs, numbered on
    // from where the last stopped.
    static constexpr int kMaxListItems = 1000;

    DocumentBuilder(QTextDocument *doc, qint64 cellBudget, ListFormats listFormats = {});
    ~DocumentBuilder();
    DocumentBuilder(const DocumentBuilder &) = delete;
    DocumentBuilder &operator=(const DocumentBuilder &) = delete;

    void insertText(const QString &text, const QTextCharFormat &format, int level);
    void insertImage(const QTextImageFormat &format, int level);
    void endParagraph(const QTextBlockFormat &format, int level);
    void endCell(const QTextBlockFormat &format, int level);
    // The row's format says how wide its cells are and how they are drawn.
    void endRow(int level, const RowFormat &format = {});
    // The paragraph that follows starts on a new page.
    void breakPage(const QTextBlockFormat &format, int level);
    void finish(const QTextBlockFormat &format);

    // How many things were put in so far: runs, pictures, ends of
    // paragraphs and cells.
    qint64 count() const { return count_; }
    // The picture put in last; it can be changed while it is the last
    // thing put in.
    QTextImageFormat lastImage() const;
    void setLastImage(const QTextImageFormat &format);

    // Nothing was put into the current paragraph yet.
    bool currentBlockEmpty() const { return !blockHasContent_; }

private:
    // One step of building, done at once outside tables and recorded
    // inside them.
    struct Op
    {
        enum Kind : quint8 { Text, Image, EndParagraph, EndCell, BreakPage, OpenTable, EnterCell, CloseTable };
        Kind kind;
        int row = 0;     // EnterCell; OpenTable: the table's shape
        int column = 0;
        QString text;
        QTextFormat format;
    };
    // The size a table will have.
    struct Shape
    {
        int rows = 1;
        int columns = 1;
        std::vector<RowFormat> formats;  // by row, as far as rows have them
    };
    // Where content goes in an open table.
    struct Track
    {
        int shape = 0;
        int row = 0;
        int column = 0;
        bool cellEnded = false;
        bool rowEnded = false;
    };

    void put(Op &&op);
    void run(Op &op);
    void flushBatch();
    void playBack();

    void place(int level);
    void openTable();
    void closeTable();
    bool nextRow(Track &t);
    bool nextColumn(Track &t);

    void makeTable(const Shape &shape);
    static void formatTable(QTextTable *table, const Shape &shape);
    static void mergeCells(QTextTable *table, const Shape &shape);
    void finishTable();
    void applyBlockFormat(QTextBlockFormat format);
    void joinList(QTextBlockFormat *format);
    QTextBlockFormat currentBlockFormat() const;
    void setCurrentBlockFormat(const QTextBlockFormat &format);

    QTextDocument *doc_;
    QTextCursor cursor_;
    qint64 cellsLeft_;        // of the budget: cells not yet given to a table
    qint64 count_ = 0;
    bool blockHasContent_ = false;

    std::vector<Track> tracks_;     // the open tables, outermost first
    std::vector<Shape> shapes_;     // of the tables being recorded, in the order they opened
    std::vector<Op> recorded_;      // while a table is open
    qsizetype lastImageOp_ = -1;    // in recorded_
    int lastImagePosition_ = -1;    // in the document
    qint64 lastImageCount_ = -1;

    QList<QTextTable *> made_;      // tables being played into, outermost first
    QList<int> madeShapes_;         // their shapes
    QString batch_;                 // runs and paragraph ends not yet put in
    QTextCharFormat batchFormat_;
    bool batchEndsRun_ = false;     // its last part is a run, not a paragraph end

    // The lists paragraphs go into, by \ls: one per level, the one a
    // paragraph of the level goes on in; a paragraph of a level starts the
    // levels below it afresh.
    struct OpenList
    {
        // Qt deletes a list whose last paragraph goes (a table's merge
        // can take it): then it is not there to go on in.
        QPointer<QTextList> list;
        int items = 0;
        int start = 1;
    };
    ListFormats listFormats_;
    std::unordered_map<int, std::array<OpenList, kMaxListLevels>> lists_;
    bool endedByPar_ = false;       // nothing since the last \par
    QTextBlockFormat knownFormat_;  // the format of the cursor's block, if valid
    bool knownBlockValid_ = false;
};

} // namespace rtf
