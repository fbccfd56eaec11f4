#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QRect>

class QLabel;
class QWidget;

// What the two small windows share: sizes given in twips, the labels of the
// design, its Japanese user-interface font and the program's icon.
namespace dialog_look {

int pixels(int twips);
QRect rect(int left, int top, int width, int height);

// A left-aligned, borderless label at its place in the design.
QLabel *label(QWidget *parent, const char *name, const QString &text,
              int left, int top, int width, int height);

void setBackground(QWidget *widget, const QColor &colour);

// Grows a label that is too small for its text in this desktop's face, so
// nothing is cut off; a label that fits keeps the design's size.
void growToText(QLabel *label);

// The design's Gothic face at the given size, falling back to the Japanese
// faces found on this desktop.
QFont designFont(double points);

// The windows' own font: the design's user-interface font, the Gothic face at
// 9 points.
QFont windowFont();

QIcon programIcon();

} // namespace dialog_look
