#pragma once

// What the main window's source files share.

#include "twips.h"

namespace {

// Twips to pixels for the layout.
inline int px(int twips)
{
    return twipsToPixels(twips);
}

} // namespace
