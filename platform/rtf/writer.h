#pragma once

#include "list_table.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <array>
#include <memory>

class QTextBlock;
class QTextDocument;
class QTextFrame;
class QTextImageFormat;
class QTextTable;
class QTextTableCell;
class QTextTableCellFormat;
class QTextTableFormat;
class QTextCharFormat;
class QTextFragment;
class QTextList;
class QColor;

namespace rtf {

// Writes a document as RTF. Fonts and colours are numbered in the order
// they are first used, the header lists them, the body follows. The same
// document always gives the same bytes.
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
    void writeCellDefinition(const QTextTableFormat &table, const QTextTableCellFormat &cell, quint8 merge, qint64 right,
                             QByteArray *out);
    void numberTableColours(QTextFrame *frame);
    void writeBlock(const QTextBlock &block, int depth);
    void writeParagraphProperties(const QTextBlock &block, int depth);
    void writeRuns(const QTextBlock &block);
    void writeImage(const QTextImageFormat &format);
    void writeText(QStringView text);
    void writeFragmentText(const QTextFragment &fragment);
    // What a run of one character format needs, looked up once per format.
    struct RunInfo
    {
        QByteArray prefix;  // "{\\f0\\fs24\\b " and so on
        QString link;       // the link target, empty if none
        bool image = false;
    };
    const RunInfo &runInfo(const QTextFragment &fragment);
    QByteArray runPrefix(const QTextCharFormat &format);
    double shownPointSize(const QTextCharFormat &format) const;
    int fontNumber(const QString &family);
    int colorNumber(const QColor &color);
    void writeHeader();

    // Lists.
    void numberLists();
    void writeListTables();
    void writeListWords(const QTextBlock &block);
    void writeListText(const QTextBlock &block);
    struct RtfList
    {
        std::array<ListLevel, kMaxListLevels> levels;
        std::array<bool, kMaxListLevels> defined{};
    };
    struct ListUse
    {
        int list = 0;    // index in lists_
        int override = 0; // its \ls, from 1
        int level = 0;
        ListLevel own;   // the QTextList's own level
        int written = 0; // its paragraphs written so far
    };
    QList<RtfList> lists_;
    QHash<QTextList *, ListUse> listOf_;
    QList<int> overrides_;  // the list of each \ls, from \ls1

    const QTextDocument &doc_;
    QByteArray out_;
    QString defaultFamily_;
    double defaultSize_ = 12;
    QStringList fonts_;
    QHash<QString, int> fontNumbers_;
    QList<quint32> colors_;
    QHash<quint32, int> colorNumbers_;
    QHash<int, RunInfo> runs_;
    int uc_ = 1;

};

} // namespace rtf
