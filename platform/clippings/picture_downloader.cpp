/*
 * Downloads pictures through one QNetworkAccessManager, made the first time one is needed. get
 * starts a download while fewer than the parallel limit are running and queues the rest; each
 * finish starts queued ones. Each reply's signals lead to take, which collects bytes, fail, which
 * records the first reason and aborts, and finish. finish removes the entry, settles the failure
 * and emits done.
 */
#include "picture_downloader.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

namespace clippings {

using namespace Qt::StringLiterals;

PictureDownloader::PictureDownloader(QObject *parent) : QObject(parent) {}

PictureDownloader::~PictureDownloader()
{
    // A reply that goes with the manager says nothing more to anyone.
    for (QNetworkReply *reply : running_.keys())
        reply->disconnect(this);
}

bool PictureDownloader::isWebAddress(const QUrl &url)
{
    return url.isValid() && (url.scheme() == u"http"_s || url.scheme() == u"https"_s)
           && !url.host().isEmpty();
}

void PictureDownloader::get(const QUrl &url)
{
    // qMax(1, ...) lets one download run even when parallel is 0 or negative; without it nothing
    // would ever start and the queue would never drain.
    if (running_.size() < qMax(1, limits_.parallel))
        start(url);
    else
        queue_.append(url);
}

void PictureDownloader::start(const QUrl &url)
{
    // A refused address is never put in running_, so it does not take a place.
    if (!isWebAddress(url)) {
        // Said after the caller is done asking, as for any download.
        QMetaObject::invokeMethod(this, [this, url] {
            Q_EMIT done(url, {}, u"not a web address"_s);
        }, Qt::QueuedConnection);
        return;
    }
    if (!manager_)
        manager_ = new QNetworkAccessManager(this);
    QNetworkRequest request(url);
    // Each redirect is looked at before it is followed.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setMaximumRedirectsAllowed(limits_.maxRedirects);
    request.setRawHeader("Accept", "image/avif,image/webp,image/png,image/jpeg,image/*;q=0.8");
    request.setHeader(QNetworkRequest::UserAgentHeader, QByteArrayLiteral("petario"));
    QNetworkReply *reply = manager_->get(request);
    running_.insert(reply, Download{url, {}, {}});

    // With UserVerifiedRedirectPolicy the reply waits until redirectAllowed is emitted. A redirect
    // to anything but http or https is failed instead, which aborts the reply.
    connect(reply, &QNetworkReply::redirected, this, [this, reply](const QUrl &to) {
        if (isWebAddress(to))
            Q_EMIT reply->redirectAllowed();
        else
            fail(reply, u"redirect refused: "_s + to.toDisplayString());
    });
    connect(reply, &QNetworkReply::metaDataChanged, this, [this, reply] {
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (status < 200 || status > 299)
            return;  // a redirect's own headers, or an error told at the end
        bool known = false;
        const qint64 length = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
        // A declared Content-Length over the limit fails the download before any body arrives;
        // with no length, take checks as the bytes come in.
        if (known && length > limits_.maxBytes)
            fail(reply, u"too large: %1 bytes"_s.arg(length));
    });
    connect(reply, &QNetworkReply::readyRead, this, [this, reply] { take(reply); });
    connect(reply, &QNetworkReply::finished, this, [this, reply] { finish(reply); });
    // The timer belongs to the reply and goes with it, so it covers the whole download and cannot
    // fire after it; on timeout, fail aborts the reply.
    auto *clock = new QTimer(reply);
    clock->setSingleShot(true);
    connect(clock, &QTimer::timeout, this, [this, reply] { fail(reply, u"took too long"_s); });
    clock->start(limits_.timeoutMs);
}

void PictureDownloader::take(QNetworkReply *reply)
{
    auto it = running_.find(reply);
    if (it == running_.end() || !it->failure.isEmpty())
        return;
    // Stops as soon as more arrives than a picture may have.
    if (it->bytes.size() + reply->bytesAvailable() > limits_.maxBytes) {
        fail(reply, u"too large"_s);
        return;
    }
    it->bytes += reply->readAll();
}

void PictureDownloader::fail(QNetworkReply *reply, const QString &why)
{
    auto it = running_.find(reply);
    // The first reason given wins; later calls for the same reply change nothing.
    if (it == running_.end() || !it->failure.isEmpty())
        return;
    it->failure = why;
    it->bytes.clear();
    reply->abort();  // finished follows
}

void PictureDownloader::finish(QNetworkReply *reply)
{
    auto it = running_.find(reply);
    if (it == running_.end())
        return;
    // Reads whatever bytes are left when finished arrives; after a failure take does nothing.
    take(reply);
    Download download = it.value();
    running_.remove(reply);
    reply->disconnect(this);
    reply->deleteLater();

    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // The reason given is the download's own failure if it has one, else the network error, else a
    // non-2xx status such as "HTTP status 404". Any failure empties the bytes.
    if (download.failure.isEmpty() && reply->error() != QNetworkReply::NoError)
        download.failure = reply->errorString();
    else if (download.failure.isEmpty() && (status < 200 || status > 299))
        download.failure = u"HTTP status %1"_s.arg(status);
    if (!download.failure.isEmpty())
        download.bytes.clear();

    // Queued downloads start before done is emitted, so the freed place is filled and a receiver
    // that calls pending() sees them counted.
    while (!queue_.isEmpty() && running_.size() < qMax(1, limits_.parallel))
        start(queue_.takeFirst());
    Q_EMIT done(download.url, download.bytes, download.failure);
}

} // namespace clippings
