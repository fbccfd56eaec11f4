// The main window: the recovery journal and earlier versions.
#include "main_window.h"

#include "message_box.h"
#include "recovery_dialog.h"
#include "rich_text_box.h"
#include "versions_dialog.h"

#include <QDateTime>
#include <QFile>
#include <QTextBlock>
#include <QTimer>

// Each call restarts journalPause_, but journalLongest_ is started only when it is not already
// running, so a steady run of calls keeps pushing the first back and never the second; an
// unmodified page arms neither.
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
    // Both timers stop here so one copy serves whichever of them fired; a page that is no longer
    // modified drops its copy instead of keeping one.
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
    // left(80) cuts before the object replacement characters are removed, so the line can come out
    // shorter than 80 characters.
    entry.firstLine = first.text().left(80).remove(QChar::ObjectReplacementCharacter).trimmed();
    entry.stamp = doc_.disk.value(entry.path);
    journal_.keep(RichTextBox1->buildRtf(), entry);
    // journalHolds_ is what lets dropJournal skip journal_.drop when nothing was kept.
    journalHolds_ = true;
}

void MainWindow::dropJournal()
{
    journalPause_->stop();
    journalLongest_->stop();
    // The timers stop even when nothing is held, so no pending copy fires after a drop.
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
    // Only a window with no file name, no edits and no text takes the entry itself; any other
    // window opens a fresh one and hands the entry on.
    const bool untouched = doc_.ofile.isEmpty() && doc_.sfile.isEmpty() && !RichTextBox1->isModified()
        && RichTextBox1->document()->isEmpty();
    if (!untouched) {
        auto *other = new MainWindow;
        other->show();
        other->recover(entry);
        return;
    }
    // adopt answering false means another window already holds this entry, so nothing is read.
    if (!journal_.adopt(entry)) {
        messages_.show(QStringLiteral("この文書は、ほかのウィンドウですでに復元されています。"), caution,
                       MessageBox::Information);
        return;
    }
    const QByteArray bytes = RecoveryJournal::read(entry);
    // journalHolds_ is set only when the commands accept the recovered bytes.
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
    // The lambda captures nothing: openVersion is static, and the window it returns is not kept
    // here.
    connect(&dialog, &VersionsDialog::openRequested, this, [](const VersionStore::Version &v) { openVersion(v); });
    waitForUser([&] { dialog.exec(); });
}

MainWindow *MainWindow::openVersion(const VersionStore::Version &version)
{
    // An unreadable version file returns null before any window is made.
    QFile file(version.file);
    if (!file.open(QIODevice::ReadOnly))
        return nullptr;
    auto *window = new MainWindow;
    window->show();
    window->commands().showUntitled(file.readAll());
    return window;
}
