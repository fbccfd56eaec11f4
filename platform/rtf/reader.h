#pragma once

#include "body_text.h"
#include "code_page.h"
#include "destination_router.h"
#include "destinations.h"
#include "document_builder.h"
#include "formats.h"
#include "group_state.h"
#include "list_table.h"
#include "rtf.h"
#include "table_rows.h"
#include "text_collector.h"
#include "tokenizer.h"

#include <QList>
#include <QStringList>

#include <vector>

class QTextDocument;

namespace rtf {

// Drives the stages: the tokenizer's tokens update an explicit stack of
// group states (control_words, group_state); destination words send a
// group's text elsewhere (destination_router); text is collected as raw
// bytes and decoded late, with the code page of its font (text_collector);
// the tables of the header fill the destinations (destinations); runs and
// paragraphs go to the document builder in the formats the states stand
// for (formats, document_builder).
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
        int link = -2;  // -2 until its result begins, then a link or -1
    };

    // Tokens.
    void groupStart(qint64 offset);
    void groupEnd(qint64 offset);
    void controlWord(const Token &t);
    void controlSymbol(char symbol);
    void text(QByteArrayView bytes);
    void hexByte(uchar byte);
    void unicode(int value);
    void binary(QByteArrayView bytes);
    bool skipFallback(Word word);

    // Where the document ends.
    ReadResult finish(qint64 offset, bool whole, const ParaState &last);
    bool contentFollows(qint64 from);

    // Destinations.
    bool openDestination(Word word);
    void collectBytes(QByteArrayView bytes);
    void collectUnit(char16_t unit);
    void endPicture();
    void endObject(qint64 start, qint64 end);
    int codePageOf(const CharState &chars) const;
    int destinationCodePage(const CharState &chars) const;

    // Body text.
    void bodyWord(const ControlWord &word);
    void appendBodyBytes(QByteArrayView bytes);
    void appendBodyChar(char16_t unit);
    void flush();

    GroupState &state() { return stack_.back(); }
    const GroupState &outer() const { return stack_[stack_.size() - 2]; }

    Tokenizer tokens_;
    QTextDocument *doc_;
    DocumentBuilder builder_;
    TextDecoder decoder_;
    FontTable fonts_{&decoder_};
    ColorTable colors_;
    PictureData picture_;
    ListTable lists_;
    RowDefinitions rows_;
    QList<Field> fields_;
    QStringList links_;
    FormatMaker formats_{fonts_, colors_, lists_, links_};
    std::vector<GroupState> stack_;  // explicit, never recursion

    int documentCodePage_ = 1252;
    struct CodePageOf
    {
        int font = -2, fonts = -1, document = -1, codePage = 1252;
    };
    mutable CodePageOf codePage_;  // the last font's
    qint64 overflowDepth_ = 0; // groups opened past kMaxDepth
    int skip_ = 0;              // fallback characters still to skip after \uN
    bool starred_ = false;      // the group started with \*
    bool groupJustOpened_ = false;
    qint64 strayBrace_ = -1;    // where a brace closed the document too early, -1 for none
    qint64 nextContent_ = -1;   // the content last found after such a brace
    bool leftOut_ = false;      // a header, footer, footnote, comment or picture was left out

    BodyText body_{builder_, formats_, lists_, &decoder_};
    TextCollector levelText_{&decoder_, ListTable::kMaxLevelText};
    bool levelTextEnded_ = false;  // its ';' came
    TextCollector title_{&decoder_, kMaxTitle};

    bool inObject_ = false;          // inside an embedded object's group
    qint64 objectPicture_ = -1;      // the builder's count after its picture, -1 for none yet
    qint64 objectStart_ = -1;        // the builder's count when it began
    QByteArray shapeProperty_;       // the \sn of the shape property being read
    bool shapePictured_ = false;     // the current shape's picture was read
};

} // namespace rtf
