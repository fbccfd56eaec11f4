#include "qt_main_window_seams.h"

#include "form2.h"
#include "form3.h"

#include <QFontDialog>

bool QtFontDialog::chooseFont(QFont *font)
{
    // The dialog opens on the program's default font, not the editor's.
    bool ok = false;
    const QFont chosen = QFontDialog::getFont(&ok, QFont(), parent_);
    if (ok)
        *font = chosen;
    return ok;
}

void DialogWindows::showSettings(QObject *context, std::function<void()> applied)
{
    Form3 *form = Form3::showForm();
    // Pressing the button again raises the same window: one call per close.
    if (form != connected_) {
        connected_ = form;
        QObject::connect(form, &Form3::applied, context, std::move(applied));
    }
}

void DialogWindows::showAbout()
{
    Form2::showForm();
}
