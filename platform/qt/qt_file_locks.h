#pragma once

#include "file_locks.h"

#include <QHash>
#include <QString>

// Lock files in the program's state folder, one for each open document,
// named after the document's path (never beside the user's file, where
// sync tools would copy them). The lock is the operating system's lock on
// the open lock file: it goes with the process that held it, however that
// process ended, so a lock is never left behind by a crash.
class QtFileLocks : public FileLocks
{
public:
    explicit QtFileLocks(const QString &folder = defaultFolder());
    ~QtFileLocks() override;
    QtFileLocks(const QtFileLocks &) = delete;
    QtFileLocks &operator=(const QtFileLocks &) = delete;

    QString heldElsewhere(const QString &path) override;
    void hold(const QStringList &paths) override;

    // $XDG_STATE_HOME/petario/locks, by default ~/.local/state/petario/locks.
    static QString defaultFolder();

private:
    QString lockFile(const QString &path) const;
    void release(const QString &key);

    QString folder_;
    QHash<QString, int> held_;  // the lock file's name and its open descriptor
};
