/*
 * Reads and writes whole files for the editor. writeFile goes through QSaveFile, split into
 * openTemporary, writeChunk and commit so each step can be overridden. Any failing step reports
 * the file's error string, and only a successful commit replaces the target.
 */
#include "qt_file_system.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {
constexpr qint64 write_chunk = 1 << 20;
}

QString QtFileSystem::dir(const QString &path) const
{
    if (path.contains(QChar(0)))
        return path;  // can't be looked up: answer as if it were there
    const QFileInfo info(path);
    // A missing path or a folder answers empty; an existing file answers its name without the
    // folder.
    if (info.exists() && !info.isDir())
        return info.fileName();
    return {};
}

bool QtFileSystem::readFile(const QString &path, QByteArray *bytes, QString *error)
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
    *bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        *error = file.errorString();
        return false;
    }
    return true;
}

bool QtFileSystem::writeFile(const QString &path, const QByteArray &bytes, QString *error)
{
    QSaveFile file(path);
    // Never fall back to writing over the target in place.
    file.setDirectWriteFallback(false);
    if (!openTemporary(file)) {
        *error = file.errorString();
        return false;
    }
    // Writes in pieces of at most 1 MiB, so 2.5 MiB goes as 1, 1 and 0.5 MiB. A short write counts
    // as a failure.
    for (qint64 at = 0; at < bytes.size(); at += write_chunk) {
        const qint64 size = qMin(write_chunk, bytes.size() - at);
        if (writeChunk(file, bytes.constData() + at, size) != size) {
            *error = file.errorString();
            file.cancelWriting();
            return false;
        }
    }
    if (!commit(file)) {
        *error = file.errorString();
        return false;
    }
    return true;
}

bool QtFileSystem::openTemporary(QSaveFile &file)
{
    return file.open(QIODevice::WriteOnly);
}

qint64 QtFileSystem::writeChunk(QSaveFile &file, const char *data, qint64 size)
{
    return file.write(data, size);
}

bool QtFileSystem::commit(QSaveFile &file)
{
    return file.commit();
}
