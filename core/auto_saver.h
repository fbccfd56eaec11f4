#pragma once

#include "document.h"

class Editor;
class FileCommands;
class MessageBox;

// Counts the timer's ticks and writes the document to its save path when
// the count reaches save_limit, modified or not.
class AutoSaver
{
public:
    AutoSaver(Document &doc, Editor &editor, MessageBox &messages, const FileCommands &commands);

    void tick();

private:
    Document &doc_;
    Editor &editor_;
    MessageBox &messages_;
    const FileCommands &commands_;
    bool failing_ = false;  // the last auto-save failed and the user was told
    bool reporting_ = false;
};
