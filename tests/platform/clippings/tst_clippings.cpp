/*
 * Drives RichTextBox through pastes and drops built from hand-made sets of MIME formats, then
 * checks what lands in the document: its plain text, its links as "text -> address", and its
 * stored pictures. The main table turns each case into a drop row and a paste row. Each row saves
 * into the shared FakeFileSystem and reloads in a fresh editor to prove nothing changes on the
 * way. Further slots cover page backgrounds, the source line under web clippings, how pictures are
 * sized, a large photo, copying out, moving inside, offers that can't be used, and a paste that
 * fails under an allocation limit. The fixtures are built once in initTestCase before any of these
 * run.
 */
#include "allocation_limit.h"
#include "fakes.h"
#include "rich_text_box.h"
#include "rtf/picture.h"

#include <QBuffer>
#include <QClipboard>
#include <QDropEvent>
#include <QFile>
#include <QGuiApplication>
#include <QImageReader>
#include <QImageWriter>
#include <QMimeData>
#include <QRegularExpression>
#include <QSettings>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>

using Formats = QMap<QString, QByteArray>;
using namespace Qt::StringLiterals;

namespace {

// Each embedded picture shows up in toPlainText as this character, so expected texts use it
// wherever a picture stands.
const QChar pic = QChar::ObjectReplacementCharacter;

QByteArray encoded(const QImage &image, const char *format, int quality = -1)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, quality);
    return bytes;
}

// A diagonal black line over the fill makes pictures differ in their pixels, not just their
// colour. For 30×20, x = 15 puts its pixel at y = (15*20)/30 = 10.
QImage drawing(int w, int h, QColor colour)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    for (int x = 0; x < w; ++x)
        image.setPixelColor(x, (x * h) / w, Qt::black);
    return image;
}

// Converting to one format makes two decodings comparable with ==, even when one decoder yields
// RGB32 and another ARGB32.
QImage decoded(const QByteArray &bytes)
{
    return QImage::fromData(bytes).convertToFormat(QImage::Format_ARGB32);
}

// A missing fixture aborts the whole run with qFatal rather than failing one row.
QByteArray readFixture(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(path));
    return file.readAll();
}

// What a document holds, as a user would check it.
struct Seen
{
    QString text;
    // One entry per run of adjacent fragments sharing an href. The text part is everything those
    // fragments show.
    QStringList links;                 // "text -> address"
    QList<picture::Original> pictures; // in document order
};

Seen inspect(const QTextDocument &doc)
{
    Seen seen;
    seen.text = doc.toPlainText();
    QString linkText, href;
    // Appends only while inside a link, then resets. It runs whenever the href changes and at
    // every block end.
    auto flush = [&] {
        if (!href.isEmpty())
            seen.links.append(linkText + u" -> "_s + href);
        linkText.clear();
        href.clear();
    };
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat format = fragment.charFormat();
            if (format.isImageFormat())
                seen.pictures.append(picture::original(doc, format.toImageFormat()));
            // Fragments outside a link get an empty href, so leaving a link differs from the
            // current href and triggers a flush.
            const QString fragmentHref = format.isAnchor() ? format.anchorHref() : QString();
            if (fragmentHref != href)
                flush();
            href = fragmentHref;
            // An image inside a link adds its replacement character to the link text. That is how
            // "linked picture" expects pic followed by its address.
            if (!href.isEmpty())
                linkText += fragment.text();
        }
        // Flushing here keeps a link from running on into the next paragraph.
        flush();
    }
    return seen;
}

// The caller owns the result. application/x-qt-image is handed over as a decoded QImage, as a
// platform offers an image object, rather than as raw bytes.
QMimeData *mimeFrom(const Formats &formats)
{
    auto *data = new QMimeData;
    for (auto it = formats.cbegin(); it != formats.cend(); ++it) {
        if (it.key() == u"application/x-qt-image"_s)
            data->setImageData(QImage::fromData(it.value()));
        else
            data->setData(it.key(), it.value());
    }
    return data;
}

// A drop as the window system delivers it: enter, move, drop.
bool dropOn(QTextEdit &editor, const QMimeData *data)
{
    // Drag events are sent to the viewport, which is where QTextEdit receives them.
    QWidget *viewport = editor.viewport();
    const QPoint at(10, 10);
    QDragEnterEvent enter(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &enter);
    // An offer refused on entering ends the drop with false. unusableOffers expects this for empty
    // and unknown offers.
    if (!enter.isAccepted())
        return false;
    QDragMoveEvent move(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &move);
    QDropEvent drop(QPointF(at), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &drop);
    return drop.isAccepted();
}

// On paste the clipboard takes ownership of the data. On drop a scoped pointer deletes it once the
// three events are done.
void deliver(RichTextBox &editor, const Formats &formats, const QString &via)
{
    if (via == u"paste"_s) {
        QGuiApplication::clipboard()->setMimeData(mimeFrom(formats));
        editor.paste();
    } else {
        QScopedPointer<QMimeData> data(mimeFrom(formats));
        QVERIFY(dropOn(editor, data.data()));
    }
}

} // namespace

