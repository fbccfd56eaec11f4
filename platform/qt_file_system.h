#pragma once

#include "file_system.h"

class QSaveFile;

// Files on disk. Writes go through QSaveFile: a temporary file beside the
// target, flushed and renamed over it, so the old file is whole until the
// new one is complete.
class QtFileSystem : public FileSystem
{
public:
    QString dir(const QString &path) const override;
    bool readFile(const QString &path, QByteArray *bytes, QString *error) override;
    bool writeFile(const QString &path, const QByteArray &bytes, QString *error) override;

protected:
    // The steps of a write, one call each, so that a test can make any one
    // of them fail the way a full disk or a lost drive would.
    virtual bool openTemporary(QSaveFile &file);
    virtual qint64 writeChunk(QSaveFile &file, const char *data, qint64 size);
    virtual bool commit(QSaveFile &file);
};
