#pragma once

#include "file_dialogs.h"

#include <QString>

#include <functional>

class QWidget;

class QtFileDialogs : public FileDialogs
{
public:
    explicit QtFileDialogs(QWidget *parent) : parent_(parent) {}

    QString showOpen(const QString &filter) override;
    QString showSave(const QString &filter) override;

    // "desc|pattern|desc|pattern|" to the dialog's "desc (pattern);;..." form.
    static QString qtFilter(const QString &filter);

    // The folder a dialog starts in: the last one used, else what this
    // gives (the folder the side pane shows).
    void setStartFolder(std::function<QString()> folder) { startFolder_ = std::move(folder); }

    // The program's filter first, then the other kinds it reads.
    static QString withOtherKinds(const QString &filter);

    // Added to a name typed without an extension in the save dialog.
    static inline const QString defaultSuffix = QStringLiteral("ssf");

private:
    QString startIn() const;
    void usedFolderOf(const QString &path) const;

    QWidget *parent_;
    std::function<QString()> startFolder_;
};
