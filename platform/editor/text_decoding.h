#pragma once

#include <QByteArray>
#include <QString>

// Text whose encoding is known only as well as its bytes and their label
// tell: files imported into the editor, text other programs hand over.
// Tried in this order:
//   1. a byte-order mark (UTF-8, UTF-16 or UTF-32, either byte order),
//      which is dropped;
//   2. the character set declared (a MIME type's charset=, a page's
//      <meta charset>), when Qt knows it;
//   3. UTF-8, when the bytes are valid UTF-8 (unless they are 7-bit text
//      with the escapes of ISO-2022-JP and its kin, which 4 tells);
//   4. the character set uchardet detects, when Qt knows it and the bytes
//      are valid in it; a guess of a one-byte character set gives way to
//      Shift-JIS when the bytes read cleanly as Shift-JIS, since a few
//      Japanese words give the detector too little to go on;
//   5. Shift-JIS when the bytes read cleanly as it; else the multi-byte
//      character set detected, a damaged character and all; else
//      Shift-JIS as it comes; else (Qt without code page 932) Latin-1.
// Shift-JIS by any of its names is read as code page 932, the superset
// Windows writes; Latin-1 as windows-1252, as web browsers read it.
QString decodeText(const QByteArray &bytes, const QByteArray &declared = {});

// An HTML page: decodeText with the character set the page names
// (<meta charset=...> or the http-equiv form).
QString decodeHtml(const QByteArray &bytes);
