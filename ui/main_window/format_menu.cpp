/*
 * Fills the 書式 menu with actions that change the QTextEdit's character, block and list formats,
 * and gives the toolbar the colour functions it shares with them. Toggles and colours merge a
 * format into the selection, or into what is typed next; size steps and clearing the highlight
 * rewrite each run of the selection on its own, in one undo step. Nine actions are checkable, and
 * Shown sets their checks from the format at the caret after each trigger and whenever the
 * editor's cursor, format or text changes.
 */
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
    // change fills an empty format, reading the current one; the merge touches only what it set.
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
        // A size of 0 means none set, so the document's default font size is used.
        const double now = cursor.charFormat().fontPointSize() > 0 ? cursor.charFormat().fontPointSize()
                                                                    : editor->document()->defaultFont().pointSizeF();
        // Rounded to half points and kept between 6 and 96: 12 × 1.125 gives 13.5, 13.5 × 1.125 =
        // 15.19 gives 15, and 12 / 1.125 = 10.67 gives 10.5.
        format.setFontPointSize(std::clamp(std::round(now * factor * 2) / 2, 6.0, 96.0));
        editor->mergeCurrentCharFormat(format);
        return;
    }
    // Each run keeps its own size, a step bigger or smaller.
    const int start = cursor.selectionStart();
    const int end = cursor.selectionEnd();
    struct Piece { int from, to; double size; };
    QList<Piece> pieces;
    // The runs are gathered first, because changing formats splits and joins the fragments being
    // walked.
    for (QTextBlock block = editor->document()->findBlock(start); block.isValid() && block.position() < end;
         block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            // Each fragment is clipped to the selection: with a selection of 5 to 12 and a
            // fragment of 3 to 8, the piece is 5 to 8.
            const int from = std::max(start, fragment.position());
            const int to = std::min(end, fragment.position() + fragment.length());
            if (from < to)
                pieces.append({from, to, fragment.charFormat().fontPointSize()});
        }
    }
    // Every change inside the edit block is a single undo step.
    cursor.beginEditBlock();
    // A cursor of its own, so the user's selection stays as it is.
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

// Each run of the selection changed on its own: for what a merge can't do,
// taking a property off.
void eachRun(QTextEdit *editor, const std::function<void(QTextCharFormat &)> &change)
{
    QTextCursor cursor = editor->textCursor();
    if (!cursor.hasSelection()) {
        QTextCharFormat format = editor->currentCharFormat();
        change(format);
        // setCurrentCharFormat replaces the whole format, so a property taken off stays off.
        editor->setCurrentCharFormat(format);
        return;
    }
    const int start = cursor.selectionStart();
    const int end = cursor.selectionEnd();
    struct Piece { int from, to; QTextCharFormat format; };
    QList<Piece> pieces;
    for (QTextBlock block = editor->document()->findBlock(start); block.isValid() && block.position() < end;
         block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const int from = std::max(start, fragment.position());
            const int to = std::min(end, fragment.position() + fragment.length());
            if (from < to)
                pieces.append({from, to, fragment.charFormat()});
        }
    }
    cursor.beginEditBlock();
    QTextCursor run(editor->document());
    for (Piece &piece : pieces) {
        change(piece.format);
        run.setPosition(piece.from);
        run.setPosition(piece.to, QTextCursor::KeepAnchor);
        // The piece's format is written whole, not merged, so a cleared property stays cleared
        // while the rest of the run's format is kept.
        run.setCharFormat(piece.format);
    }
    cursor.endEditBlock();
}

void align(QTextEdit *editor, Qt::Alignment alignment)
{
    QTextCursor cursor = editor->textCursor();
    QTextBlockFormat format;
    // Only the alignment is merged, into every block the selection touches; the other block
    // properties stay.
    format.setAlignment(alignment);
    cursor.mergeBlockFormat(format);
}

