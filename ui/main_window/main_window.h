#pragma once

#include "auto_saver.h"
#include "document.h"
#include "file_commands.h"
#include "main_window_seams.h"
#include "qt_file_locks.h"
#include "qt_file_system.h"
#include "qt_timer.h"
#include "recovery_journal.h"
#include "version_store.h"
#include "window.h"

#include <QMainWindow>

#include <memory>

class CapsLockWatch;
class FileBrowserPane;
class FindBar;
class QDockWidget;
class SearchPane;
class FileDialogs;
class MessageBox;
class QAction;
class QFileSystemWatcher;
class QFrame;
class QLabel;
class QMenu;
class QMimeData;
class QStatusBar;
class QToolBar;
class RichTextBox;

// What the main window asks the user through, and how it looks at folders.
// Anything left empty is the real thing; tests put in their own.
struct MainWindowSeams
{
    FileDialogs *dialogs = nullptr;      // open and save
    MessageBox *messages = nullptr;
    FontDialog *fonts = nullptr;
    SecondaryWindows *windows = nullptr;  // settings and About
    FileSystem *files = nullptr;
    std::function<bool(const QString &)> canListFolder;
};

// The main window: the document, the editor, the file browser on the left,
// the menus, the toolbar and the status bar. It deletes itself when closed;
// the windows it opened may stay open after it.
class MainWindow : public QMainWindow, public Window
{
    Q_OBJECT

public:
    // The window's design, in twips.
    static constexpr int design_width = 9855;    // client area, menu bar not included
    static constexpr int design_height = 8265;
    static constexpr int min_outer_width = 6000;  // frame, title and menu bar included
    static constexpr int min_outer_height = 8000;
    static constexpr int toolbar_height = 420;
    static constexpr int format_bar_height = 420;  // the second row, under the toolbar
    static constexpr int status_height = 255;
    static constexpr int hint_min_width = 6700;  // status panel 1, at least
    static constexpr int indicator_width = 1440; // CAPS and INS
    static constexpr int controls_top = 480;
    static constexpr int left_width = 2655;
    static constexpr int drive_height = 300;
    static constexpr int dir_top = 840;
    static constexpr int dir_height = 3450;
    static constexpr int file_top = 4320;
    static constexpr int right_margin_beyond = 25000;

    explicit MainWindow(const MainWindowSeams &seams = {}, QWidget *parent = nullptr);
    ~MainWindow() override;

    Document &document() { return doc_; }
    RichTextBox *editor() const { return RichTextBox1; }
    FileBrowserPane *browser() const { return browser_; }
    FileCommands &commands() { return commands_; }
    QtTimer &timer() { return Timer1; }
    QToolBar *toolbar() const { return Toolbar1; }
    // The second row: the 書式 commands as buttons.
    QToolBar *formatBar() const { return Toolbar2; }
    QStatusBar *statusBarPanels() const { return StatusBar1; }
    QLabel *hintPanel() const { return hint_; }
    QLabel *capsPanel() const { return caps_; }
    QLabel *insertPanel() const { return insert_; }
    // The bar that offers to read the document's file again after another
    // program changed it.
    QFrame *reloadBar() const { return reloadBar_; }

    // ButtonClick of the toolbar: runs the command whose key the button has.
    void toolbarButtonClick(const QString &key);
    // The font command of the toolbar.
    void font_select();

    // The close box and Exit end here.
    void unload() override;

    // True while a file command or a save runs.
    bool busy() const;

    // At start: offers back the pages that windows which ended without
    // saving them left behind.
    void offerRecovery();
    // Puts one of them in this window (or, when this one holds a page of
    // its own, in a new one).
    void recover(const RecoveryJournal::Entry &entry);
    RecoveryJournal &journal() { return journal_; }
    // Opens a file handed over by the desktop (the command line, the recent
    // files); at start without one, the last document, if it still exists.
    void openFile(const QString &path);
    void reopenLastDocument();
    // Back where the user left the window and the side pane.
    void restorePlace();
    // The side pane's width in pixels: the design's, until the user drags
    // the edge between it and the page; always leaving the page some room.
    int sidePaneWidth() const;
    void setSidePaneWidth(int pixels);
    QWidget *sidePaneEdge() const { return paneEdge_; }

    // The find bar under the page (Ctrl+F; Ctrl+H with the replace row),
    // with the query given searched at once; F3 and Shift+F3 find again.
    void showFind(bool replace, const QString &query = QString());
    void findAgain(bool forward);
    FindBar *findBar() const { return findBar_; }
    // 横断検索 (Ctrl+Shift+F): the search across scrap files, in a pane at
    // the right; a file chosen there opens at its first hit.
    void showSearch();
    void openSearchHit(const QString &path, const QString &query);
    // At start: a user who has searched before finds the index caught up
    // with the files changed meanwhile.
    void refreshSearchIndex();
    SearchPane *searchPane() const { return searchPane_; }

