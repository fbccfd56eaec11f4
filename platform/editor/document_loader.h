#pragma once

#include <QByteArray>
#include <QString>

class QTextDocument;

// Turns the bytes of a file into a document, the way the editor opens files:
// RTF is recognised by its content, whatever the file's name (also when
// stored as UTF-16); plain text and HTML are imported, and so is RTF with
// text the document can't hold (headers, footers, footnotes, comments) and
// RTF that is damaged but could be read to its end; anything else (a word
// processor's binary file, a picture, RTF cut short) is refused.
struct LoadOutcome
{
    enum Kind { Rtf, Imported, Failed };
    Kind kind = Failed;
    // One line for the user: why when kind is Failed, or what is wrong
    // with the file when damaged.
    QString error;
    // The file is damaged but all of it was read: it is shown as an
    // import, so that no save writes over the original.
    bool damaged = false;
};

// Never throws: a load that fails for want of memory is a Failed outcome,
// and what doc then holds is not to be shown.
LoadOutcome loadDocument(const QByteArray &bytes, const QString &path, QTextDocument *doc);

// True for bytes that look like a binary file rather than text.
bool looksBinary(const QByteArray &bytes);
