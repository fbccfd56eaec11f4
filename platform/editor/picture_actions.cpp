/*
 * Treats a picture as an object replacement character whose char format is an image format;
 * pictureOf is the test every lookup goes through. at turns a viewport point into document
 * coordinates and keeps a candidate only if the point lies inside the rectangle its character is
 * drawn in. selected looks at a one-character selection or the character before the caret.
 * originalSize and copy read the picture's kept bytes through picture::original and fall back on
 * the image resource the document draws from. copy decodes on a worker thread and fills the
 * clipboard only when decoding has finished.
 */
#include "picture_actions.h"

#include "rtf/picture.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QClipboard>
#include <QFutureWatcher>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QMimeData>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>
#include <QtConcurrent/QtConcurrentRun>

namespace picture_actions {

namespace {

std::optional<PictureAt> pictureOf(const QTextDocument *doc, int position)
{
    // The bound leaves out the document's last character and keeps position + 1 a valid cursor
    // position. With characterCount 5, only positions 0 to 3 pass.
    if (position < 0 || position + 1 >= doc->characterCount()
        || doc->characterAt(position) != QChar::ObjectReplacementCharacter)
        return std::nullopt;
    // QTextCursor needs a non-const document; the cursor here only reads.
    QTextCursor cursor(const_cast<QTextDocument *>(doc));
    cursor.setPosition(position);
    cursor.setPosition(position + 1, QTextCursor::KeepAnchor);
    // charFormat reads the character just before the cursor's position, here position + 1, which
    // is the picture's own character.
    const QTextCharFormat format = cursor.charFormat();
    if (!format.isImageFormat())
        return std::nullopt;
    return PictureAt{position, format.toImageFormat()};
}

// Where the picture's character is drawn, in the document's coordinates:
// from its line, so that it holds at any zoom.
QRectF drawnAt(const QTextDocument *doc, int position)
{
    const QTextBlock block = doc->findBlock(position);
    const QTextLayout *layout = block.layout();
    if (!layout)
        return {};
    const int inBlock = position - block.position();
    // lineForTextPosition takes a position inside the block, hence the subtraction.
    const QTextLine line = layout->lineForTextPosition(inBlock);
    if (!line.isValid())
        return {};
    const QPointF origin = doc->documentLayout()->blockBoundingRect(block).topLeft();
    const double left = line.cursorToX(inBlock);
    const double right = line.cursorToX(inBlock + 1);
    // In right-to-left text, right can lie left of left, hence qMin and qAbs.
    return QRectF(origin.x() + qMin(left, right), origin.y() + line.y(), qAbs(right - left), line.height());
}

} // namespace

std::optional<PictureAt> at(const QTextEdit *editor, const QPoint &point)
{
    const QTextDocument *doc = editor->document();
    // Adding the scroll offsets turns the viewport point into document coordinates, the ones
    // hitTest and drawnAt use.
    const QPointF inDoc = QPointF(point) + QPointF(editor->horizontalScrollBar()->value(),
                                                   editor->verticalScrollBar()->value());
    // With FuzzyHit, a point beside the text still yields its nearest position; -1 means none.
    const int hit = doc->documentLayout()->hitTest(inDoc, Qt::FuzzyHit);
    if (hit < 0)
        return std::nullopt;
    // The hit is the position nearest the point: before the picture or
    // after it.
    for (const int position : {hit, hit - 1}) {
        // The rectangle test keeps a click on empty space beside a picture from counting.
        if (auto picture = pictureOf(doc, position); picture && drawnAt(doc, position).contains(inDoc))
            return picture;
    }
    return std::nullopt;
}

std::optional<PictureAt> selected(const QTextEdit *editor)
{
    const QTextCursor cursor = editor->textCursor();
    // A selection counts only when it is exactly one character long; a longer one yields nothing,
    // even when the caret sits just after a picture.
    if (cursor.hasSelection())
        return cursor.selectionEnd() - cursor.selectionStart() == 1
                   ? pictureOf(editor->document(), cursor.selectionStart())
                   : std::nullopt;
    // At position 0, this asks for -1, which pictureOf rejects.
    return pictureOf(editor->document(), cursor.position() - 1);
}

void select(QTextEdit *editor, const PictureAt &picture)
{
    QTextCursor cursor(editor->document());
    cursor.setPosition(picture.position);
    cursor.setPosition(picture.position + 1, QTextCursor::KeepAnchor);
    editor->setTextCursor(cursor);
}

QSize originalSize(const QTextEdit *editor, const PictureAt &picture)
{
    const picture::Original original = picture::original(*editor->document(), picture.format);
    if (!original.bytes.isEmpty()) {
        // The buffer wraps the kept bytes so that QImageReader can read them as a device.
        QBuffer buffer;
        buffer.setData(original.bytes);
        buffer.open(QIODevice::ReadOnly);
        // The header says; nothing is decoded.
        const QSize size = QImageReader(&buffer).size();
        if (size.isValid())
            return size;
    }
    // The document's image resource is found under the format's name.
    const QImage drawn = editor->document()->resource(QTextDocument::ImageResource, QUrl(picture.format.name())).value<QImage>();
    if (!drawn.isNull())
        return drawn.deviceIndependentSize().toSize();
    // The last fallback is the size the picture is shown at, which is 0 by 0 when its format sets
    // none.
    return QSizeF(picture.format.width(), picture.format.height()).toSize();
}

void resize(QTextEdit *editor, const PictureAt &picture, const QSizeF &size)
{
    QTextCursor cursor(editor->document());
    cursor.setPosition(picture.position);
    cursor.setPosition(picture.position + 1, QTextCursor::KeepAnchor);
    QTextImageFormat format = picture.format;
    format.setWidth(size.width());
    format.setHeight(size.height());
    // The whole char format is replaced by the copy that carries the new size.
    cursor.setCharFormat(format);
    editor->setTextCursor(cursor);
}

void copy(QTextEdit *editor, const PictureAt &picture)
{
    const picture::Original original = picture::original(*editor->document(), picture.format);
    picture::Kind kind = original.kind;
    picture::sniff(original.bytes, &kind);
    const QByteArray bytes = original.bytes;
    const QImage drawn = editor->document()->resource(QTextDocument::ImageResource, QUrl(picture.format.name())).value<QImage>();
    // Only PNG and JPEG bytes are handed to QImage::fromData; anything else leaves the worker's
    // image null.
    const bool decodable = !bytes.isEmpty() && (kind == picture::Kind::Png || kind == picture::Kind::Jpeg);

    // Parented to the editor; once the result has been read, the slot deletes it with deleteLater.
    auto *watcher = new QFutureWatcher<QImage>(editor);
    // bytes, kind and drawn are captured by value, so the slot does not read the document again.
    QObject::connect(watcher, &QFutureWatcherBase::finished, watcher, [watcher, bytes, kind, drawn] {
        QImage image = watcher->result();
        watcher->deleteLater();
        // When decoding failed or was not tried, the image the page draws from is used.
        if (image.isNull())
            image = drawn;
        auto *data = new QMimeData;
        if (!image.isNull())
            data->setImageData(image);
        if (!bytes.isEmpty()) {
            switch (kind) {
            case picture::Kind::Png: data->setData(QStringLiteral("image/png"), bytes); break;
            case picture::Kind::Jpeg: data->setData(QStringLiteral("image/jpeg"), bytes); break;
            case picture::Kind::Wmf: data->setData(QStringLiteral("image/x-wmf"), bytes); break;
            case picture::Kind::Emf: data->setData(QStringLiteral("image/x-emf"), bytes); break;
            }
        }
        // The clipboard takes ownership of data.
        QGuiApplication::clipboard()->setMimeData(data);
    });
    // The whole picture, not the smaller one the page may draw from: a
    // large photo takes a while to decode, off the window's thread.
    watcher->setFuture(QtConcurrent::run([bytes, decodable] {
        return decodable ? QImage::fromData(bytes) : QImage();
    }));
}

} // namespace picture_actions
