#pragma once

#include "file_stamp.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QThreadPool>

#include <memory>

// A copy of the page kept beside the program's state while it has changes
// no file holds, so that a crash, a kill or a power cut loses at most the
// last moments of typing. Each window keeps one, with a sidecar that says
// which file it belongs to; the window holds a lock on it while it lives,
// so a copy whose lock is free was left by a program that is gone.
//
// Copies are written on a worker, in order, the newest replacing one that
// is still waiting; a failure is reported once by failed().
class RecoveryJournal : public QObject
{
    Q_OBJECT

public:
    struct Entry
    {
        QString id;
        QString path;        // the file the page belongs to; "" when untitled
        QDateTime savedAt;
        QString title;       // the window's title
        QString firstLine;
        qint64 size = 0;     // of the copy
        FileStamp stamp;     // the file as the page last read or wrote it
    };

    explicit RecoveryJournal(const QString &folder = defaultFolder(), QObject *parent = nullptr);
    ~RecoveryJournal() override;

    // $XDG_STATE_HOME/petario/recovery.
    static QString defaultFolder();

    // Keeps bytes (the page as RTF) with what entry says of it.
    void keep(const QByteArray &bytes, const Entry &entry);
    // The page has no changes to keep any more (saved, or thrown away).
    void drop();
    // Waits for the writes asked for so far.
    void flush();

    // Copies left by windows that are gone, newest first.
    static QList<Entry> leftBehind(const QString &folder = defaultFolder());
    static QByteArray read(const Entry &entry, const QString &folder = defaultFolder());
    static void discard(const Entry &entry, const QString &folder = defaultFolder());
    // Takes a copy left behind over as this journal's own (its files, and
    // its lock), so that it stays kept until the page is saved or dropped.
    bool adopt(const Entry &entry);

    QString id() const { return id_; }

Q_SIGNALS:
    void failed(const QString &reason);

private:
    struct Shared;
    void schedule();

    QString folder_;
    QString id_;
    int lock_ = -1;
    QThreadPool writer_;
    std::shared_ptr<Shared> shared_;
    bool reported_ = false;
};
