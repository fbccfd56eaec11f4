/*
 * Keeps a crash-recovery copy of a window's document on disk: the bytes in an .rtf file and a JSON
 * sidecar describing them, both named by an id, with a .lock file that the window holds with flock
 * while it lives. keep and drop put only the latest request into Shared under a mutex, and
 * schedule starts at most one worker that takes requests until the slot is empty. leftBehind lists
 * sidecars whose lock no process holds, newest first, and read, discard and adopt then act on one
 * of those entries. The destructor flushes the worker before it releases and deletes the lock
 * file.
 */
#include "recovery_journal.h"

#include "qt_file_system.h"
#include "state_folder.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/file.h>
#include <unistd.h>

namespace {

QString fileOf(const QString &folder, const QString &id, const char *suffix)
{
    return folder + QLatin1Char('/') + id + QLatin1String(suffix);
}

// Takes the lock of a copy: -1 when its window still holds it.
int takeLock(const QString &file)
{
    const int fd = ::open(QFile::encodeName(file).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return -1;
    // LOCK_NB makes a held lock fail at once instead of waiting; the descriptor returned must stay
    // open, since closing it releases the lock.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

void letGo(const QString &file, int fd)
{
    // -1 means no lock was taken, so the file, which may be another holder's, is left in place.
    if (fd < 0)
        return;
    ::unlink(QFile::encodeName(file).constData());
    ::close(fd);
}

QJsonObject toJson(const RecoveryJournal::Entry &e)
{
    // 64-bit numbers are written as strings because JSON numbers are doubles, which hold integers
    // exactly only up to 2^53.
    QJsonObject stamp{
        {QStringLiteral("exists"), e.stamp.exists},
        {QStringLiteral("size"), QString::number(e.stamp.size)},
        {QStringLiteral("mtimeNs"), QString::number(e.stamp.mtimeNs)},
        {QStringLiteral("inode"), QString::number(e.stamp.inode)},
        {QStringLiteral("device"), QString::number(e.stamp.device)},
        {QStringLiteral("hash"), QString::fromLatin1(e.stamp.hash.toHex())},
    };
    return {
        {QStringLiteral("path"), e.path},
        {QStringLiteral("savedAt"), e.savedAt.toString(Qt::ISODateWithMs)},
        {QStringLiteral("title"), e.title},
        {QStringLiteral("firstLine"), e.firstLine},
        {QStringLiteral("size"), QString::number(e.size)},
        {QStringLiteral("pid"), QString::number(qint64(::getpid()))},
        {QStringLiteral("stamp"), stamp},
    };
}

RecoveryJournal::Entry fromJson(const QString &id, const QJsonObject &o)
{
    // Missing or malformed fields give empty strings, 0 or an invalid QDateTime rather than an
    // error.
    RecoveryJournal::Entry e;
    e.id = id;
    e.path = o.value(QStringLiteral("path")).toString();
    e.savedAt = QDateTime::fromString(o.value(QStringLiteral("savedAt")).toString(), Qt::ISODateWithMs);
    e.title = o.value(QStringLiteral("title")).toString();
    e.firstLine = o.value(QStringLiteral("firstLine")).toString();
    e.size = o.value(QStringLiteral("size")).toString().toLongLong();
    const QJsonObject s = o.value(QStringLiteral("stamp")).toObject();
    e.stamp.exists = s.value(QStringLiteral("exists")).toBool();
    e.stamp.size = s.value(QStringLiteral("size")).toString().toLongLong();
    e.stamp.mtimeNs = s.value(QStringLiteral("mtimeNs")).toString().toLongLong();
    e.stamp.inode = s.value(QStringLiteral("inode")).toString().toULongLong();
    e.stamp.device = s.value(QStringLiteral("device")).toString().toULongLong();
    e.stamp.hash = QByteArray::fromHex(s.value(QStringLiteral("hash")).toString().toLatin1());
    return e;
}

} // namespace

// What the window asks for and the worker does, newest first.
struct RecoveryJournal::Shared
{
    // folder and id are fixed when the job is queued, so the worker reads no members of the
    // journal to find its files.
    struct Job
    {
        bool drop = false;
        QByteArray bytes;
        Entry entry;
        QString folder, id;
    };
    QMutex mutex;
    // A single slot: a newer keep or drop replaces one not yet written, so only the latest state
    // reaches the disk.
    std::optional<Job> next;
    // Cleared by the worker under the same mutex as the moment it finds next empty, so a job
    // queued meanwhile is either taken by that loop or starts a new worker.
    bool running = false;
};

RecoveryJournal::RecoveryJournal(const QString &folder, QObject *parent)
    : QObject(parent), folder_(folder), shared_(std::make_shared<Shared>())
{
    // One thread, so two writes to the same files never run at once.
    writer_.setMaxThreadCount(1);
    // The process id and a random number as eight hex digits: process 4321 drawing 0x1a2b gives
    // 4321-00001a2b.
    id_ = QStringLiteral("%1-%2").arg(qint64(::getpid())).arg(QRandomGenerator::global()->generate(), 8, 16,
                                                                QLatin1Char('0'));
    if (QDir().mkpath(folder_))
        lock_ = takeLock(fileOf(folder_, id_, ".lock"));
}

RecoveryJournal::~RecoveryJournal()
{
    flush();
    letGo(fileOf(folder_, id_, ".lock"), lock_);
}

QString RecoveryJournal::defaultFolder()
{
    return stateFolder() + QStringLiteral("/recovery");
}

void RecoveryJournal::keep(const QByteArray &bytes, const Entry &entry)
{
    Shared::Job job{false, bytes, entry, folder_, id_};
    job.entry.id = id_;
    // The size always comes from the bytes, whatever the caller put in the entry.
    job.entry.size = bytes.size();
    {
        QMutexLocker hold(&shared_->mutex);
        shared_->next = std::move(job);
    }
    schedule();
}

void RecoveryJournal::drop()
{
    {
        QMutexLocker hold(&shared_->mutex);
        shared_->next = Shared::Job{true, {}, {}, folder_, id_};
    }
    schedule();
}

void RecoveryJournal::flush()
{
    writer_.waitForDone();
}

void RecoveryJournal::schedule()
{
    {
        QMutexLocker hold(&shared_->mutex);
        if (shared_->running)
            return;
        shared_->running = true;
    }
    // The journal waits for its worker before it goes: it outlives every job.
    writer_.start([shared = shared_, this] {
        for (;;) {
            Shared::Job job;
            {
                QMutexLocker hold(&shared->mutex);
                if (!shared->next) {
                    shared->running = false;
                    return;
                }
                job = std::move(*shared->next);
                shared->next.reset();
            }
            const QString copy = fileOf(job.folder, job.id, ".rtf");
            const QString sidecar = fileOf(job.folder, job.id, ".json");
            // The sidecar goes first, and leftBehind starts from sidecars, so a half-removed pair
            // is not listed.
            if (job.drop) {
                QFile::remove(sidecar);
                QFile::remove(copy);
                continue;
            }
            QtFileSystem files;
            QString error;
            const QByteArray meta = QJsonDocument(toJson(job.entry)).toJson();
            if (!QDir().mkpath(job.folder))
                error = QString::fromLocal8Bit(strerror(errno));
            else if (files.writeFile(copy, job.bytes, &error))
                files.writeFile(sidecar, meta, &error);
            if (!error.isEmpty())
                QMetaObject::invokeMethod(this, [this, error] {
                    if (!reported_) {
                        reported_ = true;
                        Q_EMIT failed(error);
                    }
                });
        }
    });
}

QList<RecoveryJournal::Entry> RecoveryJournal::leftBehind(const QString &folder)
{
    QList<Entry> found;
    const QStringList sidecars = QDir(folder).entryList({QStringLiteral("*.json")}, QDir::Files);
    for (const QString &name : sidecars) {
        // chopped(5) takes off ".json".
        const QString id = name.chopped(5);
        const QString lock = fileOf(folder, id, ".lock");
        const int fd = ::open(QFile::encodeName(lock).constData(), O_RDONLY | O_CLOEXEC);
        if (fd >= 0) {
            // Only EWOULDBLOCK counts as held; a missing lock file or any other failure lets the
            // entry be listed.
            const bool held = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
            ::close(fd);
            if (held)
                continue;  // its window is still there
        }
        QFile sidecar(fileOf(folder, id, ".json"));
        if (!sidecar.open(QIODevice::ReadOnly) || !QFile::exists(fileOf(folder, id, ".rtf")))
            continue;
        found << fromJson(id, QJsonDocument::fromJson(sidecar.readAll()).object());
    }
    std::sort(found.begin(), found.end(), [](const Entry &a, const Entry &b) { return a.savedAt > b.savedAt; });
    return found;
}

QByteArray RecoveryJournal::read(const Entry &entry, const QString &folder)
{
    QFile copy(fileOf(folder, entry.id, ".rtf"));
    return copy.open(QIODevice::ReadOnly) ? copy.readAll() : QByteArray();
}

void RecoveryJournal::discard(const Entry &entry, const QString &folder)
{
    const QString lock = fileOf(folder, entry.id, ".lock");
    const int fd = takeLock(lock);
    // A lock that fails while the file exists means another process holds it; if the file could
    // not even be created, the pair is still removed.
    if (fd < 0 && QFile::exists(lock))
        return;  // a window has taken it over meanwhile
    QFile::remove(fileOf(folder, entry.id, ".json"));
    QFile::remove(fileOf(folder, entry.id, ".rtf"));
    letGo(lock, fd);
}

bool RecoveryJournal::adopt(const Entry &entry)
{
    // Waits for the worker so that no queued job writes this window's old files after they are
    // removed here.
    flush();
    const int fd = takeLock(fileOf(folder_, entry.id, ".lock"));
    if (fd < 0)
        return false;
    QFile::remove(fileOf(folder_, id_, ".json"));
    QFile::remove(fileOf(folder_, id_, ".rtf"));
    letGo(fileOf(folder_, id_, ".lock"), lock_);
    // Later keep calls write over the adopted entry's files, under the lock now held.
    id_ = entry.id;
    lock_ = fd;
    return true;
}
