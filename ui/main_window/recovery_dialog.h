#pragma once

#include "recovery_journal.h"

#include <QDialog>
#include <QList>

class QPushButton;
class QTreeWidget;

// The offer at start to bring back pages that a program which ended
// without saving them left behind: each with its file (or 無題), when it
// was kept, its first line and its size. 復元 hands a page back to the
// program, 破棄 throws it away, 後で keeps the rest for the next start.
class RecoveryDialog : public QDialog
{
    Q_OBJECT

public:
    RecoveryDialog(const QList<RecoveryJournal::Entry> &entries, const QString &folder, QWidget *parent);

    QTreeWidget *list() const { return list_; }
    QPushButton *restoreButton() const { return restore_; }
    QPushButton *discardButton() const { return discard_; }
    QPushButton *laterButton() const { return later_; }

    // Asked before a page is thrown away; true goes on. Tests answer it.
    std::function<bool(const RecoveryJournal::Entry &)> confirmDiscard;

Q_SIGNALS:
    void restoreRequested(const RecoveryJournal::Entry &entry);

private:
    void takeChosen(bool restore);

    QList<RecoveryJournal::Entry> entries_;
    QString folder_;
    QTreeWidget *list_;
    QPushButton *restore_;
    QPushButton *discard_;
    QPushButton *later_;
};
