#include "auto_saver.h"

#include "editor.h"
#include "file_commands.h"
#include "file_system.h"
#include "message_box.h"

QString autoSaveSkippedText(const QString &path)
{
    return QStringLiteral("このファイルはほかのプログラムで書きかえられたため、自動保存で上書きしませんでした。"
                          "編集中のデータは残っています。「上書き保存」か「保存」で保存してください。\n\n%1")
        .arg(path);
}

AutoSaver::AutoSaver(Document &doc, Editor &editor, FileSystem &files, MessageBox &messages,
                     const FileCommands &commands, const AutoSaveSettings &settings)
    : doc_(doc), editor_(editor), files_(files), messages_(messages), commands_(commands),
      settings_(settings)
{
}

void AutoSaver::tick()
{
    // A tick that arrives while a command or our own message box waits for
    // the user is dropped: the auto-saver never writes in the middle of one.
    if (commands_.busy() || reporting_ || editor_.isSaving() || (heldOff_ && heldOff_()))
        return;
    if (doc_.sfile.isEmpty())
        return;
    ++doc_.loop_cnt;
    if (qint32(doc_.loop_cnt) < settings_.save_limit)
        return;
    doc_.loop_cnt = 0;
    // Nothing new to write: the file already holds what the page shows
    // (and rewriting it could only lose what someone else put there).
    if (!editor_.isModified())
        return;

    const QString path = doc_.sfile;
    if (changedOnDisk(files_, doc_, path)) {
        doc_.text_change = 1;
        if (!conflicting_) {  // told once, until the document is saved
            conflicting_ = true;
            report(autoSaveSkippedText(path));
        }
        return;
    }
    conflicting_ = false;

    QString error;
    FileStamp stamp;
    if (editor_.saveFile(path, &error, &stamp)) {
        doc_.text_change = editor_.isModified() ? 1 : 0;
        doc_.disk.insert(path, stamp);
        failing_ = false;
        return;
    }
    doc_.text_change = 1;
    if (failing_)
        return;  // told once per run of failures, not at every attempt
    failing_ = true;
    report(saveFailedText(path, error));
}

void AutoSaver::report(const QString &text)
{
    if (status_)
        status_(QString(text).section(QLatin1Char('\n'), 0, 0));
    reporting_ = true;
    messages_.show(text, caution, MessageBox::Warning);
    reporting_ = false;
}
