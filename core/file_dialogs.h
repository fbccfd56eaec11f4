#pragma once

#include <QString>

// The open and save dialogs. The filter is given in the program's own form,
// "description|pattern|" pairs; each answer is the chosen full path, or ""
// when the user cancelled.
class FileDialogs
{
public:
    virtual ~FileDialogs() = default;
    virtual QString showOpen(const QString &filter) = 0;
    virtual QString showSave(const QString &filter) = 0;
};
