/*
 * Tests the editor's fetching of web pictures against a real HTTP server on 127.0.0.1. A pasted
 * web clipping first shows each picture as its address, linked; each fetch then either puts the
 * picture's own bytes in the link's place or leaves the link as it was. PictureServer plays the
 * remote side: normal answers, stalls, oversize bodies, endless chunked streams, redirects, and
 * answers held until open() is called. AccessWatch uses inotify to show that local files named by
 * a page are never opened. Most tests build a Page, paste MIME data, wait for WebPictures::settled
 * and read the document back with inspect(); init() resets the server's counters and sets the
 * Always policy before each test.
 */
#include "fakes.h"
#include "rich_text_box.h"
#include "rtf/picture.h"
#include "rtf/rtf.h"
#include "web_pictures.h"

#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QClipboard>
#include <QFile>
#include <QImage>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>

#include <sys/inotify.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using clippings::WebPictures;

namespace {

// The character a QTextDocument puts in its plain text for each inline image, so expected text can
// show where a picture landed.
const QChar pic = QChar::ObjectReplacementCharacter;

// Encodes at quality 85. The tests compare a placed picture with these exact bytes, so a picture
// that is re-encoded on its way into the page fails them.
QByteArray encoded(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, 85);
    return bytes;
}

// Fills the image with one colour, then draws a black line from the top-left corner downwards:
// column x gets row x*h/w, so with 30×20 column 15 gets row 10. The two test pictures therefore
// differ in content as well as in size and format.
QImage drawing(int w, int h, QColor colour)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    for (int x = 0; x < w; ++x)
        image.setPixelColor(x, (x * h) / w, Qt::black);
    return image;
}

// A small HTTP/1.1 server on 127.0.0.1, on a port of its own, that counts
// the requests it gets. Each path is a route: an answer, a redirect, an
// answer that never ends, a stream that goes on, or one held until the test
// lets it go.
class PictureServer : public QObject
{
public:
    // Answer replies in full and closes. Hold never replies. Trickle sends the headers and the
    // first 16 body bytes. Declared claims 30 MiB but sends only its body. Stream sends chunks
    // until stream_cap. Gated replies like Answer, but only when open() is called.
    enum class Kind { Answer, Hold, Trickle, Declared, Stream, Gated };
    struct Route
    {
        Kind kind = Kind::Answer;
        int status = 200;
        QByteArray type;
        QByteArray body;
        // An empty location means no Location header is sent; a non-empty one makes the route a
        // redirect.
        QByteArray location;
    };

    PictureServer()
    {
        // Port 0 lets the system pick a free port, so addresses must come from url(), which asks
        // serverPort().
        if (!server_.listen(QHostAddress(QHostAddress::LocalHost), 0))
            qFatal("cannot listen on 127.0.0.1");
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            // Takes every pending connection, since one newConnection signal can stand for
            // several.
            while (QTcpSocket *socket = server_.nextPendingConnection())
                serve(socket);
        });
    }

    QUrl url(const QString &path) const
    {
        return QUrl(u"http://127.0.0.1:%1%2"_s.arg(server_.serverPort()).arg(path));
    }
    // Replaces any earlier route for the same path. Matching is exact on the request target, so a
    // query string would need a route of its own.
    void route(const QString &path, const Route &route) { routes_[path] = route; }
    int requests() const { return requests_; }
    qint64 streamed() const { return streamed_; }
    bool streamStopped() const { return streamStopped_; }
    // Answers the requests held at a gate.
    void open()
    {
        // The QPointer is null once a held socket has disconnected and deleted itself, so such
        // requests are skipped.
        for (const auto &[socket, route] : std::as_const(gated_))
            if (socket)
                answer(socket, route);
        // Clearing the list means each held request is answered at most once.
        gated_.clear();
    }
    // Routes are kept; only the counters and held requests are cleared, so init() can call this
    // between tests while initTestCase's routes stay.
    void reset()
    {
        requests_ = 0;
        streamed_ = 0;
        streamStopped_ = false;
        gated_.clear();
    }

    // 64 MiB bounds what a Stream route writes, so a client that never stops reading still ends.
    // fetchedOrLeftAsLinks expects the client to stop before half of it.
    static constexpr qint64 stream_cap = qint64(64) * 1024 * 1024;

