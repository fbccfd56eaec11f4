// The main window: the menus, the toolbar and the format row under it, and
// the status bar.
#include "main_window.h"

#include "caps_lock.h"
#include "format_bar.h"
#include "format_menu.h"
#include "main_window_parts.h"
#include "rich_text_box.h"

#include <QAction>
#include <QColorDialog>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QSettings>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

namespace {

// Each key is used as the toolbar action's text, tooltip, data and accessible name, and
// toolbarButtonClick compares against the same value. Changing one changes both what is shown and
// what runs.
const QString key_new = QStringLiteral("新規作成");
const QString key_open = QStringLiteral("開く");
const QString key_save = QStringLiteral("上書き保存");
const QString key_settings = QStringLiteral("オートセーバー設定");
const QString key_font = QStringLiteral("フォント指定");
// This key is paired with the "delete" picture below, and toolbarButtonClick sends it to
// FileCommands::exit.
const QString key_exit = QStringLiteral("削除");

// The settings key for wrapping at the window edge. It is read with false as the default when the
// menu is built and written on each toggle.
const QString wrap_key = QStringLiteral("wrapAtWindowEdge");

} // namespace

// The status bar's three panels side by side: the first at least its
// width, taking what the indicators leave; what doesn't fit goes past the
// right edge, as on a narrow window of the desktop's own status bars.
class StatusPanels : public QWidget
{
public:
    // hintWidth is the least width of the first panel, and indicatorWidth is the fixed width of
    // each of the other two. A zero minimum and the Ignored policy let the status bar make this
    // row narrower than its panels need.
    StatusPanels(int hintWidth, int indicatorWidth, QWidget *parent)
        : QWidget(parent), hintWidth_(hintWidth), indicatorWidth_(indicatorWidth)
    {
        setMinimumWidth(0);
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }
    // Expects hint, caps and insert in that order; with any other count, layoutPanels leaves the
    // panels where they are.
    void setPanels(QWidget *hint, QWidget *caps, QWidget *insert)
    {
        panels_ = {hint, caps, insert};
        layoutPanels();
    }

protected:
    // The panels are placed by hand, so every resize places them again.
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        layoutPanels();
    }

private:
    void layoutPanels()
    {
        if (panels_.size() != 3)
            return;
        // Example: width 500, indicator 60, hint 200 gives first = max(200, 380) = 380, so caps
        // spans 380–440 and insert 440–500. At width 250, first = max(200, 130) = 200, and insert
        // (260–320) lies past the right edge.
        const int first = qMax(hintWidth_, width() - 2 * indicatorWidth_);
        panels_[0]->setGeometry(0, 0, first, height());
        panels_[1]->setGeometry(first, 0, indicatorWidth_, height());
        panels_[2]->setGeometry(first + indicatorWidth_, 0, indicatorWidth_, height());
    }

    int hintWidth_;
    int indicatorWidth_;
    QList<QWidget *> panels_;
};

