/*
 * Drives the format bar and the 書式 and 表示 actions against a RichTextBox and checks the document
 * that results. Colour cases build a bare editor whose menu and bar are filled with the same stub
 * colour dialog, act through a lambda from the data row, then check the formatting in memory,
 * again after an RTF write and read, and once more after a single undo. The caret and bold cases
 * use a faked main window and compare each named action's checked state with its tool button's.
 * Zoom cases press keys or trigger menu actions and expect the new zoom, the status hint and
 * byte-identical RTF output.
 */
#include "format_bar.h"
#include "format_menu.h"
#include "main_window_fakes.h"
#include "qt_file_system.h"
#include "rich_text_box.h"
#include "rtf/rtf.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <QToolBar>
#include <QToolButton>

using namespace Qt::StringLiterals;

// The format bar under the toolbar: the 書式 menu's own actions, checked
// as the text at the caret is, the colour buttons (each colour one undo
// step, saved), and the zoom keys of 表示.
class TestFormatBar : public QObject
{
    Q_OBJECT

    using Check = std::function<bool(const QTextDocument &)>;
    using Act = std::function<void(QToolBar *, QMenu *)>;

    // The format of the character after position.
    static QTextCharFormat charAt(const QTextDocument &doc, int position)
    {
        // QTextCursor::charFormat reports the character just before the cursor, so placing the
        // cursor at position + 1 reads the character whose index is position: charAt(d, 0) reads
        // the first character. The const_cast is there because the cursor constructor takes a
        // non-const document; only the cursor's position is set here.
        QTextCursor cursor(const_cast<QTextDocument *>(&doc));
        cursor.setPosition(position + 1);
        return cursor.charFormat();
    }