private:
    void serve(QTcpSocket *socket)
    {
        // Each socket deletes itself when the client disconnects.
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
            // Bytes collect per socket until the blank line that ends the headers. Any request
            // body is ignored.
            QByteArray &request = pendingRequests_[socket];
            request += socket->readAll();
            if (!request.contains("\r\n\r\n"))
                return;
            // The request line is "METHOD target VERSION", so element 1 is the path. A line with
            // no space gives an empty path through value(1), which matches no route and gets the
            // 404.
            const QList<QByteArray> line = request.left(request.indexOf("\r\n")).split(' ');
            pendingRequests_.remove(socket);
            // Counted once the headers are complete, before a route is chosen, so 404, held and
            // gated requests all count.
            ++requests_;
            const QString path = QString::fromLatin1(line.value(1));
            const Route route = routes_.value(path, Route{Kind::Answer, 404, "text/plain", "not here", {}});
            if (route.kind == Kind::Gated)
                gated_.append({QPointer<QTcpSocket>(socket), route});
            else
                answer(socket, route);
        });
    }

    void answer(QTcpSocket *socket, const Route &route)
    {
        // Only the status code varies; the reason phrase is a fixed word.
        QByteArray head = "HTTP/1.1 " + QByteArray::number(route.status) + " X\r\n";
        if (!route.type.isEmpty())
            head += "Content-Type: " + route.type + "\r\n";
        if (!route.location.isEmpty())
            head += "Location: " + route.location + "\r\n";
        // Each answer closes its connection, so every fetch arrives as a separate request.
        head += "Connection: close\r\n";
        switch (route.kind) {
        case Kind::Answer:
        case Kind::Gated:
            socket->write(head + "Content-Length: " + QByteArray::number(route.body.size()) + "\r\n\r\n"
                          + route.body);
            socket->disconnectFromHost();
            break;
        case Kind::Hold:
            // Hold: nothing is ever written, so only the client's own timeout can end the request.
            break;
        case Kind::Trickle:
            // A beginning, then nothing more.
            socket->write(head + "Content-Length: " + QByteArray::number(route.body.size()) + "\r\n\r\n"
                          + route.body.left(16));
            break;
        case Kind::Declared:
            // Says how large it is, sends a little and waits.
            socket->write(head + "Content-Length: " + QByteArray::number(qint64(30) * 1024 * 1024)
                          + "\r\n\r\n" + route.body);
            break;
        case Kind::Stream: {
            // No length: chunks, as long as the client reads them.
            socket->write(head + "Transfer-Encoding: chunked\r\n\r\n");
            // Each chunk is the route's body padded with 'x' to 64 KiB: a 64-byte body plus 65472
            // 'x'. Its size line is that length in hex, "10000".
            const QByteArray chunk = route.body + QByteArray(64 * 1024 - route.body.size(), 'x');
            auto more = [this, socket, chunk] {
                // Writes while the socket is connected, under 256 KiB waits unsent, and the cap is
                // not reached. Because bytesWritten runs this again, the stream moves only as fast
                // as the client drains it, and it stops once the client disconnects.
                while (socket->state() == QAbstractSocket::ConnectedState && socket->bytesToWrite() < 256 * 1024
                       && streamed_ < stream_cap) {
                    socket->write(QByteArray::number(chunk.size(), 16) + "\r\n" + chunk + "\r\n");
                    streamed_ += chunk.size();
                }
            };
            connect(socket, &QTcpSocket::bytesWritten, socket, more);
            // Records that the client hung up; the stream row waits on this.
            connect(socket, &QTcpSocket::disconnected, this, [this] { streamStopped_ = true; });
            // This first call starts the stream; later calls come from bytesWritten.
            more();
            break;
        }
        }
    }

    QTcpServer server_;
    QHash<QString, Route> routes_;
    QHash<QTcpSocket *, QByteArray> pendingRequests_;
    QList<std::pair<QPointer<QTcpSocket>, Route>> gated_;
    int requests_ = 0;
    qint64 streamed_ = 0;
    bool streamStopped_ = false;
};

