#pragma once

#include "version_store.h"

#include <QDialog>
#include <QList>

class QPushButton;
class QTreeWidget;

// The earlier versions of the open file: when each was replaced, its size
// and first line. 開く hands the chosen one back to be shown as a new,
// untitled page; nothing replaces the file unless the user saves.
class VersionsDialog : public QDialog
{
    Q_OBJECT

public:
    VersionsDialog(const QString &path, const QList<VersionStore::Version> &versions, QWidget *parent);

    QTreeWidget *list() const { return list_; }
    QPushButton *openButton() const { return open_; }

Q_SIGNALS:
    void openRequested(const VersionStore::Version &version);

private:
    QList<VersionStore::Version> versions_;
    QTreeWidget *list_;
    QPushButton *open_;
};
