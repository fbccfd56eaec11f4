#include "main_window.h"

#include "caps_lock.h"
#include "dialog_look.h"
#include "export.h"
#include "file_browser_pane.h"
#include "file_system.h"
#include "find_bar.h"
#include "format_bar.h"
#include "format_menu.h"
#include "search_pane.h"
#include "help_window.h"
#include "message_box.h"
#include "qt_file_dialogs.h"
#include "qt_main_window_seams.h"
#include "qt_message_box.h"
#include "recovery_dialog.h"
#include "versions_dialog.h"
#include "rich_text_box.h"
#include "rtf/rtf.h"
#include "twips.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QColorDialog>
#include <QComboBox>
#include <QDropEvent>
#include <QMimeData>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QDateTime>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QFont>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QDockWidget>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QMouseEvent>
#include <QSettings>
#include <QShortcut>
#include <QStatusBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>

#include <cmath>

namespace {

const QString key_new = QStringLiteral("新規作成");
const QString key_open = QStringLiteral("開く");
const QString key_save = QStringLiteral("上書き保存");
const QString key_settings = QStringLiteral("オートセーバー設定");
const QString key_font = QStringLiteral("フォント指定");
const QString key_exit = QStringLiteral("削除");

template <typename T, typename Owned>
T &chosen(T *given, std::unique_ptr<T> &owner, QWidget *parent)
{
    if (given)
        return *given;
    owner = std::make_unique<Owned>(parent);
    return *owner;
}

// The design's font is not on this system; documents that name it are drawn
// in the closest Japanese fonts that are.
void installFontSubstitutions()
{
    const QStringList gothicP = {QStringLiteral("IPAPGothic"), QStringLiteral("Noto Sans CJK JP")};
    const QStringList gothic = {QStringLiteral("IPAGothic"), QStringLiteral("Noto Sans Mono CJK JP")};
    const QStringList minchoP = {QStringLiteral("IPAPMincho"), QStringLiteral("Noto Serif CJK JP")};
    const QStringList mincho = {QStringLiteral("IPAMincho"), QStringLiteral("Noto Serif CJK JP")};
    QFont::insertSubstitutions(QStringLiteral("ＭＳ Ｐゴシック"), gothicP);
    QFont::insertSubstitutions(QStringLiteral("MS PGothic"), gothicP);
    QFont::insertSubstitutions(QStringLiteral("MS UI Gothic"), gothicP);
    QFont::insertSubstitutions(QStringLiteral("ＭＳ ゴシック"), gothic);
    QFont::insertSubstitutions(QStringLiteral("MS Gothic"), gothic);
    QFont::insertSubstitutions(QStringLiteral("ＭＳ Ｐ明朝"), minchoP);
    QFont::insertSubstitutions(QStringLiteral("MS PMincho"), minchoP);
    QFont::insertSubstitutions(QStringLiteral("ＭＳ 明朝"), mincho);
    QFont::insertSubstitutions(QStringLiteral("MS Mincho"), mincho);
}

// Twips to pixels for the layout.
int px(int twips)
{
    return twipsToPixels(twips);
}

const QString pane_width_key = QStringLiteral("sidePaneWidth");
const QString wrap_key = QStringLiteral("wrapAtWindowEdge");

// The edge between the side pane and the page: dragged, it moves to where
// the mouse is, and the window lays itself out around it.
class PaneEdge : public QWidget
{
public:
    PaneEdge(QWidget *parent, std::function<void(int)> moved)
        : QWidget(parent), moved_(std::move(moved))
    {
        setObjectName(QStringLiteral("sidePaneEdge"));
        setCursor(Qt::SplitHCursor);
    }

protected:
    void mouseMoveEvent(QMouseEvent *event) override
    {
        if (event->buttons() & Qt::LeftButton)
            moved_(mapToParent(event->position().toPoint()).x());
    }

private:
    std::function<void(int)> moved_;
};

} // namespace

// The status bar's three panels side by side: the first at least its
// width, taking what the indicators leave; what doesn't fit goes past the
// right edge, as on a narrow window of the desktop's own status bars.
class StatusPanels : public QWidget
{
public:
    StatusPanels(int hintWidth, int indicatorWidth, QWidget *parent)
        : QWidget(parent), hintWidth_(hintWidth), indicatorWidth_(indicatorWidth)
    {
        setMinimumWidth(0);
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }
    void setPanels(QWidget *hint, QWidget *caps, QWidget *insert)
    {
        panels_ = {hint, caps, insert};
        layoutPanels();
    }

protected:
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
        const int first = qMax(hintWidth_, width() - 2 * indicatorWidth_);
        panels_[0]->setGeometry(0, 0, first, height());
        panels_[1]->setGeometry(first, 0, indicatorWidth_, height());
        panels_[2]->setGeometry(first + indicatorWidth_, 0, indicatorWidth_, height());
    }

    int hintWidth_;
    int indicatorWidth_;
    QList<QWidget *> panels_;
};

