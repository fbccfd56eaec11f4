#include "core_rig.h"

#include <QTest>

class TestAutoSaver : public QObject
{
    Q_OBJECT

    struct Rig : CoreRig
    {
        bool typing = true;  // the user changes the page before every tick

        // Ticks n times; returns the tick numbers (from 1) that wrote.
        QList<int> ticks(int n)
        {
            QList<int> wrote;
            for (int i = 1; i <= n; ++i) {
                const int before = fs.writes;
                if (typing)
                    editor.modified = true;
                saver.tick();
                if (fs.writes != before)
                    wrote << i;
            }
            return wrote;
        }
    };

    const QString P = QStringLiteral("/tmp/doc.ssf");

private Q_SLOTS:
    void savesEveryLimitTicks()
    {
        Rig r;
        r.doc.sfile = P;
        QCOMPARE(r.ticks(900), (QList<int>{300, 600, 900}));
        QCOMPARE(r.doc.loop_cnt, qint16(0));
    }

    // Only a page that differs from its file is written: a caret that moved
    // (the flag set, the content not) writes nothing, and the count starts
    // again. What is written clears the flag; ofile and the file list are
    // left alone.
    void writesOnlyWhatChanged_data()
    {
        QTest::addColumn<bool>("modified");
        QTest::addColumn<int>("change");
        QTest::newRow("untouched") << false << 0;
        QTest::newRow("caret moved") << false << 1;
        QTest::newRow("typed into") << true << 1;
    }

    void writesOnlyWhatChanged()
    {
        QFETCH(bool, modified);
        QFETCH(int, change);
        Rig r;
        r.typing = false;
        r.doc = {QStringLiteral("/tmp/open.ssf"), P, qint16(change), 299, {}, {}};
        r.fs.touch(P, "RTF:from disk");
        r.editor.text = QStringLiteral("body");
        r.editor.modified = modified;
        QCOMPARE(r.ticks(1), modified ? QList<int>{1} : QList<int>{});
        QCOMPARE(r.doc.loop_cnt, qint16(0));
        QCOMPARE(r.fs.files.value(P), QByteArray(modified ? "RTF:body" : "RTF:from disk"));
        QCOMPARE(r.doc.text_change, qint16(modified ? 0 : change));
        QCOMPARE(r.editor.modified, false);
        QCOMPARE(r.doc.ofile, QStringLiteral("/tmp/open.ssf"));
        QCOMPARE(r.browser.refreshes, 0);
        QVERIFY(r.messages.shown.isEmpty());
    }

    // Two windows on one file: B opened it, A changed it on disk. B's next
    // auto-save leaves A's file alone, keeps B's page marked changed and
    // says so once, in the status line and one box; a file only touched
    // (same bytes, new time) is no reason to stop.
    void neverWritesOverAChangeMadeElsewhere_data()
    {
        QTest::addColumn<QByteArray>("elsewhere");
        QTest::addColumn<bool>("skipped");
        QTest::newRow("rewritten") << QByteArray("RTF:A's edit") << true;
        QTest::newRow("touched only") << QByteArray("RTF:opened") << false;
    }

    void neverWritesOverAChangeMadeElsewhere()
    {
        QFETCH(QByteArray, elsewhere);
        QFETCH(bool, skipped);
        Rig r;
        QStringList status;
        r.saver.setStatusLine([&](const QString &text) { status << text; });
        r.fs.touch(P, "RTF:opened");
        r.dialogs.openAnswers << P;
        r.commands.open();
        r.fs.touch(P, elsewhere);
        r.settings.save_limit = 1;
        r.editor.type(QStringLiteral(" and B's typing"));
        r.ticks(5);
        if (!skipped) {
            QCOMPARE(r.fs.files.value(P), QByteArray("RTF:opened and B's typing"));
            QVERIFY(r.messages.shown.isEmpty());
            return;
        }
        QCOMPARE(r.fs.files.value(P), elsewhere);
        QCOMPARE(r.fs.writes, 0);
        QCOMPARE(r.doc.text_change, qint16(1));
        QCOMPARE(r.messages.shown.size(), 1);
        QCOMPARE(r.messages.shown[0].text, autoSaveSkippedText(P));
        QCOMPARE(status.size(), 1);
        QVERIFY(r.messages.shown[0].text.startsWith(status[0]));

        // The user saves over it on purpose; the auto-saver then goes on.
        r.messages.choices << 0;  // 上書き
        r.commands.save();
        QCOMPARE(r.fs.files.value(P), QByteArray("RTF:opened and B's typing"));
        r.editor.type(QStringLiteral("!"));
        QCOMPARE(r.ticks(1), QList<int>{1});
        QCOMPARE(r.messages.shown.size(), 2);
    }

    void idleWithoutASavePath()
    {
        Rig r;
        r.doc.loop_cnt = 42;
        QCOMPARE(r.ticks(1000), QList<int>{});
        QCOMPARE(r.doc.loop_cnt, qint16(42));
        // The count carries on from where it stood once a path is set.
        r.doc.sfile = P;
        QCOMPARE(r.ticks(300), QList<int>{258});
    }

    void loweredLimitSavesOnTheNextTick()
    {
        Rig r;
        r.settings.save_limit = 600;
        r.doc.sfile = P;
        QCOMPARE(r.ticks(400), QList<int>{});
        r.settings.save_limit = 180;
        QCOMPARE(r.ticks(1), QList<int>{1});
        QCOMPARE(r.doc.loop_cnt, qint16(0));
    }

    void commandsDoNotResetTheCounter()
    {
        Rig r;
        r.doc = {P, P, 0, 0, {}, {}};
        r.fs.files[P] = "RTF:x";
        r.ticks(100);
        r.commands.save();
        r.dialogs.openAnswers << P;
        r.commands.open();
        r.commands.newDocument();
        r.doc.sfile = P;
        QCOMPARE(r.doc.loop_cnt, qint16(100));
        QCOMPARE(r.ticks(200), QList<int>{200});
    }

    // A failing write keeps the document marked changed, tells the user once
    // for a run of failures, and tells again after a success in between.
    void failuresAreReportedOncePerStreak()
    {
        Rig r;
        r.settings.save_limit = 1;
        r.doc = {QString(), P, 0, 0, {}, {}};
        r.fs.broken << P;
        r.ticks(5);
        QCOMPARE(r.fs.writes, 5);
        QCOMPARE(r.messages.shown.size(), 1);
        QCOMPARE(r.messages.shown[0].title, QStringLiteral("Caution"));
        QVERIFY(r.messages.shown[0].text.contains(P));
        QCOMPARE(r.doc.text_change, qint16(1));

        r.fs.broken.clear();
        r.ticks(1);
        QCOMPARE(r.doc.text_change, qint16(0));
        r.fs.broken << P;
        r.ticks(3);
        QCOMPARE(r.messages.shown.size(), 2);
    }

    // Ticks that come while the failure box is up neither save nor count.
    void noTicksWhileTheFailureBoxIsUp()
    {
        Rig r;
        r.settings.save_limit = 1;
        r.doc.sfile = P;
        r.fs.broken << P;
        int nested = 0;
        r.messages.whileShown = [&] {
            const int before = r.fs.writes;
            r.saver.tick();
            nested += r.fs.writes - before;
        };
        r.ticks(1);
        QCOMPARE(nested, 0);
        QCOMPARE(r.doc.loop_cnt, qint16(0));
    }
};

QTEST_GUILESS_MAIN(TestAutoSaver)
#include "tst_auto_saver.moc"
