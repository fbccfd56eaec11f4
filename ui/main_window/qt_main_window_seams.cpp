#include "qt_main_window_seams.h"

#include "about_box.h"
#include "auto_save_dialog.h"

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
    AutoSaveDialog *form = AutoSaveDialog::showForm();
    // Pressing the button again raises the same window: one call per close.
    if (form != connected_) {
        connected_ = form;
        QObject::connect(form, &AutoSaveDialog::applied, context, std::move(applied));
    }
}

void DialogWindows::showAbout()
{
    AboutBox::showForm();
}
