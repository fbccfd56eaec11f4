#pragma once

#include "pictures.h"

#include <QList>
#include <QTextImageFormat>
#include <QUrl>

#include <functional>
#include <optional>

class QTextCharFormat;
class QTextDocument;
class QTextEdit;

// A clipping is first read into a scratch document of its own; what goes
// into the editor is that document once its pictures are the editor's and
// a web page's backgrounds are gone.
namespace clippings::detail {

// What stands in a clipping's place of a picture: the picture itself, a link
// to where it is, or nothing.
struct Resolved
{
    std::optional<Picture> picture;
    QUrl link;
};

using Resolver = std::function<Resolved(const QTextImageFormat &)>;

struct ImageAt
{
    int position;
    QTextImageFormat format;
};

// Every picture of doc, in document order.
QList<ImageAt> imagesIn(const QTextDocument &doc);

// Replaces the pictures of the scratch document by pictures of the editor's
// document, or by links where they can't be had.
void resolvePictures(QTextEdit *editor, QTextDocument &scratch, const Resolver &resolve);

// How a web page's pictures are had: data URLs and local files read now,
// this program's own pictures from the editor's document, pictures on the
// web linked to.
Resolver htmlResolver(QTextEdit *editor);

// A web page's backgrounds stay with the page. Text the page drew light on a
// dark background gets the document's own colour, or it would vanish.
void dropBackgrounds(QTextDocument &scratch);

// Keeps of the scratch document what it is made of (headings, paragraphs,
// lists, tables, links, bold, italic, underline, pictures) and drops how its
// source dressed it: fonts, sizes, colours, backgrounds, widths, margins,
// alignment. Text takes the page's font family and size at the caret;
// headings stand out by weight and a step in size, as in a web page
// without its style.
void keepStructureOnly(QTextDocument &scratch, const QTextCharFormat &page);

// No text but white space, pictures aside.
bool blank(const QTextDocument &doc);

} // namespace clippings::detail