class TestClippings : public QObject
{
    Q_OBJECT

    FakeFileSystem files_;
    // Holds the real files used for file drops.
    QTemporaryDir dir_;
    QByteArray png_, jpeg_, bmp_, gif_, webpPhoto_, webpAlpha_;
    QString pngPath_, jpegPath_, notesPath_;

    // Writes into the temporary directory and returns the full path. Any failed or short write
    // aborts the run.
    QString write(const QString &name, const QByteArray &bytes)
    {
        const QString path = dir_.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }

    QUrl urlOf(const QString &path) const { return QUrl::fromLocalFile(path); }

    // Saves the editor's document and opens the file in a fresh editor.
    Seen saveAndReload(RichTextBox &editor)
    {
        QString error;
        // The path is fixed, so each call overwrites the previous save in files_. Failures only
        // warn, so the comparisons that follow still report what came back.
        const QString path = u"/clips/doc.ssf"_s;
        if (!editor.saveFile(path, &error))
            qWarning("save failed: %s", qPrintable(error));
        RichTextBox reloaded(files_);
        if (reloaded.loadFile(path, &error) == Editor::Loaded::Failed)
            qWarning("load failed: %s", qPrintable(error));
        return inspect(*reloaded.document());
    }

    // Every case becomes two rows, "name, drop" and "name, paste", with identical expectations.
    void addCase(const char *name, const Formats &formats, const QString &text,
                 const QStringList &links, const QList<QByteArray> &pictures)
    {
        for (const char *via : {"drop", "paste"}) {
            QTest::addRow("%s, %s", name, via)
                << formats << QString::fromLatin1(via) << text << links << pictures;
        }
    }

    // A stored picture is the offered one: the same bytes for PNG and JPEG,
    // the same pixels in PNG (or, for a lossy WebP, a JPEG of the same size)
    // for the rest.
    static void checkPicture(const picture::Original &stored, const QByteArray &offered)
    {
        // An empty store fails even before the kind is looked at.
        QVERIFY2(!stored.bytes.isEmpty(), "the picture has no stored bytes");
        picture::Kind offeredKind;
        // If sniff recognizes the offered bytes, they must have been kept unchanged. Otherwise the
        // editor converted them and the checks below apply.
        if (picture::sniff(offered, &offeredKind)) {
            QCOMPARE(stored.kind, offeredKind);
            QVERIFY2(stored.bytes == offered, "the original bytes were not kept");
            return;
        }
        picture::Kind storedKind;
        QVERIFY(picture::sniff(stored.bytes, &storedKind));
        QCOMPARE(stored.kind, storedKind);
        // A lossy photo stays a photo format; everything else keeps every pixel.
        const bool lossyWebp = offered.startsWith("RIFF") && offered.mid(12, 4) == "VP8 ";
        QCOMPARE(storedKind, lossyWebp ? picture::Kind::Jpeg : picture::Kind::Png);
        // A JPEG re-encode changes pixels, so only the size is compared.
        if (storedKind == picture::Kind::Jpeg)
            QCOMPARE(decoded(stored.bytes).size(), decoded(offered).size());
        else
            QCOMPARE(decoded(stored.bytes), decoded(offered));
    }

private Q_SLOTS:
    void initTestCase()
    {
        // What a paste puts in the page; fetching its web pictures after the
        // paste is tst_web_pictures' business.
        QSettings().setValue(u"clippings/fetchPictures"_s, u"never"_s);
        QVERIFY(dir_.isValid());
        png_ = encoded(drawing(30, 20, Qt::yellow), "PNG");
        jpeg_ = encoded(drawing(48, 32, Qt::cyan), "JPEG", 85);
        bmp_ = encoded(drawing(12, 9, Qt::magenta), "BMP");
        gif_ = readFixture(QFINDTESTDATA("data/tiny.gif"));
        webpPhoto_ = readFixture(QFINDTESTDATA("data/photo.webp"));
        webpAlpha_ = readFixture(QFINDTESTDATA("data/lossless.webp"));
        pngPath_ = write(u"drawing.png"_s, png_);
        jpegPath_ = write(u"photo.jpg"_s, jpeg_);
        // The non-ASCII, spaced name must appear decoded in the link text. The href keeps the
        // encoded form, since notesLink is built from toEncoded.
        notesPath_ = write(u"メモ 1.txt"_s, "notes");
    }

