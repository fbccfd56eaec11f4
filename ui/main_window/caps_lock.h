#pragma once

#include <optional>

// Whether Caps Lock is on, read from the window system; nothing where it
// can't be known (no X server, another platform).
std::optional<bool> capsLockOn();
