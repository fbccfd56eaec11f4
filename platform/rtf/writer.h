#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

class QTextBlock;
class QTextDocument;
class QTextFrame;
class QTextImageFormat;
class QTextTable;
class QTextTableCell;
class QTextCharFormat;
class QColor;

namespace rtf {

// Writes a document as RTF. The body is written first, numbering fonts and
// colours in the order they are first used; the header with both tables is
// put in front at the end. The same document always gives the same bytes.
class Writer
{
public:
    explicit Writer(const QTextDocument &doc);
    QByteArray write();

private:
    void writeFrameContent(QTextFrame *frame, int depth);
    void writeCellContent(const QTextTableCell &cell, int depth);
    template <typename It> void writeElements(It begin, It end, int depth, const char *lastEnding);
    void writeTable(QTextTable *table, int depth);
    void writeBlock(const QTextBlock &block, int depth);
    void writeParagraphProperties(const QTextBlock &block, int depth);
    void writeRuns(const QTextBlock &block);
    void writeImage(const QTextImageFormat &format);
    void writeText(QStringView text);
    const QByteArray &runPrefix(int formatIndex, const QTextCharFormat &format);
    int fontNumber(const QString &family);
    int colorNumber(const QColor &color);
    QByteArray header() const;

    const QTextDocument &doc_;
    QByteArray out_;
    QString defaultFamily_;
    double defaultSize_ = 12;
    QStringList fonts_;
    QHash<QString, int> fontNumbers_;
    QList<quint32> colors_;
    QHash<quint32, int> colorNumbers_;
    QHash<int, QByteArray> prefixes_;
    int uc_ = 1;
};

} // namespace rtf
