#pragma once

#include <QByteArray>
#include <QSizeF>
#include <QString>
#include <QTextImageFormat>

class QTextDocument;

// Pictures in a document. Each is held twice: decoded, for drawing, under
// the image's name (a large photo at a reduced size); and as the bytes it
// came in, under a name derived from it, so that saving writes a JPEG back
// as the same JPEG and keeps a metafile that Qt can't draw.
namespace picture {

enum class Kind { Png, Jpeg, Wmf, Emf };

struct Original
{
    QByteArray bytes;  // empty when the picture has no stored original
    Kind kind = Kind::Png;
};

// Stores a picture in doc and returns the format to insert it with.
// displaySize is in logical pixels; an empty size means the picture's own.
// A picture that can't be decoded (a metafile) is drawn as a placeholder
// of displaySize.
QTextImageFormat add(QTextDocument *doc, const QByteArray &bytes, Kind kind,
                     QSizeF displaySize = {});

// The bytes a picture was stored with.
Original original(const QTextDocument &doc, const QTextImageFormat &format);

// An embedded object (a spreadsheet inside a letter) is shown by its
// picture. Its own bytes, as the file had them, are kept with the picture so
// that saving writes the object back whole.
void keepObject(QTextDocument *doc, QTextImageFormat *format, const QByteArray &bytes);
// The object a picture stands for; empty for a plain picture.
QByteArray object(const QTextDocument &doc, const QTextImageFormat &format);

// Guesses the kind from the first bytes: PNG and JPEG by their signatures.
// Other picture data (GIF, BMP, WebP) is converted to PNG by the caller.
bool sniff(const QByteArray &bytes, Kind *kind);

} // namespace picture
