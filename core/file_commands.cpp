#include "file_commands.h"

#include "editor.h"
#include "file_browser.h"
#include "file_dialogs.h"
#include "file_system.h"
#include "message_box.h"
#include "timer.h"
#include "window.h"

namespace {

const QString caution = QStringLiteral("Caution");

// Marks the commands busy for the scope of one command.
class BusyScope
{
public:
    explicit BusyScope(bool &flag) : flag_(flag), was_(flag) { flag_ = true; }
    ~BusyScope() { flag_ = was_; }

private:
    bool &flag_;
    bool was_;
};

} // namespace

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

FileCommands::FileCommands(Document &doc, const CommandSeams &seams)
    : doc_(doc), s_(seams)
{
}

bool FileCommands::confirm(const QString &text)
{
    if (doc_.text_change != 1)
        return true;
    const int style = MessageBox::OkCancel + MessageBox::Warning;
    return s_.messages.show(text, caution, style) != MessageBox::Cancel;
}

// Loads path (a copy: the record it came from changes) into the editor. A file that is not RTF is shown but not
// adopted, so that no save turns the user's original into RTF; a file that
// cannot be read leaves the record as it was before the command.
void FileCommands::load(QString path, const Document &before)
{
    QString error;
    switch (s_.editor.loadFile(path, &error)) {
    case Editor::Loaded::Rtf:
        doc_.text_change = 0;
        break;
    case Editor::Loaded::Imported:
        doc_.ofile.clear();
        doc_.sfile.clear();
        doc_.text_change = 0;
        break;
    case Editor::Loaded::Failed:
        doc_.ofile = before.ofile;
        doc_.sfile = before.sfile;
        doc_.text_change = before.text_change;
        s_.messages.show(loadFailedText(path, error), caution, MessageBox::Warning);
        break;
    }
}

// Writes the editor to path. A failed write leaves the document marked as
// changed, since what the user sees is on no disk.
bool FileCommands::write(const QString &path)
{
    QString error;
    if (s_.editor.saveFile(path, &error)) {
        s_.browser.refresh();
        doc_.text_change = 0;
        return true;
    }
    s_.browser.refresh();
    doc_.text_change = 1;
    s_.messages.show(saveFailedText(path, error), caution, MessageBox::Warning);
    return false;
}

void FileCommands::newDocument()
{
    BusyScope scope(busy_);
    if (!confirm(QStringLiteral("データが変更されています、破棄してもいいですか？")))
        return;
    s_.editor.clearText();
    doc_.text_change = 0;
    doc_.sfile.clear();
    doc_.ofile.clear();
}

void FileCommands::open()
{
    BusyScope scope(busy_);
    if (!confirm(QStringLiteral("データが変更されていますけど、それでも開きますか？")))
        return;
    const Document before = doc_;
    doc_.ofile = s_.dialogs.showOpen(filter);
    if (doc_.ofile.isEmpty())
        return;
    doc_.sfile = doc_.ofile;
    load(doc_.ofile, before);
}

void FileCommands::openFromList()
{
    BusyScope scope(busy_);
    if (!confirm(QStringLiteral("データが変更されています、読みこんでいいですか？")))
        return;
    const Document before = doc_;
    // One separator is always put in, also after a folder that ends in one.
    doc_.ofile = s_.browser.folderPath() + QLatin1Char('/') + s_.browser.fileName();
    doc_.sfile = doc_.ofile;
    s_.editor.refresh();
    load(doc_.ofile, before);
}

void FileCommands::saveAs()
{
    BusyScope scope(busy_);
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
    write(doc_.sfile);
}

void FileCommands::save()
{
    BusyScope scope(busy_);
    if (doc_.ofile.isEmpty()) {
        s_.messages.show(QStringLiteral("ファイル名を指定してください"), caution,
                         MessageBox::Warning);
        return;
    }
    doc_.sfile = doc_.ofile;
    write(doc_.sfile);
}

void FileCommands::exit()
{
    BusyScope scope(busy_);
    if (!confirm(QStringLiteral("データが変更されていますけど、それでも終了しますか？")))
        return;
    s_.timer.setInterval(0);
    s_.window.unload();
}
