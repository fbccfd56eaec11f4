#include "file_browser_pane.h"
#include "main_window_fakes.h"
#include "rich_text_box.h"
#include "twips.h"

#include <QComboBox>
#include <QFontInfo>
#include <QLabel>
#include <QListView>
#include <QMenuBar>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>
#include <QTreeView>

namespace {

// A control's place in twips inside the client area, which on the design's
// platform starts below the menu bar.
QRect twipsRect(MainWindow *form, QWidget *control)
{
    const QPoint topLeft = control->mapTo(form, QPoint(0, 0)) - QPoint(0, form->menuBar()->height());
    return {pixelsToTwips(topLeft.x()), pixelsToTwips(topLeft.y()), pixelsToTwips(control->width()),
            pixelsToTwips(control->height())};
}

QSize clientTwips(MainWindow *form)
{
    return {pixelsToTwips(form->width()), pixelsToTwips(form->height() - form->menuBar()->height())};
}

QWidget *control(MainWindow *form, const QString &name)
{
    if (name == QLatin1String("Toolbar1"))
        return form->toolbar();
    if (name == QLatin1String("Toolbar2"))
        return form->formatBar();
    if (name == QLatin1String("StatusBar1"))
        return form->statusBarPanels();
    return form->findChild<QWidget *>(name);
}

// Resizes the window to an outer size in twips and lets the layout settle.
void resizeOuter(MainWindow *form, int widthTwips, int heightTwips)
{
    const QSize frame = form->frameGeometry().size() - form->size();
    form->resize(QSize(twipsToPixels(widthTwips), twipsToPixels(heightTwips)) - frame);
    QCoreApplication::processEvents();
}

// The format bar's row under the toolbar: the design's controls below it
// keep their places and sizes, that much lower.
constexpr int row2 = 420;

} // namespace

