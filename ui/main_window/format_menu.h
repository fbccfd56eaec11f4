#pragma once

#include <QColor>
#include <QString>

#include <functional>

class QMenu;
class QTextEdit;
class RichTextBox;

// 書式: bold, italic, underline and strike-through (Ctrl+B, Ctrl+I, Ctrl+U),
// bigger and smaller (Ctrl+], Ctrl+[), 文字の色... and 蛍光ペン..., left,
// centre and right, bulleted and numbered lists, for the selection (or the
// paragraphs it touches, or what is typed next). Each is one step for undo,
// and is saved like any other format of the page. Bold to strike-through,
// the alignments and the lists show, checked, what the caret is in; the
// format bar's buttons are the same actions.
// リンク... (Ctrl+K) asks for the address with askHref (given the link the
// selection has now; an empty answer takes the link off, a cancel is a
// null string). The colours are asked with askColor (given the colour now
// and the dialog's title; an invalid colour is a cancel).
using AskColor = std::function<QColor(const QColor &current, const QString &title)>;
void fillFormatMenu(QMenu *menu, RichTextBox *editor,
                    const std::function<QString(const QString &current)> &askHref,
                    const AskColor &askColor = {});

// The colour of the selection's text (or of what is typed next).
void setTextColor(QTextEdit *editor, const QColor &color);
// The selection's highlight; an invalid colour takes it off.
void setHighlight(QTextEdit *editor, const QColor &color);
// The colours at the caret (invalid: none set).
QColor textColorAt(const QTextEdit *editor);
QColor highlightAt(const QTextEdit *editor);
