#pragma once

#include <QString>
#include <QStringList>

// Which documents are open in other windows of the program. Each window
// holds a lock on the files of its document; a lock whose holder is gone
// (ended, crashed, killed) is free again.
class FileLocks
{
public:
    virtual ~FileLocks() = default;

    // Who else has path open, in words for the user; "" when nobody does.
    virtual QString heldElsewhere(const QString &path) = 0;
    // The files this window has open now; the locks of any others it held
    // are let go.
    virtual void hold(const QStringList &paths) = 0;
};
