#pragma once

#include <QString>

// The program's own state (locks, recovery files, earlier versions):
// $XDG_STATE_HOME/petario, by default ~/.local/state/petario.
QString stateFolder();
