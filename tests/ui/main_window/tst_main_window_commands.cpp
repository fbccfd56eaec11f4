/*
 * Tests the main window's commands: its menus and toolbar, the close box, the status-bar panels,
 * the secondary windows and the font command. Most tests build a FakedMainWindow, load its
 * messages, fonts and dialogs members with scripted answers, run one command, then compare
 * form.seen(), the shown messages, the timer interval or the editor's text and formats. init
 * resets the program-wide auto-save settings and cleanup deletes every top-level widget, so no
 * window or setting from one test reaches the next. The tests that need the real settings, About
 * and help windows build a plain MainWindow or run qApp->exec() with a ten-second exit(99) guard,
 * so a program that would never end fails instead of hanging.
 */
#include "about_box.h"
#include "auto_save_dialog.h"
#include "document.h"
#include "file_browser_pane.h"
#include "help_window.h"
#include "main_window_fakes.h"
#include "rich_text_box.h"
#include "rtf/rtf.h"

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>

namespace {

// The exit question is expected from the menu item, the toolbar's exit button and the close box
// alike, so every row compares against this one text.
const QString exitQuestion = QStringLiteral("データが変更されていますけど、それでも終了しますか？");

// Looks the action up by object name among all the window's children; qFatal ends the whole test
// program instead of returning null, so callers use the result without checking it.
QAction *menuItem(MainWindow *form, const char *name)
{
    auto *action = form->findChild<QAction *>(QLatin1String(name));
    if (!action)
        qFatal("no menu item %s", name);
    return action;
}

// Matches the action's data key, not its visible text, and returns the widget the toolbar made for
// that action; null when no action carries the key, so callers QVERIFY the result.
QToolButton *toolButton(MainWindow *form, const QString &key)
{
    for (QAction *action : form->toolbar()->actions()) {
        if (action->data().toString() == key)
            return qobject_cast<QToolButton *>(form->toolbar()->widgetForAction(action));
    }
    return nullptr;
}

// On failure QVERIFY only returns from this helper, so the calling test records the failure but
// keeps running.
void showAndWait(FakedMainWindow &form)
{
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.form));
}

// Every character of the document in one list, with its format.
QList<QTextCharFormat> charFormats(QTextDocument *doc)
{
    // Holds one entry per character, so its size is the number of characters in all fragments,
    // block separators excluded.
    QList<QTextCharFormat> formats;
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            // A fragment "plain " of length 6 adds six copies of the same format, one per
            // character.
            for (int i = 0; i < fragment.length(); ++i)
                formats << fragment.charFormat();
        }
    }
    return formats;
}

// The program's visible top-level windows of one kind.
template <typename T>
QList<T *> shownWindows()
{
    // Windows that are hidden are not counted, so a closed window that is not yet deleted no
    // longer shows up.
    QList<T *> found;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *t = qobject_cast<T *>(w); t && t->isVisible())
            found << t;
    return found;
}

// Joins the texts of all shown messages with '|', e.g. "A" then "B" give "A|B"; with no message it
// gives an empty string, which closeBox reads as "nothing was asked".
QString shownTexts(const FakeMessageBox &messages)
{
    QStringList texts;
    for (const auto &shown : messages.shown)
        texts << shown.text;
    return texts.join(QLatin1Char('|'));
}

} // namespace

