#pragma once

#include "file_stamp.h"

#include <QByteArray>
#include <QString>

struct Document;

// Everything the program does to files goes through here, so that tests can
// make any single step fail.
class FileSystem
{
public:
    virtual ~FileSystem() = default;

    // The existence test before an overwrite: the file's name when a file
    // (not a folder) is at path, "" otherwise. A path that cannot even be
    // looked up answers as if a file were there, so the user is asked.
    virtual QString dir(const QString &path) const = 0;

    // Reads the whole file; *stamp, when given, is the file as it was read.
    virtual bool readFile(const QString &path, QByteArray *bytes, QString *error,
                          FileStamp *stamp = nullptr) = 0;

    // Replaces the file at path with bytes, atomically: either the new file
    // is complete and on the disk, or the old one is left untouched. *stamp,
    // when given, is the new file.
    virtual bool writeFile(const QString &path, const QByteArray &bytes, QString *error,
                           FileStamp *stamp = nullptr) = 0;

    // The file at path as it is now; with its content's hash when asked.
    virtual FileStamp stamp(const QString &path, bool withHash) const = 0;
};

// True when the file at path is no longer what doc last read or wrote
// there: someone else has written it. A file that is gone, or that was
// only touched (same bytes), has not changed; a touched one is stamped anew.
bool changedOnDisk(const FileSystem &files, Document &doc, const QString &path);
