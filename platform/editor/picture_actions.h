#pragma once

#include <QSize>
#include <QTextImageFormat>

#include <optional>

class QPoint;
class QTextEdit;

// What the page does with one picture in it: finds it under the mouse or at
// the caret, shows it at another size, copies it out.
namespace picture_actions {

struct PictureAt
{
    int position = -1;  // of the picture's character
    QTextImageFormat format;
};

// The picture drawn at point (in the viewport's coordinates), if any.
std::optional<PictureAt> at(const QTextEdit *editor, const QPoint &point);

// The picture the selection is (exactly), or the one just before the caret.
std::optional<PictureAt> selected(const QTextEdit *editor);

// Selects the picture, as a click on it does.
void select(QTextEdit *editor, const PictureAt &picture);

// The size the picture came in, in pixels: its kept bytes' own, or (a
// metafile, a picture without kept bytes) the one it is drawn from.
QSize originalSize(const QTextEdit *editor, const PictureAt &picture);

// Shows the picture at size (logical pixels): only the size it is drawn at
// changes, the kept bytes stay as they are. One step for undo; the picture
// stays selected.
void resize(QTextEdit *editor, const PictureAt &picture, const QSizeF &size);

// Puts the picture on the clipboard: as image data, and as its kept bytes
// (image/png, image/jpeg, image/x-wmf, image/x-emf). The kept bytes are
// decoded on a worker; the clipboard is set once they are.
void copy(QTextEdit *editor, const PictureAt &picture);

} // namespace picture_actions
