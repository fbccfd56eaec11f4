#include "auto_saver.h"
#include "document.h"
#include "fakes.h"
#include "file_commands.h"
#include "qt_file_system.h"
#include "rich_text_box.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>

#include <cerrno>
#include <cstring>
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

// The fault injector this test runs under (LD_PRELOAD): it fails the Nth
// system call that writes, syncs, closes, creates or renames a file under
// a folder.
struct FaultInjector
{
    void (*arm)(const char *folder, long n, int error) = nullptr;
    void (*disarm)() = nullptr;
    const char *(*failedCall)() = nullptr;

    bool load()
    {
        arm = reinterpret_cast<decltype(arm)>(dlsym(RTLD_DEFAULT, "fault_arm"));
        disarm = reinterpret_cast<decltype(disarm)>(dlsym(RTLD_DEFAULT, "fault_disarm"));
        failedCall = reinterpret_cast<decltype(failedCall)>(dlsym(RTLD_DEFAULT, "fault_failed_call"));
        return arm && disarm && failedCall;
    }
};

// The document core over the real editor and the real file system.
struct SaveRig
{
    QtFileSystem fs;
    Document doc;
    FakeFileDialogs dialogs;
    FakeMessageBox messages;
    FakeFileBrowser browser;
    FakeTimer timer;
    FakeWindow window;
    FakeFileLocks locks;
    RichTextBox editor{fs};
    FileCommands commands{doc, {editor, dialogs, messages, browser, fs, timer, window, locks}};
    AutoSaveSettings settings;
    AutoSaver saver{doc, editor, fs, messages, commands, settings};

    // The user types text into the page.
    void type(const QString &text)
    {
        QTextCursor(editor.document()).insertText(text);
        doc.text_change = 1;
    }
};

class TestSaveFaults : public QObject
{
    Q_OBJECT

    FaultInjector faults;

    static QByteArray readAll(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }

    // A page of about size bytes once written as RTF.
    static QString pageOf(qint64 size)
    {
        QString page;
        for (int i = 0; page.size() * 6 < size; ++i)
            page += QStringLiteral("切り抜き %1 行目: 明日の予定を忘れないように。\n").arg(i);
        return page;
    }