void MainWindow::createMenus()
{
    QMenu *mnu = menuBar()->addMenu(QStringLiteral("メニュー"));
    mnu->setObjectName(QStringLiteral("mnu"));
    // Each action is created with the window as its context and given an object name so it can be
    // found by name. The helper returns the action so callers can add shortcuts.
    auto add = [this](QMenu *menu, const char *name, const QString &text, auto slot) {
        QAction *a = menu->addAction(text, this, slot);
        a->setObjectName(QLatin1String(name));
        return a;
    };
    QAction *open = add(mnu, "mnu_open", QStringLiteral("開く"), [this] { run(&FileCommands::open); });
    // The item named mnu_save runs saveAs on Ctrl+Shift+S, while mnu_save2 runs save on Ctrl+S.
    QAction *saveAs = add(mnu, "mnu_save", QStringLiteral("保存"), [this] { run(&FileCommands::saveAs); });
    QAction *save = add(mnu, "mnu_save2", QStringLiteral("上書き保存"), [this] { run(&FileCommands::save); });
    // Ctrl+S saves a page that has no file yet under a name, as editors do;
    // the menu item itself keeps asking for a name first.
    save->installEventFilter(this);
    saveAction_ = save;
    open->setShortcut(QKeySequence::Open);
    saveAs->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    save->setShortcut(QKeySequence::Save);
    recentMenu_ = mnu->addMenu(QStringLiteral("最近使ったファイル"));
    recentMenu_->setObjectName(QStringLiteral("mnu_recent"));
    // The recent list is rebuilt each time the menu opens and filled once now as well.
    connect(recentMenu_, &QMenu::aboutToShow, this, [this] { fillRecentMenu(); });
    fillRecentMenu();
    // The versions command goes through whenIdle first, and waitForUser runs inside it. Print and
    // export use only waitForUser.
    add(mnu, "mnu_versions", QStringLiteral("以前の版..."), [this] { whenIdle([this] { waitForUser([this] { showVersions(); }); }); });
    QAction *print = add(mnu, "mnu_print", QStringLiteral("印刷..."), [this] { waitForUser([this] { printPage(); }); });
    print->setShortcut(QKeySequence::Print);
    QMenu *exports = mnu->addMenu(QStringLiteral("エクスポート"));
    exports->setObjectName(QStringLiteral("mnu_export"));
    add(exports, "mnu_export_pdf", QStringLiteral("PDF..."), [this] { waitForUser([this] { askAndExport(Export::Pdf); }); });
    add(exports, "mnu_export_html", QStringLiteral("HTML..."), [this] { waitForUser([this] { askAndExport(Export::Html); }); });
    mnu->addSeparator()->setObjectName(QStringLiteral("sepa2"));
    QAction *end = add(mnu, "mnu_end", QStringLiteral("終了"), [this] { run(&FileCommands::exit); });
    end->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    // New has only its toolbar button; its key works from anywhere in the window.
    auto *newPage = new QAction(this);
    newPage->setObjectName(QStringLiteral("newShortcut"));
    newPage->setShortcut(QKeySequence::New);
    connect(newPage, &QAction::triggered, this, [this] { run(&FileCommands::newDocument); });
    // A QAction's shortcut works only once the action is added to a widget; adding it to the
    // window makes Ctrl+N work anywhere in the window.
    addAction(newPage);

    QMenu *edit = menuBar()->addMenu(QStringLiteral("編集"));
    edit->setObjectName(QStringLiteral("mnu_edit"));
    add(edit, "mnu_paste_special", QStringLiteral("形式を選択して貼り付け..."), [this] { RichTextBox1->pasteSpecial(); });
    auto *textOnly = add(edit, "mnu_paste_text", QStringLiteral("テキストのみ貼り付け"),
                         [this] { RichTextBox1->paste(PasteMode::TextOnly); });
    // Ctrl+Shift+V is the page's own key; the menu shows it.
    textOnly->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_V));
    // The shortcut only shows in the menu. With WidgetShortcut it doesn't claim Ctrl+Shift+V
    // window-wide, which leaves the key to the page.
    textOnly->setShortcutContext(Qt::WidgetShortcut);

    QMenu *format = menuBar()->addMenu(QStringLiteral("書式"));
    format->setObjectName(QStringLiteral("mnu_format"));
    formatMenu_ = format;
    // Returns a null string when the dialog is cancelled and a non-null string, possibly empty,
    // when it is accepted, so fillFormatMenu can tell cancel apart from an empty target. href is
    // filled inside the lambda given to waitForUser and returned afterwards.
    const auto askLink = [this](const QString &current) {
        QString href;
        waitForUser([&] {
            bool ok = false;
            href = QInputDialog::getText(this, QStringLiteral("リンク"),
                                         QStringLiteral("リンク先（空にするとリンクを外します）:"),
                                         QLineEdit::Normal, current, &ok);
            if (!ok)
                href = QString();
            else if (href.isNull())
                href = QLatin1String("");
        });
        return href;
    };
    fillFormatMenu(format, RichTextBox1, askLink,
                   [this](const QColor &current, const QString &title) { return askColor(current, title); });
    connect(RichTextBox1, &RichTextBox::linkHovered, this, [this](const QString &href) {
        // Moving off a link sends an empty href, which leaves whatever the hint panel already
        // says.
        if (!href.isEmpty())
            hint_->setText(QStringLiteral("%1（Ctrl+クリックで開きます）").arg(href));
    });

    QMenu *find = menuBar()->addMenu(QStringLiteral("検索"));
    find->setObjectName(QStringLiteral("mnu_find_menu"));
    add(find, "mnu_find", QStringLiteral("ページ内を検索..."), [this] { showFind(false); })
        ->setShortcut(QKeySequence::Find);
    add(find, "mnu_find_next", QStringLiteral("次を検索"), [this] { findAgain(true); })
        ->setShortcut(QKeySequence(Qt::Key_F3));
    add(find, "mnu_find_previous", QStringLiteral("前を検索"), [this] { findAgain(false); })
        ->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F3));
    add(find, "mnu_replace", QStringLiteral("置換..."), [this] { showFind(true); })
        ->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_H));
    find->addSeparator()->setObjectName(QStringLiteral("sepa_find"));
    add(find, "mnu_search", QStringLiteral("ファイルを横断して検索..."), [this] { showSearch(); })
        ->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F));

    QMenu *view = menuBar()->addMenu(QStringLiteral("表示"));
    view->setObjectName(QStringLiteral("mnu_view"));
    // The slot takes the checked state. It stores the state and redoes layout, which is where
    // layoutControls picks window-edge wrapping or the wide right margin.
    wrapAction_ = add(view, "mnu_wrap", QStringLiteral("右端で折り返す"), [this](bool on) {
        QSettings().setValue(wrap_key, on);
        layoutControls();
    });
    wrapAction_->setCheckable(true);
    // The saved state is restored here. setChecked emits toggled, not triggered, so restoring
    // neither rewrites the setting nor runs layout.
    wrapAction_->setChecked(QSettings().value(wrap_key, false).toBool());
    // The zoom draws the page larger or smaller; the document stays as it
    // is. Ctrl+= and Ctrl+; are Ctrl++ on keyboards where + needs Shift.
    view->addSeparator();
    // stepIn works out the next percent from the current zoom, and zoomBy applies it.
    QAction *zoomIn = add(view, "mnu_zoom_in", QStringLiteral("拡大"),
                          [this] { zoomBy(PageZoom::stepIn(RichTextBox1->zoom())); });
    zoomIn->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::Key_Equal),
                          QKeySequence(Qt::CTRL | Qt::Key_Semicolon),
                          QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Plus)});
    add(view, "mnu_zoom_out", QStringLiteral("縮小"), [this] { zoomBy(PageZoom::stepOut(RichTextBox1->zoom())); })
        ->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Minus)});
    add(view, "mnu_zoom_reset", QStringLiteral("100% に戻す"), [this] { zoomBy(100); })
        ->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_0));
    // A single-shot timer that clears the zoom message 2.5 seconds after showZoom last ran.
    zoomShown_ = new QTimer(this);
    zoomShown_->setSingleShot(true);
    zoomShown_->setInterval(2500);
    connect(RichTextBox1, &RichTextBox::zoomChanged, this, &MainWindow::showZoom);
    connect(zoomShown_, &QTimer::timeout, this, [this] {
        // Unless something else has been said meanwhile.
        if (hint_->text() == zoomShown_->property("text").toString())
            hint_->clear();
    });

    QMenu *help = menuBar()->addMenu(QStringLiteral("ヘルプ"));
    help->setObjectName(QStringLiteral("mnu_help"));
    add(help, "mnu_manual", QStringLiteral("説明書"), [this] { showManual(); });
    add(help, "mnu_ver", QStringLiteral("バージョン情報"), [this] { windows_.showAbout(); });
}

