#include "WindowLook.h"

// For example, 8 points at 96 dpi gives (768 + 36) / -72 = -11.
int fontHeight(int points, int dotsPerInch) { return (points * dotsPerInch + 36) / -72; }

std::optional<int> systemColourIndex(std::uint32_t colourValue) {
  if ((colourValue >> 24) != 0xFF) return std::nullopt;
  return int(colourValue & 0xFF);
}
