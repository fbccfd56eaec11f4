#pragma once

#include <QString>

#include <functional>

class QMenu;
class QTextEdit;

// 書式: bold, italic, underline and strike-through (Ctrl+B, Ctrl+I, Ctrl+U),
// bigger and smaller (Ctrl+], Ctrl+[), left, centre and right, bulleted
// and numbered lists, for the selection (or the paragraphs it touches, or
// what is typed next). Each is one step for undo, and is saved like any
// other format of the page.
// リンク... (Ctrl+K) asks for the address with askHref (given the link the
// selection has now; an empty answer takes the link off, a cancel is a
// null string).
class RichTextBox;
void fillFormatMenu(QMenu *menu, RichTextBox *editor,
                    const std::function<QString(const QString &current)> &askHref);
