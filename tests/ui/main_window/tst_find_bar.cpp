#include "find_bar.h"
#include "main_window_fakes.h"
#include "rich_text_box.h"

#include <QCheckBox>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>

using namespace Qt::StringLiterals;

// The find bar in a real main window, driven by the keys a user presses.
class TestFindBar : public QObject
{
    Q_OBJECT

    static void showActive(FakedMainWindow &form)
    {
        form->show();
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form.form));
    }

    // Japanese arrives as an input method's committed text, as it does
    // from a real one.
    static void commit(QWidget *widget, const QString &text)
    {
        QInputMethodEvent event;
        event.setCommitString(text);
        QApplication::sendEvent(widget, &event);
    }

    static QString selected(FakedMainWindow &form)
    {
        return form->editor()->textCursor().selectedText();
    }

private Q_SLOTS:
    // Ctrl+F, typing, Enter, Shift+Enter, F3 from the page, Esc: the hit
    // selected each time is the page's own text, whatever its width forms.
    void findsAsTheUserTypes()
    {
        FakedMainWindow form;
        showActive(form);
        RichTextBox *editor = form->editor();
        editor->setPlainText(u"先月のｶﾞｿﾘﾝ代。\n今月のガソリン代。\n来月のがそりん代。"_s);
        editor->setFocus();
        form->document().text_change = 0;
        QTest::keyClick(editor, Qt::Key_F, Qt::ControlModifier);
        FindBar *bar = form->findBar();
        QVERIFY(bar->isVisible());
        QTRY_COMPARE(QApplication::focusWidget(), bar->queryField());
        QVERIFY2(editor->geometry().bottom() < bar->geometry().top(), "the bar covers the page");

        // Typed as the input method sends it: the field grows a word at a
        // time, and each step finds.
        commit(bar->queryField(), u"ガ"_s);
        QCOMPARE(selected(form), u"ｶﾞ"_s);
        commit(bar->queryField(), u"ソリン"_s);
        QCOMPARE(selected(form), u"ｶﾞｿﾘﾝ"_s);
        QCOMPARE(bar->countLabel()->text(), u"1 / 2"_s);
        QTest::keyClick(bar->queryField(), Qt::Key_Return);
        QCOMPARE(selected(form), u"ガソリン"_s);
        QCOMPARE(bar->countLabel()->text(), u"2 / 2"_s);
        QTest::keyClick(bar->queryField(), Qt::Key_Return);  // round the end
        QCOMPARE(bar->countLabel()->text(), u"1 / 2"_s);
        QTest::keyClick(bar->queryField(), Qt::Key_Return, Qt::ShiftModifier);
        QCOMPARE(bar->countLabel()->text(), u"2 / 2"_s);
        // Finding is not changing: nothing to ask about before the next open.
        QCOMPARE(form->document().text_change, qint16(0));

        // Every hit in sight is marked, the current one in its own colour.
        const QList<QTextEdit::ExtraSelection> marks = editor->extraSelections();
        QCOMPARE(marks.size(), 2);
        QVERIFY(marks[0].format.background() != marks[1].format.background());

        bar->kanaBox()->setChecked(true);  // hiragana = katakana: three hits
        QCOMPARE(bar->hits().size(), 3);

        QTest::keyClick(bar->queryField(), Qt::Key_Escape);
        QVERIFY(bar->isHidden());
        QCOMPARE(QApplication::focusWidget(), editor);
        QVERIFY(editor->textCursor().hasSelection());  // still on the hit
        QVERIFY(editor->extraSelections().isEmpty());
        QVERIFY2(editor->geometry().bottom() >= bar->geometry().top(), "the page did not take the room back");

        const int before = editor->textCursor().selectionStart();
        QTest::keyClick(editor, Qt::Key_F3);
        QVERIFY(editor->textCursor().selectionStart() != before);
        QCOMPARE(editor->textCursor().selectedText(), u"がそりん"_s);
    }

    // The page changes while the bar is open: the count follows, and the
    // cursor stays where the user types.
    void followsTheChangingPage()
    {
        FakedMainWindow form;
        showActive(form);
        RichTextBox *editor = form->editor();
        editor->setPlainText(u"天気がいい。"_s);
        form->showFind(false, u"天気"_s);
        FindBar *bar = form->findBar();
        QCOMPARE(bar->countLabel()->text(), u"1 / 1"_s);
        editor->setFocus();
        editor->moveCursor(QTextCursor::End);
        commit(editor, u"明日の天気も。"_s);
        QTRY_COMPARE(bar->hits().size(), 2);
        QVERIFY(!editor->textCursor().hasSelection());
        QCOMPARE(editor->textCursor().position(), int(editor->toPlainText().size()));
        QCOMPARE(bar->countLabel()->text(), u"2 件"_s);
        QVERIFY(bar->findNext());
        QCOMPARE(selected(form), u"天気"_s);

        bar->queryField()->setText(u"雪"_s);
        QCOMPARE(bar->countLabel()->text(), u"見つかりません"_s);
        QVERIFY(!bar->findNext());
    }

    // Replace one, and replace all as a single undo step.
    void replaces_data()
    {
        QTest::addColumn<bool>("kanaAlike");
        QTest::addColumn<QString>("afterAll");
        QTest::newRow("kana apart") << false << u"林檎、林檎、リンゴ。"_s;
        QTest::newRow("hiragana = katakana") << true << u"林檎、林檎、林檎。"_s;
    }

    void replaces()
    {
        QFETCH(bool, kanaAlike);
        QFETCH(QString, afterAll);
        const QString text = u"りんご、りんご、リンゴ。"_s;
        FakedMainWindow form;
        showActive(form);
        RichTextBox *editor = form->editor();
        editor->setPlainText(text);
        QTest::keyClick(editor, Qt::Key_H, Qt::ControlModifier);
        FindBar *bar = form->findBar();
        QVERIFY(bar->replaceField()->isVisible());
        bar->kanaBox()->setChecked(kanaAlike);
        commit(bar->queryField(), u"りんご"_s);
        bar->replaceField()->setText(u"林檎"_s);

        bar->replaceOne();
        QCOMPARE(editor->toPlainText(), u"林檎、りんご、リンゴ。"_s);
        QCOMPARE(selected(form), u"りんご"_s);  // on to the next
        editor->undo();
        QCOMPARE(editor->toPlainText(), text);

        bar->findChild<QPushButton *>(u"replaceAll"_s)->click();
        QCOMPARE(editor->toPlainText(), afterAll);
        QCOMPARE(bar->countLabel()->text(), u"%1 件を置換しました"_s.arg(kanaAlike ? 3 : 2));
        editor->undo();
        QCOMPARE(editor->toPlainText(), text);
    }
};

QTEST_MAIN(TestFindBar)
#include "tst_find_bar.moc"
