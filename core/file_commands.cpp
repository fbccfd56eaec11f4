#include "file_commands.h"

#include "editor.h"
#include "file_browser.h"
#include "file_dialogs.h"
#include "file_locks.h"
#include "file_system.h"
#include "message_box.h"
#include "timer.h"
#include "window.h"

// Marks the commands busy for the scope of one command; when the outermost
// command ends, the locks follow the record and the window is told.
class CommandScope
{
public:
    explicit CommandScope(FileCommands &commands) : commands_(commands), was_(commands.busy_)
    {
        commands_.busy_ = true;
    }
    ~CommandScope()
    {
        commands_.busy_ = was_;
        if (!was_)
            commands_.finish();
    }

private:
    FileCommands &commands_;
    bool was_;
};

const QString FileCommands::filter = QStringLiteral("スクラップ・ファイル (*.ssf)|*.ssf|");

QString saveFailedText(const QString &path, const QString &reason)
{
    return QStringLiteral("ファイルに書きこめませんでした。前のファイルはそのまま残っています。\n\n%1\n\n%2")
        .arg(path, reason);
}

QString loadFailedText(const QString &path, const QString &reason)
{
    return QStringLiteral("ファイルを読みこめませんでした。編集中のデータはそのままです。\n\n%1\n\n%2")
        .arg(path, reason);
}

QString damagedText(const QString &path, const QString &reason)
{
    return QStringLiteral("このファイルは壊れています。読めたところを新しい文書として開きました。"
                          "元のファイルには書きこみません。残すときは「保存」で別の名前を付けてください。\n\n%1\n\n%2")
        .arg(path, reason);
}

QString changedOnDiskText(const QString &path)
{
    return QStringLiteral("このファイルは、読みこんだあと（または前に保存したあと）に、"
                          "ほかのプログラムで書きかえられています。\n"
                          "上書きすると、そちらの変更は失われます。\n\n%1")
        .arg(path);
}

QString openElsewhereText(const QString &path, const QString &holder)
{
    return QStringLiteral("このファイルは、ほかのペタリオのウィンドウで開かれています（%1）。\n"
                          "両方で編集すると、あとから保存したほうの内容だけが残ります。\n\n%2")
        .arg(holder, path);
}

FileCommands::FileCommands(Document &doc, const CommandSeams &seams)
    : doc_(doc), s_(seams)
{
}

void FileCommands::finish()
{
    QStringList open;
    for (const QString &path : {doc_.ofile, doc_.sfile})
        if (!path.isEmpty() && !open.contains(path))
            open << path;
    s_.locks.hold(open);
    if (finished_)
        finished_();
}

bool FileCommands::confirm(const QString &text)
{
    if (doc_.text_change != 1)
        return true;
    const int style = MessageBox::OkCancel + MessageBox::Warning;
    return s_.messages.show(text, caution, style) != MessageBox::Cancel;
}

// A file another window of the program has open is opened here only when
// the user says so.
bool FileCommands::openAnyway(const QString &path)
{
    const QString holder = s_.locks.heldElsewhere(path);
    if (holder.isEmpty())
        return true;
    return s_.messages.choose(openElsewhereText(path, holder), caution,
                              {QStringLiteral("開く"), QStringLiteral("キャンセル")})
        == 0;
}

// Loads path into the editor. A file that is not RTF, or is damaged, is
// shown but not adopted, so that no save turns the user's original into RTF
// or writes what could be read over what could not; a file that cannot be
// read leaves the record as it was before the command.
void FileCommands::load(QString path, const Document &before)
{
    QString error;
    FileStamp stamp;
    const Editor::Loaded loaded = s_.editor.loadFile(path, &error, &stamp);
    switch (loaded) {
    case Editor::Loaded::Rtf:
        doc_.text_change = 0;
        doc_.disk.clear();
        doc_.disk.insert(path, stamp);
        doc_.imported.clear();
        break;
    case Editor::Loaded::Imported:
    case Editor::Loaded::Damaged:
        doc_.ofile.clear();
        doc_.sfile.clear();
        doc_.text_change = 0;
        doc_.disk.clear();
        doc_.imported = path;
        if (loaded == Editor::Loaded::Damaged)
            s_.messages.show(damagedText(path, error), caution, MessageBox::Warning);
        break;
    case Editor::Loaded::Failed:
        doc_.ofile = before.ofile;
        doc_.sfile = before.sfile;
        doc_.text_change = before.text_change;
        doc_.disk = before.disk;
        doc_.imported = before.imported;
        s_.messages.show(loadFailedText(path, error), caution, MessageBox::Warning);
        break;
    }
}

// Writes to path, unless someone else has written the file since this
// document read or wrote it and the user would rather not write over that.
bool FileCommands::writeChecked(const QString &path)
{
    if (changedOnDisk(s_.files, doc_, path)) {
        const int answer = s_.messages.choose(
            changedOnDiskText(path), caution,
            {QStringLiteral("上書き"), QStringLiteral("別名で保存"), QStringLiteral("キャンセル")});
        if (answer == 1)
            saveAs();
        if (answer != 0)
            return false;
    }
    return write(path);
}

