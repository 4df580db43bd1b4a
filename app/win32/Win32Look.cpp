/*
 * Turns the program's colour values into COLORREFs and keeps one GDI font per size and weight and
 * one brush per colour value, handing the same handle back on every later request. System colours
 * go through GetSysColor and the system's own brushes, which the destructor leaves alone while
 * deleting everything the cache created.
 */
#include "Win32Look.h"

#include "app/WindowLook.h"
#include "app/win32/Win32Text.h"

int screenDotsPerInch() {
  HDC screen = GetDC(nullptr);
  // A screen context that cannot be had, or a non-positive reading, falls back to 96, the usual
  // screen resolution.
  const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
  if (screen) ReleaseDC(nullptr, screen);
  return dpi > 0 ? dpi : 96;
}

COLORREF colourRef(std::uint32_t value) {
  if (const std::optional<int> system = systemColourIndex(value)) return GetSysColor(*system);
  // Only the low three bytes (red, green, blue) belong in a COLORREF, so the top byte is cleared.
  return COLORREF(value & 0x00FFFFFF);
}

LookCache::~LookCache() noexcept {
  for (auto& [key, font] : fonts_) DeleteObject(font);
  for (auto& [key, brush] : brushes_)
    if (!systemColourIndex(key)) DeleteObject(brush);
}

HFONT LookCache::font(int points, bool bold) {
  const auto key = std::make_pair(points, bold);
  if (auto found = fonts_.find(key); found != fonts_.end()) return found->second;
  const std::wstring face = wideFromCp1251(kClassicFontFace);
  HFONT made = CreateFontW(fontHeight(points, screenDotsPerInch()), 0, 0, 0, bold ? FW_BOLD : FW_NORMAL,
                           FALSE, FALSE, FALSE, RUSSIAN_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                           DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, face.c_str());
  fonts_[key] = made;
  return made;
}

HBRUSH LookCache::brush(std::uint32_t colourValue) {
  if (auto found = brushes_.find(colourValue); found != brushes_.end()) return found->second;
  const std::optional<int> system = systemColourIndex(colourValue);
  HBRUSH made = system ? GetSysColorBrush(*system) : CreateSolidBrush(colourRef(colourValue));
  brushes_[colourValue] = made;
  return made;
}