    void survivesSaveAndReload_data()
    {
        QTest::addColumn<Formats>("formats");
        QTest::addColumn<QString>("via");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("links");
        QTest::addColumn<QList<QByteArray>>("pictures");

        addCase("png data", {{u"image/png"_s, png_}}, pic, {}, {png_});
        addCase("jpeg data", {{u"image/jpeg"_s, jpeg_}}, pic, {}, {jpeg_});
        addCase("bmp data", {{u"image/bmp"_s, bmp_}}, pic, {}, {bmp_});
        addCase("gif data", {{u"image/gif"_s, gif_}}, pic, {}, {gif_});
        // WebP rows exist only where the image plugins can read WebP.
        if (QImageReader::supportedImageFormats().contains("webp")) {
            addCase("lossy webp", {{u"image/webp"_s, webpPhoto_}}, pic, {}, {webpPhoto_});
            addCase("lossless webp", {{u"image/webp"_s, webpAlpha_}}, pic, {}, {webpAlpha_});
        }
        // The editor gets pixels here, not bytes, so checkPicture compares what it stored against
        // bmp_'s decoded pixels.
        addCase("image object", {{u"application/x-qt-image"_s, bmp_}}, pic, {}, {bmp_});

        // Each URI-list line ends in CRLF.
        const QByteArray pngUri = urlOf(pngPath_).toEncoded() + "\r\n";
        const QByteArray jpegUri = urlOf(jpegPath_).toEncoded() + "\r\n";
        const QByteArray notesUri = urlOf(notesPath_).toEncoded() + "\r\n";
        const QString notesLink = u"メモ 1.txt -> "_s + QString::fromLatin1(urlOf(notesPath_).toEncoded());
        // A plain-text path is offered beside the URI list, yet the picture is expected. The list
        // takes precedence.
        addCase("picture file", {{u"text/uri-list"_s, pngUri}, {u"text/plain"_s, pngPath_.toUtf8()}},
                pic, {}, {png_});
        addCase("jpeg file", {{u"text/uri-list"_s, jpegUri}}, pic, {}, {jpeg_});
        addCase("other file", {{u"text/uri-list"_s, notesUri}}, u"メモ 1.txt"_s, {notesLink}, {});
        // Files stay in the list's order. Pictures become picture characters, other files become
        // linked names, and newlines separate them.
        addCase("several files", {{u"text/uri-list"_s, jpegUri + notesUri + pngUri}},
                pic + u"\nメモ 1.txt\n"_s + pic, {notesLink}, {jpeg_, png_});
        // This format starts with the operation word on its own line, then one URI per line with
        // plain newlines. That is why the CRLFs are trimmed.
        addCase("files copied in a file manager",
                {{u"x-special/gnome-copied-files"_s, "copy\n" + jpegUri.trimmed() + "\n" + notesUri.trimmed()}},
                pic + u"\nメモ 1.txt"_s, {notesLink}, {jpeg_});
        // A non-file address becomes a link whose text is the address itself.
        addCase("web address", {{u"text/uri-list"_s, "https://example.org/page?q=1\r\n"}},
                u"https://example.org/page?q=1"_s,
                {u"https://example.org/page?q=1 -> https://example.org/page?q=1"_s}, {});

        // The page mixes an inline data picture, a remote one and a local file. The inline and
        // local pictures are stored, in that order. The remote one remains as its address, because
        // fetching is off.
        const QByteArray html =
            "<html><body><p>Hello <b>bold</b> <a href=\"https://example.org/\">a link</a> "
            "<img src=\"data:image/png;base64," + png_.toBase64() + "\"> "
            "<img src=\"https://example.org/remote.png\"> "
            "<img src=\"" + urlOf(jpegPath_).toEncoded() + "\"></p></body></html>";
        // The plain text beside the HTML is not used, since the HTML already gives the text.
        addCase("web page", {{u"text/html"_s, html}, {u"text/plain"_s, "Hello bold a link"}},
                u"Hello bold a link "_s + pic + u" https://example.org/remote.png "_s + pic,
                {u"a link -> https://example.org/"_s,
                 u"https://example.org/remote.png -> https://example.org/remote.png"_s},
                {png_, jpeg_});
        addCase("linked picture",
                {{u"text/html"_s, "<p>see <a href=\"https://example.org/big\"><img src=\"data:image/jpeg;base64,"
                                      + jpeg_.toBase64() + "\"></a></p>"}},
                u"see "_s + pic, {QString(pic) + u" -> https://example.org/big"_s}, {jpeg_});
        // sizeof a char16_t literal counts its two-byte terminator, which the -2 drops. The bytes
        // carry no BOM or charset, so the editor must recognize UTF-16 on its own.
        addCase("web page in UTF-16",
                {{u"text/html"_s, QByteArray(reinterpret_cast<const char *>(u"<p>ウェブ <i>page</i></p>"),
                                             sizeof(u"<p>ウェブ <i>page</i></p>") - 2)}},
                u"ウェブ page"_s, {}, {});
        // When the HTML holds no picture, the image beside it is not added.
        addCase("text beside a picture",
                {{u"text/html"_s, "<p>caption only</p>"}, {u"image/png"_s, png_}},
                u"caption only"_s, {}, {});
        // When the HTML is only a picture by web address, the offered image bytes fill it in
        // instead.
        addCase("picture with its address",
                {{u"text/html"_s, "<img src=\"https://example.org/cat.png\">"},
                 {u"image/png"_s, png_}},
                pic, {}, {png_});
        addCase("rich before plain", {{u"text/html"_s, "<b>rich</b>"}, {u"text/plain"_s, "plain"}},
                u"rich"_s, {}, {});
        // RTF is preferred to the plain text beside it.
        addCase("office rtf", {{u"text/rtf"_s, "{\\rtf1\\ansi {\\b bold} plain\\par}"},
                               {u"text/plain"_s, "other"}},
                u"bold plain"_s, {}, {});

        const QString japanese = u"日本語のテキスト\nふたつめ"_s;
        addCase("utf-8 text", {{u"text/plain;charset=utf-8"_s, japanese.toUtf8()}}, japanese, {}, {});
        addCase("shift_jis text",
                {{u"text/plain;charset=Shift_JIS"_s, QStringEncoder("Shift_JIS").encode(japanese)}},
                japanese, {}, {});
        addCase("utf-16 text",
                {{u"text/plain;charset=utf-16"_s, QStringEncoder(QStringEncoder::Utf16,
                                                     QStringEncoder::Flag::WriteBom).encode(japanese)}},
                japanese, {}, {});
        // Neither of these carries a charset, so cp932 and EUC-JP must be recognized from the
        // bytes alone.
        addCase("undeclared cp932 text",
                {{u"text/plain"_s, QStringEncoder("cp932").encode(japanese)}}, japanese, {}, {});
        const QString memo = u"明日の会議は午後三時からです。\n資料は共有フォルダに置いておきました。"_s;
        addCase("undeclared euc-jp text",
                {{u"text/plain"_s, QStringEncoder("EUC-JP").encode(memo)}}, memo, {}, {});
        // CRLF and a lone CR both become a single paragraph break.
        addCase("windows line ends", {{u"text/plain;charset=utf-8"_s, "one\r\ntwo\rthree"}},
                u"one\ntwo\nthree"_s, {}, {});
    }