    static void trigger(const QObject *in, const QString &name)
    {
        // Searches all descendants of in by object name, so the same helper serves the toolbar and
        // the menu; a missing name fails the test with that name as its message.
        QAction *action = in->findChild<QAction *>(name);
        QVERIFY2(action, qPrintable(name));
        action->trigger();
    }

private Q_SLOTS:
    void colours_data()
    {
        QTest::addColumn<Act>("act");
        QTest::addColumn<QColor>("answer");  // what the colour dialog answers
        QTest::addColumn<Check>("done");     // empty: nothing may change
        // "黄色い文字" with "黄色い" (0..2) selected; 文字 is highlighted at first.
        const QColor red(0xd0, 0x10, 0x10);
        // The colour the stub dialog answers in the rows that open a dialog; rows that use a
        // preset colour pass an invalid QColor instead.
        const QColor asked(0x12, 0x34, 0x56);
        // All three selected characters (indices 0 and 2 are the two ends) must have the colour,
        // and 文 at index 3, the first unselected one, must have no foreground at all, so the
        // colour may not spread past the selection.
        const auto foreground = [](const QColor &c) {
            return Check([c](const QTextDocument &d) {
                return charAt(d, 0).foreground().color() == c && charAt(d, 2).foreground().color() == c
                       && !charAt(d, 3).hasProperty(QTextFormat::ForegroundBrush);
            });
        };
        // Highlight rows check only the middle selected character, index 1.
        const auto background = [](const QColor &c) {
            return Check([c](const QTextDocument &d) { return charAt(d, 1).background().color() == c; });
        };
        QTest::newRow("text colour from the drop-down")
            << Act([](QToolBar *bar, QMenu *) { trigger(bar, u"text_color_red"_s); }) << QColor() << foreground(red);
        QTest::newRow("text colour button: the colour it shows")
            << Act([](QToolBar *bar, QMenu *) { formatBarColorButton(bar, "text_color")->click(); }) << QColor()
            << foreground(red);
        QTest::newRow("highlight button: the colour it shows")
            << Act([](QToolBar *bar, QMenu *) { formatBarColorButton(bar, "highlight")->click(); }) << QColor()
            << background(QColor(0xff, 0xf1, 0x4d));
        // Both dialog rows, from the bar's drop-down and from the menu, expect the stub's answer
        // to be applied.
        QTest::newRow("その他の色...") << Act([](QToolBar *bar, QMenu *) { trigger(bar, u"text_color_other"_s); })
                                    << asked << foreground(asked);
        QTest::newRow("書式 → 文字の色...") << Act([](QToolBar *, QMenu *menu) { trigger(menu, u"mnu_text_color"_s); })
                                     << asked << foreground(asked);
        // Cancelled: the stub answers an invalid colour, and the empty Check tells colours() to
        // demand an unchanged document and undo stack.
        QTest::newRow("その他の色... cancelled") << Act([](QToolBar *bar, QMenu *) { trigger(bar, u"text_color_other"_s); })
                                              << QColor() << Check();
        QTest::newRow("highlight from the drop-down")
            << Act([](QToolBar *bar, QMenu *) { trigger(bar, u"highlight_cyan"_s); }) << QColor()
            << background(QColor(0x9d, 0xe3, 0xff));
        QTest::newRow("書式 → 蛍光ペン...") << Act([](QToolBar *, QMenu *menu) { trigger(menu, u"mnu_highlight"_s); })
                                     << asked << background(asked);
        // Removing the highlight clears the background property on the selection only; 文 at index
        // 3 keeps the yellow set up in colours().
        QTest::newRow("highlight なし")
            << Act([](QToolBar *bar, QMenu *) { trigger(bar, u"highlight_none"_s); }) << QColor()
            << Check([](const QTextDocument &d) {
                   return !charAt(d, 0).hasProperty(QTextFormat::BackgroundBrush)
                          && !charAt(d, 2).hasProperty(QTextFormat::BackgroundBrush)
                          && charAt(d, 3).background().color() == QColor(Qt::yellow);
               });
    }
    void colours()
    {
        QFETCH(Act, act);
        QFETCH(QColor, answer);
        QFETCH(Check, done);
        QtFileSystem fs;
        RichTextBox editor(fs);
        QMenu menu;
        QToolBar bar;
        // Counts calls to the stub dialog; only the cancelled row checks it, expecting exactly
        // one.
        int asked = 0;
        const AskColor ask = [&](const QColor &, const QString &) {
            ++asked;
            return answer;
        };
        // The menu is filled before the bar, which is handed that menu; both get the same stub, so
        // every route reaches the same answer.
        fillFormatMenu(&menu, &editor, {}, ask);
        fillFormatBar(&bar, &menu, &editor, ask);

        // Both runs carry a yellow background, so highlight rows can tell what changed from what
        // was kept.
        QTextCursor cursor(editor.document());
        QTextCharFormat marked;
        marked.setBackground(QColor(Qt::yellow));
        cursor.insertText(u"黄色い"_s, marked);
        cursor.insertText(u"文字"_s, marked);
        // The HTML and undo count are taken after the set-up text, so the checks below see only
        // what the action did.
        const QString before = editor.toHtml();
        const int steps = editor.document()->availableUndoSteps();
        cursor.setPosition(0);
        // Selects 0 to 3, that is 黄色い, leaving 文字 unselected.
        cursor.setPosition(3, QTextCursor::KeepAnchor);
        editor.setTextCursor(cursor);

        act(&bar, &menu);
        // An empty Check means the action must change nothing: the same HTML, no new undo step,
        // and the dialog asked once.
        if (!done) {
            QCOMPARE(editor.toHtml(), before);
            QCOMPARE(editor.document()->availableUndoSteps(), steps);
            QCOMPARE(asked, 1);
            return;
        }
        QVERIFY2(done(*editor.document()), qPrintable(editor.toHtml()));
        QTextDocument back;
        // The document is written to RTF and read into a fresh one; the same Check must hold
        // there, so the colour has to be stored, not only shown.
        QVERIFY(rtf::read(rtf::write(*editor.document()), &back).readWhole());
        QVERIFY2(done(back), "the colour did not survive a save");
        // One step for undo.
        editor.undo();
        // Comparing the whole HTML after that one undo catches any format change left behind.
        QCOMPARE(editor.toHtml(), before);
    }