void MainWindow::createToolbar()
{
    // The toolbar can't be moved, floated, hidden from a context menu or toggled from the view
    // action, and its height is fixed to the design's.
    Toolbar1 = new QToolBar(this);
    Toolbar1->setObjectName(QStringLiteral("Toolbar1"));
    Toolbar1->setMovable(false);
    Toolbar1->setFloatable(false);
    Toolbar1->toggleViewAction()->setVisible(false);
    Toolbar1->setContextMenuPolicy(Qt::PreventContextMenu);
    Toolbar1->setIconSize(QSize(16, 16));
    Toolbar1->setToolButtonStyle(Qt::ToolButtonIconOnly);
    Toolbar1->setFixedHeight(px(toolbar_height));
    addToolBar(Qt::TopToolBarArea, Toolbar1);

    // Button order follows this table, and separatorBefore puts a separator ahead of the settings
    // and exit buttons. Each icon is loaded from :/toolbar/<picture>.svg.
    const struct { QString key; const char *picture; bool separatorBefore; } buttons[] = {
        {key_new, "new", false},
        {key_open, "open", false},
        {key_save, "save", false},
        {key_settings, "properties", true},
        {key_font, "font", false},
        {key_exit, "delete", true},
    };
    for (const auto &button : buttons) {
        if (button.separatorBefore)
            Toolbar1->addSeparator();
        QAction *action = Toolbar1->addAction(
            QIcon(QStringLiteral(":/toolbar/%1.svg").arg(QLatin1String(button.picture))), button.key);
        // The key stored as data is what actionTriggered passes on to toolbarButtonClick.
        action->setData(button.key);
        action->setToolTip(button.key);
        if (auto *tool = qobject_cast<QToolButton *>(Toolbar1->widgetForAction(action))) {
            tool->setFixedSize(23, 22);
            // Reachable with Tab and named for screen readers: New, the
            // settings and the font command have no menu item.
            tool->setFocusPolicy(Qt::TabFocus);
            tool->setAccessibleName(button.key);
        }
    }
    // One connection serves every button, because dispatch is by the action's data.
    connect(Toolbar1, &QToolBar::actionTriggered, this,
            [this](QAction *action) { toolbarButtonClick(action->data().toString()); });
}