// Calls back when Caps Lock may have changed: its key anywhere in the
// program, or the program coming back to the front.
class CapsLockWatch : public QObject
{
public:
    explicit CapsLockWatch(std::function<void()> changed) : changed_(std::move(changed))
    {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
            if (static_cast<QKeyEvent *>(event)->key() == Qt::Key_CapsLock)
                changed_();
            break;
        case QEvent::ApplicationStateChange:
            changed_();
            break;
        default:
            break;
        }
        return false;
    }

private:
    std::function<void()> changed_;
};

MainWindow::MainWindow(const MainWindowSeams &seams, QWidget *parent)
    : QMainWindow(parent),
      dialogs_(chosen<FileDialogs, QtFileDialogs>(seams.dialogs, ownDialogs_, this)),
      messages_(chosen<MessageBox, QtMessageBox>(seams.messages, ownMessages_, this)),
      fonts_(chosen<FontDialog, QtFontDialog>(seams.fonts, ownFonts_, this)),
      windows_(seams.windows ? *seams.windows : *(ownWindows_ = std::make_unique<DialogWindows>())),
      files_(seams.files ? *seams.files : ownFiles_),
      Timer1(this),
      client_(new QWidget(this)),
      RichTextBox1(new RichTextBox(files_, client_)),
      browser_(new FileBrowserPane(client_, seams.canListFolder)),
      commands_(doc_, {*RichTextBox1, dialogs_, messages_, *browser_, files_, Timer1, *this, locks_}),
      autoSaver_(doc_, *RichTextBox1, files_, messages_, commands_, AutoSaveSettings::program())
{
    installFontSubstitutions();
    HelpWindow::installHelpKey();
    if (auto *ownDialogs = dynamic_cast<QtFileDialogs *>(&dialogs_))
        ownDialogs->setStartFolder([this] { return browser_->folderPath(); });

    // The window's object name is its short name in the design, like the
    // controls' names below.
    setObjectName(QStringLiteral("Form1"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("無題[*] — ペタリオ"));
    setWindowIcon(dialog_look::programIcon());
    Timer1.clock().setObjectName(QStringLiteral("Timer1"));
    client_->setObjectName(QStringLiteral("client"));
    setCentralWidget(client_);
    client_->installEventFilter(this);

    RichTextBox1->setObjectName(QStringLiteral("RichTextBox1"));
    QFont font(QStringLiteral("ＭＳ Ｐゴシック"));
    font.setPointSizeF(11.25);
    RichTextBox1->setFont(font);
    RichTextBox1->document()->setDefaultFont(font);

    createMenus();
    createToolbar();
    createFormatBar();
    createStatusBar();
    createReloadBar();
    paneEdge_ = new PaneEdge(client_, [this](int x) { setSidePaneWidth(x); });
    findBar_ = new FindBar(RichTextBox1, client_);
    connect(findBar_, &FindBar::closed, this, [this] { layoutControls(); });
    createSearchPane();

    // Tab order of the design: editor, drive list, folder list, toolbar,
    // file list.
    QWidget *previous = RichTextBox1;
    QList<QWidget *> chain = {browser_->driveList(), browser_->folderList()};
    for (QAction *action : Toolbar1->actions())
        if (auto *tool = qobject_cast<QToolButton *>(Toolbar1->widgetForAction(action)))
            chain << tool;
    chain << browser_->fileList();
    for (QWidget *next : std::as_const(chain)) {
        setTabOrder(previous, next);
        previous = next;
    }
    // On Linux a screen reader names a drop-down list by its value (the
    // drive); the description says what the list is.
    browser_->driveList()->setAccessibleName(QStringLiteral("ドライブ"));
    browser_->driveList()->setAccessibleDescription(QStringLiteral("ドライブ"));

    // F10 takes the keyboard to the menu bar, as on other desktops.
    auto *menuKey = new QShortcut(QKeySequence(Qt::Key_F10), this);
    connect(menuKey, &QShortcut::activated, this, [this] {
        menuBar()->setFocus(Qt::ShortcutFocusReason);
        menuBar()->setActiveAction(menuBar()->actions().value(0));
    });

    // A scrap or RTF file dropped on the file list or the toolbar opens; on
    // the page it stays what a dropped file is there, a link to it.
    for (QWidget *target : {static_cast<QWidget *>(browser_->fileList()->viewport()), static_cast<QWidget *>(Toolbar1)}) {
        target->setAcceptDrops(true);
        target->installEventFilter(this);
        dropTargets_ << target;
    }

    watchHints(Toolbar1, QStringLiteral("処理を選択してください"));
    watchHints(Toolbar2, QStringLiteral("選んだ文字の書式を変えます"));
    watchHints(browser_->folderList(), QStringLiteral("読みこみたいファイルのあるフォルダを探すのはこちらから"));
    watchHints(browser_->fileList(), QStringLiteral("読みこみたいスクラップ・ファイルはこちらから"));
    watchHints(RichTextBox1, QStringLiteral("埋め込みたいデータは、ここへドラッグ＆ドロップしてください"));

    // Every touch of the editor marks the document as changed.
    connect(RichTextBox1, &RichTextBox::selChange, this, [this] {
        if (!findBar_->selecting())
            doc_.text_change = 1;
    });
    connect(&Timer1.clock(), &QTimer::timeout, this, [this] {
        autoSaver_.tick();
        if (!RichTextBox1->isModified())
            dropJournal();
        setWindowModified(RichTextBox1->isModified());
        runPending();
    });
    connect(browser_, &FileBrowserPane::fileDoubleClicked, this, [this] { run(&FileCommands::openFromList); });
    autoSaver_.setStatusLine([this](const QString &text) { hint_->setText(text); });
    autoSaver_.setHeldOff([this] { return waitingForUser_ > 0 || busy(); });
    commands_.setFinished([this] {
        updateTitle();
        documentFileChanged();
        if (!RichTextBox1->isModified())
            dropJournal();
    });

    // The recovery copy: kept once the user pauses, and at least every 30
    // seconds of continuous typing.
    journalPause_ = new QTimer(this);
    journalPause_->setSingleShot(true);
    journalPause_->setInterval(2000);
    journalLongest_ = new QTimer(this);
    journalLongest_->setSingleShot(true);
    journalLongest_->setInterval(30000);
    connect(journalPause_, &QTimer::timeout, this, [this] { keepJournal(); });
    connect(journalLongest_, &QTimer::timeout, this, [this] { keepJournal(); });
    connect(RichTextBox1, &QTextEdit::textChanged, this, [this] {
        scheduleJournal();
        setWindowModified(RichTextBox1->isModified());
    });
    RichTextBox1->setVersionStore(&versions_);
    connect(RichTextBox1, &RichTextBox::versionNotKept, this, [this](const QString &reason) {
        if (versionFailureTold_)
            return;
        versionFailureTold_ = true;
        hint_->setText(QStringLiteral("以前の版を残せませんでした（%1）。保存はできています。").arg(reason));
    });
    connect(&journal_, &RecoveryJournal::failed, this, [this](const QString &reason) {
        hint_->setText(QStringLiteral("復元用の控えを書きこめません（%1）。編集はそのまま続けられます。").arg(reason));
    });

    // Load: the auto-saver counts once a second, up to the program's limit
    // (five minutes at each start, unless the user had it remembered).
    Timer1.setInterval(1000);

    // The design's client area, below the menu bar, and the format bar's
    // row, centred on the screen.
    resize(px(design_width), px(design_height) + px(format_bar_height) + menuBar()->sizeHint().height());
    keepMinimumSize();
    if (const QScreen *screen = this->screen()) {
        const QRect free = screen->availableGeometry();
        move(free.center() - QPoint(width() / 2, height() / 2));
    }
    RichTextBox1->setFocus();
}

MainWindow::~MainWindow()
{
    capsWatch_.reset();
    Timer1.setInterval(0);
}

void MainWindow::createMenus()
{
    QMenu *mnu = menuBar()->addMenu(QStringLiteral("メニュー"));
    mnu->setObjectName(QStringLiteral("mnu"));
    auto add = [this](QMenu *menu, const char *name, const QString &text, auto slot) {
        QAction *a = menu->addAction(text, this, slot);
        a->setObjectName(QLatin1String(name));
        return a;
    };
    QAction *open = add(mnu, "mnu_open", QStringLiteral("開く"), [this] { run(&FileCommands::open); });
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
    connect(recentMenu_, &QMenu::aboutToShow, this, [this] { fillRecentMenu(); });
    fillRecentMenu();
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
    addAction(newPage);

    QMenu *edit = menuBar()->addMenu(QStringLiteral("編集"));
    edit->setObjectName(QStringLiteral("mnu_edit"));
    add(edit, "mnu_paste_special", QStringLiteral("形式を選択して貼り付け..."), [this] { RichTextBox1->pasteSpecial(); });
    auto *textOnly = add(edit, "mnu_paste_text", QStringLiteral("テキストのみ貼り付け"),
                         [this] { RichTextBox1->paste(PasteMode::TextOnly); });
    // Ctrl+Shift+V is the page's own key; the menu shows it.
    textOnly->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_V));
    textOnly->setShortcutContext(Qt::WidgetShortcut);

    QMenu *format = menuBar()->addMenu(QStringLiteral("書式"));
    format->setObjectName(QStringLiteral("mnu_format"));
    formatMenu_ = format;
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
    wrapAction_ = add(view, "mnu_wrap", QStringLiteral("右端で折り返す"), [this](bool on) {
        QSettings().setValue(wrap_key, on);
        layoutControls();
    });
    wrapAction_->setCheckable(true);
    wrapAction_->setChecked(QSettings().value(wrap_key, false).toBool());
    // The zoom draws the page larger or smaller; the document stays as it
    // is. Ctrl+= and Ctrl+; are Ctrl++ on keyboards where + needs Shift.
    view->addSeparator();
    QAction *zoomIn = add(view, "mnu_zoom_in", QStringLiteral("拡大"),
                          [this] { zoomBy(PageZoom::stepIn(RichTextBox1->zoom())); });
    zoomIn->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::Key_Equal),
                          QKeySequence(Qt::CTRL | Qt::Key_Semicolon),
                          QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Plus)});
    add(view, "mnu_zoom_out", QStringLiteral("縮小"), [this] { zoomBy(PageZoom::stepOut(RichTextBox1->zoom())); })
        ->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Minus)});
    add(view, "mnu_zoom_reset", QStringLiteral("100% に戻す"), [this] { zoomBy(100); })
        ->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_0));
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
    connect(Toolbar1, &QToolBar::actionTriggered, this,
            [this](QAction *action) { toolbarButtonClick(action->data().toString()); });
}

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

