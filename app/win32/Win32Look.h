#pragma once
// The classic look on Win32: "MS Sans Serif" by the height formula in the Cyrillic character set,
// and colour values as COLORREFs and brushes. The window owns the fonts and brushes it hands out.

#include <cstdint>
#include <map>
#include <utility>

#include <windows.h>

// The screen's vertical resolution in dots per inch.
int screenDotsPerInch();

// A colour value: 0xFF in the top byte names a system colour by its low byte; anything else is a
// COLORREF already.
COLORREF colourRef(std::uint32_t value);

class LookCache {
 public:
  LookCache() = default;
  ~LookCache() noexcept;
  LookCache(const LookCache&) = delete;
  LookCache& operator=(const LookCache&) = delete;

  // Created once per size and weight. The Cyrillic character set: in the default one, a system
  // whose code page is not 1251 draws the Russian texts as bars.
  HFONT font(int points, bool bold);
  // System colours use the system's own brushes (not to be deleted); others are made once.
  HBRUSH brush(std::uint32_t colourValue);

 private:
  std::map<std::pair<int, bool>, HFONT> fonts_;
  std::map<std::uint32_t, HBRUSH> brushes_;
};
