/*
 * Tests crash recovery two ways. killedAndStartedAgain runs an external driver, named by
 * RECOVERY_DRIVER, twice on one temporary XDG_STATE_HOME: the first run types and is killed once
 * it prints "waited", then a "recover" run reports what it found as lines the test matches.
 * keptOnlyWhileNeeded and aFailureIsSaidOnce drive RecoveryJournal directly on a folder.
 * environment gives both runs the same state folder, which is what lets the second find the
 * first's copy. textOf reads a saved file back through loadDocument to compare plain text.
 */
#include "document_loader.h"
#include "recovery_journal.h"
#include "rtf/rtf.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>

#include <csignal>

// What a crash leaves: the program in a real process, killed with -9 after
// the user typed and paused, then started again on the same state folder.
class TestRecovery : public QObject
{
    Q_OBJECT

    QProcessEnvironment environment(const QTemporaryDir &home) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Both runs share this folder under the temporary dir, so what the first leaves is what
        // the second finds.
        env.insert(QStringLiteral("XDG_STATE_HOME"), home.filePath(QStringLiteral("state")));
        // The offscreen platform lets the driver run with no display.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        return env;
    }

    // An unset variable gives an empty program name, and the start then fails at waitForStarted.
    static QString driver() { return QString::fromLocal8Bit(qgetenv("RECOVERY_DRIVER")); }

    static QString textOf(const QString &path)
    {
        QFile f(path);
        // An unopenable file gives a marker text that no expected value equals, so the compare
        // shows why.
        if (!f.open(QIODevice::ReadOnly))
            return QStringLiteral("<missing>");
        QTextDocument doc;
        loadDocument(f.readAll(), path, &doc);
        return doc.toPlainText();
    }

private Q_SLOTS:
    void killedAndStartedAgain_data()
    {
        QTest::addColumn<bool>("titled");
        QTest::newRow("untitled") << false;
        QTest::newRow("titled") << true;
    }

    void killedAndStartedAgain()
    {
        QFETCH(bool, titled);
        QTemporaryDir home;
        const QString typed = QStringLiteral("kill -9 survives");
        const QString path = home.filePath(QStringLiteral("clips.ssf"));
        QStringList typeArgs{QStringLiteral("type"), typed};
        // The titled row writes a one-line file and passes its path, so the typed text lands
        // before that line: expected is the typed text plus " and the file's own line".
        if (titled) {
            QTextDocument doc;
            doc.setPlainText(QStringLiteral(" and the file's own line"));
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(rtf::write(doc));
            f.close();
            typeArgs << path;
        }

        QProcess first;
        first.setProcessEnvironment(environment(home));
        // Stderr goes straight to the test's stderr; stdout stays readable for the "waited" marker
        // and the report.
        first.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        first.start(driver(), typeArgs);
        QVERIFY(first.waitForStarted());
        QByteArray said;
        // Each read drains the channel, so output is accumulated; the wait ends when "waited"
        // appears or the process exits, within 30 s.
        QTRY_VERIFY_WITH_TIMEOUT((said += first.readAllStandardOutput()).contains("waited")
                                     || first.state() != QProcess::Running, 30000);
        // If the driver exited early, its output becomes the failure message.
        QVERIFY2(first.state() == QProcess::Running, said.constData());
        ::kill(pid_t(first.processId()), SIGKILL);
        QVERIFY(first.waitForFinished());

        QProcess second;
        second.setProcessEnvironment(environment(home));
        second.start(driver(), {QStringLiteral("recover")});
        QVERIFY(second.waitForFinished(60000));
        QCOMPARE(second.exitCode(), 0);
        // A trailing newline leaves an empty last element, which no check looks for.
        const QStringList lines = QString::fromUtf8(second.readAllStandardOutput()).split(u'\n');
        const QString expected = titled ? typed + QStringLiteral(" and the file's own line") : typed;
        const QString name = titled ? QStringLiteral("clips.ssf") : QStringLiteral("無題");
        // The offered line is name, tab, text; an untitled page is offered under the literal
        // untitled name.
        QVERIFY2(lines.contains(QStringLiteral("offered: %1\t%2").arg(name, expected)), qPrintable(lines.join(u'\n')));
        QVERIFY2(lines.contains(QStringLiteral("text: ") + expected), qPrintable(lines.join(u'\n')));
        // An untitled page recovers with an empty ofile.
        QVERIFY(lines.contains(QStringLiteral("ofile: ") + (titled ? path : QString())));
        QVERIFY(lines.contains(QStringLiteral("text_change: 1")));
        QVERIFY(lines.contains(QStringLiteral("modified: 1")));
        if (titled) {
            // Bound to its file: 上書き保存 writes it there, asking nothing.
            QVERIFY(lines.contains(QStringLiteral("asked: 0")));
            // The recover run's save went to path, so rereading it must give the recovered text,
            // not the file's single original line.
            QCOMPARE(textOf(path), expected);
        }
    }

    // A copy is taken away when its page is saved or let go; a copy that a
    // live window holds is not offered.
    void keptOnlyWhileNeeded()
    {
        QTemporaryDir home;
        const QString folder = home.filePath(QStringLiteral("recovery"));
        {
            RecoveryJournal journal(folder);
            RecoveryJournal::Entry entry;
            entry.firstLine = QStringLiteral("一行目");
            journal.keep("{\\rtf1 x}", entry);
            journal.flush();
            // keep then flush leaves exactly one .rtf copy on disk.
            QCOMPARE(QDir(folder).entryList({QStringLiteral("*.rtf")}, QDir::Files).size(), 1);
            // A journal whose window is still alive is not reported by leftBehind.
            QCOMPARE(RecoveryJournal::leftBehind(folder).size(), 0);  // its window lives
            journal.drop();
            journal.flush();
            QCOMPARE(QDir(folder).entryList({QStringLiteral("*.rtf")}, QDir::Files).size(), 0);
            // This copy is kept without a flush; the checks below show it is on disk and reported
            // once the journal goes out of scope.
            journal.keep("{\\rtf1 y}", entry);
        }
        const QList<RecoveryJournal::Entry> left = RecoveryJournal::leftBehind(folder);
        QCOMPARE(left.size(), 1);
        QCOMPARE(left[0].firstLine, QStringLiteral("一行目"));
        QCOMPARE(RecoveryJournal::read(left[0], folder), QByteArray("{\\rtf1 y}"));
        RecoveryJournal::discard(left[0], folder);
        QCOMPARE(RecoveryJournal::leftBehind(folder).size(), 0);
        // discard leaves the folder empty of every file, not only of .rtf copies.
        QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{});
    }

    // A copy that can't be written is said once; the program goes on.
    void aFailureIsSaidOnce()
    {
        QTemporaryDir home;
        // A plain file stands where a folder is needed, so the recovery folder below it cannot be
        // made and every write fails.
        const QString blocked = home.filePath(QStringLiteral("a-file"));
        QFile f(blocked);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        RecoveryJournal journal(blocked + QStringLiteral("/recovery"));
        QStringList said;
        connect(&journal, &RecoveryJournal::failed, this, [&](const QString &why) { said << why; });
        // Three failing attempts, with processEvents letting queued signals arrive, must still
        // yield only one failed signal.
        for (int i = 0; i < 3; ++i) {
            journal.keep("{\\rtf1 x}", {});
            journal.flush();
            QCoreApplication::processEvents();
        }
        QCOMPARE(said.size(), 1);
        QVERIFY(!said[0].isEmpty());
    }
};

QTEST_MAIN(TestRecovery)
#include "tst_recovery.moc"
