#pragma once

#include "auto_save_settings.h"
#include "document.h"

#include <QString>

#include <functional>

class Editor;
class FileCommands;
class FileSystem;
class MessageBox;

// Counts the timer's ticks and, when the count reaches the settings'
// save_limit, writes
// the document to its save path if it has changed since it was last loaded
// or saved. A file that someone else has written since is never written
// over: the auto-saver leaves it, and says so once.
class AutoSaver
{
public:
    AutoSaver(Document &doc, Editor &editor, FileSystem &files, MessageBox &messages,
              const FileCommands &commands, const AutoSaveSettings &settings);

    void tick();

    // Where the auto-saver says, without a dialog, what it did not do.
    void setStatusLine(std::function<void(const QString &)> show) { status_ = std::move(show); }
    // True while a command of the window (the font dialog, a message, any
    // command that waits for the user) runs: ticks are dropped then, as
    // during the file commands.
    void setHeldOff(std::function<bool()> heldOff) { heldOff_ = std::move(heldOff); }

private:
    void report(const QString &text);

    Document &doc_;
    Editor &editor_;
    FileSystem &files_;
    MessageBox &messages_;
    const FileCommands &commands_;
    const AutoSaveSettings &settings_;
    std::function<void(const QString &)> status_;
    std::function<bool()> heldOff_;
    bool failing_ = false;     // the last auto-save failed and the user was told
    bool conflicting_ = false; // the file was changed elsewhere and the user was told
    bool reporting_ = false;
};

// What the auto-saver says when it leaves a file changed elsewhere alone.
QString autoSaveSkippedText(const QString &path);
