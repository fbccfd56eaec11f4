/*
 * Keeps the bytes a file held before a save replaces them, in one folder per file named by the hex
 * SHA-1 of its absolute path, each version a file named by its UTC time. keepBefore writes
 * versions and the path.txt sidecar, versions lists one file's versions, and thin prunes the whole
 * store. surplus picks which versions of one file a policy drops by age tier, and thin then
 * removes the oldest survivors over all files beyond the byte total.
 */
#include "version_store.h"

#include "qt_file_system.h"
#include "state_folder.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <algorithm>

namespace {

// Names are parsed back with this format, so any .ssf file whose name does not parse is ignored by
// versions and thin.
const QString stampFormat = QStringLiteral("yyyyMMdd'T'HHmmsszzz");

// fromString reads the name as local time, so setTimeSpec reinterprets the same clock reading as
// UTC, which is what keepBefore wrote.
VersionStore::Version versionAt(const QFileInfo &info)
{
    VersionStore::Version v;
    v.file = info.filePath();
    v.keptAt = QDateTime::fromString(info.completeBaseName(), stampFormat);
    v.keptAt.setTimeSpec(Qt::UTC);
    v.size = info.size();
    return v;
}

} // namespace

VersionStore::VersionStore(const QString &folder) : folder_(folder)
{
}

QString VersionStore::defaultFolder()
{
    return stateFolder() + QStringLiteral("/versions");
}

VersionStore::Policy VersionStore::configuredPolicy()
{
    QSettings settings;
    Policy p;
    settings.beginGroup(QStringLiteral("versions"));
    p.recentMinutes = settings.value(QStringLiteral("recentMinutes"), p.recentMinutes).toInt();
    p.recentSpacingMinutes = settings.value(QStringLiteral("recentSpacingMinutes"), p.recentSpacingMinutes).toInt();
    p.hourlyHours = settings.value(QStringLiteral("hourlyHours"), p.hourlyHours).toInt();
    p.dailyDays = settings.value(QStringLiteral("dailyDays"), p.dailyDays).toInt();
    // Settings hold megabytes: the 200 MiB default is shifted down to 200 for the fallback and the
    // result shifted back up to bytes.
    p.totalBytes = settings.value(QStringLiteral("totalMegabytes"), p.totalBytes >> 20).toLongLong() << 20;
    return p;
}

QString VersionStore::folderOf(const QString &path) const
{
    // The path is made absolute first, so that relative and absolute spellings of one file map to
    // the same folder.
    const QString absolute = QFileInfo(path).absoluteFilePath();
    return folder_ + QLatin1Char('/')
        + QString::fromLatin1(QCryptographicHash::hash(absolute.toUtf8(), QCryptographicHash::Sha1).toHex());
}

bool VersionStore::keepBefore(const QString &path, const QByteArray &bytes, QString *error, const QDateTime &now)
{
    QFile current(path);
    // A file that does not exist yet has nothing to keep, which counts as success.
    if (!current.exists())
        return true;
    // Content is compared only when the sizes match. Identical bytes mean the save changes
    // nothing, so no version is kept.
    if (current.size() == bytes.size()) {
        if (!current.open(QIODevice::ReadOnly)) {
            *error = current.errorString();
            return false;
        }
        if (current.readAll() == bytes)
            return true;
        current.close();
    }
    // The content differs, so it is read whole here, with failures reported through *error.
    QtFileSystem files;
    QByteArray old;
    if (!files.readFile(path, &old, error))
        return false;
    const QString folder = folderOf(path);
    if (!QDir().mkpath(folder)) {
        *error = QStringLiteral("%1 を作れません").arg(folder);
        return false;
    }
    const QString sidecar = folder + QStringLiteral("/path.txt");
    // The sidecar is written once per folder, holding the absolute path in UTF-8, so that a hashed
    // folder can be traced back to its file.
    if (!QFile::exists(sidecar) && !files.writeFile(sidecar, QFileInfo(path).absoluteFilePath().toUtf8(), error))
        return false;
    QString name = folder + QLatin1Char('/') + now.toUTC().toString(stampFormat) + QStringLiteral(".ssf");
    return files.writeFile(name, old, error);
}

