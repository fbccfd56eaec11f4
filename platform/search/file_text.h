#pragma once

#include <QString>

class QTextDocument;

// The text of a scrap file (RTF, text or HTML) as the editor shows it, for
// the search index. Pictures are cut out of RTF before it is read, so none
// is ever decoded: a picture has no text, and a library of photos would
// otherwise cost as much to index as to open.
namespace filetext {

// RTF bytes without their {\pict …} groups; other bytes as they are.
QByteArray withoutPictures(const QByteArray &bytes);

// False when the file can't be read, or the editor would refuse it. doc is
// scratch space, reused from file to file.
bool read(const QString &path, QTextDocument *doc, QString *text);

} // namespace filetext
