/*
 * Tests the cross-file search pane in a real main window, against three scrap files written once
 * in initTestCase to a temporary folder that each test sets as the browser's folder. Queries go in
 * through commit, an input-method commit event like the one an input method sends. listed turns
 * the result list into sorted file names taken from each item's UserRole path, so result order
 * does not matter. The first test opens the pane by shortcut and a hit by Return; the second saves
 * a new file and expects it found.
 */
#include "file_browser_pane.h"
#include "find_bar.h"
#include "main_window_fakes.h"
#include "rich_text_box.h"
#include "rtf/rtf.h"
#include "search_pane.h"

#include <QFile>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>

using namespace Qt::StringLiterals;

// 横断検索 in a main window: the keys, the list, and the file opened at
// its hit; the index is a real one in the test's own cache folder.
class TestSearchPane : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;

    // Each file is RTF written by rtf::write from plain text, the same format the program reads.
    void writeScrap(const QString &name, const QString &text)
    {
        QTextDocument doc;
        doc.setPlainText(text);
        QFile file(dir.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(rtf::write(doc));
    }

    static void commit(QWidget *widget, const QString &text)
    {
        QInputMethodEvent event;
        event.setCommitString(text);
        QApplication::sendEvent(widget, &event);
    }

    static QStringList listed(SearchPane *pane)
    {
        QStringList names;
        for (int row = 0; row < pane->results()->count(); ++row)
            names << QFileInfo(pane->results()->item(row)->data(Qt::UserRole).toString()).fileName();
        // Sorted so the compare does not depend on the pane's ranking.
        names.sort();
        return names;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The queries below hit: 天気 in this file and in 東京.ssf, 雨 only here, and 大阪.ssf matches
        // none of them.
        writeScrap(u"晴れ.ssf"_s, u"今日は晴れ。\n明日の天気は雨。"_s);
        writeScrap(u"東京.ssf"_s, u"メモ\n東京の天気。"_s);
        writeScrap(u"大阪.ssf"_s, u"大阪。"_s);
    }

    void typingListsTheFilesAndEnterOpensTheHit()
    {
        FakedMainWindow form;
        form->show();
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form.form));
        QVERIFY(form->browser()->setFolder(dir.path()));

        // Ctrl+Shift+F opens the pane and moves focus to its query field.
        QTest::keyClick(form.form, Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
        SearchPane *pane = form->searchPane();
        QTRY_VERIFY(pane->isVisible());
        QTRY_COMPARE(QApplication::focusWidget(), pane->queryField());

        // Two characters, and one: the commonest Japanese searches.
        commit(pane->queryField(), u"天気"_s);
        QTRY_COMPARE(listed(pane), QStringList({u"晴れ.ssf"_s, u"東京.ssf"_s}));
        // A commit inserts at the cursor, so the field is cleared first or the keys would run
        // together.
        pane->queryField()->clear();
        commit(pane->queryField(), u"雨"_s);
        QTRY_COMPARE(listed(pane), QStringList({u"晴れ.ssf"_s}));
        pane->queryField()->clear();
        commit(pane->queryField(), u"東京 天気"_s);
        // Two space-separated keys leave only the file holding both.
        QTRY_COMPARE(listed(pane), QStringList({u"東京.ssf"_s}));

        // Return opens the selected hit in the editor.
        QTest::keyClick(pane->queryField(), Qt::Key_Return);
        QTRY_COMPARE(QFileInfo(form->document().ofile).fileName(), u"東京.ssf"_s);
        QTRY_VERIFY(form->findBar()->isVisible());
        // The find bar is filled with the first key, and the editor selects its match.
        QCOMPARE(form->findBar()->queryField()->text(), u"東京"_s);
        const QTextCursor hit = form->editor()->textCursor();
        QCOMPARE(hit.selectedText(), u"東京"_s);
        QCOMPARE(hit.block().blockNumber(), 1);  // the second line: the hit, not the file's start
    }

    // A file the program saves is found at once, without a new walk.
    void aSavedFileIsFoundAtOnce()
    {
        FakedMainWindow form;
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.form));
        QVERIFY(form->browser()->setFolder(dir.path()));
        form->showSearch();
        SearchPane *pane = form->searchPane();
        commit(pane->queryField(), u"切り抜き"_s);
        // Before the save no file holds the key, and the status label says so.
        QTRY_COMPARE(pane->statusLabel()->text(), u"見つかりません"_s);

        form->editor()->insertPlainText(u"新しい切り抜き"_s);
        const QString path = dir.filePath(u"新しい.ssf"_s);
        form.dialogs.saveAnswers << path;
        form->commands().saveAs();
        // The save runs in the background, so the test waits until the window is no longer busy.
        QTRY_VERIFY(!form->busy());
        QVERIFY(QFile::exists(path));
        pane->queryField()->clear();
        commit(pane->queryField(), u"切り抜き"_s);
        // The new file is listed without the folder being set again.
        QTRY_COMPARE(listed(pane), QStringList({u"新しい.ssf"_s}));
    }
};

QTEST_MAIN(TestSearchPane)
#include "tst_search_pane.moc"