QColor MainWindow::askColor(const QColor &current, const QString &title)
{
    QColor chosen;
    waitForUser([&] { chosen = QColorDialog::getColor(current, this, title); });
    return chosen;
}

void MainWindow::zoomBy(int percent)
{
    const int before = RichTextBox1->zoom();
    RichTextBox1->setZoom(percent);
    // Said also when it can't go further, so that the key is seen to work.
    if (RichTextBox1->zoom() == before)
        showZoom(before);
}

void MainWindow::showZoom(int percent)
{
    const QString text = QStringLiteral("表示倍率 %1%").arg(percent);
    hint_->setText(text);
    zoomShown_->setProperty("text", text);
    zoomShown_->start();
}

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
    StatusBar1->addWidget(row, 1);
    auto panel = [row](const QString &text) {
        auto *label = new QLabel(text, row);
        label->setAlignment(Qt::AlignCenter);
        return label;
    };
    hint_ = panel(QString());
    hint_->setObjectName(QStringLiteral("hintPanel"));
    hint_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    caps_ = panel(QStringLiteral("CAPS"));
    caps_->setObjectName(QStringLiteral("capsPanel"));
    insert_ = panel(QStringLiteral("INS"));
    insert_->setObjectName(QStringLiteral("insertPanel"));
    row->setPanels(hint_, caps_, insert_);

    // INS is lit while the Insert key has switched the editor to typing over.
    insert_->setEnabled(false);
    insert_->setToolTip(QStringLiteral("挿入モード（Insert キーで上書きモードに切り替わります）"));
    connect(RichTextBox1, &RichTextBox::overwriteModeToggled, this, [this](bool overwrite) {
        insert_->setEnabled(overwrite);
        insert_->setToolTip(overwrite
                                ? QStringLiteral("上書きモード（Insert キーで挿入モードに戻ります）")
                                : QStringLiteral("挿入モード（Insert キーで上書きモードに切り替わります）"));
    });

    capsWatch_ = std::make_unique<CapsLockWatch>([this] { updateCapsLock(); });
    updateCapsLock();
}