    // エクスポート: the page as shown, as PDF or as HTML with its pictures,
    // written as a save writes. False, having said why, when it can't be.
    enum class Export { Pdf, Html };
    bool exportPage(Export format, const QString &path);

    // 以前の版…: the earlier versions of the open file.
    void showVersions();
    // Opens an earlier version as a new, untitled page in a window of its own.
    static MainWindow *openVersion(const VersionStore::Version &version);

protected:
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void createMenus();
    void createSearchPane();
    void createToolbar();
    void createFormatBar();
    QColor askColor(const QColor &current, const QString &title);
    void zoomBy(int percent);
    void showZoom(int percent);
    void createStatusBar();
    void createPaneEdge();
    void layoutControls();
    void keepMinimumSize();
    void watchHints(QWidget *widget, const QString &hint);
    void showManual();
    void printPage();
    void askAndExport(Export format);
    void showManualMessage();
    void showSettings();
    void settingsApplied();
    void updateCapsLock();
    void createReloadBar();
    void run(void (FileCommands::*command)());
    void whenIdle(std::function<void()> action);
    void runPending();
    // Runs a command of the window's own that waits for the user (a dialog,
    // a message): the auto-saver holds its ticks off meanwhile, as it does
    // during the file commands, so that no save and no failure message
    // comes over it.
    template <typename Work>
    void waitForUser(Work work)
    {
        ++waitingForUser_;
        work();
        --waitingForUser_;
    }
    void scheduleJournal();
    void updateTitle();
    static QString droppedDocument(const QMimeData *data);
    void rememberDocument();
    void fillRecentMenu();
    void keepJournal();
    void dropJournal();
    void watchDocumentFile();
    void documentFileChanged();

    std::unique_ptr<FileDialogs> ownDialogs_;
    std::unique_ptr<MessageBox> ownMessages_;
    std::unique_ptr<FontDialog> ownFonts_;
    std::unique_ptr<SecondaryWindows> ownWindows_;
    FileDialogs &dialogs_;
    MessageBox &messages_;
    FontDialog &fonts_;
    SecondaryWindows &windows_;

    Document doc_;
    QtFileSystem ownFiles_;
    FileSystem &files_;
    QtFileLocks locks_;
    // The controls below keep the short names the window's design gives
    // them (and the same object names, by which tests and accessibility
    // tools find them): Timer1 is the auto-save clock, RichTextBox1 the
    // page, Toolbar1 and StatusBar1 the bars.
    QtTimer Timer1;
    QWidget *client_;
    RichTextBox *RichTextBox1;
    FileBrowserPane *browser_;
    QToolBar *Toolbar1 = nullptr;
    QToolBar *Toolbar2 = nullptr;
    QMenu *formatMenu_ = nullptr;
    QTimer *zoomShown_ = nullptr;  // takes the zoom off the status bar
    QStatusBar *StatusBar1 = nullptr;
    QLabel *hint_ = nullptr;
    QLabel *caps_ = nullptr;
    QLabel *insert_ = nullptr;
    QHash<QObject *, QString> hints_;
    QFrame *reloadBar_ = nullptr;
    QWidget *paneEdge_ = nullptr;
    QAction *wrapAction_ = nullptr;  // 表示 → 右端で折り返す
    FindBar *findBar_ = nullptr;
    QDockWidget *searchDock_ = nullptr;
    SearchPane *searchPane_ = nullptr;
    int paneWidth_ = 0;  // 0: the design's width
    static constexpr int least_pane_width = 60;   // pixels
    static constexpr int least_page_width = 120;
    QFileSystemWatcher *watcher_ = nullptr;
    QTimer *fileQuiet_ = nullptr;  // waits for a writer elsewhere to finish
    QString watched_;
    QList<std::function<void()>> pending_;  // commands waiting for a save to end
    RecoveryJournal journal_;
    VersionStore versions_;
    bool versionFailureTold_ = false;
    QString hintBeforeWait_;  // the status line as it was before a wait was told there
    QTimer *journalPause_ = nullptr;    // the user has paused typing
    QTimer *journalLongest_ = nullptr;  // the longest a change goes unkept
    bool journalHolds_ = false;
    int waitingForUser_ = 0;
    QMenu *recentMenu_ = nullptr;
    QAction *saveAction_ = nullptr;
    QList<QObject *> dropTargets_;
    QString titledPath_;  // the file the title and the recent list last named  // commands of the window's own that wait for the user
    FileCommands commands_;
    AutoSaver autoSaver_;

    bool unloading_ = false;   // Exit has asked already: close without asking
    bool inCloseBox_ = false;  // the close box runs Exit
    bool exitAgreed_ = false;
    bool closed_ = false;      // the window is going: nothing may restart the clock
    std::unique_ptr<CapsLockWatch> capsWatch_;
};
