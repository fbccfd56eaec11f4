#pragma once

#include "file_stamp.h"

#include <QHash>
#include <QString>
#include <QtGlobal>

// The one open document: where it came from, where it is written to, and
// whether the editor has been touched since the last load, save or New.
// The first four fields keep their short names from the design: o(pen)
// file, s(ave) file, text changed, and the auto-save loop count.
struct Document
{
    QString ofile;          // open path; Save writes the document back here
    QString sfile;          // save path; Save, Save As and the auto-saver write here
    qint16 text_change = 0; // 1 = touched since the last load, save or New
    qint16 loop_cnt = 0;    // auto-save ticks counted since the last auto-save

    // The files this document was read from or written to, as they were
    // then: a write checks first that nobody else has changed them since.
    QHash<QString, FileStamp> disk;
    // The file an imported page was read from ("" for any other page): the
    // page is a copy of it, never written back there.
    QString imported;
};
