/*
 * Holds the editor's own copied or dragged selection and hands it out in the formats other
 * programs read. The constructor pastes the fragment into a throwaway document to find its
 * pictures, and keeps the picture ownPicture returns for each picture name, once per name. HTML
 * and RTF are then built on request from the fragment and that table, so picture bytes are encoded
 * only when such a format is asked for; plain text needs no pictures at all.
 */
#include "selection_mime_data.h"

#include "rtf/rtf.h"
#include "scratch_document.h"

#include <QTextCursor>
#include <QTextDocument>

namespace clippings::detail {

namespace {

using namespace Qt::StringLiterals;

// Any kind not named, PNG included, is given as image/png.
QByteArray mimeOf(picture::Kind kind)
{
    switch (kind) {
    case picture::Kind::Jpeg: return "image/jpeg";
    case picture::Kind::Wmf: return "image/x-wmf";
    case picture::Kind::Emf: return "image/x-emf";
    case picture::Kind::Png: break;
    }
    return "image/png";
}

} // namespace

SelectionData::SelectionData(const QTextDocument &doc, const QTextDocumentFragment &fragment)
    : fragment_(fragment)
{
    // The fragment is inserted into a document of its own so its pictures can be walked; the name
    // each image format carries is the key the source document's pictures are looked up by.
    QTextDocument scratch;
    QTextCursor(&scratch).insertFragment(fragment);
    for (const ImageAt &image : imagesIn(scratch)) {
        const QString name = image.format.name();
        // A picture repeated in the selection has one name, so its bytes are stored once.
        if (pictures_.contains(name))
            continue;
        if (auto pic = ownPicture(doc, image.format))
            pictures_.insert(name, *pic);
    }
}

std::optional<Picture> SelectionData::pictureNamed(const QString &name) const
{
    const auto it = pictures_.constFind(name);
    if (it == pictures_.cend())
        return std::nullopt;
    return *it;
}

QStringList SelectionData::formats() const
{
    // An empty selection offers no formats, so hasFormat is false for all three and retrieveData
    // returns an empty variant.
    if (fragment_.isEmpty())
        return {};
    return {u"text/html"_s, u"text/rtf"_s, u"text/plain"_s};
}

bool SelectionData::hasFormat(const QString &mimeType) const
{
    return formats().contains(mimeType);
}

QVariant SelectionData::retrieveData(const QString &mimeType, QMetaType) const
{
    if (fragment_.isEmpty())
        return {};
    if (mimeType == u"text/plain"_s) {
        QString text = fragment_.toPlainText();
        // The object replacement character each picture occupies would reach other programs as a
        // stray symbol.
        text.remove(QChar::ObjectReplacementCharacter);
        return text;
    }
    if (mimeType == u"text/html"_s)
        return htmlWithPictures().toUtf8();
    if (mimeType == u"text/rtf"_s)
        return rtfWithPictures();
    return {};
}

QString SelectionData::htmlWithPictures() const
{
    QString html = fragment_.toHtml();
    for (auto it = pictures_.cbegin(); it != pictures_.cend(); ++it) {
        const QString dataUrl = u"data:"_s + QString::fromLatin1(mimeOf(it->kind))
                                + u";base64,"_s + QString::fromLatin1(it->bytes.toBase64());
        // Each picture's name, where it stands quoted in the HTML, is swapped for a base64 data
        // URL of its stored bytes; a JPEG becomes "data:image/jpeg;base64,…".
        html.replace(u'"' + it.key() + u'"', u'"' + dataUrl + u'"');
    }
    return html;
}

QByteArray SelectionData::rtfWithPictures() const
{
    QTextDocument doc;
    QTextCursor cursor(&doc);
    cursor.insertFragment(fragment_);
    // Each image in a fresh copy of the fragment is added again through picture::add with the
    // stored bytes and the size it was shown at, so the document handed to rtf::write holds those
    // bytes.
    for (const ImageAt &image : imagesIn(doc)) {
        if (auto pic = pictureNamed(image.format.name())) {
            QTextCursor at(&doc);
            at.setPosition(image.position);
            // Selecting exactly the one character the image occupies makes insertImage replace it
            // instead of adding a second picture.
            at.setPosition(image.position + 1, QTextCursor::KeepAnchor);
            QTextImageFormat format = picture::add(
                &doc, pic->bytes, pic->kind, QSizeF(image.format.width(), image.format.height()));
            // A picture that was a link keeps its href, which the new format from picture::add
            // doesn't have.
            if (image.format.isAnchor()) {
                format.setAnchor(true);
                format.setAnchorHref(image.format.anchorHref());
            }
            at.insertImage(format);
        }
    }
    return rtf::write(doc);
}

} // namespace clippings::detail