// Writes the editor to path. A failed write leaves the document marked as
// changed, since what the user sees is on no disk.
bool FileCommands::write(const QString &path)
{
    QString error;
    FileStamp stamp;
    if (s_.editor.saveFile(path, &error, &stamp)) {
        s_.browser.refresh();
        // Typing while the file was written is not in it.
        doc_.text_change = s_.editor.isModified() ? 1 : 0;
        doc_.disk.insert(path, stamp);
        doc_.imported.clear();
        return true;
    }
    s_.browser.refresh();
    doc_.text_change = 1;
    s_.messages.show(saveFailedText(path, error), caution, MessageBox::Warning);
    return false;
}

void FileCommands::newDocument()
{
    CommandScope scope(*this);
    if (!confirm(QStringLiteral("データが変更されています、破棄してもいいですか？")))
        return;
    s_.editor.clearText();
    doc_.text_change = 0;
    doc_.sfile.clear();
    doc_.ofile.clear();
    doc_.disk.clear();
    doc_.imported.clear();
}

void FileCommands::open()
{
    CommandScope scope(*this);
    if (!confirm(QStringLiteral("データが変更されていますけど、それでも開きますか？")))
        return;
    const Document before = doc_;
    doc_.ofile = s_.dialogs.showOpen(filter);
    if (doc_.ofile.isEmpty())
        return;
    openChosen(doc_.ofile, before);
}

void FileCommands::openFile(const QString &path)
{
    CommandScope scope(*this);
    if (!confirm(QStringLiteral("データが変更されていますけど、それでも開きますか？")))
        return;
    const Document before = doc_;
    doc_.ofile = path;
    openChosen(path, before);
}

void FileCommands::openChosen(const QString &path, const Document &before)
{
    if (!openAnyway(path)) {
        doc_ = before;
        return;
    }
    doc_.sfile = path;
    load(path, before);
}

void FileCommands::openFromList()
{
    CommandScope scope(*this);
    // The file is the one the user chose now: the list may move on while
    // the question below waits (the file deleted, the folder rewritten).
    // One separator is always put in, also after a folder that ends in one.
    const QString chosen = s_.browser.folderPath() + QLatin1Char('/') + s_.browser.fileName();
    if (!confirm(QStringLiteral("データが変更されています、読みこんでいいですか？")))
        return;
    if (!openAnyway(chosen))
        return;
    const Document before = doc_;
    doc_.ofile = chosen;
    doc_.sfile = doc_.ofile;
    s_.editor.refresh();
    load(doc_.ofile, before);
}

void FileCommands::reload()
{
    CommandScope scope(*this);
    const QString path = doc_.sfile;
    if (path.isEmpty())
        return;
    // Asked only when there is typing to lose: the offer to reload comes
    // when the page still holds what the file held.
    if (s_.editor.isModified() && !confirm(QStringLiteral("データが変更されています、読みこんでいいですか？")))
        return;
    const Document before = doc_;
    s_.editor.refresh();
    load(path, before);
}

bool FileCommands::recover(const QByteArray &bytes, const QString &path, const FileStamp &stamp)
{
    CommandScope scope(*this);
    QString error;
    if (s_.editor.loadData(bytes, path, &error) == Editor::Loaded::Failed) {
        s_.messages.show(loadFailedText(path, error), caution, MessageBox::Warning);
        return false;
    }
    doc_.ofile = path;
    doc_.sfile = path;
    doc_.text_change = 1;
    doc_.disk.clear();
    doc_.imported.clear();
    if (!path.isEmpty() && stamp.exists)
        doc_.disk.insert(path, stamp);
    s_.editor.setModified(true);
    return true;
}

bool FileCommands::showUntitled(const QByteArray &bytes)
{
    CommandScope scope(*this);
    QString error;
    if (s_.editor.loadData(bytes, QString(), &error) == Editor::Loaded::Failed) {
        s_.messages.show(loadFailedText(QString(), error), caution, MessageBox::Warning);
        return false;
    }
    doc_.ofile.clear();
    doc_.sfile.clear();
    doc_.text_change = 0;
    doc_.disk.clear();
    doc_.imported.clear();
    return true;
}

void FileCommands::saveAs()
{
    CommandScope scope(*this);
    const QString previous = doc_.sfile;
    doc_.sfile = s_.dialogs.showSave(filter);
    if (doc_.sfile.isEmpty())
        return;
    if (!s_.files.dir(doc_.sfile).isEmpty()) {
        const int answer = s_.messages.show(
            QStringLiteral("同名のファイルが存在します、上書きしてもいいですか？"), caution,
            MessageBox::OkCancel + MessageBox::Warning);
        if (answer == MessageBox::Cancel) {
            // The auto-saver must never write to the file the user declined
            // to overwrite.
            doc_.sfile = previous;
            return;
        }
    }
    writeChecked(doc_.sfile);
}

void FileCommands::save()
{
    CommandScope scope(*this);
    if (doc_.ofile.isEmpty()) {
        s_.messages.show(QStringLiteral("ファイル名を指定してください"), caution,
                         MessageBox::Warning);
        return;
    }
    doc_.sfile = doc_.ofile;
    writeChecked(doc_.sfile);
}

void FileCommands::exit()
{
    CommandScope scope(*this);
    if (!confirm(QStringLiteral("データが変更されていますけど、それでも終了しますか？")))
        return;
    s_.timer.setInterval(0);
    s_.window.unload();
}
