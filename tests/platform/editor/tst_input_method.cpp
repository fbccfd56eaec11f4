/*
 * Tests RichTextBox under input method events. A preedit is shown in the caret block's layout
 * without touching the document or its undo history. A commit goes in as one undo step, replacing
 * a selection, or in overwrite mode typing over characters up to the end of the paragraph or table
 * cell. The helpers build QInputMethodEvents and send them straight to the widget, so no real
 * input method is involved. Further tests cover a click that drops a composition, saving during a
 * composition, and compositions inside table cells and list lines.
 */
#include "qt_file_system.h"
#include "rich_text_box.h"
#include "rtf/rtf.h"

#include <QInputMethodEvent>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QTextList>
#include <QTextTable>

// Japanese typed through an input method: what is being composed is drawn
// but never part of the page, and what is committed goes in as one step for
// undo, replacing the selection, or typing over when Insert says so.
class TestInputMethod : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;
    QtFileSystem fs;

    // The Cursor attribute puts the caret after the composed text; length 1 makes it visible.
    // There is no commit string, so nothing enters the document.
    static void preedit(RichTextBox &box, const QString &text)
    {
        QInputMethodEvent event(text, {{QInputMethodEvent::Cursor, int(text.size()), 1, {}}});
        QCoreApplication::sendEvent(&box, &event);
    }

    static void commit(RichTextBox &box, const QString &text)
    {
        // An event with only a commit string ends any composition; an empty string cancels it.
        QInputMethodEvent event;
        event.setCommitString(text);
        QCoreApplication::sendEvent(&box, &event);
    }

    static QString preeditShown(const RichTextBox &box)
    {
        // Qt draws the preedit in the layout of the caret's block, so this reads it from there. It
        // is empty when nothing is being composed.
        return box.textCursor().block().layout()->preeditAreaText();
    }

    // Setting the anchor first and then the position with KeepAnchor allows backward selections,
    // where anchor > position.
    static void place(RichTextBox &box, int anchor, int position)
    {
        QTextCursor c = box.textCursor();
        c.setPosition(anchor);
        c.setPosition(position, QTextCursor::KeepAnchor);
        box.setTextCursor(c);
    }

