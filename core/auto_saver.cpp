#include "auto_saver.h"

#include "editor.h"
#include "file_commands.h"
#include "message_box.h"

AutoSaver::AutoSaver(Document &doc, Editor &editor, MessageBox &messages,
                     const FileCommands &commands)
    : doc_(doc), editor_(editor), messages_(messages), commands_(commands)
{
}

void AutoSaver::tick()
{
    // A tick that arrives while a command or our own message box waits for
    // the user is dropped: the auto-saver never writes in the middle of one.
    if (commands_.busy() || reporting_)
        return;
    if (doc_.sfile.isEmpty())
        return;
    ++doc_.loop_cnt;
    if (qint32(doc_.loop_cnt) < save_limit)
        return;

    QString error;
    const QString path = doc_.sfile;
    const bool saved = editor_.saveFile(path, &error);
    doc_.loop_cnt = 0;
    if (saved) {
        doc_.text_change = 0;
        failing_ = false;
        return;
    }
    doc_.text_change = 1;
    if (failing_)
        return;  // told once per run of failures, not at every attempt
    failing_ = true;
    reporting_ = true;
    messages_.show(saveFailedText(path, error), QStringLiteral("Caution"), MessageBox::Warning);
    reporting_ = false;
}