// Needs formatMenu_, which createMenus sets, so createMenus must run before this.
void MainWindow::createFormatBar()
{
    // A row of its own under the toolbar, which stays as designed.
    addToolBarBreak(Qt::TopToolBarArea);
    Toolbar2 = new QToolBar(this);
    Toolbar2->setObjectName(QStringLiteral("Toolbar2"));
    Toolbar2->setMovable(false);
    Toolbar2->setFloatable(false);
    Toolbar2->toggleViewAction()->setVisible(false);
    Toolbar2->setContextMenuPolicy(Qt::PreventContextMenu);
    Toolbar2->setIconSize(QSize(16, 16));
    Toolbar2->setToolButtonStyle(Qt::ToolButtonIconOnly);
    Toolbar2->setFixedHeight(px(format_bar_height));
    addToolBar(Qt::TopToolBarArea, Toolbar2);
    fillFormatBar(Toolbar2, formatMenu_, RichTextBox1,
                  [this](const QColor &current, const QString &title) { return askColor(current, title); });
}

// QColorDialog::getColor returns an invalid QColor on cancel, and so does this method if the
// lambda never runs.
QColor MainWindow::askColor(const QColor &current, const QString &title)
{
    QColor chosen;
    waitForUser([&] { chosen = QColorDialog::getColor(current, this, title); });
    return chosen;
}

// The displayed zoom after a change comes through zoomChanged and showZoom; this method handles
// only the case where setZoom leaves the value as it was.
void MainWindow::zoomBy(int percent)
{
    const int before = RichTextBox1->zoom();
    RichTextBox1->setZoom(percent);
    // Said also when it can't go further, so that the key is seen to work.
    if (RichTextBox1->zoom() == before)
        showZoom(before);
}

