/*
 * Prepares a pasted document in a scratch QTextDocument before it reaches the editor. The scratch
 * document loads no resources, so images keep only their names and sizes. resolvePictures swaps
 * each one for a picture added to the editor's document, a link or nothing, as a Resolver decides
 * (htmlResolver for HTML). It tags web links with an index into a list kept for later fetching.
 * dropBackgrounds and keepStructureOnly remove formatting to different degrees, and blank tells
 * whether any text is left.
 */
#include "scratch_document.h"

#include "links.h"

#include <QFont>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextTable>

namespace clippings::detail {

namespace {

using namespace Qt::StringLiterals;

// Image names with this scheme refer to pictures already stored in the editor's own document.
const QString picture_scheme = u"petario-picture"_s;

// Only ever on a scratch document's links, and taken off once they are in
// the editor's document.
constexpr int web_picture_property = QTextFormat::UserProperty + 0x70;

bool isWebAddress(const QUrl &url)
{
    return url.isValid() && (url.scheme() == u"http"_s || url.scheme() == u"https"_s)
           && !url.host().isEmpty();
}

QSizeF askedSize(const QTextImageFormat &format)
{
    // A dimension that is unset, zero or negative becomes 0, meaning it was not asked for.
    return QSizeF(format.width() > 0 ? format.width() : 0, format.height() > 0 ? format.height() : 0);
}

bool nearWhite(const QBrush &brush)
{
    // Lightness above 0.9, as white (1.0) or #F0F0F0 (about 0.94), counts as near white.
    return brush.style() != Qt::NoBrush && brush.color().lightnessF() > 0.9;
}

} // namespace

QVariant ScratchDocument::loadResource(int, const QUrl &)
{
    // Returns nothing for every resource, so an image in the scratch document is never loaded from
    // disk or network.
    return {};
}

// Both sides asked for are used as given. With only one, the other keeps the natural aspect: asked
// 200x0 with a natural 800x600 gives 200x150. With neither, or with a natural side of 0, the
// natural size is used.
QSizeF requestedSize(QSizeF asked, QSizeF natural)
{
    const double w = asked.width();
    const double h = asked.height();
    if (w > 0 && h > 0)
        return QSizeF(w, h);
    if (w > 0 && natural.width() > 0)
        return QSizeF(w, natural.height() * w / natural.width());
    if (h > 0 && natural.height() > 0)
        return QSizeF(natural.width() * h / natural.height(), h);
    return natural;
}

int webPictureIndex(const QTextCharFormat &format)
{
    // Gives -1 when the format carries no index.
    return format.hasProperty(web_picture_property) ? format.intProperty(web_picture_property) : -1;
}

void clearWebPictureIndex(QTextCharFormat &format)
{
    format.clearProperty(web_picture_property);
}

QList<ImageAt> imagesIn(const QTextDocument &doc)
{
    QList<ImageAt> images;
    // Gives the position and format of each image character in document order.
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.charFormat().isImageFormat())
                continue;
            // Adjacent equal pictures share one fragment: one entry each.
            for (int i = 0; i < fragment.length(); ++i)
                images.append({fragment.position() + i, fragment.charFormat().toImageFormat()});
        }
    }
    return images;
}

void resolvePictures(QTextEdit *editor, QTextDocument &scratch, const Resolver &resolve,
                     QList<WebPictureLink> *web)
{
    const QList<ImageAt> images = imagesIn(scratch);
    // From the end, so that a link longer than its picture shifts nothing
    // still to be done.
    for (auto it = images.crbegin(); it != images.crend(); ++it) {
        QTextCursor cursor(&scratch);
        // Selects exactly the one image character, so that inserting replaces it.
        cursor.setPosition(it->position);
        cursor.setPosition(it->position + 1, QTextCursor::KeepAnchor);
        Resolved found = resolve(it->format);
        if (found.picture) {
            Picture pic = *found.picture;
            // Uses the width and height the source asked for, else the picture's own size;
            // addPicture then scales it down to the editor's width.
            pic.size = requestedSize(askedSize(it->format), pic.size);
            QTextImageFormat format = addPicture(editor, pic);
            // An image inside a link keeps the link's target.
            if (it->format.isAnchor()) {
                format.setAnchor(true);
                format.setAnchorHref(it->format.anchorHref());
            }
            cursor.insertImage(format);
        } else if (found.link.isValid() && !found.link.isEmpty()) {
            // The link text keeps the image's character format without its image properties, so it
            // takes the surrounding style.
            QTextCharFormat around = it->format;
            around.clearProperty(QTextFormat::ImageName);
            around.clearProperty(QTextFormat::ImageWidth);
            around.clearProperty(QTextFormat::ImageHeight);
            around.setObjectType(QTextFormat::NoObject);
            QTextCharFormat link = linkFormat(QTextCharFormat(around), found.link);
            if (web && isWebAddress(found.link)) {
                // The index lets the caller find this link again once it is in the editor's
                // document; web_picture_property is then cleared with clearWebPictureIndex.
                link.setProperty(web_picture_property, int(web->size()));
                web->append({found.link, askedSize(it->format),
                             it->format.isAnchor() ? it->format.anchorHref() : QString()});
            }
            cursor.insertText(linkText(found.link), link);
        } else {
            // When there is neither a picture nor a link, the image is removed.
            cursor.removeSelectedText();
        }
    }
}

