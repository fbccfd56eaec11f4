#pragma once

#include "file_dialogs.h"

#include <QString>

class QWidget;

class QtFileDialogs : public FileDialogs
{
public:
    explicit QtFileDialogs(QWidget *parent) : parent_(parent) {}

    QString showOpen(const QString &filter) override;
    QString showSave(const QString &filter) override;

    // "desc|pattern|desc|pattern|" to the dialog's "desc (pattern);;..." form.
    static QString qtFilter(const QString &filter);

    // Added to a name typed without an extension in the save dialog.
    static inline const QString defaultSuffix = QStringLiteral("ssf");

private:
    QWidget *parent_;
};
