/*
 * Opens the About box through AboutBox::showForm() and checks it against its design: fixed size, a
 * frameless tool window with no parent, centred on the primary screen, and the colours, fonts and
 * texts of its labels and picture. The click tests find whichever child lies under a point of the
 * form and click that child, then press Escape and Return, so only a click on the picture may
 * close the box. A closed box is deleted later, so settle() runs that deletion before a test asks
 * whether the box is gone. cleanup() deletes every top-level widget, so no test starts with a box
 * left open by another.
 */
#include "about_box.h"

#include <QGuiApplication>
#include <QImageReader>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QTest>
#include <QCloseEvent>
#include <QSpontaneKeyEvent>

using namespace Qt::StringLiterals;

class TestAboutBox : public QObject
{
    Q_OBJECT

    // Runs what the input before it set going: the calls and events queued
    // so far, then the deletions, so that a box that closed is gone.
    static void settle()
    {
        bool reached = false;
        // A zero-delay timer fires only once the event loop runs again, so by the time it fires,
        // everything queued before it has been handled.
        QTimer::singleShot(0, [&reached] { reached = true; });
        QTRY_VERIFY(reached);
        // Posted deletions are then sent as well, so a box that closed is already deleted and its
        // QPointer null when the test looks.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

private Q_SLOTS:
    void cleanup()
    {
        // showForm() returns an open box instead of making a new one, so a box left over here
        // would carry its state into the next test.
        for (QWidget *w : QApplication::topLevelWidgets())
            delete w;
    }

    void looksAsDesigned()
    {
        AboutBox *form = AboutBox::showForm();
        QVERIFY(QTest::qWaitForWindowExposed(form));
        QCOMPARE(form->size(), QSize(322, 201));
        QVERIFY(form->windowFlags() & Qt::FramelessWindowHint);
        // A tool window stays out of the taskbar.
        QCOMPARE(form->windowType(), Qt::Tool);
        QVERIFY(!form->parentWidget());
        // The box is centred on the screen's whole geometry, not on its available area.
        QCOMPARE(form->geometry().center(),
                 QGuiApplication::primaryScreen()->geometry().center());
        QCOMPARE(form->palette().color(QPalette::Window), QColor(192, 255, 255));

        auto label = [form](const char *name) {
            return form->findChild<QLabel *>(QLatin1StringView(name));
        };
        QCOMPARE(label("Label1")->text(), QStringLiteral("Orvela Works"));
        QCOMPARE(label("Label1")->palette().color(QPalette::Window), QColor(0, 255, 255));
        QCOMPARE(label("Label1")->palette().color(QPalette::WindowText), QColor(0, 0, 255));
        QVERIFY(label("Label1")->font().bold());
        QVERIFY(label("Label1")->font().italic());
        QCOMPARE(label("Label1")->font().pointSizeF(), 20.25);
        QCOMPARE(label("Label2")->text(), QStringLiteral("ペタリオ\u3000Rev 1.2"));
        QCOMPARE(label("Label2")->font().pointSizeF(), 11.25);
        QCOMPARE(label("Label4")->text(),
                 QStringLiteral("イルカ君をクリックすると、このウィンドウが閉じますよ"));
        QVERIFY(!label("Label3")->text().isEmpty());
        // Only Label1 has its own background; the other labels take the form's colour.
        for (const char *name : {"Label2", "Label3", "Label4"})
            QCOMPARE(label(name)->palette().color(QPalette::Window), QColor(192, 255, 255));
        for (QWidget *w : form->findChildren<QWidget *>())
            QCOMPARE(w->focusPolicy(), Qt::NoFocus);

        // Every label shows its whole text in the design's face.
        for (QLabel *l : form->findChildren<QLabel *>()) {
            if (l->text().isEmpty())
                continue;
            // A wrapping label needs the height its text takes at its actual width; any other
            // label needs its size hint's height. One pixel of slack is allowed: a label 20 high
            // passes a need of 21 but fails 22.
            const int needed = l->wordWrap() ? l->heightForWidth(l->width()) : l->sizeHint().height();
            QVERIFY2(needed <= l->height() + 1, qPrintable(l->objectName() + u" is cut off: "_s + QString::number(needed)));
            if (!l->wordWrap())
                QVERIFY2(l->sizeHint().width() <= l->width(), qPrintable(l->objectName() + u" is cut off"_s));
        }

        QLabel *image = form->picture();
        QCOMPARE(image->geometry(), QRect(16, 32, 100, 143));
        // The pixmap is exactly the label's size, so it fills the label.
        QCOMPARE(image->pixmap().size(), QSize(100, 143));
        // QImageReader::format() reads the resource's header, so this checks the data itself and
        // not the file name.
        QCOMPARE(QImageReader(QStringLiteral(":/about/dolphin.jpg")).format(), QByteArray("jpeg"));
    }

    void onlyTheDolphinCloses_data()
    {
        QTest::addColumn<QPoint>("where");
        QTest::addColumn<bool>("closes");
        // Points are in form coordinates. The picture covers x 16 to 115 and y 32 to 174. So x 117
        // lies just outside its right edge, (16, 32) is its top-left pixel, and (66, 100) lies
        // near its centre.
        QTest::newRow("maker") << QPoint(180, 50) << false;
        QTest::newRow("frame edge") << QPoint(128, 120) << false;
        QTest::newRow("name") << QPoint(200, 115) << false;
        QTest::newRow("date") << QPoint(200, 165) << false;
        QTest::newRow("hint") << QPoint(100, 190) << false;
        QTest::newRow("background") << QPoint(5, 5) << false;
        QTest::newRow("just beside the picture") << QPoint(117, 100) << false;
        QTest::newRow("picture middle") << QPoint(66, 100) << true;
        QTest::newRow("picture corner") << QPoint(16, 32) << true;
    }

    void onlyTheDolphinCloses()
    {
        QFETCH(QPoint, where);
        QFETCH(bool, closes);
        QPointer<AboutBox> form = AboutBox::showForm();
        QVERIFY(QTest::qWaitForWindowExposed(form));
        // childAt() returns null over bare background; the click then goes to the form itself,
        // with the point mapped into the target's own coordinates.
        QWidget *target = form->childAt(where);
        if (!target)
            target = form;
        QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(form, where));
        // Escape and Return follow every click, so the rows that stay open also prove that neither
        // key closes the box.
        QTest::keyClick(form, Qt::Key_Escape);
        QTest::keyClick(form, Qt::Key_Return);
        if (closes) {
            // Closing deletes the box, and QTRY_VERIFY waits until the QPointer becomes null.
            QTRY_VERIFY(form.isNull());
        } else {
            settle();
            QVERIFY(!form.isNull());
            QVERIFY(form->isVisible());
        }
    }