// Whether a file is opened or read: inotify, from the moment it is made.
class AccessWatch
{
public:
    explicit AccessWatch(const QString &path)
        : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        // IN_OPEN and IN_ACCESS raise an event on any open or read of the file. The file must
        // already exist, so it is written in initTestCase before any watch is set.
        if (fd_ < 0 || inotify_add_watch(fd_, QFile::encodeName(path).constData(), IN_OPEN | IN_ACCESS) < 0)
            qFatal("cannot watch %s", qPrintable(path));
    }
    ~AccessWatch() { ::close(fd_); }
    bool touched() const
    {
        // The buffer is aligned for inotify_event records. Only whether any event arrived matters;
        // the events are not read.
        alignas(inotify_event) char events[4096];
        // The descriptor is non-blocking, so read returns -1 when no event is queued and touched()
        // is false. A successful read consumes the queued events, so a later call reports only
        // later accesses.
        return ::read(fd_, events, sizeof events) > 0;
    }

private:
    int fd_;
};

// What a document holds: its text, its links and its pictures' stored bytes.
struct Seen
{
    QString text;
    QStringList links;
    QList<QByteArray> pictures;
};

// Walks each block's fragments in order. Image fragments add the bytes picture::original finds for
// them, anchors add their href, and other text appears only in seen.text.
Seen inspect(const QTextDocument &doc)
{
    Seen seen;
    seen.text = doc.toPlainText();
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            if (format.isImageFormat())
                seen.pictures.append(picture::original(doc, format.toImageFormat()).bytes);
            else if (format.isAnchor())
                seen.links.append(format.anchorHref());
        }
    }
    return seen;
}

QByteArray utf16(const QString &text)
{
    // The raw UTF-16 code units, two bytes each, in host byte order.
    return QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
}

// A web clipping as a browser hands it over, with the page's address.
QMimeData *webClipping(const QByteArray &html)
{
    auto *data = new QMimeData;
    data->setData(u"text/html"_s, html);
    // The address flavour holds the page's address, a newline and its title.
    // localFilesAreNeverRead removes it to stand for HTML that does not come from the web.
    data->setData(u"text/x-moz-url"_s, utf16(u"https://news.example.jp/a/1\n記事"_s));
    return data;
}

QByteArray imageTag(const QUrl &url)
{
    // toEncoded gives the percent-encoded address, the same form the tests later expect in
    // anchors.
    return "<img src=\"" + url.toEncoded() + "\">";
}

} // namespace

// The pictures of a pasted web clipping, fetched from a real HTTP server on
// 127.0.0.1 after the paste, each in its link's place when it arrives, or
// the link left as it was.
class TestWebPictures : public QObject
{
    Q_OBJECT

    FakeFileSystem files_;
    // One server is shared by all tests; its routes are set once, in initTestCase.
    PictureServer server_;
    QTemporaryDir dir_;
    QByteArray png_, jpeg_;
    // Local files in dir_ that pages point at; AccessWatch shows they are never opened.
    QString secretPng_, secretCss_;

