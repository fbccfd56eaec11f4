/*
 * Compares a file's current stamp with the one doc recorded. Metadata is checked first, and the
 * content is hashed only when the metadata differs.
 */
#include "file_system.h"

#include "document.h"

bool changedOnDisk(const FileSystem &files, Document &doc, const QString &path)
{
    const auto known = doc.disk.find(path);
    if (known == doc.disk.end() || !known->exists)
        return false;
    const FileStamp now = files.stamp(path, false);
    if (!now.exists || now.sameMetadata(*known))
        return false;
    const FileStamp read = files.stamp(path, true);
    if (!read.exists)
        return false;
    // The same hash means the file was only touched, so the newer stamp is kept.
    if (!known->hash.isEmpty() && read.hash == known->hash) {
        *known = read;
        return false;
    }
    return true;
}
