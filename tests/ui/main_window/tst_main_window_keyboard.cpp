/*
 * Checks the main window without a mouse, on a fresh FakedMainWindow per test after init resets
 * the program-wide auto-save settings. The accessibleName helper reads a widget's screen-reader
 * name through QAccessible. The buttons helper gathers the toolbar's QToolButtons in action order,
 * which the naming, tab-order and Space-press tests all rely on. The window tests show the form
 * and wait until it is active first, since focus and key clicks only take effect in an active
 * window.
 */
#include "file_browser_pane.h"
#include "main_window_fakes.h"
#include "rich_text_box.h"

#include <QAccessible>
#include <QComboBox>
#include <QListView>
#include <QMenuBar>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>

// Without a mouse: every control named for a screen reader, the design's
// tab order, and every command within reach of the keyboard.
class TestMainWindowKeyboard : public QObject
{
    Q_OBJECT

    static QString accessibleName(QWidget *w)
    {
        QAccessibleInterface *a = QAccessible::queryAccessibleInterface(w);
        // A widget with no accessible interface yields an empty name, so the compare fails on a
        // value instead of crashing.
        return a ? a->text(QAccessible::Name) : QString();
    }

    static QList<QToolButton *> buttons(MainWindow *form)
    {
        QList<QToolButton *> list;
        // Any action whose widget is not a QToolButton is skipped by the cast, so the list holds
        // buttons only, in the order of toolbar()->actions().
        for (QAction *action : form->toolbar()->actions())
            if (auto *b = qobject_cast<QToolButton *>(form->toolbar()->widgetForAction(action)))
                list << b;
        return list;
    }

private Q_SLOTS:
    // Resets the shared settings so a test that changes them cannot leak into the next.
    void init() { AutoSaveSettings::program() = {}; }

    void controlsAreNamed()
    {
        FakedMainWindow f;
        const QList<QPair<QWidget *, QString>> named = {
            {f->editor(), QStringLiteral("埋め込みたいデータは、ここへドラッグ＆ドロップしてください")},
            {f->browser()->folderList(), QStringLiteral("読みこみたいファイルのあるフォルダを探すのはこちらから")},
            {f->browser()->fileList(), QStringLiteral("読みこみたいスクラップ・ファイルはこちらから")},
            {f->toolbar(), QStringLiteral("処理を選択してください")},
        };
        for (const auto &[widget, name] : named)
            QCOMPARE(accessibleName(widget), name);
        QAccessibleInterface *drives = QAccessible::queryAccessibleInterface(f->browser()->driveList());
        // The drive list is checked by its Description rather than its Name.
        QCOMPARE(drives->text(QAccessible::Description), QStringLiteral("ドライブ"));

        QStringList keys;
        for (QToolButton *b : buttons(f.form))
            keys << accessibleName(b);
        // Six names in toolbar order; index 3 of this order is the button
        // toolbarButtonsWorkFromTheKeyboard presses.
        const QStringList expected = {QStringLiteral("新規作成"), QStringLiteral("開く"),
                                      QStringLiteral("上書き保存"), QStringLiteral("オートセーバー設定"),
                                      QStringLiteral("フォント指定"), QStringLiteral("削除")};
        QCOMPARE(keys, expected);
    }

    // Tab from the editor's neighbour walks the design's order: drive list,
    // folder list, the toolbar's buttons, file list.
    void tabOrder()
    {
        FakedMainWindow f;
        f->show();
        QVERIFY(QTest::qWaitForWindowActive(f.form));
        QList<QWidget *> expected = {f->browser()->driveList(), f->browser()->folderList()};
        for (QToolButton *b : buttons(f.form))
            expected << b;
        expected << f->browser()->fileList();

        f->browser()->driveList()->setFocus();
        // Focus arrives through events, so it is polled until it lands.
        QTRY_COMPARE(QApplication::focusWidget(), expected.first());
        // Index 0 was focused directly, so each Tab from the current focus widget must reach the
        // next entry; with six buttons that is 9 widgets and 8 presses.
        for (qsizetype i = 1; i < expected.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), expected[i]);
        }
    }

    // The toolbar-only commands run from the keyboard: focus the button,
    // press Space.
    void toolbarButtonsWorkFromTheKeyboard()
    {
        FakedMainWindow f;
        f->show();
        QVERIFY(QTest::qWaitForWindowActive(f.form));
        // value(3) gives null when there are fewer than four buttons, so the QVERIFY fails
        // cleanly.
        QToolButton *settings = buttons(f.form).value(3);
        QVERIFY(settings);
        settings->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), settings);
        QTest::keyClick(settings, Qt::Key_Space);
        // The fake windows count how often settings was shown; one press must show it exactly
        // once.
        QCOMPARE(f.windows.settingsShown, 1);
        QCOMPARE(f->timer().interval(), 0);
    }

    void f10OpensTheMenuBar()
    {
        FakedMainWindow f;
        f->show();
        QVERIFY(QTest::qWaitForWindowActive(f.form));
        f->editor()->setFocus();
        QTest::keyClick(f->editor(), Qt::Key_F10);
        // A non-null active action means F10 put the menu bar into keyboard navigation.
        QAction *active = f->menuBar()->activeAction();
        QVERIFY(active);
        QCOMPARE(active->text(), QStringLiteral("メニュー"));
    }
};

QTEST_MAIN(TestMainWindowKeyboard)
#include "tst_main_window_keyboard.moc"
