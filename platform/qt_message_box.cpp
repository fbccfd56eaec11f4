/*
 * Shows a modal message box over parent_, choosing the icon and buttons from the style bits, and
 * answers Ok unless Cancel closed it.
 */
#include "qt_message_box.h"

#include <QMessageBox>

int QtMessageBox::show(const QString &text, const QString &title, int style)
{
    QMessageBox box(parent_);
    box.setWindowTitle(title);
    box.setText(text);
    // Bits 0x70 pick the icon and bits 0x0f the buttons.
    switch (style & 0x70) {
    case Warning: box.setIcon(QMessageBox::Warning); break;
    case Information: box.setIcon(QMessageBox::Information); break;
    default: box.setIcon(QMessageBox::NoIcon); break;
    }
    if ((style & 0x0f) == OkCancel) {
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        box.setEscapeButton(QMessageBox::Cancel);
    } else {
        box.setStandardButtons(QMessageBox::Ok);
    }
    box.setDefaultButton(QMessageBox::Ok);
    return box.exec() == QMessageBox::Cancel ? Cancel : Ok;
}
