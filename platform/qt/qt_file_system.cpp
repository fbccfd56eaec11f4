#include "qt_file_system.h"

#include <QHashFunctions>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr qint64 write_chunk = 1 << 20;

QString systemReason(int error)
{
    return QString::fromLocal8Bit(strerror(error));
}

FileStamp stampOf(const struct stat &st)
{
    FileStamp s;
    s.exists = true;
    s.size = st.st_size;
    s.mtimeNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    s.inode = st.st_ino;
    s.device = st.st_dev;
    return s;
}

// Closes a descriptor on every way out, unless told it is closed already.
class Descriptor
{
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    int get() const { return fd_; }
    // Closes now: a late write error of the file system shows up here.
    bool close()
    {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }

private:
    int fd_;
};

bool writeAll(int fd, const char *data, qint64 size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(qMin(size, write_chunk)));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0) {  // no progress and no error: treat as a full disk
            errno = ENOSPC;
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

// Opens a new file beside target, with a name nobody else uses.
int createTemporary(const QByteArray &target, QByteArray *name)
{
    const qsizetype slash = target.lastIndexOf('/');
    const QByteArray folder = target.left(slash + 1);
    const QByteArray base = target.mid(slash + 1);
    for (int attempt = 0; attempt < 100; ++attempt) {
        *name = folder + '.' + base + '.' + QByteArray::number(QRandomGenerator::global()->generate(), 36)
            + ".tmp";
        const int fd = ::open(name->constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

} // namespace

// Two 64-bit hashes of the content: telling a changed file from a touched
// one needs no more, and it must not slow a save down.
QByteArray contentHash(const QByteArray &bytes)
{
    const size_t hashes[2] = {qHashBits(bytes.constData(), size_t(bytes.size()), 0x9e3779b9u),
                              qHashBits(bytes.constData(), size_t(bytes.size()), 0x85ebca6bu)};
    return QByteArray(reinterpret_cast<const char *>(hashes), sizeof hashes);
}

QString QtFileSystem::dir(const QString &path) const
{
    if (path.contains(QChar(0)))
        return path;  // can't be looked up: answer as if it were there
    const QFileInfo info(path);
    if (info.exists() && !info.isDir())
        return info.fileName();
    return {};
}

bool QtFileSystem::readFile(const QString &path, QByteArray *bytes, QString *error, FileStamp *stamp)
{
    QFile file(path);
    if (QFileInfo(path).isDir()) {
        *error = QStringLiteral("フォルダはファイルとして開けません");
        return false;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        *error = file.errorString();
        return false;
    }
    struct stat st;
    const bool known = ::fstat(file.handle(), &st) == 0;
    *bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        *error = file.errorString();
        return false;
    }
    if (stamp) {
        *stamp = known ? stampOf(st) : FileStamp{};
        stamp->hash = contentHash(*bytes);
    }
    return true;
}

bool QtFileSystem::writeFile(const QString &path, const QByteArray &bytes, QString *error, FileStamp *stamp)
{
    if (path.isEmpty() || path.contains(QChar(0))) {
        *error = systemReason(ENOENT);
        return false;
    }
    // A link is followed: the file it points to is the one replaced.
    QByteArray target = QFile::encodeName(path);
    struct stat old;
    bool replacing = ::lstat(target.constData(), &old) == 0;
    if (replacing && S_ISLNK(old.st_mode)) {
        const QString resolved = QFileInfo(path).canonicalFilePath();
        if (!resolved.isEmpty())
            target = QFile::encodeName(resolved);
        replacing = ::stat(target.constData(), &old) == 0;
    }
    if (replacing && S_ISDIR(old.st_mode)) {
        *error = QStringLiteral("同じ名前のフォルダがあります");
        return false;
    }
    if (replacing && old.st_nlink > 1) {
        // Replacing the file would leave its other names with the old
        // content, and writing into it in place could leave all of them
        // half written.
        *error = QStringLiteral("このファイルにはほかの名前（ハードリンク）もあるため、"
                                "書きかえるとそちらが古いままになります。"
                                "「保存」で別の名前を付けて保存してください。");
        return false;
    }

    QByteArray temporary;
    Descriptor fd(createTemporary(target, &temporary));
    if (fd.get() < 0) {
        const int why = errno;
        if ((why == EACCES || why == EPERM) && replacing && ::access(target.constData(), W_OK) == 0)
            *error = QStringLiteral("このフォルダには新しいファイルを作れないため、安全に保存できません"
                                    "（ファイルを書きかえている途中で失敗すると、前の内容も失われるためです）。"
                                    "「保存」でほかのフォルダに保存してください。\n%1")
                         .arg(systemReason(why));
        else
            *error = systemReason(why);
        return false;
    }
    auto fail = [&](int why) {
        *error = systemReason(why);
        if (fd.get() >= 0)
            fd.close();
        ::unlink(temporary.constData());
        return false;
    };
    if (!writeAll(fd.get(), bytes.constData(), bytes.size()))
        return fail(errno);
    if (replacing) {
        // The new file keeps the old one's owner, group and permissions.
        // Only root may give a file away; for others the group may still
        // be kept, and the file is then theirs, as any new file would be.
        if ((old.st_uid != ::geteuid() || old.st_gid != ::getegid())
            && ::fchown(fd.get(), old.st_uid, old.st_gid) != 0)
            (void)::fchown(fd.get(), uid_t(-1), old.st_gid);
        // File systems without Unix permissions (a FAT stick) refuse this;
        // the file is then as any new file there would be.
        (void)::fchmod(fd.get(), old.st_mode & 07777);
    }
    // A file system that can't sync at all says so with EINVAL or ENOTSUP:
    // that is no failed write. Any other error is.
    if (::fsync(fd.get()) != 0 && errno != EINVAL && errno != ENOTSUP && errno != ENOSYS)
        return fail(errno);
    struct stat written;
    const bool known = ::fstat(fd.get(), &written) == 0;
    if (!fd.close())
        return fail(errno);
    if (::rename(temporary.constData(), target.constData()) != 0)
        return fail(errno);
    // The rename itself on the disk; the new file is in place already.
    const qsizetype slash = target.lastIndexOf('/');
    const int folder = ::open(slash > 0 ? target.left(slash).constData() : slash == 0 ? "/" : ".",
                              O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        (void)::fsync(folder);
        ::close(folder);
    }
    if (stamp) {
        *stamp = known ? stampOf(written) : FileStamp{};
        stamp->hash = contentHash(bytes);
    }
    return true;
}

FileStamp QtFileSystem::stamp(const QString &path, bool withHash) const
{
    struct stat st;
    if (path.contains(QChar(0)) || ::stat(QFile::encodeName(path).constData(), &st) != 0
        || !S_ISREG(st.st_mode))
        return {};
    FileStamp s = stampOf(st);
    if (withHash) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return s;
        s.hash = contentHash(file.readAll());
    }
    return s;
}