    void pressOnPictureReleasedElsewhereDoesNotClose()
    {
        QPointer<AboutBox> form = AboutBox::showForm();
        QVERIFY(QTest::qWaitForWindowExposed(form));
        QLabel *image = form->picture();
        QTest::mousePress(image, Qt::LeftButton, {}, QPoint(50, 70));
        // The release is at x 150, past the picture's width of 100. The box must stay open, so a
        // press alone does not close it.
        QTest::mouseRelease(image, Qt::LeftButton, {}, QPoint(150, 70));
        settle();
        QVERIFY(!form.isNull());
        QVERIFY(form->isVisible());
    }

    // The program ends when its last window goes: an open About box is one.
    void keepsTheProgramRunning()
    {
        QWidget main;
        main.show();
        QPointer<AboutBox> form = AboutBox::showForm();
        QVERIFY(QTest::qWaitForWindowExposed(form));
        bool openAfterMain = false;
        // The main window closes on the first pass of the loop. If the About box did not count as
        // a window, exec() would return right then, before openAfterMain is set.
        QTimer::singleShot(0, &main, &QWidget::close);
        // With form as the timer's context, the lambda is dropped if the box is already deleted.
        // openAfterMain then stays false, and the check after exec() reports it.
        QTimer::singleShot(200, form, [&] {
            openAfterMain = true;
            QTest::mouseClick(form->picture(), Qt::LeftButton, {}, QPoint(50, 70));
        });
        QTimer guard;
        guard.setSingleShot(true);
        // After ten seconds the guard ends the loop with 1, so a box that never closes fails the
        // comparison instead of hanging the test.
        connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(1); });
        guard.start(10000);
        // Ends when the last window closes.
        QCOMPARE(QCoreApplication::exec(), 0);
        QVERIFY2(openAfterMain, "the program ended with the About box open");
        // When exec() returns, the box may be hidden and not yet deleted, so either state passes.
        QVERIFY(form.isNull() || !form->isVisible());
    }

    void showingTwiceGivesOneWindow()
    {
        AboutBox *first = AboutBox::showForm();
        AboutBox *second = AboutBox::showForm();
        QCOMPARE(first, second);
        int forms = 0;
        for (QWidget *w : QApplication::topLevelWidgets())
            forms += qobject_cast<AboutBox *>(w) != nullptr;
        QCOMPARE(forms, 1);
    }

    // The window system's close (its title-bar button, Alt+F4) closes the
    // box as it closes any window; keys of the box's own still don't.
    void theWindowSystemClosesIt()
    {
        QPointer<AboutBox> form = AboutBox::showForm();
        QVERIFY(QTest::qWaitForWindowExposed(form));
        QTest::keyClick(form, Qt::Key_Escape);
        QVERIFY(!form.isNull() && form->isVisible());
        // A close as the window system sends it.
        QCloseEvent close;
        // This marks the event as coming from the window system. The box's own Escape just above
        // left it open, yet this close is accepted.
        QSpontaneKeyEvent::setSpontaneous(&close);
        QCoreApplication::sendEvent(form, &close);
        QVERIFY(close.isAccepted());
    }
};

QTEST_MAIN(TestAboutBox)
#include "tst_about_box.moc"
