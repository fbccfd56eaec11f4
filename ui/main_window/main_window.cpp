#include "main_window.h"

#include "caps_lock.h"
#include "dialog_look.h"
#include "export.h"
#include "file_browser_pane.h"
#include "file_system.h"
#include "find_bar.h"
#include "help_window.h"
#include "main_window_parts.h"
#include "message_box.h"
#include "qt_file_dialogs.h"
#include "qt_main_window_seams.h"
#include "qt_message_box.h"
#include "rich_text_box.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QDropEvent>
#include <QMimeData>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QFileDialog>
#include <QFileInfo>
#include <QFont>
#include <QLabel>
#include <QListView>
#include <QMenuBar>
#include <QScreen>
#include <QSettings>
#include <QShortcut>
#include <QTextCursor>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>

namespace {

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

const QString pane_width_key = QStringLiteral("sidePaneWidth");

} // namespace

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
    createPaneEdge();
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
    connect(RichTextBox1, &RichTextBox::waitingForLayout, this, [this](bool waiting) {
        if (waiting) {
            hintBeforeWait_ = hint_->text();
            hint_->setText(QStringLiteral("文書の終わりまで表示の準備をしています…"));
        } else {
            hint_->setText(hintBeforeWait_);
        }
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
