#pragma once

#include <QFont>

#include <functional>

class QObject;

// The font dialog of the font command. Answers false when the user
// cancelled; *font is then left alone.
class FontDialog
{
public:
    virtual ~FontDialog() = default;
    virtual bool chooseFont(QFont *font) = 0;
};

// The two windows the main window opens without owning them: the auto-save
// settings and the About box. They may outlive the main window.
class SecondaryWindows
{
public:
    virtual ~SecondaryWindows() = default;
    // Shows the settings window (or brings the open one forward); applied
    // runs when the user closes it with the new limit written, unless
    // context is gone by then.
    virtual void showSettings(QObject *context, std::function<void()> applied) = 0;
    virtual void showAbout() = 0;
};
