#pragma once

#include "document.h"

#include <QByteArray>
#include <QString>

#include <functional>

class Editor;
class FileBrowser;
class FileDialogs;
class FileLocks;
class FileSystem;
class MessageBox;
class Timer;
class Window;

// Everything the file commands reach outside the document record.
struct CommandSeams
{
    Editor &editor;
    FileDialogs &dialogs;
    MessageBox &messages;
    FileBrowser &browser;
    FileSystem &files;
    Timer &timer;
    Window &window;
    FileLocks &locks;
};

// The six file commands over the one document. Each runs to completion;
// failures of the editor or the disk are reported to the user, and the
// record is left so that nothing can later be written over the wrong file.
class FileCommands
{
public:
    FileCommands(Document &doc, const CommandSeams &seams);

    void newDocument();
    void open();
    // Open of a path given by the desktop (a file argument, a drop, the
    // recent files): asks, then reads, as Open does after its dialog.
    void openFile(const QString &path);
    void openFromList();
    void saveAs();
    void save();
    void exit();
    // Reads the document's file again, after another program changed it.
    void reload();
    // Puts a page kept for recovery in place of this one: changed, and
    // bound to the file it belongs to (path, as the page last knew it:
    // stamp), so that Save writes it there after the usual check.
    bool recover(const QByteArray &bytes, const QString &path, const FileStamp &stamp);
    // Shows bytes (an earlier version of a file) as a new, untitled page.
    bool showUntitled(const QByteArray &bytes);

    // True while a command runs, message boxes and dialogs included: the
    // auto-saver must not write in the middle of one.
    bool busy() const { return busy_; }

    // The filter of the open and save dialogs.
    static const QString filter;

    // Called when a command has ended, with the record as it left it.
    void setFinished(std::function<void()> finished) { finished_ = std::move(finished); }

private:
    friend class CommandScope;

    bool confirm(const QString &text);
    bool openAnyway(const QString &path);
    void openChosen(const QString &path, const Document &before);
    void load(QString path, const Document &before);  // path by value: the record changes
    bool writeChecked(const QString &path);
    bool write(const QString &path);
    void finish();

    Document &doc_;
    CommandSeams s_;
    bool busy_ = false;
    std::function<void()> finished_;
};

// Texts shown when the disk or the editor lets a command down.
QString saveFailedText(const QString &path, const QString &reason);
QString loadFailedText(const QString &path, const QString &reason);
QString damagedText(const QString &path, const QString &reason);
QString changedOnDiskText(const QString &path);
QString openElsewhereText(const QString &path, const QString &holder);
