#pragma once

#include "code_page.h"
#include "destinations.h"
#include "document_builder.h"
#include "group_state.h"
#include "rtf.h"
#include "tokenizer.h"

#include <QHash>
#include <QList>
#include <QStringList>

#include <vector>

class QTextDocument;

namespace rtf {

// Drives the stages: tokens from the tokenizer update an explicit stack of
// group states; text goes to the destination of the innermost group; body
// text is collected as raw bytes and decoded when the run ends, with the
// code page of the run's font.
class Reader
{
public:
    static constexpr size_t kMaxDepth = 4096;
    static constexpr qsizetype kMaxTitle = 1024;

    Reader(QByteArrayView bytes, QTextDocument *doc);
    ReadResult read();

private:
    struct Field
    {
        TextCollector instruction;
        int link = -1;  // -2 until its result begins
    };

    ReadResult recovered() const;
    bool contentFollows(qint64 from);
    void groupStart(qint64 offset);
    void groupEnd(qint64 offset);
    void controlWord(const Token &t);
    void controlSymbol(char symbol);
    void text(QByteArrayView bytes);
    void hexByte(uchar byte);
    void unicode(int value);
    void binary(QByteArrayView bytes);

    bool destinationWord(QByteArrayView name, int param, bool hasParam);
    void appendBodyChar(char16_t unit);
    void continueRun();
    void appendBodyBytes(QByteArrayView bytes);
    void flush();
    void endFontEntry();
    void endPicture();
    void endObject(qint64 start, qint64 end);
    void startParagraph();
    void endParagraphContent();
    void endLevelText();
    int destinationCodePage(const CharState &chars) const;
    QTextCharFormat charFormat(const CharState &chars);
    QTextCharFormat lookUpCharFormat(const CharState &chars);
    QTextBlockFormat blockFormat(const ParaState &para);
    int codePageOf(const CharState &chars) const;

    GroupState &state() { return stack_.back(); }

    Tokenizer tokens_;
    QTextDocument *doc_;
    DocumentBuilder builder_;
    TextDecoder decoder_;
    FontTable fonts_{&decoder_};
    ColorTable colors_;
    PictureData picture_;
    ListTable lists_;
    std::vector<GroupState> stack_;  // explicit, never recursion
    QList<Field> fields_;
    QStringList links_;
    QHash<CharState, QTextCharFormat> charFormats_;
    QHash<ParaState, QTextBlockFormat> blockFormats_;
    CharState lastChars_;
    QTextCharFormat lastFormat_;
    bool lastFormatValid_ = false;

    int documentCodePage_ = 1252;
    int defaultFont_ = 0;
    qint64 overflowDepth_ = 0; // groups opened past kMaxDepth
    int skip_ = 0;              // fallback bytes still to skip after \uN
    bool starred_ = false;      // the group started with \*
    bool groupJustOpened_ = false;
    qint64 strayBrace_ = -1;    // where a brace closed the document too early, -1 for none
    qint64 nextContent_ = -1;   // the content last found after such a brace

    TextCollector body_{&decoder_};  // the current run
    TextCollector levelText_{&decoder_, ListTable::kMaxLevelText};
    TextCollector title_{&decoder_, kMaxTitle};
    CharState pendingChars_;
    bool charsMayHaveChanged_ = true;
    int pendingCodePage_ = 1252;
    bool paragraphStarted_ = false; // the current paragraph has content (or its label)
    bool inObject_ = false;         // inside an embedded object's group
    bool leftOut_ = false;          // a header, footer, footnote, comment or picture was left out
    qint64 objectPicture_ = -1;     // the builder's count after its picture, -1 for none yet
    qint64 objectStart_ = -1;       // the builder's count when it began
    QByteArray shapeProperty_;      // the \sn of the shape property being read
    bool shapePictured_ = false;    // the current shape's picture was read
    bool paragraphNumbered_ = false; // its label came from the list table
    QString labelText_;             // \listtext of the coming paragraph
    QTextCharFormat labelFormat_;
};

} // namespace rtf
