#pragma once

#include <QList>
#include <QTextBlock>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextImageFormat>

class QTextDocument;
class QTextTable;

namespace rtf {

// Builds the document from paragraphs, runs and table cells as the reader
// meets them. "level" is how deep in tables the content sits (0 outside).
// Tables are opened when content first asks for them and closed when content
// at a shallower level follows a finished row.
class DocumentBuilder
{
public:
    static constexpr int kMaxTableDepth = 16;
    static constexpr int kMaxColumns = 256;

    explicit DocumentBuilder(QTextDocument *doc);
    ~DocumentBuilder();
    DocumentBuilder(const DocumentBuilder &) = delete;
    DocumentBuilder &operator=(const DocumentBuilder &) = delete;

    void insertText(const QString &text, const QTextCharFormat &format, int level);
    // Returns the document position the picture went to.
    int insertImage(const QTextImageFormat &format, int level);
    void endParagraph(const QTextBlockFormat &format, int level);
    void endCell(const QTextBlockFormat &format, int level);
    void endRow(int level);
    // The paragraph that follows starts on a new page.
    void breakPage(const QTextBlockFormat &format, int level);
    void finish(const QTextBlockFormat &format);

    int position() const { return cursor_.position(); }
    bool currentBlockEmpty() const { return cursor_.block().length() <= 1; }

private:
    struct Table
    {
        QTextTable *table = nullptr;
        int row = 0;
        int column = 0;
        bool cellEnded = false;
        bool rowEnded = false;
    };

    void place(int level);
    void openTable();
    void closeTable();
    void applyBlockFormat(const QTextBlockFormat &format);
    QTextBlockFormat currentBlockFormat() const;
    void setCurrentBlockFormat(const QTextBlockFormat &format);

    QTextDocument *doc_;
    QTextCursor cursor_;
    QList<Table> tables_;
    bool endedByPar_ = false;  // nothing since the last \par
    QTextBlockFormat knownFormat_;  // the format of the cursor's block, if valid
    bool knownBlockValid_ = false;
};

} // namespace rtf
