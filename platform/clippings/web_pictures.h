#pragma once

#include "clippings.h"
#include "picture_downloader.h"

#include <QImage>
#include <QList>
#include <QObject>
#include <QTextImageFormat>

#include <functional>
#include <memory>
#include <optional>

class QTextEdit;
class QWidget;

namespace clippings {

// The pictures on the web that a paste left as links (WebPicture), fetched
// in the background if the user wants them, each put in its link's place
// once it has arrived and been decoded. A link the user has changed or
// deleted meanwhile, and one whose picture could not be had, stays as it is.
//
// Whether to fetch is the setting clippings/fetchPictures: "ask" (the
// default: a question after each such paste, until the user ticks
// 今後も同じようにする), "always" or "never".
class WebPictures : public QObject
{
    Q_OBJECT

public:
    enum class Policy { Ask, Always, Never };
    static Policy policy();
    static void setPolicy(Policy policy);

    struct Answer
    {
        bool fetch = false;
        bool remember = false;  // 今後も同じようにする: the answer becomes the setting
    };
    // Asks whether to fetch count pictures.
    using Ask = std::function<Answer(int count)>;

    explicit WebPictures(QTextEdit *editor);

    // Replaces the question (tests answer by script).
    void setAsk(Ask ask) { ask_ = std::move(ask); }
    void setLimits(const PictureDownloader::Limits &limits) { downloader_.setLimits(limits); }

    // The pictures one paste left as links. Asks, if it must, once the paste
    // is over (the clipping's text is in the page by then), then fetches.
    void take(const QList<WebPicture> &pictures);

    // While held, the page is not touched (the editor is being read for a
    // save); what arrives meanwhile goes in when let go.
    void hold(bool held);

    // Pictures taken and not yet settled (asked about, fetched or given up).
    int pending() const;

Q_SIGNALS:
    // A picture's fate is known: put in its link's place, or not.
    void settled(const QUrl &url, bool placed);

private:
    struct Batch
    {
        QList<WebPicture> pictures;
        int revision = -1;    // the document as the paste left it: a picture
        int undoSteps = -1;   // arriving before any other change joins the paste's step
    };
    struct Decoded
    {
        QByteArray bytes;          // as the document keeps them
        QTextImageFormat format;   // as picture::add made it
        QImage image;              // decoded for drawing
        QSizeF size;               // the picture's own size
    };
    using BatchPtr = std::shared_ptr<Batch>;
    struct Waiting
    {
        WebPicture picture;
        BatchPtr batch;
    };

    void askNext();
    void fetch(const BatchPtr &batch);
    void arrived(const QUrl &url, const QByteArray &bytes, const QString &failure);
    void decoded(const QUrl &url, const std::optional<Decoded> &picture);
    bool place(const WebPicture &picture, Batch &batch, const Decoded &decoded);
    void settle(const QUrl &url, bool placed);

    static std::optional<Decoded> decode(const QByteArray &bytes);

    QTextEdit *editor_;
    Ask ask_;
    PictureDownloader downloader_;
    QList<BatchPtr> toAsk_;
    bool asking_ = false;
    bool held_ = false;
    QHash<QUrl, QList<Waiting>> fetching_;  // by address: the links waiting for it
    QList<std::pair<QUrl, std::optional<Decoded>>> arrivedWhileHeld_;
    int pending_ = 0;
};

// The question: 「この貼り付けに含まれる画像 N 枚をインターネットから取得しますか？」
// with 取得する / 取得しない and 今後も同じようにする.
WebPictures::Answer askToFetchPictures(QWidget *parent, int count);

} // namespace clippings
