#pragma once

#include <QByteArray>
#include <QString>

namespace rtf {

class TextDecoder;

// The text of a destination as the file gives it: raw bytes (plain or
// \'xx) and UTF-16 units (\uN, characters by name), in their order. Bytes
// are decoded late: when the text is taken, or when a unit or bytes of
// another code page follow them. So a double-byte character whose two
// bytes come in separate escapes, or in separate groups, stays whole.
//
// A collector keeps at most limit characters (UTF-16 units); what comes
// after that is dropped (a font name, a field instruction are short; the
// body has no limit).
class TextCollector
{
public:
    static constexpr qsizetype kNoLimit = -1;

    explicit TextCollector(TextDecoder *decoder, qsizetype limit = kNoLimit)
        : decoder_(decoder), limit_(limit) {}

    void addBytes(QByteArrayView bytes, int codePage);
    void addUnit(char16_t unit);

    bool isEmpty() const { return bytes_.isEmpty() && text_.isEmpty(); }
    // Everything collected, decoded; the collector is empty afterwards but
    // keeps its buffers.
    QString take();
    // Decodes what is pending and gives the text so far, to edit in place.
    QString &text();
    void clear();

private:
    qsizetype room(qsizetype wanted) const;
    void decodePending();

    TextDecoder *decoder_;
    qsizetype limit_;
    QByteArray bytes_;   // not decoded yet, all in codePage_
    int codePage_ = 0;
    QString text_;       // decoded so far
};

// Leaves in text what a document can hold as characters. A surrogate
// without its other half is no character: it shows as one that could not
// be read. NUL and the characters that would be read as the document's own
// structure (paragraph and frame marks, the stand-in for a picture) are
// left out. Other control characters (a tab, a form feed) are text like any
// other, and a save writes them back.
void keepStorable(QString &text);

} // namespace rtf
