#pragma once

#include "group_state.h"
#include "text_collector.h"

#include <QString>
#include <QTextCharFormat>

namespace rtf {

class DocumentBuilder;
class FormatMaker;
class ListTable;

// The body's text on its way into the document. Text comes as raw bytes
// and UTF-16 units and is held as one run while the characters' state stays
// the same; a run is decoded late, with the code page of its font, and put
// in the document when it ends. A paragraph of a list the file does not
// define gets the \listtext the file gives as text before its content.
//
// group is the state of the group the reader is in at each call.
class BodyText
{
public:
    BodyText(DocumentBuilder &builder, FormatMaker &formats, const ListTable &lists, TextDecoder *decoder)
        : builder_(builder), formats_(formats), lists_(lists), run_(decoder) {}

    void addBytes(QByteArrayView bytes, const GroupState &group, int codePage);
    void addUnit(char16_t unit, const GroupState &group, int codePage);
    // A control word or a group's end may have changed the characters: the
    // next text compares them with the run's.
    void charsMayHaveChanged() { compare_ = true; }

    // Puts the pending run in the document.
    void flush(const GroupState &group);
    // Before the paragraph's first content (a picture): its label.
    void startParagraph(const GroupState &group);
    // The paragraph ends (\par, \cell): the next one starts afresh.
    void endParagraph(const GroupState &group);

private:
    void continueRun(const GroupState &group, int codePage);

    DocumentBuilder &builder_;
    FormatMaker &formats_;
    const ListTable &lists_;
    TextCollector run_;
    CharState runChars_;
    int runCodePage_ = 1252;
    bool compare_ = true;
    bool paragraphStarted_ = false;  // the current paragraph has content (or its label)
    bool paragraphNumbered_ = false; // its label came from the list table
    QString labelText_;              // \listtext of the coming paragraph
    QTextCharFormat labelFormat_;
};

} // namespace rtf
