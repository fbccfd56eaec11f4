#pragma once

#include <QByteArray>
#include <QtGlobal>

// A file as the program last read or wrote it: enough to tell, later,
// whether anyone else has written it since.
struct FileStamp
{
    bool exists = false;
    qint64 size = -1;
    qint64 mtimeNs = 0;   // modification time, nanoseconds since the epoch
    quint64 inode = 0;
    quint64 device = 0;
    QByteArray hash;      // of the content; empty when not taken

    // Same size, time and file: nobody has written it (a write that keeps
    // all three is not worth a hash of every file at every check).
    bool sameMetadata(const FileStamp &other) const
    {
        return exists == other.exists && size == other.size && mtimeNs == other.mtimeNs
            && inode == other.inode && device == other.device;
    }
};
