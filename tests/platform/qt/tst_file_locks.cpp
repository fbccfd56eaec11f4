#include "qt_file_locks.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

// The locks of open documents between real processes: another process
// holding a file is seen, and a holder that is killed leaves nothing behind.
class TestFileLocks : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;

    QString lockFolder() const { return dir.filePath(QStringLiteral("state/petario/locks")); }

    // Starts another process holding path's lock, as a second window of the
    // program would.
    bool startHolder(QProcess &holder, const QString &path)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_STATE_HOME"), dir.filePath(QStringLiteral("state")));
        holder.setProcessEnvironment(env);
        holder.start(QString::fromLocal8Bit(qgetenv("LOCK_HOLDER")), {path});
        return holder.waitForReadyRead(30000) && holder.readLine().trimmed() == "held";
    }

private Q_SLOTS:
    void initTestCase()
    {
        qputenv("XDG_STATE_HOME", QFile::encodeName(dir.filePath(QStringLiteral("state"))));
        QCOMPARE(QtFileLocks::defaultFolder(), lockFolder());
    }

    // A file another process holds is named as held, by that process; one
    // the holder has let go of, or that was killed holding it, is free and
    // can be taken over, and no lock file is left once let go.
    void heldByAnotherProcess_data()
    {
        QTest::addColumn<QString>("end");
        QTest::newRow("ended") << "terminate";
        QTest::newRow("kill -9") << "kill";
    }

    void heldByAnotherProcess()
    {
        QFETCH(QString, end);
        const QString path = dir.filePath(QStringLiteral("clips.ssf"));
        QProcess holder;
        QVERIFY(startHolder(holder, path));

        QtFileLocks mine;
        const QString who = mine.heldElsewhere(path);
        QCOMPARE(who, QStringLiteral("プロセス %1").arg(holder.processId()));
        // The same file by another name is the same lock.
        QCOMPARE(mine.heldElsewhere(dir.path() + QStringLiteral("/./clips.ssf")), who);
        QCOMPARE(mine.heldElsewhere(dir.filePath(QStringLiteral("other.ssf"))), QString());

        if (end == QLatin1String("kill"))
            ::kill(pid_t(holder.processId()), SIGKILL);
        else
            holder.terminate();
        QVERIFY(holder.waitForFinished(30000));
        QCOMPARE(mine.heldElsewhere(path), QString());

        mine.hold({path});
        QProcess second;
        QVERIFY(startHolder(second, path));  // opened anyway: it doesn't get the lock
        QtFileLocks third;
        QCOMPARE(third.heldElsewhere(path), QStringLiteral("プロセス %1").arg(QCoreApplication::applicationPid()));
        second.kill();
        second.waitForFinished();

        mine.hold({});
        QCOMPARE(third.heldElsewhere(path), QString());
        QCOMPARE(QDir(lockFolder()).entryList(QDir::Files), QStringList{});
    }

    // Two windows of one process are two holders too.
    void twoWindowsOfOneProcess()
    {
        const QString path = dir.filePath(QStringLiteral("shared.ssf"));
        QtFileLocks a, b;
        a.hold({path});
        QVERIFY(!b.heldElsewhere(path).isEmpty());
        QCOMPARE(a.heldElsewhere(path), QString());
        a.hold({dir.filePath(QStringLiteral("next.ssf"))});
        QCOMPARE(b.heldElsewhere(path), QString());
    }
};

QTEST_GUILESS_MAIN(TestFileLocks)
#include "tst_file_locks.moc"
