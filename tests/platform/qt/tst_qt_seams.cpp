/*
 * Checks the Qt-backed dialog and file-system seams. qtFilter turns a bar-separated list of
 * description and pattern pairs into Qt's double-semicolon name filters. The save dialog, driven
 * from a zero-delay timer while showSave runs modally, lists the scrap filter first and adds .ssf
 * to a bare name. QtFileSystem::dir returns a file's name only when the path is an existing file.
 */
#include "qt_file_dialogs.h"
#include "qt_file_system.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

class TestQtSeams : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void filterForm_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("qt");
        QTest::newRow("the scrap file filter")
            << "スクラップ・ファイル (*.ssf)|*.ssf|" << "スクラップ・ファイル (*.ssf)";
        // When the description lacks its patterns, they are added in parentheses and the ';'
        // becomes a space. A trailing bar adds no empty entry.
        QTest::newRow("patterns not in the text") << "Text|*.txt;*.htm" << "Text (*.txt *.htm)";
        QTest::newRow("two entries")
            << "Scrap (*.ssf)|*.ssf|All|*|" << "Scrap (*.ssf);;All (*)";
    }

    void filterForm()
    {
        QFETCH(QString, filter);
        QFETCH(QString, qt);
        QCOMPARE(QtFileDialogs::qtFilter(filter), qt);
    }

    // A name typed without an extension is saved as a scrap file, which
    // the file list shows; a name with one keeps it.
    void saveDialogAddsTheExtension_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("saved");
        QTest::newRow("no extension") << "メモ" << "メモ.ssf";
        QTest::newRow("scrap file") << "memo.ssf" << "memo.ssf";
        QTest::newRow("another extension") << "memo.rtf" << "memo.rtf";
    }

    void saveDialogAddsTheExtension()
    {
        QFETCH(QString, typed);
        QFETCH(QString, saved);
        QTemporaryDir dir;
        QString answered;
        // Runs once showSave's modal loop starts. It finds the dialog as the active modal widget,
        // points it at the temporary folder, types the name and presses Return.
        QTimer::singleShot(0, this, [&] {
            auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            dialog->setDirectory(dir.path());
            // The program's own kind first, then the others it reads.
            QCOMPARE(dialog->nameFilters().value(0), QStringLiteral("スクラップ・ファイル (*.ssf)"));
            QVERIFY(dialog->nameFilters().contains(QStringLiteral("リッチテキスト (*.rtf)")));
            QVERIFY(dialog->nameFilters().contains(QStringLiteral("すべてのファイル (*)")));
            auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            QVERIFY(name);
            name->setText(typed);
            QTest::keyClick(name, Qt::Key_Return);
        });
        QtFileDialogs dialogs(nullptr);
        answered = dialogs.showSave(QStringLiteral("スクラップ・ファイル (*.ssf)|*.ssf|"));
        // The answer is the full path in the chosen folder, with .ssf added only to a name typed
        // with no extension.
        QCOMPARE(answered, dir.filePath(saved));
    }

    // The existence test asks about files, hidden ones included: a file
    // is never overwritten without the question.
    void existenceTest()
    {
        QTemporaryDir dir;
        QtFileSystem fs;
        for (const char *name : {"plain.ssf", ".hidden.ssf"}) {
            QFile f(dir.filePath(QLatin1String(name)));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder")));
        // An existing file gives its name back, hidden files included. A folder or a missing path
        // gives an empty string.
        QCOMPARE(fs.dir(dir.filePath(QStringLiteral("plain.ssf"))), QStringLiteral("plain.ssf"));
        QCOMPARE(fs.dir(dir.filePath(QStringLiteral(".hidden.ssf"))), QStringLiteral(".hidden.ssf"));
        QCOMPARE(fs.dir(dir.filePath(QStringLiteral("folder"))), QString());
        QCOMPARE(fs.dir(dir.filePath(QStringLiteral("missing.ssf"))), QString());
        // A path with a NUL character inside cannot be checked, and it is reported as taken rather
        // than free.
        QVERIFY(!fs.dir(dir.path() + QChar(0) + QStringLiteral("x")).isEmpty());
    }
};

QTEST_MAIN(TestQtSeams)
#include "tst_qt_seams.moc"
