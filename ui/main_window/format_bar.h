#pragma once

#include "format_menu.h"

class QMenu;
class QToolBar;
class QToolButton;
class RichTextBox;

// The toolbar's second row: the 書式 menu's actions as buttons (bold,
// italic, underline, strike-through, bigger, smaller, the alignments and
// the lists, checked as in the menu), and two colour buttons. A colour
// button gives the selection the colour it shows; its arrow drops down a
// few colours, その他の色... (askColor) and, for the highlight, なし.
void fillFormatBar(QToolBar *bar, const QMenu *formatMenu, RichTextBox *editor, const AskColor &askColor);

// The colour buttons, by the object names "text_color" and "highlight".
QToolButton *formatBarColorButton(const QToolBar *bar, const char *name);
