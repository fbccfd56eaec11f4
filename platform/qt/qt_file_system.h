#pragma once

#include "file_system.h"

// Files on disk. A write goes to a new file beside the target, which is
// synced to the disk and only then renamed over the target, so the old file
// is whole until the new one is complete; every error on the way, down to
// the last sync and the rename, fails the write with the system's reason.
class QtFileSystem : public FileSystem
{
public:
    QString dir(const QString &path) const override;
    bool readFile(const QString &path, QByteArray *bytes, QString *error,
                  FileStamp *stamp = nullptr) override;
    bool writeFile(const QString &path, const QByteArray &bytes, QString *error,
                   FileStamp *stamp = nullptr) override;
    FileStamp stamp(const QString &path, bool withHash) const override;
};

// The hash a FileStamp keeps of a file's content.
QByteArray contentHash(const QByteArray &bytes);
