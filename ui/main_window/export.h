#pragma once

#include <QByteArray>

class QTextDocument;

// The page in the forms it leaves the program in, as it is shown.
namespace page_export {

// HTML with the page's pictures inside it (data: addresses), so the file
// stands on its own.
QByteArray html(const QTextDocument &doc);

// A PDF of the page, laid out on A4.
QByteArray pdf(const QTextDocument &doc);

} // namespace page_export
