/*
 * Checks the main window against common desktop-editor habits: the title, the shortcut keys, the
 * side pane's width, line wrapping, the recent files, dropped files and exports. Each test builds
 * a FakedMainWindow whose file dialogs and message boxes answer from queues the test fills
 * (dialogs.openAnswers, messages.answers, messages.choices). The tests write real files into one
 * QTemporaryDir through fileWith and rtfOf. They then drive the window with its own methods,
 * simulated keys and mouse, or hand-built drag and drop events. init empties QSettings before each
 * test, so a "next" window only sees settings written earlier in the same test.
 */
#include "file_browser_pane.h"
#include "main_window_fakes.h"
#include "rich_text_box.h"
#include "rtf/rtf.h"

#include <QAction>
#include <QImage>
#include <QDir>
#include <QDropEvent>
#include <QListView>
#include <QMimeData>
#include <QToolBar>
#include <QUrl>
#include <QMenu>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>

// What a desktop editor's user expects where the design is silent: the
// file in the title, the keys, the recent files, a file handed over.
class TestDesktopHabits : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;

    // A short write is fatal, not just a failed open, so a test never runs against a half-written
    // file; empty bytes write 0 of 0 and pass.
    QString fileWith(const QString &name, const QByteArray &bytes)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }

    // Turns plain text into RTF bytes, so a file opened later shows exactly this text in the
    // editor.
    static QByteArray rtfOf(const QString &text)
    {
        QTextDocument doc;
        doc.setPlainText(text);
        return rtf::write(doc);
    }

    // The window must be active before keys and drags are sent, because they go to the focused
    // widget.
    static void showActive(FakedMainWindow &form)
    {
        form->show();
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form.form));
    }

