/*
 * Reads each kind of content out of a drag or clipboard QMimeData: HTML, pictures, file and web
 * addresses, plain text and the page a clipping came from. Each reader tries MIME types in a fixed
 * order of preference, returns the first that yields something and falls back to Qt's own
 * accessors. This code deals with charsets, byte-order marks and clipboard headers; decodeText and
 * decodeHtml do the decoding. webSourceOf uses htmlOf for its last fallback.
 */
#include "mime_sources.h"

#include "text_decoding.h"

#include <QBuffer>
#include <QImage>
#include <QMimeData>
#include <QRegularExpression>

namespace clippings::detail {

namespace {

using namespace Qt::StringLiterals;

QByteArray charsetOf(const QString &mimeType)
{
    // "charset=" is 8 characters long, so the name starts at at + 8 and runs to the next ';' with
    // quotes removed: text/plain; charset="utf-8"; x=1 gives utf-8. With no charset parameter the
    // result is empty.
    const int at = mimeType.indexOf(u"charset="_s, 0, Qt::CaseInsensitive);
    if (at < 0)
        return {};
    QString name = mimeType.mid(at + 8).section(u';', 0, 0).trimmed();
    name.remove(u'"');
    return name.toLatin1();
}

// ASCII markup in UTF-16LE has a zero in every second byte ("<h" is 3C 00 68 00), which the test
// below catches when there is no byte-order mark.
QString clipboardHtml(const QByteArray &bytes)
{
    // Some browsers hand over their HTML as UTF-16 without a byte-order mark.
    if (bytes.size() >= 4 && bytes[0] != 0 && bytes[1] == 0 && bytes[3] == 0)
        return decodeText(bytes, "UTF-16LE");
    QString html = decodeHtml(bytes);
    if (html.startsWith(QChar::ByteOrderMark))
        html.remove(0, 1);
    // The clipboard's HTML on some systems starts with a header of offsets.
    if (html.startsWith(u"Version:"_s)) {
        // Everything before the first '<' is the header; with no '<' at all there is no markup and
        // the result is empty.
        const int start = html.indexOf(u'<');
        html = start < 0 ? QString() : html.mid(start);
    }
    return html;
}

} // namespace

const QStringList &rtfFormats()
{
    static const QStringList formats = {u"text/rtf"_s, u"application/rtf"_s, u"text/richtext"_s,
                                        u"application/x-rtf"_s};
    return formats;
}

namespace {

// Browsers hand their own address types over as UTF-16 (or, some, UTF-8).
QString browserText(const QByteArray &bytes)
{
    // An even length with a zero second byte ("h" is 68 00) or a leading FF FE is read as UTF-16
    // with the mark removed; anything else is read as UTF-8.
    if (bytes.size() >= 2 && bytes.size() % 2 == 0 && (bytes[1] == 0 || bytes.startsWith("\xff\xfe")))
        return QString::fromUtf16(reinterpret_cast<const char16_t *>(bytes.constData()), bytes.size() / 2)
            .remove(QChar::ByteOrderMark);
    return QString::fromUtf8(bytes);
}

std::optional<QUrl> webAddress(const QString &text)
{
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || (url.scheme() != u"http"_s && url.scheme() != u"https"_s) || url.host().isEmpty())
        return std::nullopt;
    return url;
}

} // namespace

std::optional<WebSource> webSourceOf(const QMimeData *source)
{
    if (!source->hasFormat(u"text/html"_s))
        return std::nullopt;
    // "address\ntitle"
    if (source->hasFormat(u"text/x-moz-url"_s)) {
        // The sources are tried in order, and each is used only if webAddress accepts it;
        // otherwise the next one is tried.
        const QStringList lines = browserText(source->data(u"text/x-moz-url"_s)).split(u'\n');
        if (auto url = webAddress(lines.value(0)))
            return WebSource{*url, lines.value(1).trimmed()};
    }
    if (source->hasFormat(u"text/x-moz-url-priv"_s)) {
        if (auto url = webAddress(browserText(source->data(u"text/x-moz-url-priv"_s)).section(u'\n', 0, 0)))
            return WebSource{*url, {}};
    }
    // Only the first 4096 bytes are searched, and only up to the first '<', so a "SourceURL:"
    // inside the page text itself is not taken.
    const QString raw = QString::fromUtf8(source->data(u"text/html"_s).left(4096));
    static const QRegularExpression header(u"^SourceURL:(\\S+)"_s, QRegularExpression::MultilineOption);
    const qsizetype tag = raw.indexOf(u'<');
    if (const auto found = header.match(tag < 0 ? raw : raw.left(tag)); found.hasMatch())
        if (auto url = webAddress(found.captured(1)))
            return WebSource{*url, {}};
    // Matches the href of a <base> tag or of a <link> whose rel is canonical; the first match in
    // the text wins.
    static const QRegularExpression base(
        uR"(<(?:base\s[^>]*href|link\s[^>]*rel=["']?canonical["']?[^>]*href)=["']([^"'>\s]+))"_s,
        QRegularExpression::CaseInsensitiveOption);
    if (const auto found = base.match(htmlOf(source)); found.hasMatch())
        if (auto url = webAddress(found.captured(1)))
            return WebSource{*url, {}};
    return std::nullopt;
}

