#pragma once

#include <QtGlobal>

// How often the auto-saver writes, in ticks of its one-second clock: one
// setting for every window of the program, written by the settings window.
// Each start begins at five minutes, unless the user asked the settings
// window to remember their choice for the next start.
struct AutoSaveSettings
{
    static constexpr qint32 default_save_limit = 300;

    qint32 save_limit = default_save_limit;
    bool remember = false;

    // The settings of this run, which all its windows share.
    static AutoSaveSettings &program();

    // From and to the user's settings: the limit is read back only when the
    // user asked for it to be remembered.
    void load();
    void store() const;
};
