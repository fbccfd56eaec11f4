#include "main_window_fakes.h"
#include "qt_file_system.h"
#include "rich_text_box.h"
#include "rtf/rtf.h"

#include <QAction>
#include <QCloseEvent>
#include <QInputMethodEvent>
#include <QTextDocument>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <QThread>
#include <QTimer>

// The real file system, with a disk slow enough that the user gets to do
// things while a save runs. It notes which thread wrote.
class SlowFileSystem : public QtFileSystem
{
public:
    int delayMs = 400;
    QList<QThread *> writers;
    QStringList written;  // the text of each write, in order

    bool writeFile(const QString &path, const QByteArray &bytes, QString *error, FileStamp *stamp) override
    {
        writers << QThread::currentThread();
        QThread::msleep(ulong(delayMs));
        written << QString::fromLatin1(bytes);
        return QtFileSystem::writeFile(path, bytes, error, stamp);
    }
};

// A save writes on a worker while the window goes on: what is typed
// meanwhile is kept (and not taken for saved), and commands asked for
// meanwhile wait their turn.
class TestSaveInBackground : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;

    static QAction *menuItem(MainWindow *form, const char *name)
    {
        return form->findChild<QAction *>(QLatin1String(name));
    }

private Q_SLOTS:
    void initTestCase()
    {
        qputenv("XDG_STATE_HOME", QFile::encodeName(dir.filePath(QStringLiteral("state"))));
    }

    void typingDuringASaveIsKept()
    {
        SlowFileSystem files;
        FakedMainWindow form({}, &files);
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.form));
        const QString path = dir.filePath(QStringLiteral("typing.ssf"));
        form.dialogs.saveAnswers << path;
        form->editor()->setFocus();
        QTest::keyClicks(form->editor(), QStringLiteral("before"));

        QTimer::singleShot(100, form.form, [&] {
            QVERIFY(form->editor()->isSaving());
            QTest::keyClicks(form->editor(), QStringLiteral(" during"));
        });
        menuItem(form.form, "mnu_save")->trigger();
        QVERIFY(!form->editor()->isSaving());
        QCOMPARE(files.writers.size(), 1);
        QVERIFY(files.writers[0] != QThread::currentThread());

        QCOMPARE(form->editor()->toPlainText(), QStringLiteral("before during"));
        RichTextBox reread(files);
        QString error;
        files.delayMs = 0;
        QCOMPARE(reread.loadFile(path, &error), Editor::Loaded::Rtf);
        QCOMPARE(reread.toPlainText(), QStringLiteral("before"));
        // The page holds more than the file: still changed.
        QCOMPARE(form->document().text_change, qint16(1));
        QVERIFY(form->editor()->isModified());
    }

    // Save, then Save again and Exit while the first runs: the second save
    // starts when the first has ended, and Exit comes last, asking nothing
    // since all was saved. The close box waits the same way.
    void commandsWaitForTheSave_data()
    {
        QTest::addColumn<bool>("closeBox");
        QTest::newRow("終了") << false;
        QTest::newRow("close box") << true;
    }

    void commandsWaitForTheSave()
    {
        QFETCH(bool, closeBox);
        SlowFileSystem files;
        FakedMainWindow form({}, &files);
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.form));
        const QString path = dir.filePath(closeBox ? QStringLiteral("close.ssf") : QStringLiteral("exit.ssf"));
        form.dialogs.saveAnswers << path;
        QTest::keyClicks(form->editor(), QStringLiteral("one"));

        QTimer::singleShot(100, form.form, [&] {
            QTest::keyClicks(form->editor(), QStringLiteral(" two"));
            menuItem(form.form, "mnu_save2")->trigger();  // 上書き保存: waits
            if (closeBox)
                form->close();
            else
                menuItem(form.form, "mnu_end")->trigger();
            QVERIFY(!form.form.isNull() && form->isVisible());
        });
        form.dialogs.openAnswers.clear();
        // The page is saved under a name first, so that 上書き保存 has one.
        form->document().ofile = path;
        menuItem(form.form, "mnu_save")->trigger();
        QTRY_VERIFY(form.form.isNull() || !form->isVisible());
        QCOMPARE(files.written.size(), 2);
        QVERIFY(!files.written[0].contains(QLatin1String("two")));
        QVERIFY(files.written[1].contains(QLatin1String("one two")));
        QVERIFY(form.messages.shown.isEmpty());
    }

    // While the page is read for a save, input that comes outside the
    // window system's queue (an input method's text) waits, and lands
    // right after: the page never changes under the writer, and what is
    // typed is neither lost nor taken for saved.
    void inputMethodTextWaitsForTheRead()
    {
        QtFileSystem files;
        RichTextBox editor(files);
        editor.show();
        QString page;
        for (int i = 0; page.size() < 3000000; ++i)
            page += QStringLiteral("切り抜き %1 行目、読みこみ中に入力が来る。\n").arg(i);
        editor.setPlainText(page);
        editor.moveCursor(QTextCursor::End);

        bool duringTheRead = false;
        QString seen;
        QTimer::singleShot(0, &editor, [&] {
            duringTheRead = editor.isSaving();
            QInputMethodEvent commit;
            commit.setCommitString(QStringLiteral("漢字"));
            QCoreApplication::sendEvent(&editor, &commit);
            seen = editor.toPlainText().right(4);
        });
        const QByteArray rtf = editor.buildRtf();
        QVERIFY(duringTheRead);
        QVERIFY(!seen.contains(QStringLiteral("漢字")));
        QTRY_VERIFY(editor.toPlainText().endsWith(QStringLiteral("漢字")));
        QTextDocument written;
        rtf::read(rtf, &written);
        QVERIFY(!written.toPlainText().contains(QStringLiteral("漢字")));
        QVERIFY(written.toPlainText().startsWith(QStringLiteral("切り抜き 0 行目")));
    }

    // While a command waits for the user (the font dialog, the manual's
    // message, the list of earlier versions), the auto-saver's ticks are
    // dropped, as during the file commands; afterwards it goes on.
    void noAutoSaveWhileTheUserIsAsked_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("フォント指定") << "font";
        QTest::newRow("説明書") << "manual";
        QTest::newRow("以前の版...") << "versions";
    }

    void noAutoSaveWhileTheUserIsAsked()
    {
        QFETCH(QString, command);
        QtFileSystem files;
        FakedMainWindow form({}, &files);
        const QString path = dir.filePath(command + QStringLiteral(".ssf"));
        form.dialogs.saveAnswers << path;
        form->commands().saveAs();
        QTextCursor(form->editor()->document()).insertText(QStringLiteral("changed"));
        const QByteArray before = [&] {
            QFile f(path);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();

        AutoSaveSettings::program().save_limit = 1;
        bool savedMeanwhile = true;
        auto meanwhile = [&] {
            form->timer().setInterval(5);
            QTest::qWait(150);
            QFile f(path);
            savedMeanwhile = !f.open(QIODevice::ReadOnly) || f.readAll() != before;
        };
        form.fonts.whileShown = meanwhile;
        form.messages.whileShown = meanwhile;
        if (command == QLatin1String("font"))
            form->toolbarButtonClick(QStringLiteral("フォント指定"));
        else if (command == QLatin1String("manual"))
            form->findChild<QAction *>(QStringLiteral("mnu_manual"))->trigger();
        else
            form->findChild<QAction *>(QStringLiteral("mnu_versions"))->trigger();
        QVERIFY(!savedMeanwhile);
        QTRY_VERIFY(!form->editor()->isModified());  // the clock goes on after
        form->timer().setInterval(0);
        AutoSaveSettings::program() = {};
    }
};

QTEST_MAIN(TestSaveInBackground)
#include "tst_save_in_background.moc"
