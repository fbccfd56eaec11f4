#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

class QTextDocument;

// The program's RTF reader and writer: RTF bytes to a QTextDocument and back.
namespace rtf {

struct ReadResult
{
    enum Status {
        Ok,        // the whole file was read
        Recovered, // the whole file was read, but it is broken: a stray closing
                   // brace ended the document early and what followed was read
                   // on as its body. The document holds all of the text.
        Damaged,   // RTF, but cut short or broken: the document holds what was read
        NotRtf,    // not an RTF file at all: the document is untouched
        Failed,    // RTF, but reading it failed (it needs more memory than
                   // there is): the document holds nothing of it
    };
    Status status = Ok;
    QString error;        // one line for the user when status is not Ok
    qint64 offset = -1;   // byte offset where the trouble was found, -1 if none
    // Headers, footers, footnotes, comments or pictures in a form the
    // document can't hold were left out: writing it back would lose them.
    bool leftOut = false;

    bool ok() const { return status == Ok; }
    // All of the file's text is in the document, broken or not.
    bool readWhole() const { return status == Ok || status == Recovered; }
};

// True when bytes start like an RTF file ("{\rtf", after optional white
// space or a byte-order mark). An RTF file stored as UTF-16 with its
// byte-order mark counts too. Says nothing about the rest of the file.
bool looksLikeRtf(QByteArrayView bytes);

// Reads the RTF bytes into doc, replacing its content. Never throws: an
// exception while reading (std::bad_alloc) is a Failed result.
ReadResult read(QByteArrayView bytes, QTextDocument *doc);

// Writes doc as RTF. The same document always gives the same bytes.
QByteArray write(const QTextDocument &doc);

} // namespace rtf