void MainWindow::createReloadBar()
{
    reloadBar_ = new QFrame(client_);
    reloadBar_->setObjectName(QStringLiteral("reloadBar"));
    reloadBar_->setFrameShape(QFrame::StyledPanel);
    reloadBar_->setAutoFillBackground(true);
    reloadBar_->setBackgroundRole(QPalette::ToolTipBase);
    auto *text = new QLabel(QStringLiteral("このファイルはほかで書きかえられました。"), reloadBar_);
    text->setToolTip(QStringLiteral("開いているファイルを、ほかのプログラムが書きかえました。読みこみ直すと、その内容が表示されます。"));
    text->setObjectName(QStringLiteral("reloadText"));
    auto *reload = new QPushButton(QStringLiteral("読みこみ直す"), reloadBar_);
    reload->setObjectName(QStringLiteral("reloadButton"));
    auto *dismiss = new QPushButton(QStringLiteral("閉じる"), reloadBar_);
    dismiss->setObjectName(QStringLiteral("reloadDismiss"));
    auto *row = new QHBoxLayout(reloadBar_);
    row->setContentsMargins(6, 2, 6, 2);
    row->addWidget(text, 1);
    row->addWidget(reload);
    row->addWidget(dismiss);
    reloadBar_->hide();
    auto hide = [this] {
        reloadBar_->hide();
        layoutControls();
    };
    connect(reload, &QPushButton::clicked, this, [this, hide] {
        hide();
        run(&FileCommands::reload);
    });
    connect(dismiss, &QPushButton::clicked, this, hide);

    watcher_ = new QFileSystemWatcher(this);
    // Another program writes a file in several steps: the bar waits until
    // the file has been quiet for a moment.
    fileQuiet_ = new QTimer(this);
    fileQuiet_->setObjectName(QStringLiteral("fileQuiet"));
    fileQuiet_->setSingleShot(true);
    fileQuiet_->setInterval(300);
    connect(watcher_, &QFileSystemWatcher::fileChanged, fileQuiet_, qOverload<>(&QTimer::start));
    connect(watcher_, &QFileSystemWatcher::directoryChanged, fileQuiet_, qOverload<>(&QTimer::start));
    connect(fileQuiet_, &QTimer::timeout, this, [this] { documentFileChanged(); });
}