// A list of the style for the paragraphs the selection touches; the same
// style again takes them out of it.
void list(QTextEdit *editor, QTextListFormat::Style style)
{
    QTextCursor cursor = editor->textCursor();
    cursor.beginEditBlock();
    // Only when the caret's list has the same style are the paragraphs taken out; any other case
    // makes a new list.
    if (QTextList *current = cursor.currentList(); current && current->format().style() == style) {
        // The last block is fixed before the loop, which stops once it has been handled.
        const QTextBlock last = editor->document()->findBlock(cursor.selectionEnd());
        for (QTextBlock block = editor->document()->findBlock(cursor.selectionStart()); block.isValid();
             block = block.next()) {
            if (QTextList *in = block.textList())
                in->remove(block);
            QTextBlockFormat plain = block.blockFormat();
            // The indent goes back to 0 along with leaving the list.
            plain.setIndent(0);
            QTextCursor(block).setBlockFormat(plain);
            if (block == last)
                break;
        }
    } else {
        QTextListFormat format;
        format.setStyle(style);
        // New lists start one indent level in.
        format.setIndent(1);
        cursor.createList(format);
    }
    cursor.endEditBlock();
}

// The format at the caret, as the checked actions show it.
struct Shown
{
    QAction *bold, *italic, *underline, *strike, *left, *center, *right, *bullets, *numbers;

    void update(const QTextEdit *editor) const
    {
        const QTextCursor cursor = editor->textCursor();
        const QTextCharFormat chars = editor->currentCharFormat();
        // Bold counts as checked at Bold weight or heavier.
        bold->setChecked(chars.fontWeight() >= QFont::Bold);
        italic->setChecked(chars.fontItalic());
        underline->setChecked(chars.fontUnderline());
        strike->setChecked(chars.fontStrikeOut());
        const Qt::Alignment alignment = cursor.blockFormat().alignment();
        // Centre wins; right only when not centred; left when neither and not justified, so
        // justified text checks none of them, and alignment 0 checks left.
        center->setChecked(alignment & Qt::AlignHCenter);
        right->setChecked((alignment & Qt::AlignRight) && !(alignment & Qt::AlignHCenter));
        left->setChecked(!center->isChecked() && !right->isChecked() && !(alignment & Qt::AlignJustify));
        const QTextList *list = cursor.currentList();
        bullets->setChecked(list && list->format().style() == QTextListFormat::ListDisc);
        numbers->setChecked(list && list->format().style() == QTextListFormat::ListDecimal);
    }
};

QColor colorOf(const QBrush &brush)
{
    // No brush gives an invalid colour.
    return brush.style() == Qt::NoBrush ? QColor() : brush.color();
}

} // namespace

void setTextColor(QTextEdit *editor, const QColor &color)
{
    mergeChars(editor, [color](QTextCharFormat &f, const QTextCharFormat &) { f.setForeground(color); });
}

void setHighlight(QTextEdit *editor, const QColor &color)
{
    if (color.isValid())
        mergeChars(editor, [color](QTextCharFormat &f, const QTextCharFormat &) { f.setBackground(color); });
    else
        eachRun(editor, [](QTextCharFormat &f) { f.clearBackground(); });
}

QColor textColorAt(const QTextEdit *editor)
{
    const QTextCharFormat format = editor->currentCharFormat();
    // No colour set gives an invalid colour, and each caller picks its own starting colour.
    return format.hasProperty(QTextFormat::ForegroundBrush) ? colorOf(format.foreground()) : QColor();
}

QColor highlightAt(const QTextEdit *editor)
{
    const QTextCharFormat format = editor->currentCharFormat();
    return format.hasProperty(QTextFormat::BackgroundBrush) ? colorOf(format.background()) : QColor();
}

