/*
 * Marks documents as open by keeping an exclusive flock on one lock file per document in folder_.
 * lockFile names that file from the SHA-1 of the document's resolved path. hold locks the wanted
 * documents and releases the rest, and heldElsewhere probes a lock file this object does not hold
 * and reads the holder's pid and host from it. held_ keeps each lock's descriptor open, since
 * closing it drops the lock, and the destructor releases them all.
 */
#include "qt_file_locks.h"

#include "state_folder.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The same file however it is named: links resolved where the file exists.
QString key(const QString &path)
{
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    // A path with no canonical form, such as one not yet created, falls back to its cleaned
    // absolute path, so it still gives a stable key.
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

bool sameFile(int fd, const QByteArray &name)
{
    struct stat open, named;
    // Matching device and inode show that the locked descriptor is still the file at that name,
    // not one unlinked after it was opened.
    return ::fstat(fd, &open) == 0 && ::stat(name.constData(), &named) == 0
        && open.st_ino == named.st_ino && open.st_dev == named.st_dev;
}

} // namespace

QtFileLocks::QtFileLocks(const QString &folder) : folder_(folder)
{
}

QtFileLocks::~QtFileLocks()
{
    hold({});
}

QString QtFileLocks::defaultFolder()
{
    return stateFolder() + QStringLiteral("/locks");
}

QString QtFileLocks::lockFile(const QString &path) const
{
    const QByteArray digest =
        QCryptographicHash::hash(key(path).toUtf8(), QCryptographicHash::Sha1).toHex();
    return folder_ + QLatin1Char('/') + QString::fromLatin1(digest) + QStringLiteral(".lock");
}

QString QtFileLocks::heldElsewhere(const QString &path)
{
    const QString file = lockFile(path);
    if (held_.contains(file))
        return {};
    const QByteArray name = QFile::encodeName(file);
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    QString holder;
    // Only a shared lock refused as busy means another holder. A granted one ends at the close
    // below, and other errors count as free.
    if (::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
        char text[512];
        const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
        // The text is read as hold writes it, pid then host. A failed read gives empty lines and
        // so the generic holder name.
        const QStringList lines = QString::fromUtf8(text, n > 0 ? n : 0).split(QLatin1Char('\n'));
        const QString pid = lines.value(0).trimmed();
        const QString host = lines.value(1).trimmed();
        holder = pid.isEmpty() ? QStringLiteral("ほかのプロセス")
                               : QStringLiteral("プロセス %1").arg(pid);
        if (!host.isEmpty() && host != QSysInfo::machineHostName())
            holder += QStringLiteral("、コンピューター %1").arg(host);
    }
    ::close(fd);
    return holder;
}

void QtFileLocks::hold(const QStringList &paths)
{
    QStringList wanted;
    for (const QString &path : paths)
        wanted << lockFile(path);
    for (const QString &file : held_.keys())
        if (!wanted.contains(file))
            release(file);
    if (!wanted.isEmpty())
        QDir().mkpath(folder_);
    for (qsizetype i = 0; i < wanted.size(); ++i) {
        const QString &file = wanted[i];
        if (held_.contains(file))
            continue;
        const QByteArray name = QFile::encodeName(file);
        // A holder that lets go removes its file: a lock taken on a file
        // that was removed meanwhile is no lock, so take the new one.
        for (int attempt = 0; attempt < 3; ++attempt) {
            const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
            if (fd < 0)
                break;
            if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
                ::close(fd);  // another window has it: the user chose to open it anyway
                break;
            }
            if (!sameFile(fd, name)) {
                ::close(fd);
                continue;
            }
            const QByteArray text = QByteArray::number(qint64(::getpid())) + '\n'
                + QSysInfo::machineHostName().toUtf8() + '\n' + key(paths[i]).toUtf8() + '\n';
            if (::ftruncate(fd, 0) == 0)
                (void)::pwrite(fd, text.constData(), size_t(text.size()), 0);
            held_.insert(file, fd);
            break;
        }
    }
}

void QtFileLocks::release(const QString &file)
{
    // The name is unlinked while the lock is still held, so anyone who opens that name afterwards
    // creates a new file and locks that one.
    const int fd = held_.take(file);
    ::unlink(QFile::encodeName(file).constData());
    ::close(fd);
}
