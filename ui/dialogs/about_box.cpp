#include "about_box.h"

#include "dialog_look.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>

#include <functional>

namespace {

QPointer<AboutBox> open_about_box;

const QColor light_cyan(192, 255, 255);

// The rounded frame around the program's name; it lets clicks through.
class RoundFrame : public QWidget
{
public:
    explicit RoundFrame(QWidget *parent) : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(Qt::black, 1));
        p.setBrush(Qt::NoBrush);
        const qreal radius = qMin(width(), height()) / 6.0;
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    }
};

// The dolphin: a click on it (press and release on the picture) closes the box.
class Picture : public QLabel
{
public:
    Picture(QWidget *parent, std::function<void()> clicked)
        : QLabel(parent), clicked_(std::move(clicked))
    {
    }

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        pressed_ = event->button() == Qt::LeftButton;
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        const bool click = pressed_ && event->button() == Qt::LeftButton
                           && rect().contains(event->position().toPoint());
        pressed_ = false;
        if (click)
            clicked_();
    }

private:
    std::function<void()> clicked_;
    bool pressed_ = false;
};

} // namespace

AboutBox *AboutBox::showForm()
{
    if (!open_about_box) {
        open_about_box = new AboutBox;
        if (QScreen *screen = QGuiApplication::primaryScreen()) {
            QRect frame(QPoint(), open_about_box->size());
            frame.moveCenter(screen->geometry().center());
            open_about_box->move(frame.topLeft());
        }
    }
    open_about_box->show();
    open_about_box->raise();
    open_about_box->activateWindow();
    return open_about_box;
}

AboutBox::AboutBox()
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("Form2"));  // its short name in the design
    setAttribute(Qt::WA_DeleteOnClose);
    // Like any other window of the program, an open About box keeps the
    // program running after the main window has gone.
    setAttribute(Qt::WA_QuitOnClose, true);
    setFont(dialog_look::windowFont());
    setWindowTitle(QStringLiteral("information"));
    setFixedSize(dialog_look::pixels(4830), dialog_look::pixels(3015));
    dialog_look::setBackground(this, light_cyan);

    Label1 = dialog_look::label(this, "Label1", QStringLiteral("Orvela Works"),
                                1920, 360, 1815, 855);
    QFont makerFont = dialog_look::designFont(20.25);
    makerFont.setBold(true);
    makerFont.setItalic(true);
    Label1->setFont(makerFont);
    dialog_look::setBackground(Label1, QColor(0, 255, 255));
    QPalette bluePalette = Label1->palette();
    bluePalette.setColor(QPalette::WindowText, QColor(0, 0, 255));
    Label1->setPalette(bluePalette);

    Label2 = dialog_look::label(this, "Label2", QStringLiteral("ペタリオ\u3000Rev 1.2"),
                                2520, 1560, 1575, 495);
    Label2->setFont(dialog_look::designFont(11.25));
    // The name and version read as one line: broken, "1.2" would sit alone on
    // the second. Our Gothic face is a little wider than the design's; the
    // label grows to its text and stays inside the frame.
    Label2->setWordWrap(false);
    Label3 = dialog_look::label(this, "Label3", QStringLiteral("2026.12 リリース"),
                                2880, 2400, 1815, 255);
    Label4 = dialog_look::label(this, "Label4",
                                QStringLiteral("イルカ君をクリックすると、このウィンドウが閉じますよ"),
                                360, 2760, 4095, 255);
    for (QLabel *label : {Label2, Label3, Label4})
        dialog_look::setBackground(label, light_cyan);
    for (QLabel *label : {Label1, Label2, Label3, Label4})
        dialog_look::growToText(label);

    // The frame is drawn over the labels' backgrounds, as a shape is.
    Shape1 = new RoundFrame(this);
    Shape1->setObjectName(QStringLiteral("Shape1"));
    Shape1->setGeometry(dialog_look::rect(1920, 1440, 2415, 735));

    Image1 = new Picture(this, [this] { closeByPicture(); });
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(dialog_look::rect(240, 480, 1500, 2145));
    Image1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Image1->setPixmap(QPixmap(QStringLiteral(":/about/dolphin.jpg")));
}

void AboutBox::closeByPicture()
{
    close();
}

void AboutBox::closeEvent(QCloseEvent *event)
{
    // Nothing of the box's own closes it but the dolphin; the window
    // system's close (its title-bar button, Alt+F4) is the desktop's, and
    // closes it as it closes any window.
    event->accept();
}