QList<VersionStore::Version> VersionStore::versions(const QString &path) const
{
    QList<Version> found;
    const QFileInfoList kept = QDir(folderOf(path)).entryInfoList({QStringLiteral("*.ssf")}, QDir::Files);
    for (const QFileInfo &info : kept) {
        const Version v = versionAt(info);
        // An invalid keptAt means the name was not a stamp.
        if (v.keptAt.isValid())
            found << v;
    }
    std::sort(found.begin(), found.end(), [](const Version &a, const Version &b) { return a.keptAt > b.keptAt; });
    return found;
}

QList<VersionStore::Version> VersionStore::surplus(const QList<Version> &versions, const Policy &policy,
                                                    const QDateTime &now)
{
    enum Tier { Recent, Hourly, Daily, Old };
    const auto tierOf = [&](const Version &v) {
        const qint64 age = v.keptAt.secsTo(now);
        if (age < qint64(policy.recentMinutes) * 60)
            return Recent;
        if (age < qint64(policy.hourlyHours) * 3600)
            return Hourly;
        return age < qint64(policy.dailyDays) * 86400 ? Daily : Old;
    };
    // Clock hours and days, so that what is kept stays kept as time goes on.
    const auto bucketOf = [](const Version &v, Tier tier) {
        return v.keptAt.toSecsSinceEpoch() / (tier == Hourly ? 3600 : 86400);
    };

    QList<Version> sorted = versions;  // oldest first
    // Oldest first, so that spacing is measured forward in time and sorted[i + 1] is the next
    // newer version.
    std::sort(sorted.begin(), sorted.end(), [](const Version &a, const Version &b) { return a.keptAt < b.keptAt; });
    QList<Version> drop;
    QDateTime lastRecent;
    for (qsizetype i = 0; i < sorted.size(); ++i) {
        const Version &v = sorted[i];
        const Tier tier = tierOf(v);
        // newest guards the sorted[i + 1] look-ahead. An hourly or daily version survives only
        // when the next one falls in another tier or another clock hour or day: of 10:05 and
        // 10:40, the first goes.
        const bool newest = i + 1 == sorted.size();
        bool keep;
        if (tier == Recent) {
            // Spaced from the oldest kept on, so that what is kept stays
            // kept as more saves come; the newest is always kept.
            keep = newest || !lastRecent.isValid()
                || lastRecent.secsTo(v.keptAt) >= qint64(policy.recentSpacingMinutes) * 60;
            // With 10-minute spacing, recent versions at minutes 0, 4, 11, 15 and 18 keep 0, 11
            // and 18, the last kept as the newest.
            if (keep)
                lastRecent = v.keptAt;
        } else if (tier == Old) {
            // A version past dailyDays is dropped even when it is the newest.
            keep = false;
        } else {
            // The newest of its hour (or day).
            keep = newest || tierOf(sorted[i + 1]) != tier || bucketOf(sorted[i + 1], tier) != bucketOf(v, tier);
        }
        if (!keep)
            drop << v;
    }
    return drop;
}

void VersionStore::thin(const Policy &policy, const QDateTime &now)
{
    QList<Version> left;
    // Each subfolder holds the versions of one file.
    const QFileInfoList folders = QDir(folder_).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QFileInfo &folder : folders) {
        QList<Version> all;
        for (const QFileInfo &info : QDir(folder.filePath()).entryInfoList({QStringLiteral("*.ssf")}, QDir::Files))
            if (const Version v = versionAt(info); v.keptAt.isValid())
                all << v;
        const QList<Version> drop = surplus(all, policy, now);
        for (const Version &v : all) {
            // Matched by path, since surplus returns its own list of versions.
            const bool dropped = std::any_of(drop.begin(), drop.end(), [&](const Version &d) { return d.file == v.file; });
            if (dropped)
                QFile::remove(v.file);
            else
                left << v;
        }
    }
    // Over all files, the oldest go first beyond the total.
    std::sort(left.begin(), left.end(), [](const Version &a, const Version &b) { return a.keptAt > b.keptAt; });
    // Counting newest first, every version from the one that crosses the limit onwards is removed.
    // With 200 MiB and versions of 120, 60 and 30 MiB, the third brings the total to 210 and goes.
    qint64 total = 0;
    for (const Version &v : std::as_const(left)) {
        total += v.size;
        if (total > policy.totalBytes)
            QFile::remove(v.file);
    }
}
