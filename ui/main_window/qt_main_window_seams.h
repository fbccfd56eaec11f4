/*
 * QtFontDialog opens the standard font dialog over a given parent; DialogWindows opens the
 * settings and About windows and, through a guarded pointer, remembers which settings window it
 * has already connected.
 */
#pragma once

#include "main_window_seams.h"

#include <QPointer>

class AutoSaveDialog;
class QWidget;

class QtFontDialog : public FontDialog
{
public:
    explicit QtFontDialog(QWidget *parent) : parent_(parent) {}
    bool chooseFont(QFont *font) override;

private:
    QWidget *parent_;
};

class DialogWindows : public SecondaryWindows
{
public:
    void showSettings(QObject *context, std::function<void()> applied) override;
    void showAbout() override;

private:
    QPointer<AutoSaveDialog> connected_;  // the settings window already told whom to call
};
