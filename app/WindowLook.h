#pragma once
// The classic look the window was drawn for, as numbers every toolkit turns into its own fonts
// and colours.

#include <cstdint>
#include <optional>

// Font height from a point size: (points x dots per inch + 36) / -72, truncating toward zero.
// Negative: the character height in pixels, without the internal leading.
int fontHeight(int points, int dotsPerInch);

// The face every control's font asks for.
inline constexpr const char* kClassicFontFace = "MS Sans Serif";

// A colour value whose top byte is 0xFF names a system colour by its low byte (5 window,
// 15 button face, 16 button shadow, 22 3-D light); that index, or none for a plain 0x00BBGGRR.
std::optional<int> systemColourIndex(std::uint32_t colourValue);
