// Positions and widths of the suite's controls are given in twips.
#pragma once

namespace controls {
inline constexpr int kTwipsPerPixel = 15;
}
