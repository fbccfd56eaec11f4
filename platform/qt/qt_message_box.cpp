/*
 * Shows modal boxes over parent_. show turns a style bit field into an icon and either OK alone or
 * OK and Cancel, answering Cancel only when Cancel closed the box. choose adds the caller's
 * buttons and answers the index of the one clicked.
 */
#include "qt_message_box.h"

#include <QMessageBox>
#include <QPushButton>

int QtMessageBox::show(const QString &text, const QString &title, int style)
{
    QMessageBox box(parent_);
    box.setWindowTitle(title);
    box.setText(text);
    // Bits 0x70 choose the icon and bits 0x0f the buttons; any other icon value shows no icon.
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

int QtMessageBox::choose(const QString &text, const QString &title, const QStringList &buttons)
{
    QMessageBox box(parent_);
    box.setWindowTitle(title);
    box.setText(text);
    box.setIcon(QMessageBox::Warning);
    QList<QAbstractButton *> made;
    for (qsizetype i = 0; i < buttons.size(); ++i) {
        const bool last = i + 1 == buttons.size();
        made << box.addButton(buttons[i], last ? QMessageBox::RejectRole : QMessageBox::AcceptRole);
    }
    if (!made.isEmpty()) {
        box.setDefaultButton(qobject_cast<QPushButton *>(made.first()));
        box.setEscapeButton(made.last());
    }
    box.exec();
    const qsizetype answer = made.indexOf(box.clickedButton());
    // A box closed without a click answers the last index, which is the rejecting escape button's;
    // an empty list answers -1.
    return answer < 0 ? int(buttons.size()) - 1 : int(answer);
}
