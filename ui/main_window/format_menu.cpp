#include "format_menu.h"

#include "rich_text_box.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QTextList>

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

// The character format of the selection, merged (or of what is typed next).
void mergeChars(QTextEdit *editor, const std::function<void(QTextCharFormat &, const QTextCharFormat &)> &change)
{
    QTextCursor cursor = editor->textCursor();
    QTextCharFormat format;
    change(format, cursor.charFormat());
    if (cursor.hasSelection())
        cursor.mergeCharFormat(format);
    else
        editor->mergeCurrentCharFormat(format);  // for what is typed next
}

// Each size step is about an eighth more or less, within 6 to 96 points.
void resize(QTextEdit *editor, double factor)
{
    QTextCursor cursor = editor->textCursor();
    if (!cursor.hasSelection()) {
        QTextCharFormat format;
        const double now = cursor.charFormat().fontPointSize() > 0 ? cursor.charFormat().fontPointSize()
                                                                    : editor->document()->defaultFont().pointSizeF();
        format.setFontPointSize(std::clamp(std::round(now * factor * 2) / 2, 6.0, 96.0));
        editor->mergeCurrentCharFormat(format);
        return;
    }
    // Each run keeps its own size, a step bigger or smaller.
    const int start = cursor.selectionStart();
    const int end = cursor.selectionEnd();
    struct Piece { int from, to; double size; };
    QList<Piece> pieces;
    for (QTextBlock block = editor->document()->findBlock(start); block.isValid() && block.position() < end;
         block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const int from = std::max(start, fragment.position());
            const int to = std::min(end, fragment.position() + fragment.length());
            if (from < to)
                pieces.append({from, to, fragment.charFormat().fontPointSize()});
        }
    }
    cursor.beginEditBlock();
    QTextCursor run(editor->document());
    for (const Piece &piece : std::as_const(pieces)) {
        const double now = piece.size > 0 ? piece.size : editor->document()->defaultFont().pointSizeF();
        QTextCharFormat format;
        format.setFontPointSize(std::clamp(std::round(now * factor * 2) / 2, 6.0, 96.0));
        run.setPosition(piece.from);
        run.setPosition(piece.to, QTextCursor::KeepAnchor);
        run.mergeCharFormat(format);
    }
    cursor.endEditBlock();
}

void align(QTextEdit *editor, Qt::Alignment alignment)
{
    QTextCursor cursor = editor->textCursor();
    QTextBlockFormat format;
    format.setAlignment(alignment);
    cursor.mergeBlockFormat(format);
}

// A list of the style for the paragraphs the selection touches; the same
// style again takes them out of it.
void list(QTextEdit *editor, QTextListFormat::Style style)
{
    QTextCursor cursor = editor->textCursor();
    cursor.beginEditBlock();
    if (QTextList *current = cursor.currentList(); current && current->format().style() == style) {
        const QTextBlock last = editor->document()->findBlock(cursor.selectionEnd());
        for (QTextBlock block = editor->document()->findBlock(cursor.selectionStart()); block.isValid();
             block = block.next()) {
            if (QTextList *in = block.textList())
                in->remove(block);
            QTextBlockFormat plain = block.blockFormat();
            plain.setIndent(0);
            QTextCursor(block).setBlockFormat(plain);
            if (block == last)
                break;
        }
    } else {
        QTextListFormat format;
        format.setStyle(style);
        format.setIndent(1);
        cursor.createList(format);
    }
    cursor.endEditBlock();
}

} // namespace

void fillFormatMenu(QMenu *menu, RichTextBox *editor, const std::function<QString(const QString &)> &askHref)
{
    auto add = [menu](const char *name, const QString &text, const QKeySequence &keys, auto run) {
        QAction *action = menu->addAction(text, menu, run);
        action->setObjectName(QLatin1String(name));
        action->setShortcut(keys);
        return action;
    };
    add("mnu_bold", QStringLiteral("太字"), QKeySequence::Bold, [editor] {
        mergeChars(editor, [](QTextCharFormat &f, const QTextCharFormat &now) {
            f.setFontWeight(now.fontWeight() >= QFont::Bold ? QFont::Normal : QFont::Bold);
        });
    });
    add("mnu_italic", QStringLiteral("斜体"), QKeySequence::Italic, [editor] {
        mergeChars(editor, [](QTextCharFormat &f, const QTextCharFormat &now) { f.setFontItalic(!now.fontItalic()); });
    });
    add("mnu_underline", QStringLiteral("下線"), QKeySequence::Underline, [editor] {
        mergeChars(editor, [](QTextCharFormat &f, const QTextCharFormat &now) { f.setFontUnderline(!now.fontUnderline()); });
    });
    add("mnu_strike", QStringLiteral("取り消し線"), QKeySequence(), [editor] {
        mergeChars(editor, [](QTextCharFormat &f, const QTextCharFormat &now) { f.setFontStrikeOut(!now.fontStrikeOut()); });
    });
    menu->addSeparator();
    add("mnu_bigger", QStringLiteral("大きく"), QKeySequence(Qt::CTRL | Qt::Key_BracketRight), [editor] { resize(editor, 1.125); });
    add("mnu_smaller", QStringLiteral("小さく"), QKeySequence(Qt::CTRL | Qt::Key_BracketLeft), [editor] { resize(editor, 1 / 1.125); });
    menu->addSeparator();
    add("mnu_left", QStringLiteral("左揃え"), QKeySequence(), [editor] { align(editor, Qt::AlignLeft | Qt::AlignAbsolute); });
    add("mnu_center", QStringLiteral("中央揃え"), QKeySequence(), [editor] { align(editor, Qt::AlignHCenter); });
    add("mnu_right", QStringLiteral("右揃え"), QKeySequence(), [editor] { align(editor, Qt::AlignRight | Qt::AlignAbsolute); });
    menu->addSeparator();
    add("mnu_bullets", QStringLiteral("箇条書き"), QKeySequence(), [editor] { list(editor, QTextListFormat::ListDisc); });
    add("mnu_numbers", QStringLiteral("番号付き"), QKeySequence(), [editor] { list(editor, QTextListFormat::ListDecimal); });
    menu->addSeparator();
    add("mnu_link", QStringLiteral("リンク..."), QKeySequence(Qt::CTRL | Qt::Key_K), [editor, askHref] {
        const QString href = askHref(editor->linkAtCursor());
        if (!href.isNull())
            editor->setLink(href.trimmed());
    });
}
