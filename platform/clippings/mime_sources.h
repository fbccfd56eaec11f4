#pragma once

#include "pictures.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

class QMimeData;

// What a drag or the clipboard has on offer, each kind of content read from
// whichever of its MIME types other programs use.
namespace clippings::detail {

// The MIME types office programs offer RTF under.
const QStringList &rtfFormats();

// The web page on offer; empty when there is none.
QString htmlOf(const QMimeData *source);

// The picture on offer, its original bytes where there are any.
std::optional<Picture> offeredImage(const QMimeData *source);
bool hasImageData(const QMimeData *source);

// Where a web clipping came from: the page's address (http or https only)
// and its title when the browser gave one.
struct WebSource
{
    QUrl url;
    QString title;
};
// Read from what browsers put beside the HTML (their private address
// types, the clipboard header's SourceURL line), else from the fragment's
// <base> or canonical link.
std::optional<WebSource> webSourceOf(const QMimeData *source);

// The files and addresses on offer.
QList<QUrl> offeredUrls(const QMimeData *source);

// The plain text on offer, in whichever encoding it was declared in.
std::optional<QString> plainText(const QMimeData *source);

} // namespace clippings::detail