private Q_SLOTS:
    // Each row composes "あなた" in two preedits, then commits; an empty
    // commit is a cancelled composition.
    void composeThenCommit_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<int>("anchor");
        QTest::addColumn<int>("position");
        QTest::addColumn<bool>("overwrite");
        QTest::addColumn<QString>("committed");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("selectedAfter");

        // Positions count UTF-16 units: in "私は猫です", 2 is just before 猫, and 2 to 3 selects 猫.
        const QString page = QStringLiteral("私は猫です");
        QTest::newRow("commit at the caret") << page << 2 << 2 << false << QStringLiteral("あなた")
                                             << QStringLiteral("私はあなた猫です") << QString();
        QTest::newRow("cancel") << page << 2 << 2 << false << QString() << page << QString();
        QTest::newRow("over a selection") << page << 2 << 3 << false << QStringLiteral("犬")
                                          << QStringLiteral("私は犬です") << QString();
        // Anchor 3 and position 0 select 私は猫 backwards; the commit replaces all three.
        QTest::newRow("over a selection made backwards") << page << 3 << 0 << false << QStringLiteral("あなた")
                                                         << QStringLiteral("あなたです") << QString();
        // A cancelled composition leaves the selection it began over still selected.
        QTest::newRow("cancel over a selection") << page << 2 << 3 << false << QString() << page
                                                 << QStringLiteral("猫");
        QTest::newRow("typing over") << page << 0 << 0 << true << QStringLiteral("あなた")
                                     << QStringLiteral("あなたです") << QString();
        // Typing over from position 1 replaces only は. The third committed character is inserted
        // rather than taking the paragraph break.
        QTest::newRow("typing over stops at the paragraph's end")
            << QStringLiteral("私は\n次の段落") << 1 << 1 << true << QStringLiteral("あなた")
            << QStringLiteral("私あなた\n次の段落") << QString();
        // 𠮷 is two UTF-16 units but one character, so the two committed characters replace 𠮷 and
        // 野.
        QTest::newRow("typing over counts a surrogate pair as one")
            << QStringLiteral("𠮷野家です") << 0 << 0 << true << QStringLiteral("吉野")
            << QStringLiteral("吉野家です") << QString();
        // With a selection, only 猫 is replaced; overwrite mode takes nothing beyond it.
        QTest::newRow("typing over a selection replaces the selection only")
            << page << 2 << 3 << true << QStringLiteral("あなた") << QStringLiteral("私はあなたです") << QString();
        QTest::newRow("cancel while typing over") << page << 0 << 0 << true << QString() << page << QString();
    }

    void composeThenCommit()
    {
        QFETCH(QString, page);
        QFETCH(int, anchor);
        QFETCH(int, position);
        QFETCH(bool, overwrite);
        QFETCH(QString, committed);
        QFETCH(QString, expected);
        QFETCH(QString, selectedAfter);

        RichTextBox box(fs);
        box.setPlainText(page);
        box.setOverwriteMode(overwrite);
        place(box, anchor, position);
        // The baseline count after setPlainText, to show a preedit adds no step.
        const int steps = box.document()->availableUndoSteps();

        preedit(box, QStringLiteral("あ"));
        preedit(box, QStringLiteral("あなた"));
        QCOMPARE(preeditShown(box), QStringLiteral("あなた"));
        // Drawn, not stored: the page and its undo history are untouched.
        QCOMPARE(box.toPlainText(), page);
        QCOMPARE(box.document()->availableUndoSteps(), steps);

        commit(box, committed);
        QCOMPARE(preeditShown(box), QString());
        QCOMPARE(box.toPlainText(), expected);
        QCOMPARE(box.textCursor().selectedText(), selectedAfter);
        if (committed.isEmpty()) {
            QCOMPARE(box.document()->availableUndoSteps(), steps);
            return;
        }
        // One step: a single undo brings the whole page back.
        box.undo();
        QCOMPARE(box.toPlainText(), page);
        // With no undo left, the commit must have been a single step, and setPlainText left no
        // history of its own.
        QVERIFY(!box.document()->isUndoAvailable());
        box.redo();
        QCOMPARE(box.toPlainText(), expected);
    }

    // A commit with no composition before it (a character typed straight
    // through) over a selection is one step too.
    void directCommitOverASelectionIsOneStep()
    {
        RichTextBox box(fs);
        box.setPlainText(QStringLiteral("私は猫です"));
        place(box, 2, 3);
        commit(box, QStringLiteral("犬"));
        QCOMPARE(box.toPlainText(), QStringLiteral("私は犬です"));
        box.undo();
        QCOMPARE(box.toPlainText(), QStringLiteral("私は猫です"));
    }

    void undoTakesBackOneCommittedWordAtATime()
    {
        RichTextBox box(fs);
        for (const QString &word : {QStringLiteral("今日は"), QStringLiteral("晴れ"), QStringLiteral("です")}) {
            // A preedit before each commit, so each word arrives as a separate composition.
            preedit(box, QStringLiteral("x"));
            commit(box, word);
        }
        QCOMPARE(box.toPlainText(), QStringLiteral("今日は晴れです"));
        box.undo();
        QCOMPARE(box.toPlainText(), QStringLiteral("今日は晴れ"));
        box.undo();
        QCOMPARE(box.toPlainText(), QStringLiteral("今日は"));
    }

    // A composition the editor drops (a click elsewhere) leaves the
    // selection it began over alone: the next commit replaces nothing.
    void droppedCompositionReplacesNothingLater()
    {
        RichTextBox box(fs);
        box.resize(400, 200);
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        box.setPlainText(QStringLiteral("私は猫です"));
        place(box, 2, 3);
        preedit(box, QStringLiteral("いぬ"));
        // Clicks at the document's first position. The click drops the composition and moves the
        // caret to 0, so the later commit is inserted there and 猫 stays.
        QTest::mouseClick(box.viewport(), Qt::LeftButton, {}, box.cursorRect(QTextCursor(box.document())).center());
        QCOMPARE(preeditShown(box), QString());
        commit(box, QStringLiteral("犬"));
        QCOMPARE(box.toPlainText(), QStringLiteral("犬私は猫です"));
    }

    // What a save writes while the user composes: the page, without the
    // composition, and with the selection it is about to replace.
    void saveDuringACompositionStoresNoPreedit_data()
    {
        QTest::addColumn<int>("anchor");
        QTest::addColumn<bool>("overwrite");
        QTest::newRow("at the caret") << 2 << false;
        QTest::newRow("over a selection") << 1 << false;
        QTest::newRow("typing over") << 2 << true;
    }

    void saveDuringACompositionStoresNoPreedit()
    {
        QFETCH(int, anchor);
        QFETCH(bool, overwrite);
        const QString page = QStringLiteral("私は猫です");
        RichTextBox box(fs);
        box.setPlainText(page);
        box.setOverwriteMode(overwrite);
        // Anchor 1 with position 2 selects は; anchor 2 gives a plain caret.
        place(box, anchor, 2);
        preedit(box, QStringLiteral("にほんご"));
        QCOMPARE(preeditShown(box), QStringLiteral("にほんご"));

        QTextDocument built;
        // buildRtf gives what a save writes; reading it back shows the preedit is not in it.
        QCOMPARE(rtf::read(box.buildRtf(), &built).status, rtf::ReadResult::Ok);
        QCOMPARE(built.toPlainText(), page);

        const QString path = dir.filePath(QStringLiteral("composing.ssf"));
        QString error;
        QVERIFY2(box.saveFile(path, &error), qPrintable(error));
        RichTextBox reader(fs);
        QCOMPARE(reader.loadFile(path, &error), Editor::Loaded::Rtf);
        QCOMPARE(reader.toPlainText(), page);
        // The save clears the modified flag; the commit that follows must set it again.
        QVERIFY(!box.isModified());

        // The composition goes on after the save and commits as usual.
        QCOMPARE(preeditShown(box), QStringLiteral("にほんご"));
        commit(box, QStringLiteral("日本語"));
        QVERIFY(box.toPlainText().contains(QStringLiteral("日本語")));
        QVERIFY(box.isModified());
    }

    // In a table cell and in a list line the commit stays where it was
    // composed: typing over stops at the cell's end, the line stays in its list.
    void compositionInATableCellAndAListLine_data()
    {
        QTest::addColumn<QString>("where");
        QTest::addColumn<bool>("overwrite");
        QTest::addColumn<QString>("expected");
        QTest::newRow("table cell") << "table" << false << QStringLiteral("猫あなた");
        QTest::newRow("table cell, typing over") << "table" << true << QStringLiteral("あなた");
        QTest::newRow("list line") << "list" << false << QStringLiteral("猫あなた");
        QTest::newRow("list line, typing over") << "list" << true << QStringLiteral("あなた");
    }

    void compositionInATableCellAndAListLine()
    {
        QFETCH(QString, where);
        QFETCH(bool, overwrite);
        QFETCH(QString, expected);
        RichTextBox box(fs);
        QTextCursor c(box.document());
        c.insertText(QStringLiteral("前"));
        QTextTable *table = nullptr;
        if (where == QLatin1String("table")) {
            // The table follows "前", so the caret is placed in its first cell.
            table = c.insertTable(1, 2);
            table->cellAt(0, 0).firstCursorPosition().insertText(QStringLiteral("猫"));
            table->cellAt(0, 1).firstCursorPosition().insertText(QStringLiteral("犬"));
            c = table->cellAt(0, 0).firstCursorPosition();
        } else {
            c.insertBlock();
            c.createList(QTextListFormat::ListDisc);
            c.insertText(QStringLiteral("猫"));
            c.insertBlock();
            c.insertText(QStringLiteral("犬"));
            // Back to the 猫 line, the first list line.
            c.movePosition(QTextCursor::PreviousBlock);
        }
        // Without overwrite the caret moves to the end of 猫, so the commit appends. With overwrite
        // it stays at the start, so the commit replaces 猫 and must stop at the cell's or line's
        // end, leaving 犬 alone.
        if (!overwrite)
            c.movePosition(QTextCursor::EndOfBlock);
        box.setTextCursor(c);
        box.setOverwriteMode(overwrite);
        const QString page = box.toPlainText();
        const int blocks = box.document()->blockCount();

        preedit(box, QStringLiteral("あなた"));
        QCOMPARE(box.toPlainText(), page);
        commit(box, QStringLiteral("あなた"));

        // The same block count shows the commit added no paragraph and did not spill into the next
        // cell or line.
        QCOMPARE(box.document()->blockCount(), blocks);
        if (table) {
            QCOMPARE(table->cellAt(0, 0).firstCursorPosition().block().text(), expected);
            QCOMPARE(table->cellAt(0, 1).firstCursorPosition().block().text(), QStringLiteral("犬"));
        } else {
            const QTextBlock line = box.document()->begin().next();
            QCOMPARE(line.text(), expected);
            QVERIFY(line.textList());
            QCOMPARE(line.next().text(), QStringLiteral("犬"));
            QCOMPARE(line.next().textList(), line.textList());
        }
        box.undo();
        QCOMPARE(box.toPlainText(), page);
    }
};

QTEST_MAIN(TestInputMethod)
#include "tst_input_method.moc"
