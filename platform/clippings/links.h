#pragma once

#include <QList>
#include <QString>
#include <QTextCharFormat>
#include <QUrl>

class QTextCursor;
class QTextEdit;

// Files and addresses as clippings: a picture file goes in as the picture,
// anything else as a link to it.
namespace clippings::detail {

// format, made a link to url.
QTextCharFormat linkFormat(QTextCharFormat format, const QUrl &url);

// What a link to url shows: a file's name, else the address.
QString linkText(const QUrl &url);

// One a paragraph.
void insertUrls(QTextEdit *editor, QTextCursor &cursor, const QList<QUrl> &urls);

} // namespace clippings::detail