QString htmlOf(const QMimeData *source)
{
    if (!source->hasFormat(u"text/html"_s))
        return {};
    return clipboardHtml(source->data(u"text/html"_s));
}

std::optional<Picture> offeredImage(const QMimeData *source)
{
    // The original bytes first: a JPEG stays the same JPEG.
    static const QString preferred[] = {u"image/jpeg"_s, u"image/png"_s, u"image/webp"_s,
                                        u"image/gif"_s, u"image/bmp"_s, u"image/x-bmp"_s};
    for (const QString &format : preferred) {
        if (source->hasFormat(format)) {
            // Bytes that storable cannot read give nothing, and the next format is tried.
            if (auto pic = storable(source->data(format)))
                return pic;
        }
    }
    // Then any other image/ type in the order the source lists them.
    for (const QString &format : source->formats()) {
        if (format.startsWith(u"image/"_s)) {
            if (auto pic = storable(source->data(format)))
                return pic;
        }
    }
    if (source->hasImage()) {
        // Last comes the image Qt decoded itself, saved as PNG and passed through storable so that
        // the result has the same form as the paths above.
        const QImage image = qvariant_cast<QImage>(source->imageData());
        if (!image.isNull()) {
            QByteArray png;
            QBuffer out(&png);
            out.open(QIODevice::WriteOnly);
            image.save(&out, "PNG");
            return storable(png);
        }
    }
    return std::nullopt;
}

// True only says that something image-like is on offer; offeredImage can still find nothing
// readable.
bool hasImageData(const QMimeData *source)
{
    if (source->hasImage())
        return true;
    for (const QString &format : source->formats())
        if (format.startsWith(u"image/"_s))
            return true;
    return false;
}

QList<QUrl> offeredUrls(const QMimeData *source)
{
    if (source->hasUrls())
        return source->urls();
    // Some file managers copy files only in a list of their own: "copy" or
    // "cut", then one address a line.
    const QString gnomeFiles = u"x-special/gnome-copied-files"_s;
    QList<QUrl> urls;
    if (source->hasFormat(gnomeFiles)) {
        const QList<QByteArray> lines = source->data(gnomeFiles).split('\n');
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QUrl url = QUrl::fromEncoded(lines[i].trimmed());
            if (url.isValid() && !url.isEmpty())
                urls.append(url);
        }
    }
    return urls;
}

std::optional<QString> plainText(const QMimeData *source)
{
    const QStringList formats = source->formats();
    // Decodes with the charset the format declares, if any.
    auto take = [&](const QString &format) { return decodeText(source->data(format), charsetOf(format)); };
    // Order of preference: text/plain with exactly UTF-8, then text/plain with any declared
    // charset, then bare text/plain with the encoding guessed, then Qt's text(), then X11's
    // UTF8_STRING.
    for (const QString &format : formats)
        if (format.compare(u"text/plain;charset=utf-8"_s, Qt::CaseInsensitive) == 0)
            return take(format);
    for (const QString &format : formats)
        if (format.startsWith(u"text/plain;"_s, Qt::CaseInsensitive) && !charsetOf(format).isEmpty())
            return take(format);
    // Undeclared: a byte-order mark, UTF-8, or what the bytes look like.
    if (source->hasFormat(u"text/plain"_s))
        return decodeText(source->data(u"text/plain"_s));
    if (source->hasText())
        return source->text();
    for (const QString &format : formats)
        if (format == u"UTF8_STRING"_s)
            return decodeText(source->data(format), "UTF-8");
    return std::nullopt;
}

} // namespace clippings::detail
