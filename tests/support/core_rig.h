#pragma once

// The document core over fakes: the record, the commands and the
// auto-saver, wired as the main window wires them.

#include "auto_saver.h"
#include "document.h"
#include "fakes.h"
#include "file_commands.h"

struct CoreRig
{
    Document doc;
    FakeFileSystem fs;
    FakeEditor editor{fs};
    FakeFileDialogs dialogs;
    FakeMessageBox messages;
    FakeFileBrowser browser;
    FakeTimer timer;
    FakeWindow window;
    FakeFileLocks locks;
    FileCommands commands{doc, {editor, dialogs, messages, browser, fs, timer, window, locks}};
    AutoSaveSettings settings;
    AutoSaver saver{doc, editor, fs, messages, commands, settings};
};
