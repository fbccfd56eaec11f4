#pragma once

#include <QByteArray>
#include <QString>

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

    virtual bool readFile(const QString &path, QByteArray *bytes, QString *error) = 0;

    // Replaces the file at path with bytes, atomically: either the new file
    // is complete or the old one is left untouched.
    virtual bool writeFile(const QString &path, const QByteArray &bytes, QString *error) = 0;
};