// Follows the file the document was read from or last written to, and its
// folder: a program that saves by renaming a new file into place replaces
// the file the watch was on.
void MainWindow::watchDocumentFile()
{
    const QString path = doc_.disk.contains(doc_.sfile) ? doc_.sfile : QString();
    if (path != watched_) {
        if (!watcher_->files().isEmpty())
            watcher_->removePaths(watcher_->files());
        if (!watcher_->directories().isEmpty())
            watcher_->removePaths(watcher_->directories());
        reloadBar_->hide();
        layoutControls();
        watched_ = path;
    }
    if (watched_.isEmpty())
        return;
    if (!watcher_->files().contains(watched_) && QFileInfo::exists(watched_))
        watcher_->addPath(watched_);
    const QString folder = QFileInfo(watched_).absolutePath();
    if (!watcher_->directories().contains(folder))
        watcher_->addPath(folder);
}

void MainWindow::documentFileChanged()
{
    watchDocumentFile();
    if (watched_.isEmpty() || commands_.busy())
        return;
    if (!changedOnDisk(files_, doc_, watched_)) {
        reloadBar_->hide();
        layoutControls();
        return;
    }
    if (RichTextBox1->isModified()) {
        // Reading it again would throw away what the user typed: the next
        // save asks instead.
        hint_->setText(QStringLiteral("このファイルはほかのプログラムで書きかえられました。保存するときに確認します。"));
        return;
    }
    if (reloadBar_->isHidden()) {
        reloadBar_->show();
        layoutControls();
    }
}

void MainWindow::watchHints(QWidget *widget, const QString &hint)
{
    // Scroll areas take the mouse in their viewport, a toolbar in its buttons.
    QList<QWidget *> targets = {widget};
    if (auto *area = qobject_cast<QAbstractScrollArea *>(widget))
        targets << area->viewport();
    else
        targets << widget->findChildren<QWidget *>();
    // The hint also names the control for screen readers.
    widget->setAccessibleName(hint);
    for (QWidget *target : std::as_const(targets)) {
        target->setMouseTracking(true);
        target->installEventFilter(this);
        hints_.insert(target, hint);
    }
}

