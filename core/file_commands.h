#pragma once

#include "document.h"

#include <QString>

class Editor;
class FileBrowser;
class FileDialogs;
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
    void openFromList();
    void saveAs();
    void save();
    void exit();

    // True while a command runs, message boxes and dialogs included: the
    // auto-saver must not write in the middle of one.
    bool busy() const { return busy_; }

    // The filter of the open and save dialogs.
    static const QString filter;

private:
    bool confirm(const QString &text);
    void load(QString path, const Document &before);
    bool write(const QString &path);

    Document &doc_;
    CommandSeams s_;
    bool busy_ = false;
};

// Texts shown when the disk or the editor lets a command down.
QString saveFailedText(const QString &path, const QString &reason);
QString loadFailedText(const QString &path, const QString &reason);
