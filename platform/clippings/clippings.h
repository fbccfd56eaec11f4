#pragma once

#include <QHash>
#include <QList>
#include <QSizeF>
#include <QString>
#include <QTextCursor>
#include <QUrl>

#include <optional>

class QMimeData;
class QTextEdit;

// What of a clipping a paste keeps.
enum class PasteMode {
    AsIs,          // what it brings: formatting, pictures and links (Ctrl+V)
    StructureOnly, // headings, paragraphs, lists, tables, links, bold and italic,
                   // pictures; not its fonts, sizes, colours, widths or layout
    TextOnly,      // its text, in the format typed at the caret
};

// What other programs hand the editor by drag and drop or the clipboard, and
// what the editor hands back. Pictures are kept the way documents keep them
// (original JPEG bytes, anything else as PNG); web pages keep their text
// formatting, links and pictures; their pictures on the web come in as
// links, which WebPictures may replace by the pictures later. Files that
// are not pictures become links to them.
namespace clippings {

// A picture on the web that a paste put in the page as a link to its
// address, for WebPictures to fetch.
struct WebPicture
{
    QUrl url;
    QTextCursor at;     // where the link starts; follows the edits before it
    QString text;       // the link's text as pasted
    QSizeF requested;   // the size the clipping asked for; empty for its own
    QString around;     // the link the picture itself was, if any
};

bool canInsert(const QMimeData *source);

namespace detail {
struct Picture;
}
// Picture files a clipping offers (a drop from a file manager), read and
// decoded ahead of inserting it; a file that is no picture maps to nothing.
using PictureFiles = QHash<QString, std::optional<detail::Picture>>;
// The files on this computer the clipping offers.
QStringList offeredFiles(const QMimeData *source);
// Reads and decodes each; made to run on a worker.
PictureFiles readPictureFiles(const QStringList &paths);

// Inserts the clipping at the editor's cursor, as one step for undo.
// False when nothing was inserted: the source offered nothing the editor
// takes, or reading it failed (it needs more memory than there is), in
// which case the editor's content is as it was. Never throws.
// *webPictures, when given, gets the links that stand for pictures on the web.
// Picture files found in *readAhead are not read again.
bool insert(QTextEdit *editor, const QMimeData *source, PasteMode mode = PasteMode::AsIs,
            QList<WebPicture> *webPictures = nullptr, const PictureFiles *readAhead = nullptr);

// The editor's selection for the clipboard or a drag: HTML with its pictures
// inside, RTF and plain text for other programs, and the pictures' original
// bytes for this program.
QMimeData *fromSelection(const QTextEdit *editor);

} // namespace clippings
