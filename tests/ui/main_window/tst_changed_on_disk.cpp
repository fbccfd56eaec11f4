#include "auto_saver.h"
#include "document.h"
#include "file_commands.h"
#include "main_window_fakes.h"
#include "rich_text_box.h"
#include "rtf/rtf.h"

#include <QFileSystemWatcher>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QSaveFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>

// Real windows over real files that another window or program changes.
class TestChangedOnDisk : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;

    static QByteArray rtfOf(const QString &text)
    {
        QTextDocument doc;
        doc.setPlainText(text);
        return rtf::write(doc);
    }

    static QByteArray readAll(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    static void typeInto(FakedMainWindow &form, const QString &text)
    {
        QTextCursor cursor(form->editor()->document());
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(text);
    }

    QString fileWith(const QString &name, const QString &text)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(rtfOf(text)) < 0)
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }

    static void open(FakedMainWindow &form, const QString &path)
    {
        form.dialogs.openAnswers << path;
        form->commands().open();
    }

    // Waits for n more ticks of the window's auto-save clock, each seen by
    // the auto-saver, and for any save they started to end.
    static bool ticks(FakedMainWindow &form, int n)
    {
        int seen = 0;
        const auto counting = connect(&form->timer().clock(), &QTimer::timeout, [&seen] { ++seen; });
        const bool ticked = QTest::qWaitFor([&] { return seen >= n; }, 10000);
        disconnect(counting);
        return ticked && QTest::qWaitFor([&] { return !form->editor()->isSaving(); }, 10000);
    }

    // The window looks at its file again a moment after the file's watch
    // reports a change, once the file has been quiet that long.
    static QTimer *settleTimer(FakedMainWindow &form)
    {
        return form->findChild<QTimer *>(QStringLiteral("fileQuiet"), Qt::FindDirectChildrenOnly);
    }

private Q_SLOTS:
    void initTestCase()
    {
        qputenv("XDG_STATE_HOME", QFile::encodeName(dir.filePath(QStringLiteral("state"))));
    }

    void init() { AutoSaveSettings::program() = {}; }

    // Two windows on one file. The second is warned that the first has it
    // open. The first, left alone, never writes its stale copy over what
    // the second saved: it offers to read the file again instead; once
    // typed into, its auto-save leaves the file alone and says so once.
    void twoWindowsOnOneFile()
    {
        const QString path = fileWith(QStringLiteral("shared.ssf"), QStringLiteral("first version"));
        FakedMainWindow b;
        open(b, path);
        QCOMPARE(b->editor()->toPlainText(), QStringLiteral("first version"));

        FakedMainWindow a;
        a.messages.choices << 0;  // 開く
        open(a, path);
        QCOMPARE(a.messages.buttons.size(), 1);
        QVERIFY(a.messages.shown[0].text.startsWith(QStringLiteral("このファイルは、ほかのペタリオのウィンドウで開かれています")));
        QCOMPARE(a->editor()->toPlainText(), QStringLiteral("first version"));
        typeInto(a, QStringLiteral(" + A's edit"));
        a->commands().save();
        const QByteArray saved = readAll(path);
        QVERIFY(saved.contains("A's edit"));

        AutoSaveSettings::program().save_limit = 2;
        b->timer().setInterval(20);
        QTRY_VERIFY(!b->reloadBar()->isHidden());  // the window is not shown
        QVERIFY(ticks(b, 10));  // the limit reached five times: nothing to write
        QCOMPARE(readAll(path), saved);

        typeInto(b, QStringLiteral(" + B's typing"));
        QTRY_COMPARE(b.messages.shown.size(), 1);
        QCOMPARE(b.messages.shown[0].text, autoSaveSkippedText(path));
        QVERIFY(ticks(b, 10));
        QCOMPARE(b.messages.shown.size(), 1);
        QCOMPARE(readAll(path), saved);
        QCOMPARE(b->document().text_change, qint16(1));
        QVERIFY(autoSaveSkippedText(path).startsWith(b->hintPanel()->text()));
        b->timer().setInterval(0);

        // B's user writes over it on purpose: the file is B's now, the bar goes.
        b.messages.choices << 0;  // 上書き
        b->commands().save();
        QVERIFY(readAll(path).contains("B's typing"));
        QVERIFY(b->reloadBar()->isHidden());
    }

    // Another program rewrites the open file, by renaming a new file into
    // place or by writing into it: the bar offers to read it again, and
    // does. The window's own saves never raise it.
    void reloadBar_data()
    {
        QTest::addColumn<bool>("renamed");
        QTest::newRow("renamed into place") << true;
        QTest::newRow("written in place") << false;
    }

    void reloadBar()
    {
        QFETCH(bool, renamed);
        const QString path = fileWith(QStringLiteral("watched.ssf"), QStringLiteral("before"));
        FakedMainWindow form;
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.form));
        open(form, path);
        typeInto(form, QStringLiteral(" and saved here"));
        auto *watch = form->findChild<QFileSystemWatcher *>();
        QTimer *settle = settleTimer(form);
        QVERIFY(watch);
        QVERIFY2(settle, "the window has no timer to look at its file again after a change");
        QSignalSpy fileNotices(watch, &QFileSystemWatcher::fileChanged);
        QSignalSpy folderNotices(watch, &QFileSystemWatcher::directoryChanged);
        QSignalSpy looks(settle, &QTimer::timeout);
        form->commands().save();
        // The watch reports the window's own save and the window looks at
        // the file again: the bar stays down.
        QTRY_VERIFY(fileNotices.count() + folderNotices.count() > 0);
        QTRY_VERIFY(looks.count() > 0 && !settle->isActive());
        QVERIFY(form->reloadBar()->isHidden());

        if (renamed) {
            QSaveFile other(path);
            QVERIFY(other.open(QIODevice::WriteOnly));
            other.write(rtfOf(QStringLiteral("written elsewhere")));
            QVERIFY(other.commit());
        } else {
            QFile other(path);
            QVERIFY(other.open(QIODevice::WriteOnly | QIODevice::Truncate));
            other.write(rtfOf(QStringLiteral("written elsewhere")));
        }
        QTRY_VERIFY(form->reloadBar()->isVisible());
        QVERIFY(form->editor()->geometry().top() >= form->reloadBar()->geometry().bottom());
        form->reloadBar()->findChild<QPushButton *>(QStringLiteral("reloadButton"))->click();
        QCOMPARE(form->editor()->toPlainText(), QStringLiteral("written elsewhere"));
        QVERIFY(form->reloadBar()->isHidden());
        QVERIFY(form.messages.shown.isEmpty());
        QCOMPARE(form->document().sfile, path);

        // Read again, the file is this window's own: Save asks nothing.
        typeInto(form, QStringLiteral("!"));
        form->commands().save();
        QVERIFY(form.messages.shown.isEmpty());
        QVERIFY(readAll(path).contains("written elsewhere!"));
    }
};

QTEST_MAIN(TestChangedOnDisk)
#include "tst_changed_on_disk.moc"
