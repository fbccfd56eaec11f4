#pragma once

class QMenu;
class QTextEdit;

// 書式: bold, italic, underline and strike-through (Ctrl+B, Ctrl+I, Ctrl+U),
// bigger and smaller (Ctrl+], Ctrl+[), left, centre and right, bulleted
// and numbered lists, for the selection (or the paragraphs it touches, or
// what is typed next). Each is one step for undo, and is saved like any
// other format of the page.
void fillFormatMenu(QMenu *menu, QTextEdit *editor);