    // Checks the document after delivery and again after save and reload. Reloaded pictures are
    // compared with what the editor stored, not with the offer. A conversion is allowed once on
    // delivery but never again on saving.
    void survivesSaveAndReload()
    {
        QFETCH(Formats, formats);
        QFETCH(QString, via);
        QFETCH(QString, text);
        QFETCH(QStringList, links);
        QFETCH(QList<QByteArray>, pictures);

        RichTextBox editor(files_);
        editor.resize(600, 400);
        deliver(editor, formats, via);

        const Seen now = inspect(*editor.document());
        QCOMPARE(now.text, text);
        QCOMPARE(now.links, links);
        QCOMPARE(now.pictures.size(), pictures.size());
        for (int i = 0; i < pictures.size(); ++i)
            checkPicture(now.pictures[i], pictures[i]);

        const Seen reloaded = saveAndReload(editor);
        QCOMPARE(reloaded.text, text);
        QCOMPARE(reloaded.links, links);
        QCOMPARE(reloaded.pictures.size(), pictures.size());
        for (int i = 0; i < pictures.size(); ++i) {
            QCOMPARE(reloaded.pictures[i].kind, now.pictures[i].kind);
            QVERIFY2(reloaded.pictures[i].bytes == now.pictures[i].bytes,
                     "the picture came back changed");
        }
    }

