#pragma once

#include <cmath>

// Window and control sizes of the design are in twips: 1440 to the inch,
// 15 to one logical pixel at 96 dots per inch.
constexpr int twips_per_pixel = 15;

constexpr int pixelsToTwips(int pixels) { return pixels * twips_per_pixel; }
inline int twipsToPixels(double twips) { return int(std::lround(twips / twips_per_pixel)); }