// Each private slot is a test; Qt Test runs init before and cleanup after every one, and once per
// data row for the data-driven tests.
class TestMainWindowCommands : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Resets the program-wide settings to their default-constructed value, so a value written by
    // one test, such as save_limit by the real settings window, does not reach the next.
    void init() { AutoSaveSettings::program() = {}; }

    // Deletes every top-level window, left open or hidden, so the topLevelWidgets scans in later
    // tests find only their own windows.
    void cleanup()
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            delete w;
    }

    void menusAsDesigned()
    {
        FakedMainWindow form;
        // Each menu-bar action is a title whose menu() holds the items.
        const QList<QAction *> menus = form->menuBar()->actions();
        // The design's two menus, and edit, format, find and view added
        // between them.
        QStringList titles;
        for (QAction *menu : menus)
            titles << menu->text();
        QCOMPARE(titles, QStringList({QStringLiteral("メニュー"), QStringLiteral("編集"), QStringLiteral("書式"),
                                      QStringLiteral("検索"), QStringLiteral("表示"), QStringLiteral("ヘルプ")}));
        // Only the first and last menus carry these object names; the four between them are
        // checked by title alone.
        QCOMPARE(menus[0]->menu()->objectName(), QStringLiteral("mnu"));
        QCOMPARE(menus[5]->menu()->objectName(), QStringLiteral("mnu_help"));

        QStringList items;
        for (QAction *title : menus) {
            QMenu *menu = title->menu();
            for (QAction *a : menu->actions()) {
                // Each item becomes "text=objectName" plus a space and the shortcut when it has
                // one, e.g. "開く=mnu_open Ctrl+O"; a separator shows as "-" with its name, or "-="
                // when unnamed.
                items << (a->isSeparator() ? QStringLiteral("-") : a->text()) + QLatin1Char('=') + a->objectName()
                        + (a->shortcut().isEmpty() ? QString() : QLatin1Char(' ') + a->shortcut().toString());
                // No mnemonic ampersands in any item text.
                QVERIFY(!a->text().contains(QLatin1Char('&')));
                // The recent files are greyed while there are none.
                QVERIFY((a->isEnabled() || a->menu()) && a->isVisible());
                // What is on or off shows it checked: the wrap, and the
                // formats of the text at the caret.
                static const QStringList checkable = {
                    QStringLiteral("mnu_wrap"), QStringLiteral("mnu_bold"), QStringLiteral("mnu_italic"),
                    QStringLiteral("mnu_underline"), QStringLiteral("mnu_strike"), QStringLiteral("mnu_left"),
                    QStringLiteral("mnu_center"), QStringLiteral("mnu_right"), QStringLiteral("mnu_bullets"),
                    QStringLiteral("mnu_numbers")};
                // Exactly the listed items are checkable; any other checkable item, or a listed
                // one that isn't, fails here.
                QCOMPARE(a->isCheckable(), checkable.contains(a->objectName()));
            }
        }
        // Entries ending in "=" with nothing after are the submenus without an object name, such
        // as the recent files and export.
        QCOMPARE(items, QStringList({
            // The design's items, with the desktop's keys and some added around
            // them: the recent files, the earlier versions, print and export.
            QStringLiteral("開く=mnu_open Ctrl+O"), QStringLiteral("保存=mnu_save Ctrl+Shift+S"),
            QStringLiteral("上書き保存=mnu_save2 Ctrl+S"),
            QStringLiteral("最近使ったファイル="),
            QStringLiteral("以前の版...=mnu_versions"),
            QStringLiteral("印刷...=mnu_print Ctrl+P"), QStringLiteral("エクスポート="),
            QStringLiteral("-=sepa2"), QStringLiteral("終了=mnu_end Ctrl+Q"),
            QStringLiteral("形式を選択して貼り付け...=mnu_paste_special"),
            QStringLiteral("テキストのみ貼り付け=mnu_paste_text Ctrl+Shift+V"),
            QStringLiteral("太字=mnu_bold Ctrl+B"), QStringLiteral("斜体=mnu_italic Ctrl+I"),
            QStringLiteral("下線=mnu_underline Ctrl+U"), QStringLiteral("取り消し線=mnu_strike"), QStringLiteral("-="),
            QStringLiteral("大きく=mnu_bigger Ctrl+]"), QStringLiteral("小さく=mnu_smaller Ctrl+["), QStringLiteral("-="),
            QStringLiteral("文字の色...=mnu_text_color"), QStringLiteral("蛍光ペン...=mnu_highlight"), QStringLiteral("-="),
            QStringLiteral("左揃え=mnu_left"), QStringLiteral("中央揃え=mnu_center"), QStringLiteral("右揃え=mnu_right"),
            QStringLiteral("-="), QStringLiteral("箇条書き=mnu_bullets"), QStringLiteral("番号付き=mnu_numbers"),
            QStringLiteral("-="), QStringLiteral("リンク...=mnu_link Ctrl+K"),
            QStringLiteral("ページ内を検索...=mnu_find Ctrl+F"), QStringLiteral("次を検索=mnu_find_next F3"),
            QStringLiteral("前を検索=mnu_find_previous Shift+F3"), QStringLiteral("置換...=mnu_replace Ctrl+H"),
            QStringLiteral("-=sepa_find"), QStringLiteral("ファイルを横断して検索...=mnu_search Ctrl+Shift+F"),
            QStringLiteral("右端で折り返す=mnu_wrap"), QStringLiteral("-="), QStringLiteral("拡大=mnu_zoom_in Ctrl++"),
            QStringLiteral("縮小=mnu_zoom_out Ctrl+-"), QStringLiteral("100% に戻す=mnu_zoom_reset Ctrl+0"),
            QStringLiteral("説明書=mnu_manual"), QStringLiteral("バージョン情報=mnu_ver"),
        }));
    }

    // Each item reaches its own command, seen through what that command asks.
    void menuItemsRunTheirCommands_data()
    {
        // text_change is written into the document before the item runs: 0 for no unsaved work, 1
        // for unsaved work.
        QTest::addColumn<QString>("item");
        QTest::addColumn<int>("text_change");
        // The calls the faked window records, in order, as form.seen() returns them.
        QTest::addColumn<QStringList>("seen");
        QTest::newRow("open") << QStringLiteral("mnu_open") << 0 << QStringList{QStringLiteral("open dialog")};
        QTest::newRow("open, changed") << QStringLiteral("mnu_open") << 1
            << QStringList{QStringLiteral("asked: データが変更されていますけど、それでも開きますか？")};
        QTest::newRow("save as") << QStringLiteral("mnu_save") << 1 << QStringList{QStringLiteral("save dialog")};
        QTest::newRow("save") << QStringLiteral("mnu_save2") << 1 << QStringList{QStringLiteral("asked: ファイル名を指定してください")};
        QTest::newRow("exit") << QStringLiteral("mnu_end") << 0 << QStringList{QStringLiteral("closed")};
        QTest::newRow("exit, changed") << QStringLiteral("mnu_end") << 1 << QStringList{QStringLiteral("asked: ") + exitQuestion};
        QTest::newRow("manual") << QStringLiteral("mnu_manual") << 1
            << QStringList{QStringLiteral("asked: [ F1 ]キーを押すとヘルプが表示されますよ")};
        QTest::newRow("about") << QStringLiteral("mnu_ver") << 1 << QStringList{QStringLiteral("about")};
    }
    // Every question is answered Cancel, so in the rows where a question is expected, nothing is
    // listed after it.
    void menuItemsRunTheirCommands()
    {
        QFETCH(QString, item);
        QFETCH(int, text_change);
        QFETCH(QStringList, seen);
        FakedMainWindow form;
        showAndWait(form);
        // The document keeps text_change as a qint16, hence the cast from the data column.
        form->document().text_change = qint16(text_change);
        form.messages.answers = {MessageBox::Cancel};
        menuItem(form.form, qPrintable(item))->trigger();
        QCOMPARE(form.seen(), seen);
    }

    // The manual item shows exactly one message, with the title "information" and the style the
    // test compares against.
    void manualMessageIsInformation()
    {
        FakedMainWindow form;
        menuItem(form.form, "mnu_manual")->trigger();
        QCOMPARE(form.messages.shown.size(), 1);
        QCOMPARE(form.messages.shown[0].title, QStringLiteral("information"));
        QCOMPARE(form.messages.shown[0].style, 64);
    }

    // Separators show as "|"; for every other action the tooltip equals its data key, the same key
    // toolButton() and toolbarButtonClick() use.
    void toolbarAsDesigned()
    {
        FakedMainWindow form;
        QStringList entries;
        for (QAction *a : form->toolbar()->actions()) {
            if (a->isSeparator()) {
                entries << QStringLiteral("|");
                continue;
            }
            entries << a->data().toString();
            QCOMPARE(a->toolTip(), a->data().toString());
            // The pictures are drawn, and drawn sharp on a double-density screen.
            QVERIFY(!a->icon().isNull());
            // Asking for 16 x 16 at a device pixel ratio of 2.0 gives 32 x 32 physical pixels, so
            // the icon supplies a double-density image.
            QCOMPARE(a->icon().pixmap(QSize(16, 16), 2.0).size(), QSize(32, 32));
            auto *button = qobject_cast<QToolButton *>(form->toolbar()->widgetForAction(a));
            QVERIFY(button);
            // Every button keeps a fixed 23 x 22 size and shows only its picture.
            QCOMPARE(button->size(), QSize(23, 22));
            QCOMPARE(button->toolButtonStyle(), Qt::ToolButtonIconOnly);
        }
        QCOMPARE(entries, QStringList({
            QStringLiteral("新規作成"), QStringLiteral("開く"), QStringLiteral("上書き保存"),
            QStringLiteral("|"), QStringLiteral("オートセーバー設定"), QStringLiteral("フォント指定"),
            QStringLiteral("|"), QStringLiteral("削除"),
        }));
    }

    // Clicking each button runs the command of its key, and only that one.
    void toolbarButtonsRunTheirCommands_data()
    {
        // All rows run with unsaved work and a Cancel answer, so the commands that ask stop at
        // their question.
        QTest::addColumn<QString>("key");
        QTest::addColumn<QStringList>("seen");
        QTest::newRow("new") << QStringLiteral("新規作成") << QStringList{QStringLiteral("asked: データが変更されています、破棄してもいいですか？")};
        QTest::newRow("open") << QStringLiteral("開く") << QStringList{QStringLiteral("asked: データが変更されていますけど、それでも開きますか？")};
        QTest::newRow("save") << QStringLiteral("上書き保存") << QStringList{QStringLiteral("asked: ファイル名を指定してください")};
        QTest::newRow("settings") << QStringLiteral("オートセーバー設定") << QStringList{QStringLiteral("settings")};
        QTest::newRow("font") << QStringLiteral("フォント指定") << QStringList{QStringLiteral("font dialog")};
        QTest::newRow("exit") << QStringLiteral("削除") << QStringList{QStringLiteral("asked: ") + exitQuestion};
    }
    // The click goes through the real button widget, not toolbarButtonClick, so the toolbar's
    // action wiring is tested too.
    void toolbarButtonsRunTheirCommands()
    {
        QFETCH(QString, key);
        QFETCH(QStringList, seen);
        FakedMainWindow form;
        showAndWait(form);
        form->document().text_change = 1;
        form.messages.answers = {MessageBox::Cancel};
        QToolButton *button = toolButton(form.form, key);
        QVERIFY(button);
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(form.seen(), seen);
        // Only the settings button stops the clock.
        QCOMPARE(form->timer().interval(), key == QStringLiteral("オートセーバー設定") ? 0 : 1000);
    }

    // Keys are compared exactly: a trailing space or an empty key matches no command, so nothing
    // is asked or opened and the clock stays at 1000.
    void unknownKeyDoesNothing()
    {
        FakedMainWindow form;
        showAndWait(form);
        form->document().text_change = 1;
        form->toolbarButtonClick(QStringLiteral("削除 "));
        form->toolbarButtonClick(QString());
        QCOMPARE(form.seen(), QStringList());
        QCOMPARE(form->timer().interval(), 1000);
    }

    // Opening the settings stops the clock; reporting the settings window closed through
    // form.windows restarts it at 1000.
    void settingsClosedStartsTheClockAgain()
    {
        FakedMainWindow form;
        form->toolbarButtonClick(QStringLiteral("オートセーバー設定"));
        QCOMPARE(form->timer().interval(), 0);
        form.windows.closeSettings();
        QCOMPARE(form->timer().interval(), 1000);
    }

    // With OK to the exit question the window hides and its clock stops at once, but its deletion
    // comes later from the event loop, so QTRY_VERIFY polls for it.
    void exitButtonEndsTheWindowLikeTheMenu()
    {
        FakedMainWindow form;
        showAndWait(form);
        form->document().text_change = 1;
        form.messages.answers = {MessageBox::Ok};
        form->toolbarButtonClick(QStringLiteral("削除"));
        QCOMPARE(shownTexts(form.messages), exitQuestion);
        QCOMPARE(form->timer().interval(), 0);
        QVERIFY(!form->isVisible());
        QTRY_VERIFY(form.form.isNull());  // deleted once closed
    }

    // The close box asks before unsaved work is dropped; Cancel keeps the
    // window and its clock.
    void closeBox_data()
    {
        // answer is the button the message box returns; asked is the text expected, empty when
        // nothing should be asked; closed says whether the window must end.
        QTest::addColumn<int>("text_change");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("asked");
        QTest::addColumn<bool>("closed");
        QTest::newRow("unchanged") << 0 << int(MessageBox::Ok) << QString() << true;
        QTest::newRow("changed, OK") << 1 << int(MessageBox::Ok) << exitQuestion << true;
        QTest::newRow("changed, Cancel") << 1 << int(MessageBox::Cancel) << exitQuestion << false;
    }
    // Unlike the menu and toolbar tests, this one goes through the window system's close request,
    // so the window's own close handling is what asks.
    void closeBox()
    {
        QFETCH(int, text_change);
        QFETCH(int, answer);
        QFETCH(QString, asked);
        QFETCH(bool, closed);
        FakedMainWindow form;
        showAndWait(form);
        form->document().text_change = qint16(text_change);
        form.messages.answers = {answer};
        // The close box: a close request from the window system.
        form->windowHandle()->close();
        // An unchanged document closes without any question, so the joined text is empty.
        QCOMPARE(shownTexts(form.messages), asked);
        if (!asked.isEmpty())
            QCOMPARE(form.messages.shown[0].title, QStringLiteral("Caution"));
        if (closed) {
            // The window is deleted later, after the close, so this polls.
            QTRY_VERIFY(form.form.isNull());
        } else {
            // Cancel keeps the window shown, its clock running at 1000 and the unsaved state set
            // to 1.
            QVERIFY(form->isVisible());
            QCOMPARE(form->timer().interval(), 1000);
            QCOMPARE(form->document().text_change, qint16(1));
        }
    }

    // The settings window may outlive the main window: closing it then
    // touches nothing that is gone, and the program ends with it.
    void settingsWindowOutlivesTheMainWindow()
    {
        // A plain MainWindow, not the faked one, so the real settings window opens; the QPointer
        // turns null once the window is deleted.
        QPointer<MainWindow> form = new MainWindow;  // real settings and About windows
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form));
        form->toolbarButtonClick(QStringLiteral("オートセーバー設定"));
        QPointer<AutoSaveDialog> settings;
        // The settings window is found among the top-level windows, as it has no parent.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *f = qobject_cast<AutoSaveDialog *>(w))
                settings = f;
        QVERIFY(settings);
        QVERIFY(QTest::qWaitForWindowExposed(settings));

        bool settingsClosed = false;
        // These steps run inside the event loop started below: first the main window is closed,
        // then after 20 ms, with it already deleted, the settings window is closed.
        QTimer::singleShot(0, form, [&] {
            form->close();
            // settings is the context object: if the settings window were deleted with the main
            // window, this never runs and settingsClosed stays false.
            QTimer::singleShot(20, settings, [&] {
                QVERIFY(form.isNull());
                settingsClosed = true;
                settings->close();
            });
        });
        // Guard: if the loop is still running after ten seconds it ends with 99, which fails the
        // comparison below instead of hanging.
        QTimer::singleShot(10000, qApp, [] { qApp->exit(99); });
        // 0 means the loop ended by itself once the last window closed, not through the guard.
        QCOMPARE(qApp->exec(), 0);
        QVERIFY(settingsClosed);  // the program kept running until then
        // init reset the settings, so 300 here can only come from the settings window writing them
        // when it closed.
        QCOMPARE(AutoSaveSettings::program().save_limit, 300);  // written by the settings window itself
    }

    // The real settings window and About box, opened from the main window.
    void realSecondaryWindows()
    {
        // Real secondary windows, so the checks count actual top-level windows rather than
        // recorded calls.
        QPointer<MainWindow> form = new MainWindow;
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form));
        // Pressed twice: one window; closing it starts the clock again.
        form->toolbarButtonClick(QStringLiteral("オートセーバー設定"));
        form->toolbarButtonClick(QStringLiteral("オートセーバー設定"));
        // A second press does not open a second settings window.
        QCOMPARE(shownWindows<AutoSaveDialog>().size(), 1);
        QCOMPARE(form->timer().interval(), 0);
        QPointer<AutoSaveDialog> settings = shownWindows<AutoSaveDialog>().first();
        // The settings window has no parent widget, so it stays a top-level window and is not
        // deleted with the main window.
        QVERIFY(!settings->parentWidget());
        settings->close();
        QCOMPARE(form->timer().interval(), 1000);

        // About comes from the menu item, as no toolbar key opens it.
        form->findChild<QAction *>(QStringLiteral("mnu_ver"))->trigger();
        QCOMPARE(shownWindows<AboutBox>().size(), 1);
        QVERIFY(form->isVisible());  // modeless: the main window stays usable
        // Deleted here, before cleanup, while the QPointer still holds it.
        delete form.data();
    }

    void helpWindowDoesNotKeepTheProgramRunning()
    {
        FakedMainWindow form;
        showAndWait(form);
        // F1 is pressed twice in the editor; only one help window may result.
        QTest::keyClick(form->editor(), Qt::Key_F1);
        QTest::keyClick(form->editor(), Qt::Key_F1);
        QList<HelpWindow *> helps;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *help = qobject_cast<HelpWindow *>(w))
                helps << help;
        QCOMPARE(helps.size(), 1);
        QVERIFY(helps[0]->isVisible());
        QVERIFY(helps[0]->toPlainText().contains(QStringLiteral("スクラップ・ファイル")));

        // The main window is closed from inside the loop; exec returns 0 only if the open help
        // window does not keep the program running.
        QTimer::singleShot(0, form.form, [&] { form->close(); });
        QTimer::singleShot(10000, qApp, [] { qApp->exit(99); });
        QCOMPARE(qApp->exec(), 0);
        QVERIFY(form.form.isNull());
    }

    // The hint of the control under the mouse stays until another replaces
    // it; the drive list and the status bar set none. Before each move the
    // panel shows a text no control sets, so every row sees its own move.
    void hintsFollowTheMouse()
    {
        // The hint panel starts empty before any move.
        FakedMainWindow form;
        showAndWait(form);
        QCOMPARE(form->hintPanel()->text(), QString());
        const QString before = QStringLiteral("(before the move)");
        // Each row pairs a control with the hint expected once the mouse is over it; rows
        // expecting "before" are the controls that set no hint, so the panel keeps the text set
        // just before the move.
        const struct { QWidget *over; QString hint; } moves[] = {
            {form->toolbar()->widgetForAction(form->toolbar()->actions().first()),
             QStringLiteral("処理を選択してください")},
            {form->browser()->folderList()->viewport(),
             QStringLiteral("読みこみたいファイルのあるフォルダを探すのはこちらから")},
            {form->browser()->fileList()->viewport(), QStringLiteral("読みこみたいスクラップ・ファイルはこちらから")},
            {form->editor()->viewport(),
             QStringLiteral("埋め込みたいデータは、ここへドラッグ＆ドロップしてください")},
            {form->browser()->driveList(), before},
            {form->statusBarPanels(), before},
            {form->toolbar(), QStringLiteral("処理を選択してください")},
        };
        // The last row moves back onto the toolbar after the status bar, showing that a hint comes
        // back after a control that left the panel alone.
        for (const auto &move : moves) {
            form->hintPanel()->setText(before);
            // The mouse must not already be over the control, or the move would bring no enter and
            // the check would prove nothing.
            QVERIFY(!move.over->underMouse());
            QTest::mouseMove(move.over, QPoint(5, 5));
            // The move reaches the control right after it is entered.
            QTRY_VERIFY(move.over->underMouse());
            QCOMPARE(form->hintPanel()->text(), move.hint);
        }
    }

    // The insert panel mirrors the editor's overwrite mode: greyed while typing inserts, enabled
    // and reading "INS" while typing overwrites.
    void insertKeySwitchesTypingOver()
    {
        FakedMainWindow form;
        showAndWait(form);
        RichTextBox *editor = form->editor();
        editor->insertPlainText(QStringLiteral("あいう"));
        editor->moveCursor(QTextCursor::Start);
        QVERIFY(!form->insertPanel()->isEnabled());

        QTest::keyClick(editor, Qt::Key_Insert);
        QVERIFY(editor->overwriteMode());
        QVERIFY(form->insertPanel()->isEnabled());
        QCOMPARE(form->insertPanel()->text(), QStringLiteral("INS"));
        // Overwrite at the start replaces the first character: "あいう" becomes "xいう".
        QTest::keyClicks(editor, QStringLiteral("x"));
        QCOMPARE(editor->toPlainText(), QStringLiteral("xいう"));

        QTest::keyClick(editor, Qt::Key_Insert);
        QVERIFY(!editor->overwriteMode());
        QVERIFY(!form->insertPanel()->isEnabled());
        // Back in insert mode "y" goes in after the x without replacing anything: "xyいう".
        QTest::keyClicks(editor, QStringLiteral("y"));
        QCOMPARE(editor->toPlainText(), QStringLiteral("xyいう"));

        // With Shift it stays paste, and the mode is left alone.
        QGuiApplication::clipboard()->setText(QStringLiteral("貼"));
        // Shift+Insert pastes the clipboard at the caret, giving "xy貼いう", and leaves the overwrite
        // mode off.
        QTest::keyClick(editor, Qt::Key_Insert, Qt::ShiftModifier);
        QCOMPARE(editor->toPlainText(), QStringLiteral("xy貼いう"));
        QVERIFY(!editor->overwriteMode());
    }

    void capsPanelGreyedWhereUnknown()
    {
        // Without an X server the state can't be read: never shown as on.
        FakedMainWindow form;
        // The panel always reads "CAPS"; only its enabled state shows whether Caps Lock is on.
        QCOMPARE(form->capsPanel()->text(), QStringLiteral("CAPS"));
        // The offscreen platform cannot report the key state, so there the panel must stay greyed
        // and carry a tooltip.
        if (QGuiApplication::platformName() == QLatin1String("offscreen")) {
            QVERIFY(!form->capsPanel()->isEnabled());
            QVERIFY(!form->capsPanel()->toolTip().isEmpty());
        }
    }

    // The chosen font goes onto every character, also onto text with a
    // format of its own; colour and strike-through are not taken.
    void fontAppliesToTheWholeDocument_data()
    {
        // effects sets bold, italic and underline on the chosen font together, so both the on and
        // the off case must override the text's own formats.
        QTest::addColumn<bool>("effects");
        QTest::newRow("bold, italic, underline") << true;
        QTest::newRow("none of them") << false;
    }
    void fontAppliesToTheWholeDocument()
    {
        QFETCH(bool, effects);
        FakedMainWindow form;
        RichTextBox *editor = form->editor();
        // The red bold text is four characters, which gives the count of 4 checked below.
        editor->setHtml(QStringLiteral(
            "<p>plain <b style=\"color:#ff0000\">赤い太字</b> <i><u>斜体</u></i></p><p>二行目</p>"));
        QFont chosen(QStringLiteral("DejaVu Serif"));
        chosen.setPointSizeF(20);
        chosen.setBold(effects);
        chosen.setItalic(effects);
        chosen.setUnderline(effects);
        // Strike-through is chosen in both rows, yet no character may take it.
        chosen.setStrikeOut(true);
        // The font dialog returns this font once, as its answer.
        form.fonts.answers = {chosen};
        form->toolbarButtonClick(QStringLiteral("フォント指定"));
        QCOMPARE(form.fonts.asked, 1);

        const QList<QTextCharFormat> formats = charFormats(editor->document());
        // More than 10 characters shows the check below ran over the whole text, not an empty
        // list.
        QVERIFY(formats.size() > 10);
        int red = 0;
        for (const QTextCharFormat &f : formats) {
            QCOMPARE(f.font().family(), QStringLiteral("DejaVu Serif"));
            QCOMPARE(f.fontPointSize(), 20.0);
            // With effects off, the text that was bold loses its weight and the italic and
            // underlined text lose theirs.
            QCOMPARE(f.fontWeight() >= QFont::Bold, effects);
            QCOMPARE(f.fontItalic(), effects);
            QCOMPARE(f.fontUnderline(), effects);
            QVERIFY(!f.fontStrikeOut());
            red += f.foreground().color() == QColor(Qt::red);
        }
        QCOMPARE(red, 4);  // the text's own colour stays

        // What is typed next uses it too.
        editor->moveCursor(QTextCursor::End);
        QTest::keyClicks(editor, QStringLiteral("z"));
        QCOMPARE(charFormats(editor->document()).last().font().family(), QStringLiteral("DejaVu Serif"));
    }

    // The font is the document's (fontIsSavedWithTheDocument: it is written
    // with it): typed into an empty paragraph, taken back by one undo, not
    // carried to the next file opened.
    void fontBelongsToTheDocument()
    {
        // Writes a second file holding plain text, in the program's RTF form, to open after the
        // font change.
        QTemporaryDir dir;
        const QString other = dir.filePath(QStringLiteral("other.ssf"));
        {
            QTextDocument plain;
            plain.setPlainText(QStringLiteral("別のファイル"));
            QFile f(other);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(rtf::write(plain));
        }
        FakedMainWindow form;
        RichTextBox *editor = form->editor();
        // The font goes into the document's character formats; the editor widget's own font stays
        // as it was.
        const QFont widgetFont = editor->font();
        editor->setHtml(QStringLiteral("<p>一行目</p><p></p><p>三行目</p>"));
        editor->document()->setModified(false);
        const QString before = editor->toHtml();
        QFont chosen(QStringLiteral("DejaVu Serif"));
        chosen.setPointSizeF(20);
        form.fonts.answers = {chosen};
        form->toolbarButtonClick(QStringLiteral("フォント指定"));
        QCOMPARE(editor->font(), widgetFont);

        // Block 1 is the empty paragraph, with no characters to carry a format until something is
        // typed.
        QTextCursor empty(editor->document()->findBlockByNumber(1));
        editor->setTextCursor(empty);
        QTest::keyClicks(editor, QStringLiteral("z"));
        QCOMPARE(editor->document()->findBlockByNumber(1).begin().fragment().charFormat().font().family(),
                 QStringLiteral("DejaVu Serif"));

        // Two undos bring back exactly the earlier HTML, so the whole font change is a single undo
        // step.
        editor->undo();  // the "z"
        editor->undo();  // the font
        QCOMPARE(editor->toHtml(), before);

        // The open dialog returns this path as its answer.
        form.dialogs.openAnswers << other;
        form->toolbarButtonClick(QStringLiteral("開く"));
        // The open is done once the window is no longer busy, so this polls until it is.
        QTRY_VERIFY(!form->busy());
        QCOMPARE(editor->toPlainText(), QStringLiteral("別のファイル"));
        // No character of the newly opened file may have taken the font chosen for the previous
        // document.
        for (const QTextCharFormat &f : charFormats(editor->document()))
            QVERIFY2(f.font().family() != QStringLiteral("DejaVu Serif"), "the font went on to another file");
    }

    // With no answer given, the font dialog counts as cancelled.
    void fontCancelChangesNothing()
    {
        FakedMainWindow form;
        RichTextBox *editor = form->editor();
        editor->setHtml(QStringLiteral("<p><b>太字</b> plain</p>"));
        form->document().text_change = 0;
        const QString before = editor->toHtml();
        const QFont font = editor->font();
        form->toolbarButtonClick(QStringLiteral("フォント指定"));  // no answer: Cancel
        QCOMPARE(form.fonts.asked, 1);
        QCOMPARE(editor->toHtml(), before);
        QCOMPARE(editor->font(), font);
        // Cancel also leaves the unsaved state at 0, so nothing is marked as changed.
        QCOMPARE(form->document().text_change, qint16(0));
    }

    void fontIsSavedWithTheDocument()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("font.ssf"));
        FakedMainWindow form;
        form->editor()->insertPlainText(QStringLiteral("フォントの試し"));
        QFont chosen(QStringLiteral("DejaVu Serif"));
        chosen.setPointSizeF(18);
        chosen.setItalic(true);
        form.fonts.answers = {chosen};
        form->toolbarButtonClick(QStringLiteral("フォント指定"));
        QString error;
        // On failure saveFile reports the reason through error, which becomes the failure text.
        QVERIFY2(form->editor()->saveFile(path, &error), qPrintable(error));

        // A second window reads the file, so the font can only come from what was saved.
        FakedMainWindow reader;
        // loadFile reports how the file was read; Loaded::Rtf means it was read as RTF.
        QCOMPARE(reader->editor()->loadFile(path, &error), Editor::Loaded::Rtf);
        const QList<QTextCharFormat> formats = charFormats(reader->editor()->document());
        QVERIFY(!formats.isEmpty());
        for (const QTextCharFormat &f : formats) {
            QCOMPARE(f.font().family(), QStringLiteral("DejaVu Serif"));
            QCOMPARE(f.font().pointSizeF(), 18.0);
            QVERIFY(f.fontItalic());
        }
    }
};

// Creates the application object the tests need and runs every test slot of the class.
QTEST_MAIN(TestMainWindowCommands)
#include "tst_main_window_commands.moc"