    // Backgrounds from the body, a paragraph, a span and a table cell must all be gone, both live
    // and after reloading. Weight, italics and text colour must stay.
    void webPageKeepsFormattingNotBackgrounds()
    {
        RichTextBox editor(files_);
        const QByteArray html =
            "<html><body bgcolor=\"#202020\" style=\"background:#202020\">"
            "<p style=\"background-color:#303030\"><span style=\"color:#ffffff\">light</span> "
            "<b style=\"background:yellow\">bold</b> <i>italic</i> "
            "<span style=\"color:#c00000\">red</span></p>"
            "<table><tr><td bgcolor=\"#00ff00\">cell</td></tr></table></body></html>";
        deliver(editor, {{u"text/html"_s, html}}, u"drop"_s);
        // The returned Seen is not needed here. The saved file is loaded again below so its
        // QTextDocument can be examined directly.
        saveAndReload(editor);
        RichTextBox reloaded(files_);
        QString error;
        QVERIFY(reloaded.loadFile(u"/clips/doc.ssf"_s, &error) != Editor::Loaded::Failed);

        for (QTextDocument *doc : {editor.document(), reloaded.document()}) {
            QMap<QString, QTextCharFormat> byText;
            for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
                QVERIFY2(block.blockFormat().background().style() == Qt::NoBrush,
                         "a paragraph kept the page's background");
                for (auto it = block.begin(); !it.atEnd(); ++it) {
                    const QTextFragment fragment = it.fragment();
                    QVERIFY2(fragment.charFormat().background().style() == Qt::NoBrush,
                             qPrintable(u"background kept on: "_s + fragment.text()));
                    // The map is keyed by trimmed text, so the checks below find each word's
                    // format regardless of the spaces beside it.
                    byText[fragment.text().trimmed()] = fragment.charFormat();
                }
            }
            QVERIFY(byText.value(u"bold"_s).fontWeight() >= QFont::Bold);
            QVERIFY(byText.value(u"italic"_s).fontItalic());
            QCOMPARE(byText.value(u"red"_s).foreground().color(), QColor(0xc0, 0, 0));
            // White text of a dark page would vanish on the document's page.
            QVERIFY(byText.value(u"light"_s).foreground().style() == Qt::NoBrush
                    || byText.value(u"light"_s).foreground().color().lightnessF() < 0.9);
            QVERIFY(doc->toPlainText().contains(u"cell"_s));
        }
    }

    // A web clipping that carries its page's address gets a small grey line
    // under it with the title (or the address) as a link and the time; one
    // without an address, or with one that is not a web page's, gets none.
    void webClippingsSayWhereTheyCameFrom_data()
    {
        QTest::addColumn<Formats>("formats");
        QTest::addColumn<bool>("wanted");
        QTest::addColumn<QString>("shown");  // empty: no source line
        QTest::addColumn<QString>("href");
        const QByteArray page = "<p>記事の本文</p>";
        // Raw UTF-16 in host byte order without a BOM, the form these moz-url formats use.
        // text/x-moz-url holds the address, a newline, then the title.
        auto utf16 = [](const QString &text) {
            return QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
        };
        QTest::newRow("address and title") << Formats{{u"text/html"_s, page},
            {u"text/x-moz-url"_s, utf16(u"https://news.example.jp/a/1\n今日のニュース"_s)}}
            << true << u"今日のニュース"_s << u"https://news.example.jp/a/1"_s;
        QTest::newRow("address only") << Formats{{u"text/html"_s, page},
            {u"text/x-moz-url-priv"_s, utf16(u"https://blog.example.com/post?id=7"_s)}}
            << true << u"https://blog.example.com/post?id=7"_s << u"https://blog.example.com/post?id=7"_s;
        // The clipboard HTML header as it is delivered on Windows. Its SourceURL line gives the
        // page's address.
        QTest::newRow("clipboard header") << Formats{{u"text/html"_s,
            "Version:0.9\r\nStartHTML:0000000105\r\nSourceURL:https://example.org/x\r\n" + page}}
            << true << u"https://example.org/x"_s << u"https://example.org/x"_s;
        QTest::newRow("canonical link in the fragment") << Formats{{u"text/html"_s,
            "<html><head><link rel=\"canonical\" href=\"https://example.net/c\"></head><body>" + page
                + "</body></html>"}}
            << true << u"https://example.net/c"_s << u"https://example.net/c"_s;
        QTest::newRow("no address") << Formats{{u"text/html"_s, page}} << true << QString() << QString();
        // A file: address is not a web page, so no line is added.
        QTest::newRow("a local file is no page") << Formats{{u"text/html"_s, page},
            {u"text/x-moz-url"_s, utf16(u"file:///etc/passwd\nx"_s)}} << true << QString() << QString();
        QTest::newRow("turned off") << Formats{{u"text/html"_s, page},
            {u"text/x-moz-url"_s, utf16(u"https://news.example.jp/a/1\n今日のニュース"_s)}}
            << false << QString() << QString();
    }

    void webClippingsSayWhereTheyCameFrom()
    {
        QFETCH(Formats, formats);
        QFETCH(bool, wanted);
        QFETCH(QString, shown);
        QFETCH(QString, href);
        // The setting is read during the paste, so it is removed right after to leave later tests
        // on the default.
        QSettings().setValue(u"clippings/sourceLine"_s, wanted);
        RichTextBox editor(files_);
        deliver(editor, formats, u"paste"_s);
        QSettings().remove(u"clippings/sourceLine"_s);
        QTextDocument *doc = editor.document();
        QVERIFY2(doc->toPlainText().contains(u"記事の本文"_s), qPrintable(doc->toPlainText()));
        const QTextBlock last = doc->lastBlock();
        if (shown.isEmpty()) {
            // Without a line, the label 出典 must appear nowhere in the document.
            QVERIFY2(!doc->toPlainText().contains(u"出典"_s), qPrintable(doc->toPlainText()));
            return;
        }
        // The last block must be the label, the shown title or address, and then a timestamp as
        // four-digit year, month, day, hours and minutes in parentheses.
        static const QRegularExpression line(u"^出典: (.+) \\(\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d\\)$"_s);
        const QRegularExpressionMatch match = line.match(last.text());
        QVERIFY2(match.hasMatch(), qPrintable(last.text()));
        QCOMPARE(match.captured(1), shown);
        QString linked;
        for (auto it = last.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            // Grey means no saturation and lightness above 64 of 255. This applies to every
            // fragment of the line.
            QVERIFY2(format.foreground().color().lightness() > 64 && format.foreground().color().saturation() == 0,
                     "the line is not grey");
            if (format.isAnchor()) {
                QCOMPARE(format.anchorHref(), href);
                linked += it.fragment().text();
            }
        }
        // Only the title or address carries the link, not the label or the time.
        QCOMPARE(linked, shown);
        // What is typed next is the page's, not the line's.
        QVERIFY(!editor.textCursor().charFormat().isAnchor());
        // The cursor must not keep the line's mid-grey, 0x80 in each channel.
        QVERIFY(editor.textCursor().charFormat().foreground().color() != QColor(0x80, 0x80, 0x80));
    }

    void picturesFitTheEditor_data()
    {
        QTest::addColumn<Formats>("formats");
        QTest::addColumn<QSizeF>("natural");
        QTest::addColumn<bool>("scaled");
        QTest::addColumn<int>("wrapWidth"); // 0: lines wrap at the window's edge
        const QByteArray wide = encoded(drawing(1500, 300, Qt::green), "PNG");
        const QByteArray small = encoded(drawing(120, 80, Qt::green), "PNG");
        QTest::newRow("wide picture") << Formats{{u"image/png"_s, wide}} << QSizeF(1500, 300) << true << 0;
        // Even with lines wrapping at 5000 pixels, a picture is fitted to the visible width.
        QTest::newRow("wide picture, lines wrap further out")
            << Formats{{u"image/png"_s, wide}} << QSizeF(1500, 300) << true << 5000;
        QTest::newRow("small picture") << Formats{{u"image/png"_s, small}} << QSizeF(120, 80) << false << 0;
        QTest::newRow("wide picture in a page")
            << Formats{{u"text/html"_s, "<p>x<img src=\"data:image/png;base64," + wide.toBase64() + "\"></p>"}}
            << QSizeF(1500, 300) << true << 0;
        // The page's width of 60 on a 120×80 picture gives 60×40, keeping the ratio, and counts as
        // unscaled.
        QTest::newRow("page asks for a size")
            << Formats{{u"text/html"_s, "<img width=\"60\" src=\"data:image/png;base64," + small.toBase64() + "\">"}}
            << QSizeF(60, 40) << false << 0;
    }

    void picturesFitTheEditor()
    {
        QFETCH(Formats, formats);
        QFETCH(QSizeF, natural);
        QFETCH(bool, scaled);
        QFETCH(int, wrapWidth);
        RichTextBox editor(files_);
        editor.resize(500, 300);
        if (wrapWidth) {
            editor.setLineWrapMode(QTextEdit::FixedPixelWidth);
            editor.setLineWrapColumnOrWidth(wrapWidth);
        }
        // The window is shown and exposed so the viewport has its real width before the drop sizes
        // the picture.
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        deliver(editor, formats, u"drop"_s);
        QTextImageFormat shown;
        for (QTextBlock block = editor.document()->begin(); block.isValid(); block = block.next())
            for (auto it = block.begin(); !it.atEnd(); ++it)
                if (it.fragment().charFormat().isImageFormat())
                    shown = it.fragment().charFormat().toImageFormat();
        QVERIFY(shown.isValid());
        // The room is the viewport's width less the document margin on both sides.
        const double room = editor.viewport()->width() - 2 * editor.document()->documentMargin();
        if (scaled) {
            QVERIFY(shown.width() <= room);
            QVERIFY(shown.width() > room - 20);
            // The height follows the width. If the room were 470, a 1500×300 picture scaled to 470
            // wide would be 94 high.
            QCOMPARE(qRound(shown.height()), qRound(shown.width() * natural.height() / natural.width()));
        } else {
            QCOMPARE(QSizeF(shown.width(), shown.height()), natural);
        }
    }

    // A camera's photo: kept byte for byte, drawn from a smaller copy, and
    // the saved file grows by little more than the photo's text encoding.
    void bigPhoto()
    {
        // A varied pattern keeps the JPEG large enough to stand for a camera photo.
        QImage photo(4800, 3200, QImage::Format_RGB32);
        for (int y = 0; y < photo.height(); ++y) {
            QRgb *line = reinterpret_cast<QRgb *>(photo.scanLine(y));
            for (int x = 0; x < photo.width(); ++x)
                line[x] = qRgb((x * 7 + y) & 0xff, (y * 3) & 0xff, ((x ^ y) * 5) & 0xff);
        }
        const QByteArray jpeg = encoded(photo, "JPEG", 90);
        RichTextBox editor(files_);
        editor.resize(600, 400);
        deliver(editor, {{u"image/jpeg"_s, jpeg}}, u"paste"_s);
        const Seen now = inspect(*editor.document());
        QCOMPARE(now.pictures.size(), 1);
        QVERIFY(now.pictures[0].bytes == jpeg);

        QTextImageFormat format;
        for (auto it = editor.document()->begin().begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat())
                format = it.fragment().charFormat().toImageFormat();
        // The picture is drawn from the document resource named in its format. That resource must
        // be a decoded image at most 2048 pixels on its longer side.
        const QImage drawn = editor.document()
                                 ->resource(QTextDocument::ImageResource, QUrl(format.name()))
                                 .value<QImage>();
        QVERIFY2(!drawn.isNull(), "the photo is not held decoded for drawing");
        QVERIFY2(qMax(drawn.width(), drawn.height()) <= 2048, "the photo is drawn at full size");

        QString error;
        QVERIFY(editor.saveFile(u"/clips/big.ssf"_s, &error));
        // The bound leaves room for the photo in a hex encoding, which doubles the bytes, plus 64
        // KiB for everything else.
        QVERIFY2(files_.files.value(u"/clips/big.ssf"_s).size() < 2 * jpeg.size() + 64 * 1024,
                 "the saved file is far larger than the photo");
    }

    // Copy and paste inside the program, also into another document, and
    // what other programs are given.
    void copiesKeepPictures()
    {
        RichTextBox editor(files_);
        deliver(editor, {{u"text/html"_s, "<p>before <b>bold</b> after</p>"}}, u"paste"_s);
        editor.moveCursor(QTextCursor::End);
        deliver(editor, {{u"image/jpeg"_s, jpeg_}}, u"paste"_s);
        editor.selectAll();
        editor.copy();

        // Other programs must be offered RTF, HTML carrying the picture as a data URI, and plain
        // text with no picture character.
        const QMimeData *offered = QGuiApplication::clipboard()->mimeData();
        QVERIFY(offered->hasFormat(u"text/rtf"_s));
        QVERIFY(offered->data(u"text/rtf"_s).startsWith("{\\rtf"));
        QVERIFY(offered->html().contains(u"data:image/jpeg;base64,"_s + QString::fromLatin1(jpeg_.toBase64())));
        QCOMPARE(offered->text(), u"before bold after"_s);

        // A new document: the copy no longer has the first one's pictures
        // to lean on.
        QString error;
        // Writing an RTF file straight into the fake file system and loading it replaces the
        // document. The clipboard still holds the copy.
        files_.files[u"/clips/other.ssf"_s] = "{\\rtf1\\ansi other}";
        QVERIFY(editor.loadFile(u"/clips/other.ssf"_s, &error) != Editor::Loaded::Failed);
        // Lets any events queued by the load be handled before pasting.
        QCoreApplication::processEvents();
        editor.moveCursor(QTextCursor::End);
        editor.paste();
        const Seen pasted = inspect(*editor.document());
        // The copy was a single paragraph, so it joins the loaded text with no break.
        QCOMPARE(pasted.text, u"otherbefore bold after"_s + pic);
        QCOMPARE(pasted.pictures.size(), 1);
        QVERIFY(pasted.pictures[0].bytes == jpeg_);

        // What another program (or another copy of this one) reads back.
        RichTextBox elsewhere(files_);
        // Only the RTF is handed over, so the picture has to travel inside the RTF itself.
        QScopedPointer<QMimeData> rtfOnly(new QMimeData);
        rtfOnly->setData(u"text/rtf"_s, offered->data(u"text/rtf"_s));
        QVERIFY(dropOn(elsewhere, rtfOnly.data()));
        const Seen fromRtf = inspect(*elsewhere.document());
        QCOMPARE(fromRtf.text, u"before bold after"_s + pic);
        QCOMPARE(fromRtf.pictures.size(), 1);
        QVERIFY(fromRtf.pictures[0].bytes == jpeg_);
    }

    // A picture dragged to another place in the same document.
    void moveInsideKeepsPicture()
    {
        RichTextBox editor(files_);
        deliver(editor, {{u"text/plain"_s, "one two"}}, u"paste"_s);
        editor.moveCursor(QTextCursor::End);
        deliver(editor, {{u"image/jpeg"_s, jpeg_}}, u"paste"_s);
        QTextCursor cursor = editor.textCursor();
        // "one two" is seven characters, so the picture sits at 7 and the range 7 to 8 selects
        // just the picture. Position 3 is between "one" and " two".
        cursor.setPosition(7);
        cursor.setPosition(8, QTextCursor::KeepAnchor);
        editor.setTextCursor(cursor);
        editor.cut();
        cursor.setPosition(3);
        editor.setTextCursor(cursor);
        editor.paste();
        const Seen seen = inspect(*editor.document());
        QCOMPARE(seen.text, u"one"_s + pic + u" two"_s);
        QCOMPARE(seen.pictures.size(), 1);
        QVERIFY(seen.pictures[0].bytes == jpeg_);
    }

    // A file a browser handed over is read at once: removing it later
    // loses nothing.
    void pageFilePicturesAreReadAtDropTime()
    {
        const QString temporary = write(u"browser-cache-123.jpg"_s, jpeg_);
        RichTextBox editor(files_);
        deliver(editor, {{u"text/html"_s, "<img src=\"" + urlOf(temporary).toEncoded() + "\">"}},
                u"drop"_s);
        // The file is gone before saving, so the picture must have been read when it was dropped.
        QVERIFY(QFile::remove(temporary));
        const Seen seen = saveAndReload(editor);
        QCOMPARE(seen.pictures.size(), 1);
        QVERIFY(seen.pictures[0].bytes == jpeg_);
    }

    void unusableOffers_data()
    {
        QTest::addColumn<Formats>("formats");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("text");
        // An empty offer and an unknown kind are refused on entering. The rows below are accepted,
        // each falling back to whatever part of the offer can still be used.
        QTest::newRow("nothing") << Formats{} << false << QString();
        QTest::newRow("unknown kind") << Formats{{u"application/x-thing"_s, "abc"}} << false << QString();
        QTest::newRow("broken picture") << Formats{{u"image/png"_s, "\x89PNG\r\n\x1a\ngarbage"}} << true << QString();
        QTest::newRow("broken picture beside text")
            << Formats{{u"image/jpeg"_s, "\xff\xd8\xff junk"}, {u"text/plain"_s, "words"}} << true << u"words"_s;
        QTest::newRow("page with a broken inline picture")
            << Formats{{u"text/html"_s, "<p>a<img src=\"data:image/png;base64,!!!!\">b</p>"}} << true << u"ab"_s;
        QTest::newRow("empty page, text beside")
            << Formats{{u"text/html"_s, ""}, {u"text/plain"_s, "fallback"}} << true << u"fallback"_s;
        QTest::newRow("broken rtf, text beside")
            << Formats{{u"text/rtf"_s, "not rtf at all"}, {u"text/plain"_s, "fallback"}} << true << u"fallback"_s;
        // A file that isn't there still leaves its name as text.
        QTest::newRow("missing file") << Formats{{u"text/uri-list"_s, "file:///nonexistent/gone.png\r\n"}}
                                      << true << u"gone.png"_s;
    }

    void unusableOffers()
    {
        QFETCH(Formats, formats);
        QFETCH(bool, accepted);
        QFETCH(QString, text);
        RichTextBox editor(files_);
        QScopedPointer<QMimeData> data(mimeFrom(formats));
        QCOMPARE(dropOn(editor, data.data()), accepted);
        QCOMPARE(editor.document()->toPlainText(), text);
    }

    // A clipping that needs more memory than there is can't be pasted: the
    // editor's text, its selection and its undo steps stay as they were.
    void failedPasteChangesNothing_data()
    {
        QTest::addColumn<Formats>("formats");
        // Nine bytes repeated 2^20 times is 9 MiB, more than twice the limit set below.
        const QByteArray words = QByteArray("clipping ").repeated(1 << 20);  // 9 MB
        QTest::newRow("office rtf") << Formats{{u"text/rtf"_s, "{\\rtf1\\ansi {\\b " + words + "}\\par}"}};
        QTest::newRow("office rtf, text beside")
            << Formats{{u"text/rtf"_s, "{\\rtf1\\ansi " + words + "}"}, {u"text/plain"_s, "small"}};
        QTest::newRow("web page") << Formats{{u"text/html"_s, "<p><b>" + words + "</b></p>"}};
        QTest::newRow("text") << Formats{{u"text/plain"_s, words}};
    }

    void failedPasteChangesNothing()
    {
        QFETCH(Formats, formats);
        // The allocation limit works only with the default allocator.
        if (!allocationlimit::available())
            QSKIP("this build has an allocator of its own (a sanitizer)");
        RichTextBox editor(files_);
        editor.setPlainText(u"before middle after"_s);
        QTextCursor selection = editor.textCursor();
        // Positions 7 to 13 select "middle". The selection must survive the failed paste as well
        // as the text.
        selection.setPosition(7);
        selection.setPosition(13, QTextCursor::KeepAnchor);
        editor.setTextCursor(selection);
        const int undoSteps = editor.document()->availableUndoSteps();
        QGuiApplication::clipboard()->setMimeData(mimeFrom(formats));
        {
            // Caps allocations at 4 MiB until the end of the block. refused() counting above zero
            // proves the paste did run into the limit.
            const allocationlimit::Scope limit(4 << 20);
            editor.paste();
            QVERIFY(allocationlimit::refused() > 0);
        }
        QCOMPARE(editor.document()->toPlainText(), u"before middle after"_s);
        QCOMPARE(editor.textCursor().selectedText(), u"middle"_s);
        // The failed paste must not leave behind even an empty undo step.
        QCOMPARE(editor.document()->availableUndoSteps(), undoSteps);
        // With the memory there, the same clipping goes in.
        editor.paste();
        // Once the scope is gone, the clipboard still holds the clipping, and pasting it adds well
        // over 2^20 characters.
        QVERIFY(editor.document()->toPlainText().size() > 1 << 20);
    }
};

// The editor is a widget, so this test needs a full application, unlike the text-match test.
QTEST_MAIN(TestClippings)
#include "tst_clippings.moc"
