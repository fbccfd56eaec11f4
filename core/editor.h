#pragma once

#include <QByteArray>
#include <QString>

struct FileStamp;

// What the file commands need of the rich-text editor.
class Editor
{
public:
    // How a load ended. A file that is not RTF is imported: its content is
    // shown, but it must not be written back as RTF under its own name. A
    // damaged file is shown as far as it could be read, like an import, and
    // *error says what is wrong with it.
    enum class Loaded { Rtf, Imported, Damaged, Failed };

    virtual ~Editor() = default;

    // Replaces the whole content with the file's. On failure the content is
    // left as it was and *error says why. *stamp, when given, is the file
    // as it was read.
    virtual Loaded loadFile(const QString &path, QString *error, FileStamp *stamp = nullptr) = 0;
    // The same for bytes kept elsewhere (a recovery copy); name is the file
    // they belong to, or "".
    virtual Loaded loadData(const QByteArray &bytes, const QString &name, QString *error) = 0;
    // Writes the whole content to path as RTF, replacing any file there.
    // On failure the previous file is left whole and *error says why. The
    // window stays alive meanwhile (the user may go on typing); what is
    // written is the content as it was when the save began, and the editor
    // stays modified if it was typed into since.
    virtual bool saveFile(const QString &path, QString *error, FileStamp *stamp = nullptr) = 0;
    // Empties the document (an RTF write of "").
    virtual void clearText() = 0;
    virtual void refresh() = 0;
    // True when the content differs from what was last loaded or saved
    // (typing, a drop, a format), not merely because the caret moved.
    virtual bool isModified() const = 0;
    virtual void setModified(bool modified) = 0;
    // True while a save runs: no command and no other save may start then.
    virtual bool isSaving() const = 0;
};
