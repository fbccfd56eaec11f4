#include "core_rig.h"

#include <QTest>

// The file commands over fake seams: what they ask, what they show, what
// they write and what the document record holds afterwards.
class TestFileCommands : public QObject
{
    Q_OBJECT

    struct Rig : CoreRig
    {
        void run(const QString &command)
        {
            if (command == QLatin1String("new")) commands.newDocument();
            else if (command == QLatin1String("open")) commands.open();
            else if (command == QLatin1String("list")) commands.openFromList();
            else if (command == QLatin1String("saveas")) commands.saveAs();
            else if (command == QLatin1String("save")) commands.save();
            else if (command == QLatin1String("exit")) commands.exit();
            else QFAIL("unknown command");
        }
    };

    const QString P = QStringLiteral("/home/user/docs/a.ssf");
    const QString Q = QStringLiteral("/home/user/docs/b.ssf");

private Q_SLOTS:
    void confirmation_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("question");
        QTest::newRow("new") << "new" << "データが変更されています、破棄してもいいですか？";
        QTest::newRow("open") << "open" << "データが変更されていますけど、それでも開きますか？";
        QTest::newRow("open from list") << "list" << "データが変更されています、読みこんでいいですか？";
        QTest::newRow("exit") << "exit" << "データが変更されていますけど、それでも終了しますか？";
    }

    // A changed document asks before it is dropped; Cancel changes nothing
    // at all; a clean document is never asked about.
    void confirmation()
    {
        QFETCH(QString, command);
        QFETCH(QString, question);

        Rig cancelled;
        cancelled.fs.files[P] = "RTF:other";
        cancelled.dialogs.openAnswers << P;
        cancelled.browser.file = QStringLiteral("a.ssf");
        cancelled.doc = {QStringLiteral("/x/old.ssf"), QStringLiteral("/x/old2.ssf"), 1, 7, {}, {}};
        cancelled.editor.text = QStringLiteral("typed");
        cancelled.messages.answers << MessageBox::Cancel;
        cancelled.run(command);
        QCOMPARE(cancelled.messages.shown.size(), 1);
        QCOMPARE(cancelled.messages.shown[0].text, question);
        QCOMPARE(cancelled.messages.shown[0].title, QStringLiteral("Caution"));
        QCOMPARE(cancelled.messages.shown[0].style, 49);
        QCOMPARE(cancelled.doc.ofile, QStringLiteral("/x/old.ssf"));
        QCOMPARE(cancelled.doc.sfile, QStringLiteral("/x/old2.ssf"));
        QCOMPARE(cancelled.doc.text_change, qint16(1));
        QCOMPARE(cancelled.doc.loop_cnt, qint16(7));
        QCOMPARE(cancelled.editor.text, QStringLiteral("typed"));
        QVERIFY(cancelled.editor.calls.isEmpty());
        QVERIFY(cancelled.dialogs.filters.isEmpty());
        QCOMPARE(cancelled.timer.ms, 1000);
        QCOMPARE(cancelled.window.unloads, 0);

        for (qint16 change : {qint16(1), qint16(0)}) {
            Rig go;
            go.fs.files[P] = "RTF:other";
            go.dialogs.openAnswers << P;
            go.browser.folder = QStringLiteral("/home/user/docs");
            go.browser.file = QStringLiteral("a.ssf");
            go.doc.text_change = change;
            go.run(command);
            QCOMPARE(go.messages.shown.size(), change == 1 ? 1 : 0);
            if (command == QLatin1String("exit")) {
                QCOMPARE(go.timer.ms, 0);
                QCOMPARE(go.window.unloads, 1);
            } else if (command == QLatin1String("new")) {
                QCOMPARE(go.editor.calls, QList<QString>{QStringLiteral("clear")});
                QCOMPARE(go.doc.text_change, qint16(0));
            } else {
                QCOMPARE(go.editor.text, QStringLiteral("other"));
                QCOMPARE(go.doc.ofile, P);
                QCOMPARE(go.doc.text_change, qint16(0));
            }
        }
    }

    void newClearsPathsButNotTheCounter()
    {
        Rig r;
        r.doc = {P, Q, 0, 123, {}, {}};
        r.editor.text = QStringLiteral("something");
        r.commands.newDocument();
        QCOMPARE(r.editor.text, QString());
        QCOMPARE(r.doc.ofile, QString());
        QCOMPARE(r.doc.sfile, QString());
        QCOMPARE(r.doc.loop_cnt, qint16(123));
    }

    void openAsksWithTheScrapFileFilter()
    {
        Rig r;
        r.fs.files[P] = "RTF:hello";
        r.dialogs.openAnswers << P;
        r.commands.open();
        QCOMPARE(r.dialogs.filters, QList<QString>{QStringLiteral("スクラップ・ファイル (*.ssf)|*.ssf|")});
        QCOMPARE(r.doc.ofile, P);
        QCOMPARE(r.doc.sfile, P);
        QCOMPARE(r.editor.text, QStringLiteral("hello"));
    }

    // A cancelled open dialog empties the open path only; the editor and the
    // save path stay.
    void openCancelled()
    {
        Rig r;
        r.doc = {P, Q, 0, 0, {}, {}};
        r.editor.text = QStringLiteral("kept");
        r.commands.open();
        QCOMPARE(r.doc.ofile, QString());
        QCOMPARE(r.doc.sfile, Q);
        QCOMPARE(r.editor.text, QStringLiteral("kept"));
        QVERIFY(r.editor.calls.isEmpty());
    }

    void openFromListComposesThePath_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("path");
        QTest::newRow("folder") << "/home/user/docs" << "/home/user/docs/a.ssf";
        QTest::newRow("root keeps both separators") << "/" << "//a.ssf";
    }

    void openFromListComposesThePath()
    {
        QFETCH(QString, folder);
        QFETCH(QString, path);
        Rig r;
        r.fs.files[path] = "RTF:listed";
        r.browser.folder = folder;
        r.browser.file = QStringLiteral("a.ssf");
        r.commands.openFromList();
        QCOMPARE(r.doc.ofile, path);
        QCOMPARE(r.doc.sfile, path);
        QCOMPARE(r.editor.calls, (QList<QString>{QStringLiteral("refresh"), QStringLiteral("load ") + path}));
        QCOMPARE(r.editor.text, QStringLiteral("listed"));
        QCOMPARE(r.doc.text_change, qint16(0));
    }

    void saveAsToANewFile()
    {
        Rig r;
        r.doc = {P, P, 1, 0, {}, {}};
        r.editor.text = QStringLiteral("body");
        r.dialogs.saveAnswers << Q;
        r.commands.saveAs();
        QCOMPARE(r.fs.files.value(Q), QByteArray("RTF:body"));
        QCOMPARE(r.doc.sfile, Q);
        QCOMPARE(r.doc.ofile, P);
        QCOMPARE(r.doc.text_change, qint16(0));
        QCOMPARE(r.browser.refreshes, 1);
        QVERIFY(r.messages.shown.isEmpty());
    }

    void saveAsOverwriteQuestion_data()
    {
        QTest::addColumn<int>("answer");
        QTest::newRow("OK") << int(MessageBox::Ok);
        QTest::newRow("Cancel") << int(MessageBox::Cancel);
    }

    // Declining the overwrite writes nothing and puts the previous save path
    // back, so the auto-saver can't write to the declined file either.
    void saveAsOverwriteQuestion()
    {
        QFETCH(int, answer);
        Rig r;
        r.doc = {P, P, 1, 0, {}, {}};
        r.editor.text = QStringLiteral("new");
        r.fs.files[Q] = "RTF:precious";
        r.dialogs.saveAnswers << Q;
        r.messages.answers << answer;
        r.commands.saveAs();
        QCOMPARE(r.messages.shown.size(), 1);
        QCOMPARE(r.messages.shown[0].text, QStringLiteral("同名のファイルが存在します、上書きしてもいいですか？"));
        QCOMPARE(r.messages.shown[0].style, 49);
        if (answer == MessageBox::Cancel) {
            QCOMPARE(r.fs.files.value(Q), QByteArray("RTF:precious"));
            QCOMPARE(r.doc.sfile, P);
            QCOMPARE(r.doc.text_change, qint16(1));
            r.settings.save_limit = 1;
            r.editor.modified = true;
            r.saver.tick();
            QCOMPARE(r.fs.files.value(Q), QByteArray("RTF:precious"));
            QCOMPARE(r.fs.files.value(P), QByteArray("RTF:new"));
        } else {
            QCOMPARE(r.fs.files.value(Q), QByteArray("RTF:new"));
            QCOMPARE(r.doc.sfile, Q);
            QCOMPARE(r.doc.text_change, qint16(0));
        }
    }

    // A cancelled save dialog empties the save path: the auto-saver idles.
    void saveAsCancelled()
    {
        Rig r;
        r.doc = {P, P, 1, 5, {}, {}};
        r.commands.saveAs();
        QCOMPARE(r.doc.sfile, QString());
        QCOMPARE(r.doc.text_change, qint16(1));
        QCOMPARE(r.fs.writes, 0);
        r.settings.save_limit = 1;
        r.saver.tick();
        QCOMPARE(r.fs.writes, 0);
        QCOMPARE(r.doc.loop_cnt, qint16(5));
    }

    void saveWithoutAnOpenPathAsksForAName()
    {
        Rig r;
        r.doc = {QString(), Q, 1, 0, {}, {}};  // saved elsewhere from an untitled document
        r.commands.save();
        QCOMPARE(r.messages.shown.size(), 1);
        QCOMPARE(r.messages.shown[0].text, QStringLiteral("ファイル名を指定してください"));
        QCOMPARE(r.messages.shown[0].title, QStringLiteral("Caution"));
        QCOMPARE(r.messages.shown[0].style, 48);
        QCOMPARE(r.fs.writes, 0);
        QCOMPARE(r.doc.sfile, Q);
        QCOMPARE(r.doc.text_change, qint16(1));
    }

    // Walks the document through every state of its life and checks the
    // record and the disk after each step.
    void stateTable()
    {
        Rig r;
        r.fs.files[P] = "RTF:from P";
        r.editor.text = QStringLiteral("typed");

        r.dialogs.saveAnswers << Q;  // Untitled -> Untitled, saved
        r.commands.saveAs();
        QCOMPARE(r.doc.ofile, QString());
        QCOMPARE(r.doc.sfile, Q);
        QCOMPARE(r.fs.files.value(Q), QByteArray("RTF:typed"));

        r.dialogs.openAnswers << P;  // -> Opened
        r.commands.open();
        QCOMPARE(r.doc.ofile, P);
        QCOMPARE(r.doc.sfile, P);

        r.editor.text = QStringLiteral("edited");
        r.doc.text_change = 1;
        r.fs.files.remove(Q);
        r.dialogs.saveAnswers << Q;  // -> Opened, saved elsewhere
        r.commands.saveAs();
        QCOMPARE(r.doc.ofile, P);
        QCOMPARE(r.doc.sfile, Q);

        r.editor.text = QStringLiteral("edited again");
        r.commands.save();  // Save goes back to the file that was opened
        QCOMPARE(r.doc.sfile, P);
        QCOMPARE(r.fs.files.value(P), QByteArray("RTF:edited again"));
        QCOMPARE(r.fs.files.value(Q), QByteArray("RTF:edited"));
        QCOMPARE(r.doc.text_change, qint16(0));

        r.commands.newDocument();  // -> Untitled
        QCOMPARE(r.doc.ofile, QString());
        QCOMPARE(r.doc.sfile, QString());
    }

    void exitStopsTheTimerThenUnloads_data()
    {
        QTest::addColumn<qint16>("change");
        QTest::newRow("unchanged") << qint16(0);
        QTest::newRow("changed, OK to the question") << qint16(1);
    }

    // The clock stops before the window goes: a tick between the two
    // would auto-save a window that is being unloaded.
    void exitStopsTheTimerThenUnloads()
    {
        QFETCH(qint16, change);
        Rig r;
        CallLog calls;
        r.timer.log = &calls;
        r.window.log = &calls;
        r.doc.text_change = change;
        r.commands.exit();
        QCOMPARE(calls, CallLog({QStringLiteral("interval 0"), QStringLiteral("unload")}));
        QCOMPARE(r.messages.shown.size(), int(change));
    }

    void failedSave_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("save") << "save";
        QTest::newRow("save as") << "saveas";
    }

    // A save that fails is not taken for a success: the document stays
    // changed and the user is told where and why.
    void failedSave()
    {
        QFETCH(QString, command);
        Rig r;
        r.doc = {P, P, 0, 0, {}, {}};
        r.fs.broken << P;
        r.dialogs.saveAnswers << P;
        r.messages.answers << MessageBox::Ok << MessageBox::Ok;  // overwrite? then the failure
        r.fs.files[P] = "RTF:old";
        r.run(command);
        QCOMPARE(r.doc.text_change, qint16(1));
        QCOMPARE(r.fs.files.value(P), QByteArray("RTF:old"));
        const auto &last = r.messages.shown.last();
        QCOMPARE(last.title, QStringLiteral("Caution"));
        QCOMPARE(last.style, 48);
        QVERIFY2(last.text.contains(P), qPrintable(last.text));
        QVERIFY2(last.text.contains(QStringLiteral("No space left on device")), qPrintable(last.text));
    }

    void failedLoad_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QByteArray>("content");  // empty: the file is missing
        QTest::newRow("open, missing") << "open" << QByteArray();
        QTest::newRow("open, unreadable") << "open" << QByteArray("BIN:xx");
        QTest::newRow("list, missing") << "list" << QByteArray();
        QTest::newRow("list, unreadable") << "list" << QByteArray("BIN:xx");
    }

    // A file that can't be loaded leaves everything as it was, and neither
    // Save nor the auto-saver can then write over it.
    void failedLoad()
    {
        QFETCH(QString, command);
        QFETCH(QByteArray, content);
        Rig r;
        const QString bad = QStringLiteral("/home/user/docs/bad.ssf");
        if (!content.isEmpty())
            r.fs.files[bad] = content;
        r.dialogs.openAnswers << bad;
        r.browser.file = QStringLiteral("bad.ssf");
        r.doc = {P, Q, 1, 0, {}, {}};
        r.editor.text = QStringLiteral("unsaved work");
        r.messages.answers << MessageBox::Ok;  // go on despite the changes
        r.run(command);
        QCOMPARE(r.doc.ofile, P);
        QCOMPARE(r.doc.sfile, Q);
        QCOMPARE(r.doc.text_change, qint16(1));
        QCOMPARE(r.editor.text, QStringLiteral("unsaved work"));
        QCOMPARE(r.messages.shown.size(), 2);
        QCOMPARE(r.messages.shown[1].title, QStringLiteral("Caution"));
        QVERIFY(r.messages.shown[1].text.contains(bad));

        r.commands.save();
        r.settings.save_limit = 1;
        r.saver.tick();
        QCOMPARE(r.fs.files.value(bad), content);
    }

    // A file that is not RTF is shown but not adopted: no save writes RTF
    // over the user's original.
    void importedFileIsNotAdopted()
    {
        Rig r;
        const QString txt = QStringLiteral("/home/user/docs/notes.txt");
        r.fs.files[txt] = "plain notes";
        r.dialogs.openAnswers << txt;
        r.doc = {P, P, 0, 0, {}, {}};
        r.commands.open();
        QCOMPARE(r.editor.text, QStringLiteral("plain notes"));
        QCOMPARE(r.doc.ofile, QString());
        QCOMPARE(r.doc.sfile, QString());
        QCOMPARE(r.doc.text_change, qint16(0));

        r.commands.save();
        QCOMPARE(r.messages.shown.last().text, QStringLiteral("ファイル名を指定してください"));
        r.settings.save_limit = 1;
        r.saver.tick();
        QCOMPARE(r.fs.writes, 0);
        QCOMPARE(r.fs.files.value(txt), QByteArray("plain notes"));
    }

    // While a command waits for the user, timer ticks neither count nor save.
    void noAutoSaveInTheMiddleOfACommand()
    {
        Rig r;
        r.doc = {P, P, 1, 0, {}, {}};
        r.settings.save_limit = 1;
        r.messages.whileShown = [&] { r.saver.tick(); };
        r.messages.answers << MessageBox::Cancel;
        r.editor.modified = true;
        r.commands.newDocument();
        QCOMPARE(r.fs.writes, 0);
        QCOMPARE(r.doc.loop_cnt, qint16(0));
        r.saver.tick();
        QCOMPARE(r.fs.writes, 1);
    }

    // Save onto a file someone else has written since it was opened asks
    // first: 上書き writes, 別名で保存 goes to the save dialog, キャンセル
    // writes nothing. Either way the page stays marked changed until it is
    // on a disk.
    void saveAsksBeforeWritingOverAChangeMadeElsewhere_data()
    {
        QTest::addColumn<int>("choice");
        QTest::addColumn<QByteArray>("inP");
        QTest::addColumn<QByteArray>("inQ");
        QTest::newRow("上書き") << 0 << QByteArray("RTF:mine") << QByteArray();
        QTest::newRow("別名で保存") << 1 << QByteArray("RTF:theirs") << QByteArray("RTF:mine");
        QTest::newRow("キャンセル") << 2 << QByteArray("RTF:theirs") << QByteArray();
    }

    void saveAsksBeforeWritingOverAChangeMadeElsewhere()
    {
        QFETCH(int, choice);
        QFETCH(QByteArray, inP);
        QFETCH(QByteArray, inQ);
        Rig r;
        r.fs.touch(P, "RTF:opened");
        r.dialogs.openAnswers << P;
        r.commands.open();
        r.editor.text = QStringLiteral("mine");
        r.doc.text_change = 1;
        r.fs.touch(P, "RTF:theirs");
        r.messages.choices << choice;
        r.dialogs.saveAnswers << Q;
        r.commands.save();
        QCOMPARE(r.messages.buttons.size(), 1);
        QCOMPARE(r.messages.buttons[0], (QStringList{QStringLiteral("上書き"), QStringLiteral("別名で保存"),
                                                   QStringLiteral("キャンセル")}));
        QCOMPARE(r.messages.shown[0].text, changedOnDiskText(P));
        QCOMPARE(r.fs.files.value(P), inP);
        QCOMPARE(r.fs.files.value(Q), inQ);
        QCOMPARE(r.doc.text_change, qint16(choice == 2 ? 1 : 0));

        // What this document wrote is its own: the next Save asks nothing.
        r.messages.shown.clear();
        if (choice == 0) {
            r.commands.save();
            QVERIFY(r.messages.shown.isEmpty());
        }
    }

    // Save As onto the document's own file is the same write as Save.
    void saveAsOntoItsOwnFileChangedElsewhereAsks()
    {
        Rig r;
        r.fs.touch(P, "RTF:opened");
        r.dialogs.openAnswers << P;
        r.commands.open();
        r.fs.touch(P, "RTF:theirs");
        r.dialogs.saveAnswers << P;
        r.messages.choices << 2;
        r.commands.saveAs();
        QCOMPARE(r.messages.shown.size(), 2);  // the name exists; changed elsewhere
        QCOMPARE(r.fs.files.value(P), QByteArray("RTF:theirs"));
    }

    // The file the user double-clicked is the one read, even when the list
    // moves on while the question about the changes waits (the file is
    // deleted and the next one gets the selection): then the load fails
    // like any missing file, and the page and its changes stay.
    void openFromListReadsTheFileChosen()
    {
        Rig r;
        r.doc = {P, P, 1, 0, {}, {}};
        r.editor.text = QStringLiteral("unsaved work");
        const QString chosen = r.browser.folder + QStringLiteral("/gone.ssf");
        const QString next = r.browser.folder + QStringLiteral("/next.ssf");
        r.fs.files[chosen] = "RTF:chosen";
        r.fs.files[next] = "RTF:next";
        r.browser.file = QStringLiteral("gone.ssf");
        r.messages.whileShown = [&] {
            r.fs.files.remove(chosen);
            r.browser.file = QStringLiteral("next.ssf");
        };
        r.commands.openFromList();
        QVERIFY(!r.editor.calls.contains(QStringLiteral("load ") + next));
        QCOMPARE(r.editor.text, QStringLiteral("unsaved work"));
        QCOMPARE(r.doc.ofile, P);
        QCOMPARE(r.doc.sfile, P);
        QCOMPARE(r.doc.text_change, qint16(1));
        QVERIFY(r.messages.shown.last().text.contains(chosen));
    }

    // A file open in another window is opened here only when the user
    // says so; the locks this window holds follow its document.
    void fileOpenElsewhere_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("choice");
        QTest::newRow("open, 開く") << "open" << 0;
        QTest::newRow("open, キャンセル") << "open" << 1;
        QTest::newRow("list, 開く") << "list" << 0;
        QTest::newRow("list, キャンセル") << "list" << 1;
    }

    void fileOpenElsewhere()
    {
        QFETCH(QString, command);
        QFETCH(int, choice);
        Rig r;
        const QString other = r.browser.folder + QStringLiteral("/shared.ssf");
        r.fs.touch(P, "RTF:mine");
        r.dialogs.openAnswers << P;
        r.commands.open();
        QCOMPARE(r.locks.held, QStringList{P});

        r.fs.touch(other, "RTF:shared");
        r.locks.elsewhere[other] = QStringLiteral("プロセス 4242");
        r.dialogs.openAnswers << other;
        r.browser.file = QStringLiteral("shared.ssf");
        r.messages.choices << choice;
        r.run(command);
        QCOMPARE(r.messages.buttons.size(), 1);
        QCOMPARE(r.messages.buttons[0], (QStringList{QStringLiteral("開く"), QStringLiteral("キャンセル")}));
        QCOMPARE(r.messages.shown[0].text, openElsewhereText(other, QStringLiteral("プロセス 4242")));
        const bool opened = choice == 0;
        QCOMPARE(r.editor.text, opened ? QStringLiteral("shared") : QStringLiteral("mine"));
        QCOMPARE(r.doc.ofile, opened ? other : P);
        QCOMPARE(r.doc.sfile, opened ? other : P);
        QCOMPARE(r.locks.held, QStringList{opened ? other : P});

        r.commands.newDocument();
        QCOMPARE(r.locks.held, QStringList{});
    }

    // A damaged file is shown like an import, with a message that says so:
    // no save writes what could be read over the original.
    void damagedFileIsShownButNotAdopted()
    {
        Rig r;
        const QString bad = QStringLiteral("/home/user/docs/bad.ssf");
        r.fs.files[bad] = "BAD:what could be read";
        r.dialogs.openAnswers << bad;
        r.doc = {P, P, 0, 0, {}, {}};
        r.commands.open();
        QCOMPARE(r.editor.text, QStringLiteral("what could be read"));
        QCOMPARE(r.doc.ofile, QString());
        QCOMPARE(r.doc.sfile, QString());
        QCOMPARE(r.messages.shown.size(), 1);
        QCOMPARE(r.messages.shown[0].text, damagedText(bad, QStringLiteral("damaged")));
        r.editor.type(QStringLiteral("!"));
        r.settings.save_limit = 1;
        r.saver.tick();
        r.commands.save();
        QCOMPARE(r.fs.files.value(bad), QByteArray("BAD:what could be read"));
    }
};

QTEST_GUILESS_MAIN(TestFileCommands)
#include "tst_file_commands.moc"
