#pragma once

#include "main_window_seams.h"

#include <QPointer>

class Form3;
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
    QPointer<Form3> connected_;  // the settings window already told whom to call
};
