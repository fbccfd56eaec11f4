#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

// Earlier versions of the user's files: before a save replaces a file with
// different bytes, the bytes it held are kept under the program's state
// folder, a folder for each file (named by a hash of its path, the path in
// a sidecar). Old versions are thinned out so a day's work keeps a useful
// history without filling the disk.
class VersionStore
{
public:
    struct Version
    {
        QString file;        // where the kept bytes are
        QDateTime keptAt;    // when they were replaced, UTC
        qint64 size = 0;
    };

    // How many versions to keep, by age.
    struct Policy
    {
        int recentMinutes = 60;        // within this age: versions at least...
        int recentSpacingMinutes = 10; // ...this far apart
        int hourlyHours = 24;          // then one an hour, up to this age
        int dailyDays = 30;            // then one a day, up to this age; none older
        qint64 totalBytes = 200LL << 20; // the oldest go first beyond this, over all files
    };

    explicit VersionStore(const QString &folder = defaultFolder());

    // $XDG_STATE_HOME/petario/versions.
    static QString defaultFolder();
    // The policy from the settings, with the defaults above.
    static Policy configuredPolicy();

    // Keeps what the file at path holds now, if it differs from bytes (the
    // content about to replace it). False, with *error, when it could not;
    // a file that isn't there, or already holds bytes, needs nothing.
    bool keepBefore(const QString &path, const QByteArray &bytes, QString *error,
                    const QDateTime &now = QDateTime::currentDateTimeUtc());

    // The versions kept of path, newest first.
    QList<Version> versions(const QString &path) const;

    // Thins every file's versions by policy, as of now.
    void thin(const Policy &policy, const QDateTime &now = QDateTime::currentDateTimeUtc());

    // Which of versions (of one file, any order) policy lets go as of now.
    static QList<Version> surplus(const QList<Version> &versions, const Policy &policy, const QDateTime &now);

private:
    QString folderOf(const QString &path) const;

    QString folder_;
};
