#pragma once

#include <QString>

// The folder and file lists of the main window, as the file commands see them.
class FileBrowser
{
public:
    virtual ~FileBrowser() = default;
    virtual QString folderPath() const = 0;  // the folder list's path
    virtual QString fileName() const = 0;    // the selected file, without folder
    virtual void refresh() = 0;              // reread the shown folder
};