private Q_SLOTS:
    void init()
    {
        // Clears the recent files, the pane width, the folder and the wrap choice left by earlier
        // tests.
        QSettings().clear();
    }

    // The title names the page: its file, an imported file as a copy, or
    // 無題; the desktop's mark shows unsaved changes.
    void titleNamesThePage_data()
    {
        // The title column uses "[*]", the place Qt fills with the modified mark; the "missing"
        // row has no name and opens a path that does not exist.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("title");
        QTest::newRow("scrap file") << "clips.ssf" << rtfOf(QStringLiteral("x")) << "clips.ssf[*] — ペタリオ";
        QTest::newRow("imported text") << "notes.txt" << QByteArray("plain") << "notes.txt（読み込み）[*] — ペタリオ";
        QTest::newRow("missing") << "" << QByteArray() << "無題[*] — ペタリオ";
    }

    void titleNamesThePage()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, title);
        FakedMainWindow form;
        // An empty name opens gone.ssf, which is never created, so the window reports it and
        // starts untitled.
        form->openFile(name.isEmpty() ? dir.filePath(QStringLiteral("gone.ssf")) : fileWith(name, bytes));
        QCOMPARE(form->windowTitle(), title);
        QVERIFY(!form->isWindowModified());
        QTextCursor(form->editor()->document()).insertText(QStringLiteral("typed "));
        QVERIFY(form->isWindowModified());
        // Only the scrap file is saved; after saving, the mark must go.
        if (name == QLatin1String("clips.ssf")) {
            form->commands().save();
            QVERIFY(!form->isWindowModified());
        } else {
            // A file that isn't there is said, and the page starts empty.
            QCOMPARE(form.messages.shown.size(), name.isEmpty() ? 1 : 0);
        }
    }

    // The keys of the desktop, each to its command.
    void keys_data()
    {
        // "titled" opens keys.ssf before the key is pressed; "seen" is the outcome label the chain
        // below must produce.
        QTest::addColumn<QKeySequence>("key");
        QTest::addColumn<bool>("titled");
        QTest::addColumn<QString>("seen");
        QTest::newRow("Ctrl+O") << QKeySequence(QKeySequence::Open) << false << "open dialog";
        QTest::newRow("Ctrl+Shift+S") << QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S) << true << "save dialog";
        QTest::newRow("Ctrl+S, titled") << QKeySequence(QKeySequence::Save) << true << "written";
        QTest::newRow("Ctrl+S, untitled") << QKeySequence(QKeySequence::Save) << false << "save dialog";
        QTest::newRow("Ctrl+N") << QKeySequence(QKeySequence::New) << true << "emptied";
        QTest::newRow("Ctrl+Q") << QKeySequence(Qt::CTRL | Qt::Key_Q) << false << "closed";
        QTest::newRow("Ctrl+Y") << QKeySequence(Qt::CTRL | Qt::Key_Y) << false << "redone";
    }

    void keys()
    {
        QFETCH(QKeySequence, key);
        QFETCH(bool, titled);
        QFETCH(QString, seen);
        FakedMainWindow form;
        showActive(form);
        const QString path = fileWith(QStringLiteral("keys.ssf"), rtfOf(QStringLiteral("on disk")));
        if (titled)
            form->openFile(path);
        form->editor()->setFocus();
        QTest::keyClicks(form->editor(), QStringLiteral("abc"));
        // Typing and then undoing leaves a step for Ctrl+Y to redo, so the redo row sees the text
        // change.
        QTest::keyClick(form->editor(), Qt::Key_Z, Qt::ControlModifier);  // undo the last typing
        const QString beforeKey = form->editor()->toPlainText();
        // Two Ok answers are queued, so a command that asks about the typed changes goes ahead
        // instead of waiting on the question.
        form.messages.answers << MessageBox::Ok << MessageBox::Ok;
        QTest::keySequence(form->editor(), key);  // where the user types

        // The checks run in order: a window that was closed or deleted comes first, since
        // form.form may then be null. Next come a dialog, then an empty page, then changed text.
        // "written" is last and needs the file on disk with no unsaved mark.
        QString got;
        if (form.form.isNull() || !form->isVisible())
            got = QStringLiteral("closed");
        else if (!form.dialogs.asked.isEmpty())
            got = form.dialogs.asked.first() + QStringLiteral(" dialog");
        else if (form->editor()->toPlainText().isEmpty())
            got = QStringLiteral("emptied");
        else if (form->editor()->toPlainText() != beforeKey)
            got = QStringLiteral("redone");
        else if (titled && QFile(path).size() > 0 && !form->isWindowModified())
            got = QStringLiteral("written");
        QCOMPARE(got, seen);
    }

    // The last ten files, newest first; one that is gone is greyed.
    // The side pane's edge follows the mouse, within bounds that leave both
    // the pane and the page usable; the width and the folder come back at
    // the next start (a new window reading the same settings).
    void sidePaneWidthAndFolderComeBack_data()
    {
        // 5000 pixels is far wider than the window, so that row only checks that the page keeps at
        // least 100 pixels.
        QTest::addColumn<int>("dragBy");
        QTest::addColumn<bool>("tooWide");
        QTest::newRow("wider") << 120 << false;
        QTest::newRow("narrower") << -60 << false;
        QTest::newRow("past the page") << 5000 << true;
    }

    void sidePaneWidthAndFolderComeBack()
    {
        QFETCH(int, dragBy);
        QFETCH(bool, tooWide);
        const QString folder = dir.filePath(QStringLiteral("folder"));
        QVERIFY(QDir().mkpath(folder));
        // Declared outside the inner block, so the second window can be compared with what the
        // first one ended at.
        int width = 0;
        {
            FakedMainWindow form;
            showActive(form);
            const int before = form->sidePaneWidth();
            QCOMPARE(form->browser()->fileList()->width(), before);
            QWidget *edge = form->sidePaneEdge();
            // The grip is the middle of the edge, 20 pixels down; press, move and release all use
            // the same vertical offset.
            const QPoint grip(edge->width() / 2, 20);
            QTest::mousePress(edge, Qt::LeftButton, {}, grip);
            QTest::mouseMove(edge, grip + QPoint(dragBy, 0));
            QTest::mouseRelease(edge, Qt::LeftButton, {}, grip + QPoint(dragBy, 0));
            width = form->sidePaneWidth();
            if (tooWide)
                QVERIFY2(form->editor()->width() >= 100, "the page was pushed out of the window");
            else
                QCOMPARE(width, before + dragBy);
            QCOMPARE(form->browser()->fileList()->width(), width);
            // The page starts exactly at the pane's edge, so its x equals the pane's width.
            QCOMPARE(form->editor()->x(), width);
            QVERIFY(form->browser()->setFolder(folder));
            // The block's end then destroys this window before the next one reads the same
            // settings.
            form->close();
        }
        FakedMainWindow next;
        // restorePlace reads back the saved width and folder before the window is shown.
        next->restorePlace();
        showActive(next);
        QCOMPARE(next->sidePaneWidth(), width);
        QCOMPARE(next->editor()->x(), width);
        QCOMPARE(next->browser()->folderPath(), folder);
    }

    // The page never wraps unless the user asks 表示 → 右端で折り返す; the
    // choice comes back with the next window.
    void wrapAtTheWindowEdgeOnRequest()
    {
        // 400 wide characters on one line, enough that an unwrapped line is more than twice the
        // page's width.
        const QString line = QString(400, QChar(u'あ'));
        // Runs true first and then false. Each round checks that the menu item starts where the
        // round before left it, because init clears settings only between test functions.
        for (const bool wrap : {true, false}) {
            {
                FakedMainWindow form;
                showActive(form);
                QAction *action = form->findChild<QAction *>(QStringLiteral("mnu_wrap"));
                QVERIFY(action);
                QCOMPARE(action->isChecked(), !wrap);  // as the previous round left it
                if (action->isChecked() != wrap)
                    action->trigger();
            }
            FakedMainWindow next;
            showActive(next);
            next->editor()->setPlainText(line);
            const int pageWidth = next->editor()->viewport()->width();
            const qreal textWidth = next->editor()->document()->size().width();
            QCOMPARE(next->editor()->lineWrapMode(),
                     wrap ? QTextEdit::WidgetWidth : QTextEdit::FixedPixelWidth);
            // When wrapped, the text fits the viewport; when not wrapped, it must overflow well
            // past it.
            QVERIFY2(wrap ? textWidth <= pageWidth : textWidth > pageWidth * 2,
                     qPrintable(QStringLiteral("text %1 wide in a page %2 wide").arg(textWidth).arg(pageWidth)));
        }
    }

    void recentFiles()
    {
        FakedMainWindow form;
        const QString a = fileWith(QStringLiteral("a.ssf"), rtfOf(QStringLiteral("a")));
        const QString b = fileWith(QStringLiteral("b.ssf"), rtfOf(QStringLiteral("b")));
        form->openFile(a);
        form->openFile(b);
        // a.ssf is deleted after it was opened, so its menu entry must show as greyed.
        QVERIFY(QFile::remove(a));
        auto *recent = form->findChild<QMenu *>(QStringLiteral("mnu_recent"));
        QVERIFY(recent);
        // Emitting aboutToShow fills the menu, as opening it would, so it reflects a.ssf being
        // gone.
        Q_EMIT recent->aboutToShow();
        const QList<QAction *> items = recent->actions();
        QCOMPARE(items.size(), 2);
        QCOMPARE(items[0]->text(), QStringLiteral("b.ssf"));
        QVERIFY(items[0]->isEnabled());
        QCOMPARE(items[1]->text(), QStringLiteral("a.ssf"));
        QVERIFY(!items[1]->isEnabled());

        // Chosen, a recent file opens as Open would.
        form->commands().newDocument();
        items[0]->trigger();
        QCOMPARE(form->document().ofile, b);

        // Twelve more files on top of the two already there; the menu keeps ten, with the newest
        // (n11) first.
        for (int i = 0; i < 12; ++i)
            form->openFile(fileWith(QStringLiteral("n%1.ssf").arg(i), rtfOf(QStringLiteral("n"))));
        Q_EMIT recent->aboutToShow();
        QCOMPARE(recent->actions().size(), 10);
        QCOMPARE(recent->actions().first()->text(), QStringLiteral("n11.ssf"));
    }

    // The open file is highlighted in the file list when its folder shows.
    void fileListHighlightsTheOpenFile()
    {
        FakedMainWindow form;
        const QString path = fileWith(QStringLiteral("shown.ssf"), rtfOf(QStringLiteral("s")));
        fileWith(QStringLiteral("other.ssf"), rtfOf(QStringLiteral("o")));
        // The folder is set before the file is opened. The list reads its folder later, so the
        // highlight is awaited with QTRY.
        QVERIFY(form->browser()->setFolder(dir.path()));
        form->openFile(path);
        QTRY_COMPARE(form->browser()->fileName(), QStringLiteral("shown.ssf"));
    }

    // A scrap or RTF file dropped on the file list or the toolbar opens as
    // Open would; other files are not taken there.
    void droppedFilesOpen_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("onToolbar");
        QTest::addColumn<bool>("opens");
        // Every dropped file holds RTF whatever its name, so only the extension decides if it is
        // taken.
        QTest::newRow("scrap file on the file list") << "drop.ssf" << false << true;
        QTest::newRow("RTF file on the toolbar") << "drop.rtf" << true << true;
        QTest::newRow("text file on the file list") << "drop.txt" << false << false;
    }

    void droppedFilesOpen()
    {
        QFETCH(QString, name);
        QFETCH(bool, onToolbar);
        QFETCH(bool, opens);
        FakedMainWindow form;
        showActive(form);
        const QString path = fileWith(name, rtfOf(QStringLiteral("dropped")));
        // Item views take drops on their viewport, not on the view itself.
        QWidget *target = onToolbar ? static_cast<QWidget *>(form->toolbar())
                                    : form->browser()->fileList()->viewport();
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(path)});
        const QPoint at(target->width() / 2, target->height() / 2);
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &enter);
        // Whether the drag enter is accepted is the whole answer; a refused file never reaches the
        // drop.
        QCOMPARE(enter.isAccepted(), opens);
        if (!opens)
            return;
        QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &drop);
        QCOMPARE(form->editor()->toPlainText(), QStringLiteral("dropped"));
        QCOMPARE(form->document().ofile, path);
    }

    // エクスポート: a PDF, and HTML that carries its pictures inside it.
    void exports()
    {
        FakedMainWindow form;
        QTextCursor cursor(form->editor()->document());
        cursor.insertText(QStringLiteral("書き出す切り抜き "));
        // An 8 by 8 image is registered under the name "pic1" and inserted, so the HTML must carry
        // it inside the file and not refer to that name.
        QImage picture(8, 8, QImage::Format_RGB32);
        picture.fill(Qt::red);
        form->editor()->document()->addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("pic1")), picture);
        cursor.insertImage(QStringLiteral("pic1"));

        const QString pdf = dir.filePath(QStringLiteral("page.pdf"));
        QVERIFY(form->exportPage(MainWindow::Export::Pdf, pdf));
        QFile p(pdf);
        QVERIFY(p.open(QIODevice::ReadOnly));
        // A PDF file starts with these five bytes.
        QVERIFY(p.read(5) == "%PDF-");

        const QString html = dir.filePath(QStringLiteral("page.html"));
        QVERIFY(form->exportPage(MainWindow::Export::Html, html));
        QFile h(html);
        QVERIFY(h.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(h.readAll());
        QVERIFY(text.contains(QStringLiteral("書き出す切り抜き")));
        QVERIFY(text.contains(QStringLiteral("src=\"data:image/png;base64,")));
        QVERIFY(!text.contains(QStringLiteral("src=\"pic1\"")));

        // A place that can't be written is said, as a failed save is.
        QVERIFY(!form->exportPage(MainWindow::Export::Html, dir.filePath(QStringLiteral("no/such/folder/x.html"))));
        QCOMPARE(form.messages.shown.size(), 1);
    }
};

// QTEST_MAIN supplies main, and the moc include is needed because the Q_OBJECT class is declared
// in this .cpp file.
QTEST_MAIN(TestDesktopHabits)
#include "tst_desktop_habits.moc"
