// The main window: the recovery journal and earlier versions.
#include "main_window.h"
#include "caps_lock.h"
#include "dialog_look.h"
#include "export.h"
#include "file_browser_pane.h"
#include "file_system.h"
#include "find_bar.h"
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

void MainWindow::scheduleJournal()
{
    if (!RichTextBox1->isModified())
        return;
    journalPause_->start();
    if (!journalLongest_->isActive())
        journalLongest_->start();
}

void MainWindow::keepJournal()
{
    if (busy()) {
        // A save reads the page now; the copy follows when it is done.
        journalPause_->start();
        return;
    }
    journalPause_->stop();
    journalLongest_->stop();
    if (!RichTextBox1->isModified()) {
        dropJournal();
        return;
    }
    RecoveryJournal::Entry entry;
    entry.path = doc_.ofile.isEmpty() ? doc_.sfile : doc_.ofile;
    entry.savedAt = QDateTime::currentDateTimeUtc();
    entry.title = windowTitle();
    const QTextBlock first = RichTextBox1->document()->firstBlock();
    entry.firstLine = first.text().left(80).remove(QChar::ObjectReplacementCharacter).trimmed();
    entry.stamp = doc_.disk.value(entry.path);
    journal_.keep(RichTextBox1->buildRtf(), entry);
    journalHolds_ = true;
}

void MainWindow::dropJournal()
{
    journalPause_->stop();
    journalLongest_->stop();
    if (!journalHolds_)
        return;
    journal_.drop();
    journalHolds_ = false;
}

void MainWindow::offerRecovery()
{
    const QList<RecoveryJournal::Entry> left = RecoveryJournal::leftBehind();
    if (left.isEmpty())
        return;
    RecoveryDialog dialog(left, RecoveryJournal::defaultFolder(), this);
    connect(&dialog, &RecoveryDialog::restoreRequested, this, &MainWindow::recover);
    waitForUser([&] { dialog.exec(); });
}

void MainWindow::recover(const RecoveryJournal::Entry &entry)
{
    const bool untouched = doc_.ofile.isEmpty() && doc_.sfile.isEmpty() && !RichTextBox1->isModified()
        && RichTextBox1->document()->isEmpty();
    if (!untouched) {
        auto *other = new MainWindow;
        other->show();
        other->recover(entry);
        return;
    }
    if (!journal_.adopt(entry)) {
        messages_.show(QStringLiteral("この文書は、ほかのウィンドウですでに復元されています。"), caution,
                       MessageBox::Information);
        return;
    }
    const QByteArray bytes = RecoveryJournal::read(entry);
    if (commands_.recover(bytes, entry.path, entry.stamp))
        journalHolds_ = true;
}

void MainWindow::showVersions()
{
    const QString path = doc_.ofile.isEmpty() ? doc_.sfile : doc_.ofile;
    if (path.isEmpty()) {
        messages_.show(QStringLiteral("この文書はまだファイルに保存されていないため、以前の版はありません。"),
                       QStringLiteral("information"), MessageBox::Information);
        return;
    }
    const QList<VersionStore::Version> kept = versions_.versions(path);
    if (kept.isEmpty()) {
        messages_.show(QStringLiteral("このファイルの以前の版はまだありません。\n\n%1").arg(path),
                       QStringLiteral("information"), MessageBox::Information);
        return;
    }
    VersionsDialog dialog(path, kept, this);
    connect(&dialog, &VersionsDialog::openRequested, this, [](const VersionStore::Version &v) { openVersion(v); });
    waitForUser([&] { dialog.exec(); });
}

MainWindow *MainWindow::openVersion(const VersionStore::Version &version)
{
    QFile file(version.file);
    if (!file.open(QIODevice::ReadOnly))
        return nullptr;
    auto *window = new MainWindow;
    window->show();
    window->commands().showUntitled(file.readAll());
    return window;
}