void MainWindow::layoutControls()
{
    // The left column keeps its width; the editor takes the rest of the
    // client area down to the status bar, and the file list grows with it.
    const int top = px(controls_top - toolbar_height);
    const int w = client_->width();
    const int left = sidePaneWidth();
    const int h = client_->height();
    browser_->driveList()->setGeometry(0, top, left, px(drive_height));
    browser_->folderList()->setGeometry(0, px(dir_top - toolbar_height), left, px(dir_height));
    // The find bar goes under the page, or under the side pane too when
    // the page is narrower than the bar.
    int editorBottom = h;
    int fileBottom = h;
    if (findBar_ && !findBar_->isHidden()) {
        const int barHeight = findBar_->sizeHint().height();
        const bool roomy = w - left >= findBar_->minimumSizeHint().width();
        const int barLeft = roomy ? left : 0;
        editorBottom = qMax(top, h - barHeight);
        if (!roomy)
            fileBottom = editorBottom;
        findBar_->setGeometry(barLeft, editorBottom, qMax(0, w - barLeft), barHeight);
    }
    const int fileTop = px(file_top - toolbar_height);
    browser_->fileList()->setGeometry(0, fileTop, left, qMax(0, fileBottom - fileTop));
    int editorTop = top;
    if (reloadBar_ && !reloadBar_->isHidden()) {
        const int barHeight = reloadBar_->sizeHint().height();
        reloadBar_->setGeometry(left, top, qMax(0, w - left), barHeight);
        editorTop += barHeight;
    }
    RichTextBox1->setGeometry(left, editorTop, qMax(0, w - left), qMax(0, editorBottom - editorTop));
    // The edge to drag lies over the pane's border and the page's.
    paneEdge_->setGeometry(left - 3, top, 6, qMax(0, h - top));
    paneEdge_->raise();
    // Lines wrap far beyond the visible edge and the editor scrolls
    // sideways, as designed; or, when the user asks, at the window's edge.
    if (wrapAction_ && wrapAction_->isChecked())
        RichTextBox1->setLineWrapMode(QTextEdit::WidgetWidth);
    else
        RichTextBox1->setRightMargin(pixelsToTwips(RichTextBox1->width()) + right_margin_beyond);
}

int MainWindow::sidePaneWidth() const
{
    // The user's width while it leaves the page some room; the design's
    // until the user drags the edge.
    const int wanted = paneWidth_ > 0 ? paneWidth_ : px(left_width);
    const int most = qMax(least_pane_width, client_->width() - least_page_width);
    return qBound(least_pane_width, wanted, most);
}

void MainWindow::setSidePaneWidth(int pixels)
{
    paneWidth_ = qMax(least_pane_width, pixels);
    layoutControls();
}

void MainWindow::keepMinimumSize()
{
    // The smallest outer size includes the frame, which the window system
    // reports only once the window is on screen.
    const QSize frame = frameGeometry().size() - size();
    QSize least(twipsToPixels(min_outer_width) - frame.width(),
                int(std::ceil(min_outer_height / double(twips_per_pixel))) - frame.height());
    // At a large scale the least size can be more than the screen: the
    // screen wins.
    if (const QScreen *screen = this->screen())
        least = least.boundedTo(screen->availableGeometry().size() - frame);
    if (minimumSize() != least)
        setMinimumSize(least.expandedTo(QSize(0, 0)));
}

void MainWindow::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    if (isMinimized())
        return;
    keepMinimumSize();
    // A size below the least can still arrive from the window system: snap
    // back, first the width, then the height.
    const QSize outer = frameGeometry().size();
    if (pixelsToTwips(outer.width()) < min_outer_width)
        resize(width() + twipsToPixels(min_outer_width) - outer.width(), height());
    else if (pixelsToTwips(outer.height()) < min_outer_height)
        resize(width(), height() + int(std::ceil(min_outer_height / double(twips_per_pixel))) - outer.height());
}

void MainWindow::moveEvent(QMoveEvent *event)
{
    QMainWindow::moveEvent(event);
    keepMinimumSize();
}

void MainWindow::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        updateCapsLock();
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == saveAction_ && event->type() == QEvent::Shortcut && doc_.ofile.isEmpty()) {
        run(&FileCommands::saveAs);
        return true;
    }
    if (dropTargets_.contains(watched)) {
        switch (event->type()) {
        // Anything else is turned away here: the file list would otherwise
        // move dropped files into its folder.
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto *drag = static_cast<QDropEvent *>(event);
            if (!droppedDocument(drag->mimeData()).isEmpty())
                drag->acceptProposedAction();
            else
                drag->ignore();
            return true;
        }
        case QEvent::Drop: {
            auto *drop = static_cast<QDropEvent *>(event);
            const QString path = droppedDocument(drop->mimeData());
            if (path.isEmpty()) {
                drop->ignore();
                return true;
            }
            drop->acceptProposedAction();
            openFile(path);
            return true;
        }
        default:
            break;
        }
    }
    switch (event->type()) {
    case QEvent::Resize:
        if (watched == client_)
            layoutControls();
        break;
    case QEvent::MouseMove:
        if (const auto hint = hints_.constFind(watched); hint != hints_.cend())
            hint_->setText(*hint);
        break;
    default:
        break;
    }
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::updateCapsLock()
{
    const std::optional<bool> on = capsLockOn();
    caps_->setEnabled(on.value_or(false));
    caps_->setToolTip(on ? QString() : QStringLiteral("この環境では Caps Lock の状態を読めません"));
}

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