// Each call restarts the timer, so repeated zoom steps keep the message up for 2.5 seconds after
// the last one.
void MainWindow::showZoom(int percent)
{
    const QString text = QStringLiteral("表示倍率 %1%").arg(percent);
    hint_->setText(text);
    zoomShown_->setProperty("text", text);
    zoomShown_->start();
}

// hint_ is created here, and createSearchPane connects to it directly, so this must run before
// createSearchPane.
void MainWindow::createStatusBar()
{
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setFixedHeight(px(status_height));
    StatusBar1->setSizeGripEnabled(false);
    setStatusBar(StatusBar1);
    // Sunken panels side by side, as status bars draw them on the desktop.
    StatusBar1->setStyleSheet(QStringLiteral(
        "QStatusBar::item { border: none; }"
        "QLabel { border: 1px solid; border-color: palette(mid) palette(light) palette(light) palette(mid);"
        " padding: 0px 2px; margin: 0px; }"));

    // Panel 1 keeps at least its width and takes what the other two leave;
    // in a narrow window those two go past the edge rather than cut it.
    auto *row = new StatusPanels(px(hint_min_width), px(indicator_width), StatusBar1);
    row->setObjectName(QStringLiteral("statusPanels"));
    // Stretch 1 gives the row the whole width of the status bar, and StatusPanels then splits that
    // width.
    StatusBar1->addWidget(row, 1);
    auto panel = [row](const QString &text) {
        auto *label = new QLabel(text, row);
        label->setAlignment(Qt::AlignCenter);
        return label;
    };
    hint_ = panel(QString());
    hint_->setObjectName(QStringLiteral("hintPanel"));
    // Only the hint is left-aligned; CAPS and INS stay centred from the panel helper.
    hint_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    caps_ = panel(QStringLiteral("CAPS"));
    caps_->setObjectName(QStringLiteral("capsPanel"));
    insert_ = panel(QStringLiteral("INS"));
    insert_->setObjectName(QStringLiteral("insertPanel"));
    row->setPanels(hint_, caps_, insert_);

    // INS is lit while the Insert key has switched the editor to typing over.
    insert_->setEnabled(false);
    // The tooltip starts in the insert-mode wording and is swapped whenever the editor toggles
    // overwrite mode.
    insert_->setToolTip(QStringLiteral("挿入モード（Insert キーで上書きモードに切り替わります）"));
    connect(RichTextBox1, &RichTextBox::overwriteModeToggled, this, [this](bool overwrite) {
        insert_->setEnabled(overwrite);
        insert_->setToolTip(overwrite
                                ? QStringLiteral("上書きモード（Insert キーで挿入モードに戻ります）")
                                : QStringLiteral("挿入モード（Insert キーで上書きモードに切り替わります）"));
    });

    // The watch calls back when Caps Lock may have changed, and the first state is read right
    // away.
    capsWatch_ = std::make_unique<CapsLockWatch>([this] { updateCapsLock(); });
    updateCapsLock();
}

void MainWindow::updateCapsLock()
{
    // No value means the state can't be read: the panel stays dim and its tooltip says so. A known
    // state lights the panel only while Caps Lock is on and clears the tooltip.
    const std::optional<bool> on = capsLockOn();
    caps_->setEnabled(on.value_or(false));
    caps_->setToolTip(on ? QString() : QStringLiteral("この環境では Caps Lock の状態を読めません"));
}

// A key that matches none of the six does nothing.
void MainWindow::toolbarButtonClick(const QString &key)
{
    // The button is known by its key; the first key that matches runs.
    if (key == key_new)
        run(&FileCommands::newDocument);
    else if (key == key_open)
        run(&FileCommands::open);
    else if (key == key_save)
        run(&FileCommands::save);
    else if (key == key_settings)
        showSettings();
    else if (key == key_font)
        font_select();
    else if (key == key_exit)
        run(&FileCommands::exit);
}
