/*
 * Converts between the program's Windows-1251 strings and wide strings through UTF-16, and reads a
 * window's whole text.
 */
#include "Win32Text.h"

#include "elements/Cp1251.h"

std::wstring wideFromCp1251(const std::string& cp1251) {
  const std::u16string wide = utf16FromCp1251(cp1251);
  return {wide.begin(), wide.end()};
}

std::string cp1251FromWide(const std::wstring& wide) {
  return cp1251FromUtf16(std::u16string(wide.begin(), wide.end()));
}

std::wstring textOf(HWND window) {
  const int length = GetWindowTextLengthW(window);
  std::wstring text(std::size_t(length) + 1, L'\0');
  const int copied = GetWindowTextW(window, text.data(), length + 1);
  // A failed or empty read leaves an empty string.
  text.resize(std::size_t(copied > 0 ? copied : 0));
  return text;
}