    // The row's buttons are the menu's actions: pressed, a button formats
    // the selection and shows it checked, as the menu does; moving the
    // caret into other text shows that text's format.
    void buttonsShowTheCaretsFormat_data()
    {
        // position puts the caret just after the character whose format is read; checked lists the
        // action names expected checked there, and every other name in all must be unchecked.
        QTest::addColumn<int>("position");
        QTest::addColumn<QStringList>("checked");
        // "太字 斜体 普通" / centred "中央" / a bulleted "項目".
        const QStringList plainLeft = {u"mnu_left"_s};
        // With the text built below, 太字 and a space take 0–2, 斜体 and a space 3–5, 普通 6–7, a block
        // break 8, 中央 9–10, a break 11, 項目 12–13; so 1 sits after 太, 4 after 斜, 7 after 普, 10
        // after 中 and 13 after 項.
        QTest::newRow("in bold") << 1 << QStringList{u"mnu_bold"_s, u"mnu_left"_s};
        QTest::newRow("in italic, underlined") << 4 << QStringList{u"mnu_italic"_s, u"mnu_underline"_s, u"mnu_left"_s};
        QTest::newRow("plain") << 7 << plainLeft;
        QTest::newRow("centred") << 10 << QStringList{u"mnu_center"_s};
        // The list item is struck and keeps the default block alignment, so strike, left and
        // bullets are expected together.
        QTest::newRow("in a bulleted list") << 13 << QStringList{u"mnu_strike"_s, u"mnu_left"_s, u"mnu_bullets"_s};
    }
    void buttonsShowTheCaretsFormat()
    {
        QFETCH(int, position);
        QFETCH(QStringList, checked);
        FakedMainWindow form;
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.form));
        RichTextBox *editor = form->editor();
        QTextCursor cursor(editor->document());
        QTextCharFormat bold, italic, plain, struck;
        bold.setFontWeight(QFont::Bold);
        italic.setFontItalic(true);
        italic.setFontUnderline(true);
        struck.setFontStrikeOut(true);
        cursor.insertText(u"太字 "_s, bold);
        cursor.insertText(u"斜体 "_s, italic);
        cursor.insertText(u"普通"_s, plain);
        QTextBlockFormat centred;
        centred.setAlignment(Qt::AlignHCenter);
        cursor.insertBlock(centred);
        cursor.insertText(u"中央"_s, plain);
        cursor.insertBlock(QTextBlockFormat());
        cursor.createList(QTextListFormat::ListDisc);
        cursor.insertText(u"項目"_s, struck);

        QTextCursor at(editor->document());
        at.setPosition(position);
        editor->setTextCursor(at);
        // Every name here needs an action in the window and a tool button for it on the format
        // bar, and the two must agree on checked.
        const QStringList all = {u"mnu_bold"_s, u"mnu_italic"_s, u"mnu_underline"_s, u"mnu_strike"_s, u"mnu_left"_s,
                                 u"mnu_center"_s, u"mnu_right"_s, u"mnu_bullets"_s, u"mnu_numbers"_s};
        for (const QString &name : all) {
            auto *action = form->findChild<QAction *>(name);
            QVERIFY2(action, qPrintable(name));
            // widgetForAction gives the button the toolbar made for this very action; null means
            // the action is not on the bar.
            auto *button = qobject_cast<QToolButton *>(form->formatBar()->widgetForAction(action));
            QVERIFY2(button, qPrintable(name + u" has no button"_s));
            QCOMPARE(button->isChecked(), checked.contains(name));
            QCOMPARE(action->isChecked(), checked.contains(name));
        }
    }

    void boldButtonTogglesTheSelection()
    {
        FakedMainWindow form;
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.form));
        RichTextBox *editor = form->editor();
        editor->setPlainText(u"ボタンで太字"_s);
        QTextCursor cursor(editor->document());
        // Selects 太字 (4 to 6) in ボタンで太字; ン at index 2 lies outside and must stay at normal weight.
        cursor.setPosition(4);
        cursor.setPosition(6, QTextCursor::KeepAnchor);
        editor->setTextCursor(cursor);
        auto *button = qobject_cast<QToolButton *>(
            form->formatBar()->widgetForAction(form->findChild<QAction *>(u"mnu_bold"_s)));
        QVERIFY(button);
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(charAt(*editor->document(), 4).fontWeight(), int(QFont::Bold));
        QCOMPARE(charAt(*editor->document(), 2).fontWeight(), int(QFont::Normal));
        QVERIFY(button->isChecked());
        // A second click on the same selection takes bold off and unchecks the button.
        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY(charAt(*editor->document(), 4).fontWeight() < QFont::Bold);
        QVERIFY(!button->isChecked());
    }

    // 表示's zoom keys (with the Japanese keyboard's Ctrl+; for Ctrl++):
    // the page's zoom changes, the status bar says it, the document not.
    void zoomKeys_data()
    {
        // from is the zoom set before the key, to the zoom expected after; the rows make 400 the
        // top and 50 the bottom, where the key changes nothing, and Ctrl+0 return to 100.
        QTest::addColumn<int>("from");
        QTest::addColumn<QKeySequence>("keys");
        QTest::addColumn<int>("to");
        QTest::newRow("Ctrl++") << 100 << QKeySequence(Qt::CTRL | Qt::Key_Plus) << 110;
        QTest::newRow("Ctrl+=") << 100 << QKeySequence(Qt::CTRL | Qt::Key_Equal) << 110;
        // From 150 one step in gives 175, while from 100 it gives 110, so the step size depends on
        // the current zoom.
        QTest::newRow("Ctrl+;") << 150 << QKeySequence(Qt::CTRL | Qt::Key_Semicolon) << 175;
        QTest::newRow("Ctrl+-") << 100 << QKeySequence(Qt::CTRL | Qt::Key_Minus) << 90;
        QTest::newRow("Ctrl+0") << 250 << QKeySequence(Qt::CTRL | Qt::Key_0) << 100;
        QTest::newRow("Ctrl++ at the most") << 400 << QKeySequence(Qt::CTRL | Qt::Key_Plus) << 400;
        QTest::newRow("Ctrl+- at the least") << 50 << QKeySequence(Qt::CTRL | Qt::Key_Minus) << 50;
    }
    void zoomKeys()
    {
        QFETCH(int, from);
        QFETCH(QKeySequence, keys);
        QFETCH(int, to);
        FakedMainWindow form;
        form->show();
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form.form));
        RichTextBox *editor = form->editor();
        QTextCursor cursor(editor->document());
        QTextCharFormat big;
        big.setFontPointSize(18);
        // An explicit 18 pt size is stored in the RTF, so any change to stored sizes would show in
        // the comparison below.
        cursor.insertText(u"拡大しても保存は同じ"_s, big);
        editor->setZoom(from);
        // The RTF is taken after setZoom, so the comparison isolates the key press: it must leave
        // the written bytes as they were.
        const QByteArray rtf = rtf::write(*editor->document());
        editor->setFocus();
        QTest::keySequence(editor, keys);
        QCOMPARE(editor->zoom(), to);
        // The status hint names the new percentage, e.g. 表示倍率 110% after Ctrl++ from 100.
        QCOMPARE(form->hintPanel()->text(), u"表示倍率 %1%"_s.arg(to));
        QCOMPARE(rtf::write(*editor->document()), rtf);
    }

    void zoomMenuItems()
    {
        FakedMainWindow form;
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.form));
        RichTextBox *editor = form->editor();
        // Two steps in from 100 give 110 and then 125; one step out returns to 110, the same steps
        // the keys take.
        trigger(form.form, u"mnu_zoom_in"_s);
        trigger(form.form, u"mnu_zoom_in"_s);
        QCOMPARE(editor->zoom(), 125);
        trigger(form.form, u"mnu_zoom_out"_s);
        QCOMPARE(editor->zoom(), 110);
        trigger(form.form, u"mnu_zoom_reset"_s);
        QCOMPARE(editor->zoom(), 100);
        // The hint is checked right after the reset; the wait below allows up to five seconds for
        // it to clear.
        QCOMPARE(form->hintPanel()->text(), u"表示倍率 100%"_s);
        // The message goes after a moment.
        QTRY_COMPARE_WITH_TIMEOUT(form->hintPanel()->text(), QString(), 5000);
    }
};

QTEST_MAIN(TestFormatBar)
#include "tst_format_bar.moc"