Resolver htmlResolver(QTextEdit *editor, bool fromWeb)
{
    // The checks run in order. A data: URL is decoded. An own-scheme name is read from the
    // editor's document. A local file from a web page becomes a link without being read. Any other
    // local file is read now, or linked if it is not a picture. Any other URL with a scheme
    // becomes a link. A name with no scheme, such as a relative path, gives nothing, and the image
    // is dropped.
    return [editor, fromWeb](const QTextImageFormat &format) -> Resolved {
        const QString name = format.name();
        const QUrl url(name);
        if (url.scheme() == u"data"_s)
            return {dataUrlPicture(name), {}};
        if (url.scheme() == picture_scheme)
            return {ownPicture(*editor->document(), format), {}};
        if (url.isLocalFile() && fromWeb)
            return {std::nullopt, url};
        if (url.isLocalFile()) {
            // Read now: the file may be a browser's temporary copy.
            if (auto pic = pictureFile(url.toLocalFile()))
                return {pic, {}};
            return {std::nullopt, url};
        }
        // Pictures on the web are links here; they may be fetched once the
        // paste is done (WebPictures).
        if (url.isValid() && !url.scheme().isEmpty())
            return {std::nullopt, url};
        return {};
    };
}

void dropBackgrounds(QTextDocument &scratch)
{
    // Changes are collected during the walk and applied after it, because setting formats can
    // split or merge the fragments and blocks being walked.
    struct Change { int from, to; QTextCharFormat format; };
    QList<Change> chars;
    QList<QPair<int, QTextBlockFormat>> blocks;
    for (QTextBlock block = scratch.begin(); block.isValid(); block = block.next()) {
        QTextBlockFormat blockFormat = block.blockFormat();
        if (blockFormat.hasProperty(QTextFormat::BackgroundBrush)) {
            blockFormat.clearBackground();
            blocks.append({block.position(), blockFormat});
        }
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            QTextCharFormat format = fragment.charFormat();
            const bool background = format.hasProperty(QTextFormat::BackgroundBrush);
            // Near-white text loses its colour too; once the background is gone it could be white
            // on a white page.
            const bool light = format.hasProperty(QTextFormat::ForegroundBrush)
                               && nearWhite(format.foreground());
            if (!background && !light)
                continue;
            format.clearBackground();
            if (light)
                format.clearForeground();
            chars.append({fragment.position(), fragment.position() + fragment.length(), format});
        }
    }
    QTextCursor cursor(&scratch);
    for (const auto &[position, format] : blocks) {
        cursor.setPosition(position);
        cursor.setBlockFormat(format);
    }
    for (const Change &change : chars) {
        cursor.setPosition(change.from);
        cursor.setPosition(change.to, QTextCursor::KeepAnchor);
        cursor.setCharFormat(change.format);
    }
    // Table cells and frames carry backgrounds of their own.
    QList<QTextFrame *> frames = scratch.rootFrame()->childFrames();
    while (!frames.isEmpty()) {
        QTextFrame *frame = frames.takeFirst();
        frames.append(frame->childFrames());
        QTextFrameFormat frameFormat = frame->frameFormat();
        if (frameFormat.hasProperty(QTextFormat::BackgroundBrush)) {
            frameFormat.clearBackground();
            frame->setFrameFormat(frameFormat);
        }
        if (auto *table = qobject_cast<QTextTable *>(frame)) {
            for (int r = 0; r < table->rows(); ++r) {
                for (int c = 0; c < table->columns(); ++c) {
                    QTextTableCell cell = table->cellAt(r, c);
                    QTextCharFormat cellFormat = cell.format();
                    // A cell that spans rows or columns is returned for every position it covers;
                    // only its top-left position handles it, so each cell is changed once.
                    if (cell.row() == r && cell.column() == c
                        && cellFormat.hasProperty(QTextFormat::BackgroundBrush)) {
                        cellFormat.clearBackground();
                        cell.setFormat(cellFormat);
                    }
                }
            }
        }
    }
}