    // A page with the editor's pictures fetched as the test says, the
    // question answered by script.
    struct Page
    {
        RichTextBox editor;
        // The spy exists before any paste, so no settled emission is missed. Argument 0 is the
        // picture's URL; argument 1 is whether the picture was placed.
        QSignalSpy settled;
        int asked = 0;
        explicit Page(FileSystem &files)
            : editor(files), settled(editor.webPictures(), &WebPictures::settled)
        {
            editor.resize(600, 400);
            // The default answer fetches without remembering and counts each question;
            // askAlwaysNever replaces it with its own.
            editor.webPictures()->setAsk([this](int) {
                ++asked;
                return WebPictures::Answer{true, false};
            });
        }
        void paste(QMimeData *data)
        {
            // The data goes through the real clipboard, so the editor reads it by its own paste
            // path.
            QGuiApplication::clipboard()->setMimeData(data);
            editor.paste();
        }
        bool waitSettled(int count)
        {
            // True only if count settled signals come within 20 s and no fetch is still pending.
            // With count 0 it checks only that nothing is pending.
            return QTest::qWaitFor([&] { return settled.size() >= count; }, 20'000)
                   && editor.webPictures()->pending() == 0;
        }
    };

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        png_ = encoded(drawing(30, 20, Qt::yellow), "PNG");
        jpeg_ = encoded(drawing(48, 32, Qt::cyan), "JPEG");
        // Checks that each encoder produced the requested format, so the later byte comparisons
        // test something.
        QVERIFY(png_.startsWith("\x89PNG") && jpeg_.startsWith("\xff\xd8\xff"));
        using Kind = PictureServer::Kind;
        server_.route(u"/pic.png"_s, {Kind::Answer, 200, "image/png", png_, {}});
        server_.route(u"/photo.jpg"_s, {Kind::Answer, 200, "image/jpeg", jpeg_, {}});
        server_.route(u"/untyped"_s, {Kind::Answer, 200, "application/octet-stream", jpeg_, {}});
        server_.route(u"/page.html"_s, {Kind::Answer, 200, "text/html", "<p>not a picture</p>", {}});
        server_.route(u"/hold.png"_s, {Kind::Hold, 200, "image/png", png_, {}});
        server_.route(u"/slow.png"_s, {Kind::Trickle, 200, "image/png", png_, {}});
        // Only 64 bytes are given, so Declared sends them under a claimed 30 MiB length.
        server_.route(u"/declared.png"_s, {Kind::Declared, 200, "image/png", png_.left(64), {}});
        server_.route(u"/stream.png"_s, {Kind::Stream, 200, "image/png", png_.left(64), {}});
        server_.route(u"/gate.png"_s, {Kind::Gated, 200, "image/png", png_, {}});
        // A redirect to a non-HTTP address. With no body the answer says Content-Length 0.
        server_.route(u"/to-passwd"_s, {Kind::Answer, 302, "text/plain", {}, "file:///etc/passwd"});
        secretPng_ = dir_.filePath(u"secret.png"_s);
        secretCss_ = dir_.filePath(u"secret.css"_s);
        // The secret files are written here, before any AccessWatch is set on them.
        for (const auto &[path, bytes] : {std::pair{secretPng_, png_}, std::pair{secretCss_, QByteArray("p{}")}}) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
        }
        server_.route(u"/to-secret"_s,
                      {Kind::Answer, 302, "text/plain", {}, QUrl::fromLocalFile(secretPng_).toEncoded()});
        server_.route(u"/to-ftp"_s, {Kind::Answer, 302, "text/plain", {}, "ftp://127.0.0.1/pic.png"});
        // A 301 to another route on this server: the one redirect row that should end in a
        // picture.
        server_.route(u"/to-pic"_s, {Kind::Answer, 301, "text/plain", {}, server_.url(u"/photo.jpg"_s).toEncoded()});
    }

    void init()
    {
        server_.reset();
        // Always lets fetches start without a question; tests that need another policy write the
        // setting themselves.
        WebPictures::setPolicy(WebPictures::Policy::Always);
    }

    void cleanup()
    {
        // Removes the keys tests write, so no setting leaks into the next test.
        QSettings().remove(u"clippings/fetchPictures"_s);
        QSettings().remove(u"clippings/sourceLine"_s);
    }

    // The limits as they are when no test changes them.
    void realLimits()
    {
        // A default-built Limits, as used when no test calls setLimits.
        const clippings::PictureDownloader::Limits limits;
        QCOMPARE(limits.maxBytes, qint64(20) * 1024 * 1024);
        QCOMPARE(limits.timeoutMs, 10'000);
        QVERIFY(limits.parallel >= 2 && limits.parallel <= 6);
        // Expects the policy to read Ask once the setting is removed, even though init() set
        // Always.
        QSettings().remove(u"clippings/fetchPictures"_s);
        QCOMPARE(WebPictures::policy(), WebPictures::Policy::Ask);
    }

    void fetchedOrLeftAsLinks_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("timeoutMs");  // 0: the real limit
        QTest::addColumn<QByteArray>("picture"); // empty: the link stays
        QTest::newRow("png") << u"/pic.png"_s << 0 << png_;
        QTest::newRow("jpeg keeps its bytes") << u"/photo.jpg"_s << 0 << jpeg_;
        QTest::newRow("picture said to be something else") << u"/untyped"_s << 0 << jpeg_;
        QTest::newRow("404") << u"/missing.png"_s << 0 << QByteArray();
        QTest::newRow("not a picture") << u"/page.html"_s << 0 << QByteArray();
        QTest::newRow("no answer in time") << u"/hold.png"_s << 500 << QByteArray();
        QTest::newRow("too slow to finish") << u"/slow.png"_s << 500 << QByteArray();
        QTest::newRow("too large, as said") << u"/declared.png"_s << 0 << QByteArray();
        QTest::newRow("too large, streamed") << u"/stream.png"_s << 0 << QByteArray();
        QTest::newRow("redirect to file:///etc/passwd") << u"/to-passwd"_s << 0 << QByteArray();
        QTest::newRow("redirect to a local picture") << u"/to-secret"_s << 0 << QByteArray();
        QTest::newRow("redirect to ftp") << u"/to-ftp"_s << 0 << QByteArray();
        QTest::newRow("redirect to another picture") << u"/to-pic"_s << 0 << jpeg_;
    }

    void fetchedOrLeftAsLinks()
    {
        QFETCH(QString, path);
        QFETCH(int, timeoutMs);
        QFETCH(QByteArray, picture);
        // Set before the paste, so any open of the secret picture during the whole row is caught.
        const AccessWatch secret(secretPng_);
        Page page(files_);
        // Only the timeout rows change the limits; every other row keeps the defaults, so the 20
        // MiB limit is what stops the declared and streamed rows.
        if (timeoutMs > 0) {
            clippings::PictureDownloader::Limits limits;
            limits.timeoutMs = timeoutMs;
            page.editor.webPictures()->setLimits(limits);
        }
        const QUrl url = server_.url(path);
        page.paste(webClipping("<p>前 " + imageTag(url) + " 後</p>"));
        const QString linked = u"前 "_s + url.toDisplayString() + u" 後"_s;
        // Checked straight after paste(), before any event loop turn, so the text must go in
        // synchronously.
        QVERIFY2(page.editor.document()->toPlainText().startsWith(linked), "the text is not in first");

        QVERIFY(page.waitSettled(1));
        QCOMPARE(page.settled.first().at(0).toUrl(), url);
        QCOMPARE(page.settled.first().at(1).toBool(), !picture.isEmpty());
        const Seen seen = inspect(*page.editor.document());
        if (picture.isEmpty()) {
            QVERIFY2(seen.text.startsWith(linked), qPrintable(seen.text));
            // Links are compared in fully encoded form, the form the anchors hold.
            QVERIFY(seen.links.contains(url.toString(QUrl::FullyEncoded)));
            QVERIFY(seen.pictures.isEmpty());
        } else {
            QVERIFY2(seen.text.startsWith(u"前 "_s + pic + u" 後"_s), qPrintable(seen.text));
            // A placed picture replaces its link, so the href is gone.
            QVERIFY(!seen.links.contains(url.toString(QUrl::FullyEncoded)));
            QCOMPARE(seen.pictures.size(), 1);
            QVERIFY2(seen.pictures[0] == picture, "the picture's own bytes were not kept");
        }
        QVERIFY2(!seen.text.contains(u"root:"_s), "a local file's content is in the page");
        // Checked for every row, including the redirects to file addresses.
        QVERIFY2(!secret.touched(), "a local file was opened");
        if (path == u"/stream.png"_s) {
            // Stopped soon after the limit, not at the end of the stream.
            QTRY_VERIFY(server_.streamStopped());
            // Half the cap is 32 MiB: above the 20 MiB default limit, but far below where the
            // server would stop on its own.
            QVERIFY2(server_.streamed() < PictureServer::stream_cap / 2, qPrintable(QString::number(server_.streamed())));
        }
    }

    // Whether to fetch: asked once a paste is in, unless the setting says.
    void askAlwaysNever_data()
    {
        QTest::addColumn<QString>("setting");  // "" = never set
        QTest::addColumn<bool>("fetch");       // the answer
        QTest::addColumn<bool>("remember");
        QTest::addColumn<int>("asked");
        QTest::addColumn<bool>("fetched");
        QTest::addColumn<QString>("after");
        QTest::newRow("never") << u"never"_s << true << false << 0 << false << u"never"_s;
        QTest::newRow("always") << u"always"_s << false << false << 0 << true << u"always"_s;
        QTest::newRow("ask: fetch") << u"ask"_s << true << false << 1 << true << u"ask"_s;
        QTest::newRow("ask: don't") << u"ask"_s << false << false << 1 << false << u"ask"_s;
        QTest::newRow("ask: fetch from now on") << u"ask"_s << true << true << 1 << true << u"always"_s;
        QTest::newRow("ask: never from now on") << u"ask"_s << false << true << 1 << false << u"never"_s;
        QTest::newRow("not set: asks") << QString() << true << false << 1 << true << QString();
    }

    void askAlwaysNever()
    {
        QFETCH(QString, setting);
        QFETCH(bool, fetch);
        QFETCH(bool, remember);
        QFETCH(int, asked);
        QFETCH(bool, fetched);
        QFETCH(QString, after);
        // Each row starts from a known setting; an empty column leaves it unset.
        QSettings().remove(u"clippings/fetchPictures"_s);
        if (!setting.isEmpty())
            QSettings().setValue(u"clippings/fetchPictures"_s, setting);

        Page page(files_);
        int count = -1;
        QString textWhenAsked;
        // Records the count passed to the question and the text present when it is asked.
        page.editor.webPictures()->setAsk([&](int n) {
            ++page.asked;
            count = n;
            textWhenAsked = page.editor.document()->toPlainText();
            return WebPictures::Answer{fetch, remember};
        });
        page.paste(webClipping("<p>写真 " + imageTag(server_.url(u"/pic.png"_s)) + " と "
                               + imageTag(server_.url(u"/photo.jpg"_s)) + "</p>"));
        // The question must not come synchronously inside paste().
        QCOMPARE(page.asked, 0);  // not while the paste goes on
        QVERIFY(page.waitSettled(2));
        QCOMPARE(page.asked, asked);
        if (asked) {
            QCOMPARE(count, 2);
            QVERIFY2(textWhenAsked.startsWith(u"写真 "_s), "asked before the text was in");
        }
        // Two pictures mean two requests when fetching, and none at all when declined.
        QCOMPARE(server_.requests(), fetched ? 2 : 0);
        const Seen seen = inspect(*page.editor.document());
        QCOMPARE(seen.pictures.size(), fetched ? 2 : 0);
        // The paste holds one other link besides the pictures, so one is subtracted.
        QCOMPARE(seen.links.size() - 1 /* 出典 */, fetched ? 0 : 2);
        // With remember set, the answer is stored as always or never. Otherwise the setting stays
        // as it was, and an unset one reads back empty.
        QCOMPARE(QSettings().value(u"clippings/fetchPictures"_s).toString(), after);
    }

    // The question itself, as the user sees and answers it.
    void question_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("tick");
        QTest::newRow("取得する") << u"fetch"_s << false;
        QTest::newRow("取得しない") << u"skip"_s << false;
        QTest::newRow("取得する, 今後も") << u"fetch"_s << true;
        QTest::newRow("Esc") << QString() << false;
    }

    void question()
    {
        QFETCH(QString, button);
        QFETCH(bool, tick);
        QWidget window;
        QString text;
        QStringList buttons;
        // askToFetchPictures shows a modal box and blocks. This zero timer runs inside its event
        // loop: it waits for the box, records its text and buttons, sets the tick box, then closes
        // it with a button or Escape.
        QTimer::singleShot(0, this, [&] {
            QVERIFY(QTest::qWaitFor([] { return QApplication::activeModalWidget() != nullptr; }));
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            QVERIFY(box);
            text = box->text();
            for (QAbstractButton *b : box->buttons())
                buttons << b->text();
            QCOMPARE(box->checkBox()->text(), u"今後も同じようにする"_s);
            box->checkBox()->setChecked(tick);
            if (button.isEmpty())
                QTest::keyClick(box, Qt::Key_Escape);
            else
                box->findChild<QPushButton *>(button)->click();
        });
        // The count, 3, must appear in the question's text.
        const WebPictures::Answer answer = clippings::askToFetchPictures(&window, 3);
        QCOMPARE(text, u"この貼り付けに含まれる画像 3 枚をインターネットから取得しますか？"_s);
        QVERIFY(buttons.contains(u"取得する"_s) && buttons.contains(u"取得しない"_s));
        // Escape must count as not fetching.
        QCOMPARE(answer.fetch, button == u"fetch"_s);
        QCOMPARE(answer.remember, tick);
    }

    // A picture goes in its link's place only while the link is as it was;
    // the user's caret and selection stay on what they were on, the page is
    // marked changed, and undo takes back no more than it has to.
    void arrivesAfterEdits_data()
    {
        QTest::addColumn<QString>("edit");
        QTest::addColumn<bool>("placed");
        QTest::newRow("nothing") << u"nothing"_s << true;
        QTest::newRow("typed before the link") << u"before"_s << true;
        QTest::newRow("typed after the link") << u"after"_s << true;
        QTest::newRow("saved meanwhile") << u"saved"_s << true;
        QTest::newRow("link deleted") << u"delete"_s << false;
        QTest::newRow("typed into the link") << u"into"_s << false;
        QTest::newRow("link taken off") << u"unlink"_s << false;
        QTest::newRow("paste undone") << u"undo"_s << false;
        QTest::newRow("new page") << u"clear"_s << false;
    }

    void arrivesAfterEdits()
    {
        QFETCH(QString, edit);
        QFETCH(bool, placed);
        // With the source line off, the page holds only the pasted paragraph, so linkAt is right
        // and undoing the paste leaves an empty page.
        QSettings().setValue(u"clippings/sourceLine"_s, false);
        Page page(files_);
        const QUrl url = server_.url(u"/gate.png"_s);
        page.paste(webClipping("<p>前 " + imageTag(url) + " 後</p>"));
        QTextDocument *doc = page.editor.document();
        const QString link = url.toDisplayString();
        // "前 " is two characters, so the link begins at position 2.
        const int linkAt = 2;
        // The gate holds the answer; the edits below happen only after the request has arrived,
        // while the fetch is still open.
        QTRY_COMPARE(server_.requests(), 1);

        QTextCursor cursor(doc);
        if (edit == u"before"_s) {
            cursor.setPosition(0);
            cursor.insertText(u"あ"_s);
        } else if (edit == u"after"_s) {
            page.editor.moveCursor(QTextCursor::End);
            QTest::keyClicks(&page.editor, u"xyz"_s);
        } else if (edit == u"saved"_s) {
            doc->setModified(false);
        } else if (edit == u"delete"_s) {
            cursor.setPosition(linkAt);
            cursor.setPosition(linkAt + link.size(), QTextCursor::KeepAnchor);
            cursor.removeSelectedText();
        } else if (edit == u"into"_s) {
            // Inserts five characters into the link, so its text no longer matches the address.
            cursor.setPosition(linkAt + 5);
            cursor.insertText(u"q"_s);
        } else if (edit == u"unlink"_s) {
            cursor.setPosition(linkAt);
            cursor.setPosition(linkAt + link.size(), QTextCursor::KeepAnchor);
            QTextCharFormat plain;
            // Clearing both the anchor flag and the href over the link's range turns it into plain
            // text.
            plain.setAnchor(false);
            plain.setAnchorHref(QString());
            cursor.mergeCharFormat(plain);
        } else if (edit == u"undo"_s) {
            // Undoes the paste, so the link is gone before the picture arrives.
            doc->undo();
        } else if (edit == u"clear"_s) {
            page.editor.clearText();
        }
        // The user's selection: the word after the link.
        const QString textBefore = doc->toPlainText();
        QTextCursor selection(doc);
        const int after = textBefore.indexOf(u"後"_s);
        if (after >= 0) {
            selection.setPosition(after);
            selection.setPosition(after + 1, QTextCursor::KeepAnchor);
            page.editor.setTextCursor(selection);
        }
        // Recorded so that a picture that is not placed can be shown to change neither the
        // modified flag nor the undo history.
        const bool modifiedBefore = doc->isModified();
        const int stepsBefore = doc->availableUndoSteps();

        // Releases the held answer; the picture arrives only now.
        server_.open();
        QVERIFY(page.waitSettled(1));
        QCOMPARE(page.settled.first().at(1).toBool(), placed);
        const QString text = doc->toPlainText();
        if (!placed) {
            QCOMPARE(text, textBefore);
            QCOMPARE(doc->isModified(), modifiedBefore);
            QCOMPARE(doc->availableUndoSteps(), stepsBefore);
            return;
        }
        // The address is replaced by the one picture character, and everything around it stays as
        // it was.
        QCOMPARE(text, QString(textBefore).replace(link, QString(pic)));
        QCOMPARE(inspect(*doc).pictures.size(), 1);
        QVERIFY(inspect(*doc).pictures[0] == png_);
        QVERIFY2(doc->isModified(), "the page is not marked changed");
        // The selection on 後 must follow its text even though the link before it shrank to one
        // character.
        QCOMPARE(page.editor.textCursor().selectedText(), u"後"_s);
        if (edit == u"nothing"_s) {
            // Part of the paste's step: one undo takes back both.
            doc->undo();
            QCOMPARE(doc->toPlainText(), QString());
        } else {
            // A step of its own: undo brings the link back, and only that.
            doc->undo();
            QCOMPARE(doc->toPlainText(), textBefore);
        }
    }

    // A fetched picture is written with the page and read back the same.
    void survivesSaveAndReload()
    {
        Page page(files_);
        // JPEG first, then PNG; the document must keep that order.
        page.paste(webClipping("<p>" + imageTag(server_.url(u"/photo.jpg"_s)) + imageTag(server_.url(u"/pic.png"_s))
                               + "</p>"));
        QVERIFY(page.waitSettled(2));
        QCOMPARE(inspect(*page.editor.document()).pictures, (QList<QByteArray>{jpeg_, png_}));
        // Round trip through RTF. The byte comparison after it needs the stored pictures to be
        // their original encoded bytes.
        const QByteArray written = rtf::write(*page.editor.document());
        QTextDocument reloaded;
        QVERIFY(rtf::read(written, &reloaded).ok());
        const Seen seen = inspect(reloaded);
        QCOMPARE(seen.pictures, (QList<QByteArray>{jpeg_, png_}));
        // The two pictures sit side by side at the start of the text.
        QVERIFY(seen.text.startsWith(QString(pic) + pic));
    }

    // What a web page names on the user's disk is never opened: its
    // pictures stay links, its style sheets unread.
    void localFilesAreNeverRead_data()
    {
        QTest::addColumn<QByteArray>("html");
        QTest::addColumn<bool>("fromWeb");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("link");  // the link the picture leaves; "" for none
        // File addresses of the secret files, percent-encoded.
        const QByteArray png = QUrl::fromLocalFile(secretPng_).toEncoded();
        const QByteArray css = QUrl::fromLocalFile(secretCss_).toEncoded();
        const QString pngLink = QString::fromLatin1(png);
        // Each case runs in both the AsIs and StructureOnly paste modes.
        for (int mode : {int(PasteMode::AsIs), int(PasteMode::StructureOnly)}) {
            const char *m = mode == int(PasteMode::AsIs) ? "as is" : "structure";
            // Only the picture case leaves a link, pointing at the local file's address.
            QTest::addRow("picture, %s", m) << "<p>x<img src=\"" + png + "\">y</p>" << true << mode << pngLink;
            QTest::addRow("style sheet, %s", m)
                << "<html><head><link rel=\"stylesheet\" href=\"" + css + "\"></head><body><p>x</p></body></html>"
                << true << mode << QString();
            QTest::addRow("imported style, %s", m)
                << "<html><head><style>@import url(\"" + css + "\");</style></head><body><p>x</p></body></html>"
                << true << mode << QString();
            QTest::addRow("background, %s", m)
                << "<body background=\"" + png + "\"><table><tr><td background=\"" + png + "\">x</td></tr></table></body>"
                << true << mode << QString();
        }
        // Qt's own HTML reader would open these two.
        const QByteArray importing = "<html><head><style>@import url(\"" + css + "\");</style></head>"
                                     "<body background=\"" + png + "\"><p>x</p></body></html>";
        QTest::newRow("imported style and background, no address") << importing << false << int(PasteMode::AsIs)
                                                                    << QString();
        QTest::newRow("imported style and background, text only") << importing << true << int(PasteMode::TextOnly)
                                                                   << QString();
    }

    void localFilesAreNeverRead()
    {
        QFETCH(QByteArray, html);
        QFETCH(bool, fromWeb);
        QFETCH(int, mode);
        QFETCH(QString, link);
        const AccessWatch png(secretPng_);
        const AccessWatch css(secretCss_);
        Page page(files_);
        // Shown, and repainted after the paste, so layout and painting also run, where resources
        // could be loaded as well.
        page.editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page.editor));
        QMimeData *data = webClipping(html);
        if (!fromWeb)
            data->removeFormat(u"text/x-moz-url"_s);
        QGuiApplication::clipboard()->setMimeData(data);
        page.editor.paste(PasteMode(mode));
        page.editor.viewport()->repaint();
        // With 0 this only checks that no fetch is pending.
        QVERIFY(page.waitSettled(0));
        const Seen seen = inspect(*page.editor.document());
        QVERIFY2(seen.text.contains(u'x'), qPrintable(seen.text));
        QVERIFY(seen.pictures.isEmpty());
        if (!link.isEmpty())
            QVERIFY2(seen.links.contains(link), qPrintable(seen.links.join(u' ')));
        QVERIFY2(!png.touched(), "the local picture was opened");
        QVERIFY2(!css.touched(), "the local style sheet was opened");
        // The pages name no server address, so any request here would be unwanted.
        QCOMPARE(server_.requests(), 0);
    }
};

QTEST_MAIN(TestWebPictures)
#include "tst_web_pictures.moc"
