#pragma once

#include "rtf/picture.h"

#include <QByteArray>
#include <QSizeF>
#include <QString>
#include <QTextImageFormat>

#include <optional>

class QTextDocument;
class QTextEdit;

// Pictures as clippings bring them: read from bytes, files and data URLs,
// and kept the way documents keep them.
namespace clippings::detail {

struct Picture
{
    QByteArray bytes;     // as the document keeps them; empty when not a picture
    picture::Kind kind = picture::Kind::Png;
    QSizeF size;          // the size to show it at, in logical pixels
};

// The picture in bytes, the way documents keep pictures: PNG and JPEG as
// they came; a lossy WebP photo as JPEG, which keeps it about as small;
// anything else Qt reads (GIF, BMP, lossless WebP...) as PNG.
std::optional<Picture> storable(const QByteArray &bytes);

// The picture a file on disk holds; nothing for a file that is no picture
// or too large to read in.
std::optional<Picture> pictureFile(const QString &path);

// The picture a data: URL carries.
std::optional<Picture> dataUrlPicture(const QString &url);

// A picture in the editor's own document, by its stored name.
std::optional<Picture> ownPicture(const QTextDocument &doc, const QTextImageFormat &format);

// Adds the picture to the editor's document, scaled down to the width the
// editor shows, and returns the format that shows it.
QTextImageFormat addPicture(QTextEdit *editor, const Picture &pic);

// The size a picture of this size is shown at in the editor: scaled down to
// the width the editor shows.
QSizeF shownSize(const QTextEdit *editor, QSizeF size);

} // namespace clippings::detail