void keepStructureOnly(QTextDocument &scratch, const QTextCharFormat &page)
{
    // The steps a web page's headings take up from the text's size, by level.
    static const int headingSteps[6] = {3, 2, 1, 0, -1, -2};
    const QList<int> kept = {QTextFormat::FontItalic, QTextFormat::FontUnderline,
                             QTextFormat::TextUnderlineStyle, QTextFormat::FontStrikeOut,
                             QTextFormat::TextVerticalAlignment, QTextFormat::ObjectType,
                             QTextFormat::ImageName, QTextFormat::ImageWidth, QTextFormat::ImageHeight,
                             QTextFormat::ImageQuality, QTextFormat::ImageTitle, QTextFormat::ImageAltText,
                             web_picture_property};

    struct Change { int from, to; QTextCharFormat format; };
    QList<Change> chars;
    QList<QPair<int, QTextBlockFormat>> blocks;
    for (QTextBlock block = scratch.begin(); block.isValid(); block = block.next()) {
        // Starts from an empty block format, so everything is dropped except list membership and
        // heading level.
        QTextBlockFormat blockFormat;
        if (block.textList())
            blockFormat.setObjectIndex(block.blockFormat().objectIndex());
        const int level = block.blockFormat().headingLevel();
        if (level > 0)
            blockFormat.setHeadingLevel(level);
        blocks.append({block.position(), blockFormat});

        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat source = fragment.charFormat();
            QTextCharFormat format;
            for (int property : kept) {
                if (source.hasProperty(property))
                    format.setProperty(property, source.property(property));
            }
            // Weights from DemiBold up become Bold; lighter weights fall back to the default.
            if (source.fontWeight() >= QFont::DemiBold)
                format.setFontWeight(QFont::Bold);
            // Every fragment takes the page's font families, and its point size unless it is in a
            // heading.
            const QVariant families = page.property(QTextFormat::FontFamilies);
            if (families.isValid())
                format.setProperty(QTextFormat::FontFamilies, families);
            if (level > 0 && level <= 6) {
                format.setFontWeight(QFont::Bold);
                format.setProperty(QTextFormat::FontSizeAdjustment, headingSteps[level - 1]);
            } else if (page.fontPointSize() > 0) {
                format.setFontPointSize(page.fontPointSize());
            }
            // An image link keeps only its target. A text link gets the link colour and underline.
            // A named anchor keeps its names.
            if (source.isAnchor() && !source.anchorHref().isEmpty() && source.isImageFormat()) {
                format.setAnchor(true);
                format.setAnchorHref(source.anchorHref());
            } else if (source.isAnchor() && !source.anchorHref().isEmpty()) {
                format = linkFormat(format, QUrl(source.anchorHref()));
            } else if (source.isAnchor() && !source.anchorNames().isEmpty()) {
                format.setAnchor(true);
                format.setAnchorNames(source.anchorNames());
            }
            chars.append({fragment.position(), fragment.position() + fragment.length(), format});
        }
    }
    QTextCursor cursor(&scratch);
    for (const auto &[position, format] : blocks) {
        cursor.setPosition(position);
        cursor.setBlockFormat(format);
        // The first paragraph of a table cell carries the cell's own format
        // (which cells it spans): the tables below are seen to on their own.
        const QTextTable *table = cursor.currentTable();
        if (!table || table->cellAt(position).firstPosition() != position)
            cursor.setBlockCharFormat(QTextCharFormat());
    }
    for (const Change &change : chars) {
        cursor.setPosition(change.from);
        cursor.setPosition(change.to, QTextCursor::KeepAnchor);
        cursor.setCharFormat(change.format);
    }

    // Tables keep their rows, columns, joined cells, header rows and whether
    // they have lines; their widths, placing and colours go.
    QList<QTextFrame *> frames = scratch.rootFrame()->childFrames();
    while (!frames.isEmpty()) {
        QTextFrame *frame = frames.takeFirst();
        frames.append(frame->childFrames());
        if (auto *table = qobject_cast<QTextTable *>(frame)) {
            const QTextTableFormat source = table->format();
            QTextTableFormat format;
            format.setColumns(table->columns());
            format.setHeaderRowCount(source.headerRowCount());
            // Any border width becomes 1 and no border stays 0.
            format.setBorder(source.border() > 0 ? 1 : 0);
            format.setBorderStyle(source.border() > 0 ? QTextFrameFormat::BorderStyle_Solid
                                                      : QTextFrameFormat::BorderStyle_None);
            format.setCellPadding(2);
            format.setCellSpacing(0);
            table->setFormat(format);
            for (int r = 0; r < table->rows(); ++r) {
                for (int c = 0; c < table->columns(); ++c) {
                    QTextTableCell cell = table->cellAt(r, c);
                    if (cell.row() != r || cell.column() != c)
                        continue;
                    QTextTableCellFormat cellFormat;
                    cellFormat.setTableCellRowSpan(cell.rowSpan());
                    cellFormat.setTableCellColumnSpan(cell.columnSpan());
                    cell.setFormat(cellFormat);
                }
            }
        } else {
            // Frames other than tables lose all their formatting.
            frame->setFrameFormat(QTextFrameFormat());
        }
    }
}

bool blank(const QTextDocument &doc)
{
    QString text = doc.toPlainText();
    // Images show up in plain text as object replacement characters, so a document holding only
    // pictures and whitespace counts as blank.
    text.remove(QChar::ObjectReplacementCharacter);
    return text.trimmed().isEmpty();
}

} // namespace clippings::detail