void fillFormatMenu(QMenu *menu, RichTextBox *editor, const std::function<QString(const QString &)> &askHref,
                    const AskColor &askColor)
{
    auto add = [menu](const char *name, const QString &text, const QKeySequence &keys, auto run) {
        // The action belongs to the menu, and its command runs with the menu as context.
        QAction *action = menu->addAction(text, menu, run);
        action->setObjectName(QLatin1String(name));
        action->setShortcut(keys);
        return action;
    };
    // Filled in below; the lambdas further down copy it by value, so they must come after all nine
    // actions are set.
    Shown shown{};
    shown.bold = add("mnu_bold", QStringLiteral("太字"), QKeySequence::Bold, [editor] {
        mergeChars(editor, [](QTextCharFormat &f, const QTextCharFormat &now) {
            // Decided from cursor.charFormat() alone, so a mixed selection becomes all bold or all
            // normal; italic, underline and strike-through work the same way.
            f.setFontWeight(now.fontWeight() >= QFont::Bold ? QFont::Normal : QFont::Bold);
        });
    });
    shown.italic = add("mnu_italic", QStringLiteral("斜体"), QKeySequence::Italic, [editor] {
        mergeChars(editor, [](QTextCharFormat &f, const QTextCharFormat &now) { f.setFontItalic(!now.fontItalic()); });
    });
    shown.underline = add("mnu_underline", QStringLiteral("下線"), QKeySequence::Underline, [editor] {
        mergeChars(editor, [](QTextCharFormat &f, const QTextCharFormat &now) { f.setFontUnderline(!now.fontUnderline()); });
    });
    shown.strike = add("mnu_strike", QStringLiteral("取り消し線"), QKeySequence(), [editor] {
        mergeChars(editor, [](QTextCharFormat &f, const QTextCharFormat &now) { f.setFontStrikeOut(!now.fontStrikeOut()); });
    });
    menu->addSeparator();
    add("mnu_bigger", QStringLiteral("大きく"), QKeySequence(Qt::CTRL | Qt::Key_BracketRight), [editor] { resize(editor, 1.125); });
    add("mnu_smaller", QStringLiteral("小さく"), QKeySequence(Qt::CTRL | Qt::Key_BracketLeft), [editor] { resize(editor, 1 / 1.125); });
    menu->addSeparator();
    add("mnu_text_color", QStringLiteral("文字の色..."), QKeySequence(), [editor, askColor] {
        const QColor now = textColorAt(editor);
        // Without askColor, nothing changes.
        const QColor color = askColor ? askColor(now.isValid() ? now : editor->palette().text().color(),
                                                 QStringLiteral("文字の色"))
                                      : QColor();
        if (color.isValid())
            setTextColor(editor, color);
    });
    add("mnu_highlight", QStringLiteral("蛍光ペン..."), QKeySequence(), [editor, askColor] {
        const QColor now = highlightAt(editor);
        const QColor color = askColor ? askColor(now.isValid() ? now : QColor(Qt::yellow), QStringLiteral("蛍光ペン"))
                                      : QColor();
        if (color.isValid())
            setHighlight(editor, color);
    });
    menu->addSeparator();
    // AlignAbsolute keeps left and right as they are under a right-to-left layout.
    shown.left = add("mnu_left", QStringLiteral("左揃え"), QKeySequence(), [editor] { align(editor, Qt::AlignLeft | Qt::AlignAbsolute); });
    shown.center = add("mnu_center", QStringLiteral("中央揃え"), QKeySequence(), [editor] { align(editor, Qt::AlignHCenter); });
    shown.right = add("mnu_right", QStringLiteral("右揃え"), QKeySequence(), [editor] { align(editor, Qt::AlignRight | Qt::AlignAbsolute); });
    menu->addSeparator();
    shown.bullets = add("mnu_bullets", QStringLiteral("箇条書き"), QKeySequence(), [editor] { list(editor, QTextListFormat::ListDisc); });
    shown.numbers = add("mnu_numbers", QStringLiteral("番号付き"), QKeySequence(), [editor] { list(editor, QTextListFormat::ListDecimal); });
    menu->addSeparator();
    add("mnu_link", QStringLiteral("リンク..."), QKeySequence(Qt::CTRL | Qt::Key_K), [editor, askHref] {
        const QString href = askHref(editor->linkAtCursor());
        // A null answer means cancelled; any other answer is trimmed and passed to setLink.
        if (!href.isNull())
            editor->setLink(href.trimmed());
    });

    for (QAction *action : {shown.bold, shown.italic, shown.underline, shown.strike, shown.left, shown.center,
                            shown.right, shown.bullets, shown.numbers}) {
        action->setCheckable(true);
        // A trigger toggles the check before the command runs: the command
        // decides, from the text, and the check follows what it did.
        QObject::connect(action, &QAction::triggered, menu, [shown, editor] { shown.update(editor); });
    }
    const auto update = [shown, editor] { shown.update(editor); };
    QObject::connect(editor, &QTextEdit::currentCharFormatChanged, menu, update);
    QObject::connect(editor, &QTextEdit::cursorPositionChanged, menu, update);
    QObject::connect(editor, &QTextEdit::textChanged, menu, update);
    // Run once, so the checks match the editor from the start.
    update();
}