void MainWindow::showManual()
{
    waitForUser([this] { showManualMessage(); });
}

void MainWindow::showManualMessage()
{
    messages_.show(QStringLiteral("[ F1 ]キーを押すとヘルプが表示されますよ"), QStringLiteral("information"),
                   MessageBox::Information);
}

void MainWindow::showSettings()
{
    // The clock rests while the user chooses; the settings window starts it
    // again when it closes, unless this window is gone by then.
    Timer1.setInterval(0);
    windows_.showSettings(this, [this] { settingsApplied(); });
}

void MainWindow::settingsApplied()
{
    if (!closed_)
        Timer1.setInterval(1000);
}

void MainWindow::font_select()
{
    // Cancel changes nothing. Of the effects only underline is taken.
    QFont font;
    bool chosen = false;
    waitForUser([&] { chosen = fonts_.chooseFont(&font); });
    if (chosen)
        RichTextBox1->setDocumentFont(font);
}

void MainWindow::unload()
{
    if (inCloseBox_) {
        // Exit run by the close box: let the close go on.
        exitAgreed_ = true;
        return;
    }
    unloading_ = true;
    close();
    unloading_ = false;
}

void MainWindow::printPage()
{
    QPrinter printer(QPrinter::HighResolution);
    QPrintPreviewDialog preview(&printer, this);
    preview.setWindowTitle(QStringLiteral("印刷プレビュー"));
    connect(&preview, &QPrintPreviewDialog::paintRequested, this,
            [this](QPrinter *to) { RichTextBox1->document()->print(to); });
    preview.exec();
}

