/*
 * Turns a list of URLs into editor content, each URL in its own paragraph. insertUrls tries to
 * read a local file as a picture, from readAhead when it holds that path and otherwise from disk,
 * and inserts the picture when that works. Any other URL, and any file that is not a picture, goes
 * in as a link: linkText picks what it shows and linkFormat styles it.
 */
#include "links.h"

#include "pictures.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QPalette>
#include <QTextCursor>
#include <QTextEdit>

namespace clippings::detail {

namespace {

void insertLink(QTextCursor &cursor, const QUrl &url, const QString &text)
{
    const QTextCharFormat plain = cursor.charFormat();
    cursor.insertText(text, linkFormat(plain, url));
    // What is typed after the link is not part of it.
    cursor.setCharFormat(plain);
}

} // namespace

QTextCharFormat linkFormat(QTextCharFormat format, const QUrl &url)
{
    format.setAnchor(true);
    format.setAnchorHref(url.toString(QUrl::FullyEncoded));
    format.setForeground(QGuiApplication::palette().link());
    format.setFontUnderline(true);
    return format;
}

QString linkText(const QUrl &url)
{
    if (url.isLocalFile()) {
        const QString name = QFileInfo(url.toLocalFile()).fileName();
        if (!name.isEmpty())
            return name;
    }
    return url.toDisplayString();
}

void insertUrls(QTextEdit *editor, QTextCursor &cursor, const QList<QUrl> &urls, const PictureFiles *readAhead)
{
    bool first = true;
    for (const QUrl &url : urls) {
        // A new paragraph comes before every URL but the first, so three URLs add two paragraphs
        // and the first lands where the cursor already is.
        if (!first)
            cursor.insertBlock();
        first = false;
        if (url.isLocalFile()) {
            const QString path = url.toLocalFile();
            const std::optional<Picture> pic =
                readAhead && readAhead->contains(path) ? readAhead->value(path) : pictureFile(path);
            if (pic) {
                cursor.insertImage(addPicture(editor, *pic));
                continue;
            }
        }
        insertLink(cursor, url, linkText(url));
    }
}

} // namespace clippings::detail
