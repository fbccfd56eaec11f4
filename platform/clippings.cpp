/*
 * Moves text between a QTextEdit and QMimeData: canInsert accepts a source offering HTML or plain
 * text, insert puts it at the editor's cursor with HTML preferred, and fromSelection offers the
 * selection both ways.
 */
#include "clippings.h"

#include <QMimeData>
#include <QTextCursor>
#include <QTextDocumentFragment>
#include <QTextEdit>

namespace clippings {

bool canInsert(const QMimeData *source)
{
    return source && (source->hasHtml() || source->hasText());
}

void insert(QTextEdit *editor, const QMimeData *source)
{
    QTextCursor cursor = editor->textCursor();
    if (source->hasHtml())
        cursor.insertHtml(source->html());
    else if (source->hasText())
        cursor.insertText(source->text());
    editor->ensureCursorVisible();
}

QMimeData *fromSelection(const QTextEdit *editor)
{
    // The new object is not kept here, so whoever receives it owns it.
    auto *data = new QMimeData;
    const QTextDocumentFragment fragment = editor->textCursor().selection();
    data->setHtml(fragment.toHtml());
    data->setText(fragment.toPlainText());
    return data;
}

} // namespace clippings
