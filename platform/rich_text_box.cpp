#include "rich_text_box.h"

#include "document_loader.h"
#include "file_system.h"
#include "rtf/rtf.h"
#include "twips.h"

#include <QPointer>
#include <QTextDocument>

RichTextBox::RichTextBox(FileSystem &files, QWidget *parent)
    : QTextEdit(parent), files_(files)
{
    setAcceptRichText(true);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    connect(this, &QTextEdit::cursorPositionChanged, this, &RichTextBox::selChange);
    connect(this, &QTextEdit::selectionChanged, this, &RichTextBox::selChange);
    connect(this, &QTextEdit::textChanged, this, &RichTextBox::selChange);
}

Editor::Loaded RichTextBox::loadFile(const QString &path, QString *error)
{
    QByteArray bytes;
    if (!files_.readFile(path, &bytes, error))
        return Loaded::Failed;
    // Read into a scratch document, so a file that fails to load leaves the
    // editor's content as it was.
    auto *doc = new QTextDocument(this);
    doc->setDefaultFont(font());
    const LoadOutcome outcome = loadDocument(bytes, path, doc);
    if (outcome.kind == LoadOutcome::Failed) {
        delete doc;
        *error = outcome.error;
        return Loaded::Failed;
    }
    adopt(doc);
    return outcome.kind == LoadOutcome::Rtf ? Loaded::Rtf : Loaded::Imported;
}

void RichTextBox::adopt(QTextDocument *doc)
{
    // The editor deletes a replaced document it owns; one it doesn't own
    // but that was made here is ours to delete.
    QPointer<QTextDocument> old = document();
    setDocument(doc);
    if (old && old->parent() == this)
        delete old.data();
    moveCursor(QTextCursor::Start);
}

bool RichTextBox::saveFile(const QString &path, QString *error)
{
    return files_.writeFile(path, rtf::write(*document()), error);
}

void RichTextBox::clearText()
{
    clear();
    setCurrentCharFormat(QTextCharFormat());
}

void RichTextBox::refresh()
{
    viewport()->update();
}

void RichTextBox::setRightMargin(double twips)
{
    setLineWrapMode(QTextEdit::FixedPixelWidth);
    setLineWrapColumnOrWidth(qMax(1, twipsToPixels(twips)));
}
