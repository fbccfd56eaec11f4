#include "file_browser_pane.h"
#include "main_window_fakes.h"
#include "rich_text_box.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QListView>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

namespace {

void writeFile(const QString &path, const QByteArray &bytes = QByteArray("x"))
{
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    file.write(bytes);
}

// The names the file list shows, once its folder is read.
QStringList shownFiles(FileBrowserPane &pane)
{
    QAbstractItemModel *model = pane.fileList()->model();
    const QModelIndex root = pane.fileList()->rootIndex();
    QStringList names;
    for (int row = 0; row < model->rowCount(root); ++row)
        names << model->index(row, 0, root).data().toString();
    return names;
}

void waitLoaded(FileBrowserPane &pane, const QString &folder)
{
    QTRY_COMPARE_WITH_TIMEOUT(pane.listedFolder(), QDir::cleanPath(QFileInfo(folder).absoluteFilePath()), 10000);
}

QModelIndex fileIndex(FileBrowserPane &pane, const QString &name)
{
    const QStringList names = shownFiles(pane);
    const int row = int(names.indexOf(name));
    return row < 0 ? QModelIndex() : pane.fileList()->model()->index(row, 0, pane.fileList()->rootIndex());
}

// Shows the window with folder in its lists, once name is listed there.
void showFolder(FakedMainWindow &form, const QString &folder, const QString &name)
{
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.form));
    QVERIFY(form->browser()->setFolder(folder));
    waitLoaded(*form->browser(), folder);
    QTRY_VERIFY(fileIndex(*form->browser(), name).isValid());
}

// Double-clicks name in the file list, as a user would.
void doubleClick(FileBrowserPane &pane, const QString &name)
{
    QListView *list = pane.fileList();
    const QPoint at = list->visualRect(fileIndex(pane, name)).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
}

int driveRow(FileBrowserPane &pane, const QString &root)
{
    return pane.driveList()->findData(root);
}

} // namespace

class TestFileBrowserPane : public QObject
{
    Q_OBJECT

