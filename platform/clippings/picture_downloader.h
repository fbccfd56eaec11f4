#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;

namespace clippings {

// Downloads pictures from the web, a few at a time, within limits: http and
// https only (a redirect elsewhere, to file: say, is refused), a size and a
// time each. It never reads a local file and keeps nothing on the disk.
class PictureDownloader : public QObject
{
    Q_OBJECT

public:
    struct Limits
    {
        qint64 maxBytes = qint64(20) * 1024 * 1024;  // a picture larger than this is not taken
        int timeoutMs = 10'000;                     // from the request to the last byte
        int parallel = 4;                           // downloads at a time
        int maxRedirects = 5;
    };

    explicit PictureDownloader(QObject *parent = nullptr);
    ~PictureDownloader() override;

    void setLimits(const Limits &limits) { limits_ = limits; }
    const Limits &limits() const { return limits_; }

    // Downloads url when a place is free; done follows once for each call.
    void get(const QUrl &url);

    // Downloads asked for and not yet done.
    int pending() const { return int(queue_.size() + running_.size()); }

    static bool isWebAddress(const QUrl &url);

Q_SIGNALS:
    // bytes are what the server sent for url; empty, with failure saying
    // why (for the log), when it failed or broke a limit.
    void done(const QUrl &url, const QByteArray &bytes, const QString &failure);

private:
    struct Download
    {
        QUrl url;
        QByteArray bytes;
        QString failure;
    };

    void start(const QUrl &url);
    void fail(QNetworkReply *reply, const QString &why);
    void take(QNetworkReply *reply);
    void finish(QNetworkReply *reply);

    Limits limits_;
    QNetworkAccessManager *manager_ = nullptr;  // made for the first download
    QList<QUrl> queue_;
    QHash<QNetworkReply *, Download> running_;
};

} // namespace clippings
