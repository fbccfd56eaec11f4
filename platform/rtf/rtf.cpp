#include "rtf.h"

#include "reader.h"
#include "writer.h"

#include <QTextDocument>

namespace rtf {

namespace {

// Where "{\rtf" starts: after a byte-order mark and white space, or -1.
qsizetype rtfStart(QByteArrayView bytes)
{
    qsizetype i = 0;
    if (bytes.startsWith("\xEF\xBB\xBF"))
        i = 3;
    while (i < bytes.size() && (bytes[i] == ' ' || bytes[i] == '\r' || bytes[i] == '\n' || bytes[i] == '\t'))
        ++i;
    return bytes.sliced(i).startsWith("{\\rtf") ? i : -1;
}

} // namespace

bool looksLikeRtf(QByteArrayView bytes)
{
    return rtfStart(bytes) >= 0;
}

ReadResult read(QByteArrayView bytes, QTextDocument *doc)
{
    const qsizetype start = rtfStart(bytes);
    if (start < 0)
        return {ReadResult::NotRtf, QStringLiteral("RTF ファイルではありません"), 0};
    const bool undo = doc->isUndoRedoEnabled();
    doc->setUndoRedoEnabled(false);
    doc->clear();
    Reader reader(bytes.sliced(start), doc);
    ReadResult result = reader.read();
    if (result.offset >= 0 && result.status != ReadResult::Ok)
        result.offset += start;
    doc->setUndoRedoEnabled(undo);
    return result;
}

QByteArray write(const QTextDocument &doc)
{
    return Writer(doc).write();
}

} // namespace rtf