void MainWindow::askAndExport(Export format)
{
    const bool pdf = format == Export::Pdf;
    const QString base = QFileInfo(!doc_.ofile.isEmpty() ? doc_.ofile : !doc_.sfile.isEmpty() ? doc_.sfile
                                                                                            : QStringLiteral("無題"))
                             .completeBaseName();
    QFileDialog dialog(this, pdf ? QStringLiteral("PDF にエクスポート") : QStringLiteral("HTML にエクスポート"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilter(pdf ? QStringLiteral("PDF (*.pdf)") : QStringLiteral("HTML (*.html *.htm)"));
    dialog.setDefaultSuffix(pdf ? QStringLiteral("pdf") : QStringLiteral("html"));
    dialog.setDirectory(browser_->folderPath());
    dialog.selectFile(base + (pdf ? QStringLiteral(".pdf") : QStringLiteral(".html")));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    exportPage(format, dialog.selectedFiles().first());
}

bool MainWindow::exportPage(Export format, const QString &path)
{
    const QByteArray bytes = format == Export::Pdf ? page_export::pdf(*RichTextBox1->document())
                                                   : page_export::html(*RichTextBox1->document());
    QString error;
    if (!files_.writeFile(path, bytes, &error)) {
        messages_.show(saveFailedText(path, error), caution, MessageBox::Warning);
        return false;
    }
    browser_->refresh();
    return true;
}

// The scrap or RTF file a drag carries, if it carries one.
QString MainWindow::droppedDocument(const QMimeData *data)
{
    if (!data || !data->hasUrls())
        return {};
    for (const QUrl &url : data->urls()) {
        const QString suffix = QFileInfo(url.toLocalFile()).suffix().toLower();
        if (url.isLocalFile() && (suffix == QLatin1String("ssf") || suffix == QLatin1String("rtf")))
            return url.toLocalFile();
    }
    return {};
}

// The title names the document: its file, 無題 for a page without one, or
// the file an imported page is a copy of; [*] marks unsaved changes.
void MainWindow::updateTitle()
{
    const QString path = !doc_.ofile.isEmpty() ? doc_.ofile : doc_.sfile;
    QString name;
    if (!path.isEmpty())
        name = QFileInfo(path).fileName();
    else if (!doc_.imported.isEmpty())
        name = QStringLiteral("%1（読み込み）").arg(QFileInfo(doc_.imported).fileName());
    else
        name = QStringLiteral("無題");
    setWindowTitle(name + QStringLiteral("[*] — ペタリオ"));
    setWindowModified(RichTextBox1->isModified());
    browser_->setCurrentFile(path);
    if (!path.isEmpty() && path != titledPath_)
        rememberDocument();
    titledPath_ = path;
}

// The last ten documents, newest first, and the one to reopen at start.
void MainWindow::rememberDocument()
{
    const QString path = QFileInfo(!doc_.ofile.isEmpty() ? doc_.ofile : doc_.sfile).absoluteFilePath();
    QSettings settings;
    QStringList recent = settings.value(QStringLiteral("recentFiles")).toStringList();
    recent.removeAll(path);
    recent.prepend(path);
    settings.setValue(QStringLiteral("recentFiles"), recent.mid(0, 10));
    settings.setValue(QStringLiteral("lastDocument"), path);
}

void MainWindow::fillRecentMenu()
{
    recentMenu_->clear();
    const QStringList recent = QSettings().value(QStringLiteral("recentFiles")).toStringList();
    for (const QString &path : recent) {
        QAction *item = recentMenu_->addAction(QFileInfo(path).fileName(), this,
                                               [this, path] { whenIdle([this, path] { commands_.openFile(path); }); });
        item->setToolTip(path);
        item->setStatusTip(path);
        item->setEnabled(QFileInfo::exists(path));  // greyed once it is gone
    }
    recentMenu_->setToolTipsVisible(true);
    recentMenu_->setEnabled(!recent.isEmpty());
}

void MainWindow::openFile(const QString &path)
{
    whenIdle([this, path] { commands_.openFile(QFileInfo(path).absoluteFilePath()); });
}

void MainWindow::restorePlace()
{
    QSettings settings;
    const QByteArray geometry = settings.value(QStringLiteral("windowGeometry")).toByteArray();
    if (!geometry.isEmpty())
        restoreGeometry(geometry);
    const QString folder = settings.value(QStringLiteral("lastFolder")).toString();
    if (!folder.isEmpty() && QFileInfo(folder).isDir())
        browser_->setFolder(folder);
    bool known = false;
    const int paneWidth = settings.value(pane_width_key).toInt(&known);
    if (known && paneWidth > 0)
        setSidePaneWidth(paneWidth);
}

void MainWindow::reopenLastDocument()
{
    QSettings settings;
    if (!settings.value(QStringLiteral("reopenLastDocument"), true).toBool())
        return;
    const QString last = settings.value(QStringLiteral("lastDocument")).toString();
    const bool untouched = doc_.ofile.isEmpty() && doc_.sfile.isEmpty() && !RichTextBox1->isModified();
    if (last.isEmpty() || !QFileInfo(last).isFile() || !untouched)
        return;
    commands_.openFile(last);
    if (doc_.ofile == last) {
        QTextCursor at(RichTextBox1->document());
        at.setPosition(qBound(0, settings.value(QStringLiteral("lastCursor")).toInt(),
                              RichTextBox1->document()->characterCount() - 1));
        RichTextBox1->setTextCursor(at);
        RichTextBox1->ensureCursorVisible();
    }
}

bool MainWindow::busy() const
{
    return commands_.busy() || RichTextBox1->isSaving();
}

void MainWindow::run(void (FileCommands::*command)())
{
    whenIdle([this, command] { (commands_.*command)(); });
}

void MainWindow::whenIdle(std::function<void()> action)
{
    pending_.append(std::move(action));
    runPending();
}

// A command asked for while a save runs (the window stays alive meanwhile)
// waits for it, in the order asked.
void MainWindow::runPending()
{
    while (!busy() && !pending_.isEmpty())
        pending_.takeFirst()();
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    if (busy() && !unloading_) {
        // Closing waits for the save in progress, then asks as Exit does.
        event->ignore();
        whenIdle([this] { close(); });
        return;
    }
    // The close box runs Exit, so unsaved work is never dropped without the
    // same question; Exit has asked already when it closes the window.
    if (!unloading_) {
        inCloseBox_ = true;
        exitAgreed_ = false;
        commands_.exit();
        inCloseBox_ = false;
        if (!exitAgreed_) {
            event->ignore();
            return;
        }
    }
    Timer1.setInterval(0);
    closed_ = true;
    QSettings settings;
    if (!doc_.ofile.isEmpty() || !doc_.sfile.isEmpty())
        settings.setValue(QStringLiteral("lastCursor"), RichTextBox1->textCursor().position());
    settings.setValue(QStringLiteral("windowGeometry"), saveGeometry());
    settings.setValue(QStringLiteral("lastFolder"), browser_->folderPath());
    if (paneWidth_ > 0)
        settings.setValue(pane_width_key, sidePaneWidth());
    // A clean end: what the page held is saved, or the user let it go.
    dropJournal();
    event->accept();
}
