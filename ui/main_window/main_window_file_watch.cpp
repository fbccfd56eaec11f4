// The main window: the watch on the document's file, and the bar that
// offers to read it again after another program changed it.
#include "main_window.h"

#include "file_system.h"
#include "rich_text_box.h"

#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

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
