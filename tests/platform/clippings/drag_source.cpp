// A stand-in for a file manager (or, given an .html file, a browser): a
// window at the screen's top left that starts a drag of the file named on
// the command line when pressed.
#include <QApplication>
#include <QDrag>
#include <QFile>
#include <QMimeData>
#include <QMouseEvent>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <cstdio>

class Source : public QWidget
{
public:
    explicit Source(QString path) : path_(std::move(path)) {}

protected:
    // Tells the test the window is on the screen, once it has been drawn.
    void paintEvent(QPaintEvent *) override
    {
        if (shown_)
            return;
        shown_ = true;
        QMetaObject::invokeMethod(qApp, [] { std::printf("ready\n"); std::fflush(stdout); },
                                  Qt::QueuedConnection);
    }
    void mousePressEvent(QMouseEvent *) override { pressed_ = true; }
    void mouseMoveEvent(QMouseEvent *) override
    {
        if (!pressed_)
            return;
        pressed_ = false;
        auto *data = new QMimeData;
        QFile page(path_);
        if (path_.endsWith(QLatin1String(".html")) && page.open(QIODevice::ReadOnly)) {
            // A browser's selection: the page's HTML beside its text.
            data->setHtml(QString::fromUtf8(page.readAll()));
            data->setText(path_);
        } else {
            data->setUrls({QUrl::fromLocalFile(path_)});
            data->setText(path_);
        }
        auto *drag = new QDrag(this);
        drag->setMimeData(data);
        const Qt::DropAction action = drag->exec(Qt::CopyAction);
        std::printf("dropped %d\n", int(action));
        std::fflush(stdout);
        // The drop's target reads the data after the button is released:
        // stay until the test is done with it.
        QTimer::singleShot(30000, qApp, &QApplication::quit);
    }

private:
    QString path_;
    bool pressed_ = false;
    bool shown_ = false;
};

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc < 2)
        return 2;
    Source source(QString::fromLocal8Bit(argv[1]));
    source.setWindowFlag(Qt::FramelessWindowHint);
    source.setGeometry(0, 0, 200, 200);
    source.show();
    return app.exec();
}