    QTemporaryDir tmp_;
    QString a_, b_, locked_;
    QWidget host_;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(tmp_.isValid());
        a_ = tmp_.filePath(QStringLiteral("a"));
        b_ = tmp_.filePath(QStringLiteral("b"));
        locked_ = tmp_.filePath(QStringLiteral("locked"));
        for (const QString &dir : {a_, b_, locked_, a_ + QStringLiteral("/sub")})
            QVERIFY(QDir().mkpath(dir));
        for (const char *name : {"メモ.ssf", "notes.txt", "old.doc", "page.htm", "page.html", "UPPER.SSF",
                                 "other.rtf", "noext", ".hidden.ssf", "ssf"})
            writeFile(a_ + QLatin1Char('/') + QString::fromUtf8(name));
        writeFile(b_ + QStringLiteral("/b.ssf"));
    }

    void fileListShowsThePatterns()
    {
        FileBrowserPane pane(&host_);
        QVERIFY(pane.setFolder(a_));
        waitLoaded(pane, a_);
        // Folders, hidden files and other kinds stay out; the patterns match
        // whatever the case of the name; RTF files of other programs show.
        QTRY_COMPARE(shownFiles(pane), QStringList({QStringLiteral("notes.txt"), QStringLiteral("old.doc"),
                                                     QStringLiteral("other.rtf"), QStringLiteral("page.htm"),
                                                     QStringLiteral("page.html"), QStringLiteral("UPPER.SSF"),
                                                     QStringLiteral("メモ.ssf")}));
        QCOMPARE(pane.fileList()->selectionMode(), QAbstractItemView::SingleSelection);
    }

    // A folder the user went into and back out of is still a folder: the
    // file list never shows it as a file.
    void visitedSubfolderStaysOutOfTheFileList()
    {
        FileBrowserPane pane(&host_);
        const QString sub = a_ + QStringLiteral("/sub");
        writeFile(sub + QStringLiteral("/inner.ssf"));
        QVERIFY(pane.setFolder(sub));
        waitLoaded(pane, sub);
        QTRY_COMPARE(shownFiles(pane), QStringList{QStringLiteral("inner.ssf")});
        QVERIFY(pane.setFolder(a_));
        waitLoaded(pane, a_);
        QTRY_VERIFY(shownFiles(pane).contains(QStringLiteral("メモ.ssf")));
        QVERIFY2(!shownFiles(pane).contains(QStringLiteral("sub")), qPrintable(shownFiles(pane).join(u',')));
        QFile::remove(sub + QStringLiteral("/inner.ssf"));
    }

    void startsOnTheCurrentFolder()
    {
        const QString before = QDir::currentPath();
        QDir::setCurrent(b_);
        FileBrowserPane pane(&host_);
        QDir::setCurrent(before);
        QCOMPARE(pane.folderPath(), QDir(b_).canonicalPath());
        waitLoaded(pane, pane.folderPath());
        QTRY_COMPARE(shownFiles(pane), QStringList{QStringLiteral("b.ssf")});
    }

    // Choosing a folder in the folder list moves the file list with it.
    void folderListDrivesTheFileList()
    {
        FileBrowserPane pane(&host_);
        QVERIFY(pane.setFolder(a_));
        QSignalSpy changed(&pane, &FileBrowserPane::folderChanged);
        pane.folderList()->setCurrentIndex(pane.folderIndex(b_));
        QCOMPARE(pane.folderPath(), b_);
        QCOMPARE(changed.count(), 1);
        waitLoaded(pane, b_);
        QTRY_COMPARE(shownFiles(pane), QStringList{QStringLiteral("b.ssf")});
        QCOMPARE(pane.filePath(), b_);
    }

    // A folder that can't be listed leaves both lists where they were, and
    // they stay usable.
    void unreadableFolderKeepsThePreviousOne()
    {
        FileBrowserPane pane(&host_, [this](const QString &path) { return path != locked_; });
        QVERIFY(pane.setFolder(a_));

        QVERIFY(!pane.setFolder(locked_));
        pane.folderList()->setCurrentIndex(pane.folderIndex(locked_));
        QCOMPARE(pane.folderPath(), a_);
        QCOMPARE(pane.folderList()->currentIndex(), pane.folderIndex(a_));
        QCOMPARE(pane.filePath(), a_);

        pane.folderList()->setCurrentIndex(pane.folderIndex(b_));
        QCOMPARE(pane.folderPath(), b_);
    }

    void drivesHoldTheUsersFolders()
    {
        const QList<FileBrowserPane::Drive> drives = FileBrowserPane::drives();
        QStringList roots;
        for (const auto &drive : drives) {
            roots << drive.root;
            QVERIFY(!drive.label.isEmpty());
            for (const char *system : {"/proc", "/sys", "/dev", "/run/user"})
                QVERIFY2(!drive.root.startsWith(QLatin1String(system)), qPrintable(drive.root));
        }
        QVERIFY(roots.contains(QStringLiteral("/")));
        QVERIFY(roots.contains(QDir::homePath()));
        QCOMPARE(roots.removeDuplicates(), 0);
    }

    // A drive comes back on the folder it showed last.
    void driveRemembersItsFolder()
    {
        const QString home = QDir::homePath();
        if (home == QLatin1String("/") || a_.startsWith(home + QLatin1Char('/')) || !QFileInfo(home).isDir())
            QSKIP("needs a home folder apart from the temporary folder");
        FileBrowserPane pane(&host_);
        QVERIFY(pane.setFolder(a_ + QStringLiteral("/sub")));
        const int root = driveRow(pane, QStringLiteral("/"));
        const int homeRow = driveRow(pane, home);
        QCOMPARE(pane.driveList()->currentIndex(), root);

        QVERIFY(pane.chooseDrive(homeRow));
        QCOMPARE(pane.folderPath(), home);
        QCOMPARE(pane.filePath(), home);

        QVERIFY(pane.chooseDrive(root));
        QCOMPARE(pane.folderPath(), a_ + QStringLiteral("/sub"));
        QCOMPARE(pane.driveList()->currentIndex(), root);
    }

    // Opening the drive list asks for the mounted drives on a worker: a
    // mount that does not answer (a stalled network drive) leaves the list
    // usable as it was, and the drives come in when the answer does.
    void stalledDrivesDoNotHoldUpTheList()
    {
        FileBrowserPane pane(&host_);
        QSemaphore answer;
        QAtomicInt asked = 0;
        pane.setDriveReader([&](bool, const QString &) {
            ++asked;
            answer.tryAcquire(1, 20000);  // stalled until the test lets it go
            return QList<FileBrowserPane::Drive>{{QStringLiteral("/"), QStringLiteral("/")},
                                                {a_, QStringLiteral("mounted late")}};
        });
        const int before = pane.driveList()->count();
        pane.driveList()->showPopup();  // would not come back while the drive stalls
        QTRY_COMPARE(asked.loadRelaxed(), 1);
        QCOMPARE(pane.driveList()->count(), before);
        pane.driveList()->hidePopup();
        pane.driveList()->showPopup();  // no second reading while the first hangs
        answer.release();
        QTRY_VERIFY(driveRow(pane, a_) >= 0);
        QCOMPARE(asked.loadRelaxed(), 1);
        pane.driveList()->hidePopup();
    }

    void unreadableDriveKeepsTheFolder()
    {
        const QString home = QDir::homePath();
        FileBrowserPane pane(&host_, [home](const QString &path) { return path != home; });
        QVERIFY(pane.setFolder(b_));
        const int before = pane.driveList()->currentIndex();
        QVERIFY(!pane.chooseDrive(driveRow(pane, home)));
        QCOMPARE(pane.folderPath(), b_);
        QCOMPARE(pane.driveList()->currentIndex(), before);
    }

    // Save and Save As ask the list to refresh: the new file is there at
    // once, without waiting for the folder to be read again.
    void refreshShowsANewFile()
    {
        QTemporaryDir dir;
        writeFile(dir.filePath(QStringLiteral("b.ssf")));
        FileBrowserPane pane(&host_);
        QVERIFY(pane.setFolder(dir.path()));
        waitLoaded(pane, dir.path());
        QTRY_COMPARE(shownFiles(pane), QStringList{QStringLiteral("b.ssf")});

        // In its place by name, too.
        writeFile(dir.filePath(QStringLiteral("a.ssf")));
        writeFile(dir.filePath(QStringLiteral("a.bak")));
        pane.refresh();
        QTRY_COMPARE(shownFiles(pane), QStringList({QStringLiteral("a.ssf"), QStringLiteral("b.ssf")}));
    }

    // The whole road: the user saves into the shown folder, the file shows
    // up, a double-click opens it into the editor.
    void saveThenDoubleClickOpens()
    {
        QTemporaryDir dir;
        FakedMainWindow form;
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.form));
        FileBrowserPane *pane = form->browser();
        QVERIFY(pane->setFolder(dir.path()));
        waitLoaded(*pane, dir.path());

        const QString path = dir.filePath(QStringLiteral("切り抜き.ssf"));
        form->editor()->insertPlainText(QStringLiteral("今日の切り抜き"));
        form.dialogs.saveAnswers = {path};
        form->findChild<QAction *>(QStringLiteral("mnu_save"))->trigger();
        QVERIFY(QFile::exists(path));
        QTRY_COMPARE(shownFiles(*pane), QStringList{QStringLiteral("切り抜き.ssf")});

        form->editor()->clearText();
        form->document() = Document();
        const QModelIndex index = fileIndex(*pane, QStringLiteral("切り抜き.ssf"));
        QVERIFY(index.isValid());
        QListView *list = pane->fileList();
        list->scrollTo(index);
        const QPoint at = list->visualRect(index).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
        QTRY_COMPARE(form->editor()->toPlainText(), QStringLiteral("今日の切り抜き"));
        QCOMPARE(form->document().ofile, dir.path() + QStringLiteral("/切り抜き.ssf"));
        QCOMPARE(form->document().sfile, form->document().ofile);
        QCOMPARE(form->document().text_change, qint16(0));
        QVERIFY(form.messages.shown.isEmpty());
    }

    void doubleClickAsksBeforeDroppingChanges()
    {
        QTemporaryDir dir;
        writeFile(dir.filePath(QStringLiteral("x.ssf")), QByteArrayLiteral("{\\rtf1 from disk}"));
        FakedMainWindow form;
        showFolder(form, dir.path(), QStringLiteral("x.ssf"));
        if (QTest::currentTestFailed())
            return;

        form->editor()->insertPlainText(QStringLiteral("まだ保存していない"));
        QCOMPARE(form->document().text_change, qint16(1));
        form.messages.answers = {MessageBox::Cancel};
        doubleClick(*form->browser(), QStringLiteral("x.ssf"));
        QCOMPARE(form.messages.shown.size(), 1);
        QCOMPARE(form.messages.shown[0].text, QStringLiteral("データが変更されています、読みこんでいいですか？"));
        QCOMPARE(form->editor()->toPlainText(), QStringLiteral("まだ保存していない"));
        QCOMPARE(form->document().text_change, qint16(1));
    }

    // The file double-clicked is the one read, even when it is deleted
    // while the question about the changes waits and the list's selection
    // moves on to the next file: the load fails as for any missing file,
    // and the page, its changes and its paths stay.
    void theFileChosenIsTheFileRead()
    {
        QTemporaryDir dir;
        writeFile(dir.filePath(QStringLiteral("a.ssf")), QByteArrayLiteral("{\\rtf1 chosen}"));
        writeFile(dir.filePath(QStringLiteral("b.ssf")), QByteArrayLiteral("{\\rtf1 next in the list}"));
        FakedMainWindow form;
        showFolder(form, dir.path(), QStringLiteral("b.ssf"));
        if (QTest::currentTestFailed())
            return;
        FileBrowserPane *pane = form->browser();

        form->editor()->insertPlainText(QStringLiteral("まだ保存していない"));
        QListView *list = pane->fileList();
        form.messages.whileShown = [&] {
            if (form.messages.shown.size() > 1)
                return;  // the message about the load
            QVERIFY(QFile::remove(dir.filePath(QStringLiteral("a.ssf"))));
            pane->refresh();
            QTRY_VERIFY(!fileIndex(*pane, QStringLiteral("a.ssf")).isValid());
            list->setCurrentIndex(fileIndex(*pane, QStringLiteral("b.ssf")));
            QCOMPARE(pane->fileName(), QStringLiteral("b.ssf"));
        };
        doubleClick(*pane, QStringLiteral("a.ssf"));
        QCOMPARE(form.messages.shown.size(), 2);
        QVERIFY(form.messages.shown[1].text.contains(dir.path() + QStringLiteral("/a.ssf")));
        QCOMPARE(form->editor()->toPlainText(), QStringLiteral("まだ保存していない"));
        QCOMPARE(form->document().ofile, QString());
        QCOMPARE(form->document().sfile, QString());
        QCOMPARE(form->document().text_change, qint16(1));
    }
};

QTEST_MAIN(TestFileBrowserPane)
#include "tst_file_browser_pane.moc"
