#pragma once

#include <QString>

// What the file commands need of the rich-text editor.
class Editor
{
public:
    // How a load ended. A file that is not RTF is imported: its content is
    // shown, but it must not be written back as RTF under its own name.
    enum class Loaded { Rtf, Imported, Failed };

    virtual ~Editor() = default;

    // Replaces the whole content with the file's. On failure the content is
    // left as it was and *error says why.
    virtual Loaded loadFile(const QString &path, QString *error) = 0;
    // Writes the whole content to path as RTF, replacing any file there.
    // On failure the previous file is left whole and *error says why.
    virtual bool saveFile(const QString &path, QString *error) = 0;
    // Empties the document (an RTF write of "").
    virtual void clearText() = 0;
    virtual void refresh() = 0;
};
