#include "auto_saver.h"
#include "document.h"
#include "fakes.h"
#include "file_commands.h"
#include "qt_file_system.h"
#include "rich_text_box.h"

#include <QDir>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QTest>

// The real file system, except that the Nth step of a write fails the way
// a full disk or a vanished drive makes it fail.
class FaultyFileSystem : public QtFileSystem
{
public:
    int failAt = 0;  // 1-based step to fail; 0: none
    int steps = 0;
    bool failed = false;

protected:
    bool fail()
    {
        ++steps;
        if (steps == failAt)
            failed = true;
        return steps == failAt;
    }
    bool openTemporary(QSaveFile &file) override
    {
        return !fail() && QtFileSystem::openTemporary(file);
    }
    qint64 writeChunk(QSaveFile &file, const char *data, qint64 size) override
    {
        if (fail()) {
            // Half of it reaches the disk before the disk is full.
            file.write(data, size / 2);
            return -1;
        }
        return QtFileSystem::writeChunk(file, data, size);
    }
    bool commit(QSaveFile &file) override
    {
        if (fail()) {
            file.cancelWriting();
            file.commit();
            return false;
        }
        return QtFileSystem::commit(file);
    }
};

class TestSaveFaults : public QObject
{
    Q_OBJECT

    static QByteArray readAll(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }

private Q_SLOTS:
    void init() { save_limit = default_save_limit; }

    void everyStepFails_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("save") << "save";
        QTest::newRow("save as, overwriting") << "saveas";
        QTest::newRow("auto-save") << "auto";
    }

    // Fails the 1st, 2nd, 3rd ... step of a save until the save gets
    // through. After every attempt the old file is byte for byte what it
    // was, no stray file is left beside it, and the document stays marked
    // changed; once it gets through, the new file is complete.
    void everyStepFails()
    {
        QFETCH(QString, how);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("clips.ssf"));

        // A document of a few megabytes, so a save takes several writes.
        QString big;
        for (int i = 0; i < 30000; ++i)
            big += QStringLiteral("切り抜き %1 行目: 明日の予定を忘れないように。\n").arg(i);

        int attempts = 0;
        for (int failAt = 1;; ++failAt) {
            FaultyFileSystem fs;
            Document doc;
            FakeFileDialogs dialogs;
            FakeMessageBox messages;
            FakeFileBrowser browser;
            FakeTimer timer;
            FakeWindow window;
            RichTextBox editor(fs);
            FileCommands commands(doc, {editor, dialogs, messages, browser, fs, timer, window});
            AutoSaver saver(doc, editor, messages, commands);

            editor.setPlainText(QStringLiteral("the old version"));
            QString error;
            QVERIFY(editor.saveFile(path, &error));
            const QByteArray old = readAll(path);

            doc = {path, path, 0, 0};
            editor.setPlainText(big);
            doc.text_change = 1;
            fs.steps = 0;
            fs.failAt = failAt;
            if (how == QLatin1String("save")) {
                commands.save();
            } else if (how == QLatin1String("saveas")) {
                dialogs.saveAnswers << path;
                commands.saveAs();
            } else {
                save_limit = 1;
                saver.tick();
            }
            ++attempts;

            QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
                     QStringList{QStringLiteral("clips.ssf")});
            if (fs.failed) {
                QCOMPARE(readAll(path), old);
                QCOMPARE(doc.text_change, qint16(1));
                QVERIFY(!messages.shown.isEmpty());
                QVERIFY(messages.shown.last().text.contains(path));
                continue;
            }
            QCOMPARE(doc.text_change, qint16(0));
            RichTextBox reread(fs);
            QCOMPARE(reread.loadFile(path, &error), Editor::Loaded::Rtf);
            QCOMPARE(reread.toPlainText(), editor.toPlainText());
            break;
        }
        // open, at least three writes, and the commit
        QVERIFY2(attempts >= 6, qPrintable(QString::number(attempts)));
    }

    // Writing into a folder that isn't there fails cleanly through the
    // real file system and says why.
    void unwritablePlace()
    {
        QtFileSystem fs;
        QString error;
        QVERIFY(!fs.writeFile(QStringLiteral("/nonexistent-folder/x.ssf"), "data", &error));
        QVERIFY(!error.isEmpty());
    }
};

QTEST_MAIN(TestSaveFaults)
#include "tst_save_faults.moc"
