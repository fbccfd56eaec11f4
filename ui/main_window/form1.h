/*
 * Declares the main window, which is the Window the commands talk to and, privately, a FileBrowser
 * that only gives the current folder. It owns the document, the file system, the dialogs, the
 * message box, the timer, the editor, the commands and the autosaver.
 */
#pragma once

#include "auto_saver.h"
#include "document.h"
#include "file_browser.h"
#include "file_commands.h"
#include "qt_file_dialogs.h"
#include "qt_file_system.h"
#include "qt_message_box.h"
#include "qt_timer.h"
#include "window.h"

#include <QMainWindow>

class RichTextBox;

// The main window: hosts the document record, the editor and the commands.
class Form1 : public QMainWindow, public Window, private FileBrowser
{
    Q_OBJECT

public:
    explicit Form1(QWidget *parent = nullptr);
    ~Form1() override;

    Document &document() { return doc_; }
    RichTextBox *editor() const { return RichTextBox1; }
    FileCommands &commands() { return commands_; }
    AutoSaver &autoSaver() { return autoSaver_; }
    QtTimer &timer() { return Timer1; }

    void unload() override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    // FileBrowser, until the browser pane is in place: the current folder.
    QString folderPath() const override;
    QString fileName() const override;
    void refresh() override;

    void createMenus();

    // Declaration order is construction order: everything up to RichTextBox1 must come before
    // commands_ and autoSaver_, which are given references to them.
    Document doc_;
    QtFileSystem files_;
    QtFileDialogs dialogs_;
    QtMessageBox messages_;
    QtTimer Timer1;
    RichTextBox *RichTextBox1;
    FileCommands commands_;
    AutoSaver autoSaver_;
    // True only during unload's call to close.
    bool unloading_ = false;
};