class TestMainWindowLayout : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void controlsAtTheirDesignPlaces_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("place");  // left, top, width, height in twips
        // The editor and the file list reach down to the status bar.
        QTest::newRow("toolbar") << QStringLiteral("Toolbar1") << QRect(0, 0, 9855, 420);
        QTest::newRow("format bar") << QStringLiteral("Toolbar2") << QRect(0, 420, 9855, row2);
        QTest::newRow("drive list") << QStringLiteral("Drive1") << QRect(0, 480 + row2, 2655, 300);
        QTest::newRow("folder list") << QStringLiteral("Dir1") << QRect(0, 840 + row2, 2655, 3450);
        QTest::newRow("file list") << QStringLiteral("File1") << QRect(0, 4320 + row2, 2655, 3690);
        QTest::newRow("editor") << QStringLiteral("RichTextBox1") << QRect(2655, 480 + row2, 7200, 7530);
        QTest::newRow("status bar") << QStringLiteral("StatusBar1") << QRect(0, 8010 + row2, 9855, 255);
    }
    void controlsAtTheirDesignPlaces()
    {
        QFETCH(QString, name);
        QFETCH(QRect, place);
        FakedMainWindow form;
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.form));
        QCOMPARE(clientTwips(form.form), QSize(9855, 8265 + row2));
        QWidget *w = control(form.form, name);
        QVERIFY2(w, qPrintable(name));
        QCOMPARE(twipsRect(form.form, w), place);
    }

    // The format bar's buttons sit in their row, one beside the other,
    // none over another or beyond the window.
    void formatBarButtonsInTheirRow()
    {
        FakedMainWindow form;
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.form));
        QToolBar *bar = form->formatBar();
        QList<QRect> buttons;
        for (QWidget *child : bar->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
            if (child->isVisible() && child->inherits("QToolButton") && child->objectName() != QLatin1String("qt_toolbar_ext_button"))
                buttons << QRect(child->mapTo(form.form, QPoint(0, 0)), child->size());
        }
        QVERIFY2(buttons.size() >= 13, qPrintable(QString::number(buttons.size())));
        const QRect row(bar->mapTo(form.form, QPoint(0, 0)), bar->size());
        for (int i = 0; i < buttons.size(); ++i) {
            QVERIFY(row.contains(buttons.at(i)));
            QVERIFY(buttons.at(i).right() < form->width());
            for (int j = i + 1; j < buttons.size(); ++j)
                QVERIFY(!buttons.at(i).intersects(buttons.at(j)));
        }
        // Nothing of the window lies over the row.
        QVERIFY(form->toolbar()->geometry().bottom() < bar->geometry().top());
        QVERIFY(bar->mapTo(form.form, QPoint(0, bar->height())).y()
                <= form->editor()->mapTo(form.form, QPoint(0, 0)).y());
    }

    void startsAsDesigned()
    {
        FakedMainWindow form;
        form->show();
        QVERIFY(QTest::qWaitForWindowActive(form.form));
        // The title names the page, untitled at start, with the desktop's
        // mark for unsaved changes.
        QCOMPARE(form->windowTitle(), QStringLiteral("無題[*] — ペタリオ"));
        QVERIFY(!form->isWindowModified());
        QVERIFY(!form->windowIcon().isNull());
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(form->editor()));
        // Tab order after the editor: drive list, folder list, (the
        // toolbar's buttons,) file list.
        QStringList order;
        QWidget *next = form->editor();
        while (order.size() < 3) {
            next = next->nextInFocusChain();
            if (next->focusPolicy() & Qt::TabFocus && next->isVisibleTo(form.form)
                && !next->objectName().isEmpty())
                order << next->objectName();
        }
        QCOMPARE(order, QStringList({QStringLiteral("Drive1"), QStringLiteral("Dir1"), QStringLiteral("File1")}));
        QCOMPARE(form->timer().interval(), 1000);
        QCOMPARE(AutoSaveSettings::program().save_limit, 300);
        QVERIFY(form->editor()->toPlainText().isEmpty());
        QCOMPARE(form->document().text_change, qint16(0));
        QCOMPARE(form->hintPanel()->text(), QString());
        const Qt::WindowFlags flags = form->windowFlags();
        QVERIFY(flags & Qt::WindowMinimizeButtonHint);
        QVERIFY(flags & Qt::WindowMaximizeButtonHint);

        // The design's font is drawn with an installed Japanese face.
        const QFont font = form->editor()->font();
        QCOMPARE(font.family(), QStringLiteral("ＭＳ Ｐゴシック"));
        QCOMPARE(font.pointSizeF(), 11.25);
        const QString drawn = QFontInfo(font).family();
        QVERIFY2(drawn == QLatin1String("IPAPGothic") || drawn.startsWith(QLatin1String("Noto Sans CJK")),
                 qPrintable(drawn));
    }

    // After any resize the left column keeps its width, and the editor and
    // the file list end at the window's right edge and at the status bar.
    void layoutFollowsTheWindow_data()
    {
        QTest::addColumn<QSize>("outer");  // twips
        QTest::newRow("wider and taller") << QSize(15000, 11000);
        QTest::newRow("just above the least") << QSize(6000, 8000);
        QTest::newRow("only wider") << QSize(14000, 9500);
        QTest::newRow("big screen") << QSize(28800, 16200);
    }
    void layoutFollowsTheWindow()
    {
        QFETCH(QSize, outer);
        FakedMainWindow form;
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.form));
        resizeOuter(form.form, outer.width(), outer.height());

        const QSize client = clientTwips(form.form);
        const int statusTop = twipsRect(form.form, form->statusBarPanels()).top();
        QCOMPARE(statusTop, client.height() - 255);
        const QRect editor = twipsRect(form.form, form->editor());
        QCOMPARE(editor.left(), 2655);
        QCOMPARE(editor.top(), 480 + row2);
        QCOMPARE(editor.left() + editor.width(), client.width());
        QCOMPARE(editor.top() + editor.height(), statusTop);
        const QRect files = twipsRect(form.form, form->browser()->fileList());
        QCOMPARE(files, QRect(0, 4320 + row2, 2655, statusTop - 4320 - row2));
        QCOMPARE(twipsRect(form.form, form->browser()->folderList()), QRect(0, 840 + row2, 2655, 3450));

        // Lines wrap 25000 twips beyond the editor's visible width.
        QCOMPARE(form->editor()->lineWrapMode(), QTextEdit::FixedPixelWidth);
        QCOMPARE(form->editor()->lineWrapColumnOrWidth(), twipsToPixels(editor.width() + 25000));

        // Status panel 1 keeps at least 6700 twips and takes what CAPS and
        // INS (1440 each) leave; in a narrow window they go past the edge.
        const QRect hint = twipsRect(form.form, form->hintPanel());
        const QRect caps = twipsRect(form.form, form->capsPanel());
        const QRect ins = twipsRect(form.form, form->insertPanel());
        QVERIFY2(hint.width() >= 6700 - 15, qPrintable(QString::number(hint.width())));
        QVERIFY(qAbs(caps.width() - 1440) <= 15 && qAbs(ins.width() - 1440) <= 15);
        QVERIFY(qAbs(caps.left() - (hint.left() + hint.width())) <= 15);
        QVERIFY(qAbs(ins.left() - (caps.left() + caps.width())) <= 15);
        if (client.width() >= 6700 + 2 * 1440 + 60)
            QVERIFY(qAbs(ins.left() + ins.width() - client.width()) <= 60);
    }

    void neverSmallerThanTheLeast_data()
    {
        QTest::addColumn<QSize>("asked");  // outer, twips
        QTest::newRow("too narrow") << QSize(3000, 9000);
        QTest::newRow("too low") << QSize(9000, 4000);
        QTest::newRow("both") << QSize(1500, 1500);
    }
    void neverSmallerThanTheLeast()
    {
        QFETCH(QSize, asked);
        FakedMainWindow form;
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.form));
        resizeOuter(form.form, asked.width(), asked.height());
        const QSize outer = form->frameGeometry().size();
        QVERIFY2(pixelsToTwips(outer.width()) >= 6000, qPrintable(QString::number(outer.width())));
        QVERIFY2(pixelsToTwips(outer.height()) >= 8000, qPrintable(QString::number(outer.height())));
        // Where a side was large enough it is left as asked.
        if (asked.width() >= 6000)
            QCOMPARE(pixelsToTwips(outer.width()), asked.width());
        if (asked.height() >= 8000)
            QCOMPARE(pixelsToTwips(outer.height()), asked.height());
        // The layout still fills the window.
        const QRect editor = twipsRect(form.form, form->editor());
        QCOMPARE(editor.left() + editor.width(), clientTwips(form.form).width());
    }

    void minimisedAndRestoredKeepsTheLayout()
    {
        FakedMainWindow form;
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.form));
        resizeOuter(form.form, 12000, 9000);
        const QRect editor = form->editor()->geometry();
        const QRect files = form->browser()->fileList()->geometry();
        const int wrap = form->editor()->lineWrapColumnOrWidth();

        form->showMinimized();
        QTRY_VERIFY(form->isMinimized());
        form->showNormal();
        QTRY_VERIFY(!form->isMinimized());
        QCOMPARE(form->editor()->geometry(), editor);
        QCOMPARE(form->browser()->fileList()->geometry(), files);
        QCOMPARE(form->editor()->lineWrapColumnOrWidth(), wrap);
    }

    void maximisedFillsTheScreen()
    {
        FakedMainWindow form;
        form->showMaximized();
        QVERIFY(QTest::qWaitForWindowExposed(form.form));
        QTRY_VERIFY(form->isMaximized());
        const QSize client = clientTwips(form.form);
        QVERIFY(client.width() > 9855);
        const QRect editor = twipsRect(form.form, form->editor());
        QCOMPARE(editor.width(), client.width() - 2655);
        QCOMPARE(editor.top() + editor.height(), client.height() - 255);
    }
};

QTEST_MAIN(TestMainWindowLayout)
#include "tst_main_window_layout.moc"
