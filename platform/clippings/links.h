#pragma once

#include "clippings.h"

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

// One a paragraph. Picture files already read are taken from readAhead.
void insertUrls(QTextEdit *editor, QTextCursor &cursor, const QList<QUrl> &urls,
                const PictureFiles *readAhead = nullptr);

} // namespace clippings::detail
