#pragma once

#include "pictures.h"

#include <QList>
#include <QTextDocument>
#include <QTextImageFormat>
#include <QUrl>

#include <functional>
#include <optional>

class QTextCharFormat;
class QTextEdit;

// A clipping is first read into a scratch document of its own; what goes
// into the editor is that document once its pictures are the editor's and
// a web page's backgrounds are gone.
namespace clippings::detail {

// The document a clipping is read into. It loads nothing by itself: the
// files and style sheets a web page names stay where they are, whatever
// their address (a QTextDocument would read a local file it is asked for).
class ScratchDocument : public QTextDocument
{
public:
    using QTextDocument::QTextDocument;

protected:
    QVariant loadResource(int type, const QUrl &name) override;
};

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

// A picture on the web that stands in the scratch document as a link to it,
// to be fetched later if the user wants it.
struct WebPictureLink
{
    QUrl url;
    QSizeF requested;  // the size the clipping asked for; empty for its own
    QString around;    // the link the picture itself was, if any
};

// Replaces the pictures of the scratch document by pictures of the editor's
// document, or by links where they can't be had. With web, a link to an
// http or https picture is marked (webPictureIndex) with its place in *web.
void resolvePictures(QTextEdit *editor, QTextDocument &scratch, const Resolver &resolve,
                     QList<WebPictureLink> *web = nullptr);

// The mark resolvePictures leaves on the format of a link that stands for a
// web picture: its index in the list, or -1.
int webPictureIndex(const QTextCharFormat &format);
void clearWebPictureIndex(QTextCharFormat &format);

// How a web page's pictures are had: data URLs read now, this program's own
// pictures from the editor's document, pictures on the web linked to. Local
// files are read now too (a browser's temporary copy may go), unless the
// clipping came from a web page: a page on the web has no business with the
// user's files, so they stay links and are never opened.
Resolver htmlResolver(QTextEdit *editor, bool fromWeb);

// The size a clipping asked a picture to be shown at, if it asked.
QSizeF requestedSize(QSizeF asked, QSizeF natural);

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