    static QString reason(int error) { return QString::fromLocal8Bit(strerror(error)); }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(faults.load(), "run under LD_PRELOAD=libfault_injector.so (ctest does)");
    }

    void everyCallFails_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<int>("error");
        // Below and above the size a buffered writer keeps before its
        // first write reaches the disk.
        QTest::newRow("save, 4 KB, full") << "save" << qint64(4000) << ENOSPC;
        QTest::newRow("save, 1 MB, I/O error") << "save" << qint64(1100000) << EIO;
        QTest::newRow("save as, 4 KB, I/O error") << "saveas" << qint64(4000) << EIO;
        QTest::newRow("save as, 3 MB, full") << "saveas" << qint64(3000000) << ENOSPC;
        QTest::newRow("auto-save, 4 KB, full") << "auto" << qint64(4000) << ENOSPC;
        QTest::newRow("auto-save, 1 MB, I/O error") << "auto" << qint64(1100000) << EIO;
    }

    // Fails the 1st, 2nd, 3rd ... system call of a save until the save gets
    // through. After every failed attempt the old file is byte for byte what
    // it was, no stray file is left beside it, the document stays marked
    // changed and the user is told the system's reason; once it gets
    // through, the new file is complete.
    void everyCallFails()
    {
        QFETCH(QString, how);
        QFETCH(qint64, size);
        QFETCH(int, error);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("clips.ssf"));
        const QString page = pageOf(size);

        QStringList failedCalls;
        for (long failAt = 1;; ++failAt) {
            SaveRig r;
            r.editor.setPlainText(QStringLiteral("the old version"));
            QString why;
            QVERIFY(r.editor.saveFile(path, &why));
            const QByteArray old = readAll(path);
            r.doc = {path, path, 0, 0, {}, {}};
            r.type(page);

            faults.arm(QFile::encodeName(dir.path()).constData(), failAt, error);
            if (how == QLatin1String("save")) {
                r.commands.save();
            } else if (how == QLatin1String("saveas")) {
                r.dialogs.saveAnswers << path;
                r.commands.saveAs();
            } else {
                r.settings.save_limit = 1;
                r.saver.tick();
            }
            const QString failed = QString::fromLatin1(faults.failedCall());
            faults.disarm();

            QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
                     QStringList{QStringLiteral("clips.ssf")});
            if (!failed.isEmpty()) {
                failedCalls << failed;
                QCOMPARE(readAll(path), old);
                QCOMPARE(r.doc.text_change, qint16(1));
                QVERIFY(r.editor.isModified());
                QVERIFY(!r.messages.shown.isEmpty());
                QVERIFY(r.messages.shown.last().text.contains(path));
                QVERIFY2(r.messages.shown.last().text.contains(reason(error)),
                         qPrintable(failed + QLatin1Char(' ') + r.messages.shown.last().text));
                continue;
            }
            QCOMPARE(r.doc.text_change, qint16(0));
            QVERIFY(!r.editor.isModified());
            RichTextBox reread(r.fs);
            QCOMPARE(reread.loadFile(path, &why), Editor::Loaded::Rtf);
            QCOMPARE(reread.toPlainText(), r.editor.toPlainText());
            break;
        }
        // Every step of a save was made to fail once.
        for (const char *call : {"open", "write", "fsync", "close", "rename"})
            QVERIFY2(failedCalls.contains(QLatin1String(call)), qPrintable(failedCalls.join(u' ')));
    }

    // A real full file system: a small tmpfs filled to the brim. Nothing is
    // cut short or left empty, the save says why, and a save goes through
    // again once there is room. The same for the command-line tool.
    void fullFileSystem_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::newRow("4 KB") << qint64(4000);
        QTest::newRow("1 MB") << qint64(1100000);
    }

    void fullFileSystem()
    {
        QFETCH(qint64, size);
        if (::geteuid() != 0)
            QSKIP("mounting a tmpfs needs root");
        QTemporaryDir dir;
        const QString mount = dir.filePath(QStringLiteral("disk"));
        QVERIFY(QDir().mkpath(mount));
        if (QProcess::execute(QStringLiteral("mount"),
                              {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                               QStringLiteral("size=8m"), QStringLiteral("tmpfs"), mount})
            != 0)
            QSKIP("this machine refuses to mount a tmpfs");
        auto unmount = qScopeGuard([&] { QProcess::execute(QStringLiteral("umount"), {mount}); });

        const QString path = mount + QStringLiteral("/clips.ssf");
        SaveRig r;
        r.editor.setPlainText(QStringLiteral("the old version"));
        QString why;
        QVERIFY(r.editor.saveFile(path, &why));
        const QByteArray old = readAll(path);

        // Fill what is left.
        QFile filler(mount + QStringLiteral("/filler"));
        QVERIFY(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        const QByteArray block(4096, 'x');
        while (filler.write(block) == block.size()) {
        }
        filler.close();

        r.doc = {path, path, 0, 0, {}, {}};
        r.type(pageOf(size));
        r.commands.save();
        QCOMPARE(readAll(path), old);
        QCOMPARE(r.doc.text_change, qint16(1));
        QCOMPARE(r.messages.shown.size(), 1);
        QVERIFY2(r.messages.shown[0].text.contains(reason(ENOSPC)), qPrintable(r.messages.shown[0].text));
        QCOMPARE(QDir(mount).entryList(QDir::Files | QDir::Hidden),
                 (QStringList{QStringLiteral("clips.ssf"), QStringLiteral("filler")}));

        // The tool, given a document of the same size.
        const QString in = dir.filePath(QStringLiteral("in.ssf"));
        QVERIFY(r.editor.saveFile(in, &why));
        QProcess tool;
        tool.start(QString::fromLocal8Bit(qgetenv("PETARIO_RTF")), {QStringLiteral("rtf"), in, path});
        QVERIFY(tool.waitForFinished(60000));
        QCOMPARE(tool.exitStatus(), QProcess::NormalExit);
        QVERIFY(tool.exitCode() != 0);
        QVERIFY(QString::fromLocal8Bit(tool.readAllStandardError()).contains(reason(ENOSPC)));
        QCOMPARE(readAll(path), old);

        QVERIFY(filler.remove());
        r.commands.save();
        QCOMPARE(r.doc.text_change, qint16(0));
        QCOMPARE(readAll(path), readAll(in));
    }

    // The command-line tool under the same fault loop: a failed write is a
    // non-zero exit with the reason, and the old file stays whole.
    void toolReportsEveryFailure()
    {
        QTemporaryDir dir;
        const QString in = dir.filePath(QStringLiteral("in.ssf"));
        const QString out = dir.filePath(QStringLiteral("out/out.ssf"));
        QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("out"))));
        SaveRig r;
        r.editor.setPlainText(pageOf(4000));
        QString why;
        QVERIFY(r.editor.saveFile(in, &why));
        r.editor.setPlainText(QStringLiteral("the old version"));
        QVERIFY(r.editor.saveFile(out, &why));
        const QByteArray old = readAll(out);

        for (int failAt = 1;; ++failAt) {
            const QString log = dir.filePath(QStringLiteral("fault.log"));
            QFile::remove(log);
            QProcess tool;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("FAULT_FOLDER"), dir.filePath(QStringLiteral("out")));
            env.insert(QStringLiteral("FAULT_AT"), QString::number(failAt));
            env.insert(QStringLiteral("FAULT_ERRNO"), QString::number(ENOSPC));
            env.insert(QStringLiteral("FAULT_LOG"), log);
            tool.setProcessEnvironment(env);
            tool.start(QString::fromLocal8Bit(qgetenv("PETARIO_RTF")), {QStringLiteral("rtf"), in, out});
            QVERIFY(tool.waitForFinished(60000));
            QCOMPARE(tool.exitStatus(), QProcess::NormalExit);
            if (!QFile::exists(log)) {
                QCOMPARE(tool.exitCode(), 0);
                QCOMPARE(readAll(out), readAll(in));
                QVERIFY(failAt > 4);
                break;
            }
            QVERIFY2(tool.exitCode() != 0, qPrintable(QString::fromUtf8(readAll(log))));
            QVERIFY(QString::fromLocal8Bit(tool.readAllStandardError()).contains(reason(ENOSPC)));
            QCOMPARE(readAll(out), old);
        }
    }

    // What a save keeps of the file it replaces, and what it refuses.
    void keepsOwnerAndPermissions()
    {
        if (::geteuid() != 0)
            QSKIP("giving a file to another user needs root");
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("theirs.ssf"));
        SaveRig r;
        QString why;
        QVERIFY(r.editor.saveFile(path, &why));
        const QByteArray name = QFile::encodeName(path);
        QCOMPARE(::chown(name.constData(), 1234, 5678), 0);
        QCOMPARE(::chmod(name.constData(), 0640), 0);
        r.type(QStringLiteral("root saves it"));
        QVERIFY2(r.editor.saveFile(path, &why), qPrintable(why));
        struct stat st;
        QCOMPARE(::stat(name.constData(), &st), 0);
        QCOMPARE(st.st_uid, uid_t(1234));
        QCOMPARE(st.st_gid, gid_t(5678));
        QCOMPARE(st.st_mode & 07777, mode_t(0640));
    }

    // A file with a second name (a hard link) is refused, whole, with a
    // message that says why: replacing it would leave the other name with
    // the old content.
    void refusesToSplitAHardLink()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("clips.ssf"));
        const QString other = dir.filePath(QStringLiteral("also.ssf"));
        SaveRig r;
        QString why;
        QVERIFY(r.editor.saveFile(path, &why));
        QVERIFY(::link(QFile::encodeName(path).constData(), QFile::encodeName(other).constData()) == 0);
        const QByteArray old = readAll(path);
        r.doc = {path, path, 0, 0, {}, {}};
        r.type(QStringLiteral("new text"));
        r.commands.save();
        QCOMPARE(readAll(path), old);
        QCOMPARE(readAll(other), old);
        QCOMPARE(r.doc.text_change, qint16(1));
        QVERIFY(r.messages.shown.last().text.contains(QStringLiteral("ハードリンク")));
    }

    // A folder where the file may be written but no new file made: the
    // message says so in the user's words and points to Save As.
    void folderWithoutRoomForANewFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("clips.ssf"));
        SaveRig r;
        QString why;
        QVERIFY(r.editor.saveFile(path, &why));
        const QByteArray old = readAll(path);
        r.doc = {path, path, 0, 0, {}, {}};
        r.type(QStringLiteral("new text"));
        faults.arm(QFile::encodeName(dir.path()).constData(), 1, EACCES);  // the create
        r.commands.save();
        faults.disarm();
        QCOMPARE(readAll(path), old);
        QCOMPARE(r.doc.text_change, qint16(1));
        const QString text = r.messages.shown.last().text;
        QVERIFY2(text.contains(QStringLiteral("新しいファイルを作れない")) && text.contains(QStringLiteral("「保存」")),
                 qPrintable(text));
    }

    // Writing into a folder that isn't there fails cleanly and says why.
    void unwritablePlace()
    {
        QtFileSystem fs;
        QString error;
        QVERIFY(!fs.writeFile(QStringLiteral("/nonexistent-folder/x.ssf"), "data", &error));
        QCOMPARE(error, reason(ENOENT));
    }
};

QTEST_MAIN(TestSaveFaults)
#include "tst_save_faults.moc"
