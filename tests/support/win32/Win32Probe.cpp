/*
 * Reads back a native window's class name, text, place and style for Win32-only checks, converting
 * wide text to UTF-8.
 */
#include "tests/support/win32/Win32Probe.h"

#include "app/win32/Win32Text.h"

std::string classNameOf(HWND window) {
  wchar_t name[64] = {};
  const int length = GetClassNameW(window, name, 64);
  // A failed call returns zero, which gives an empty name.
  return utf8FromWide(std::wstring(name, std::size_t(length > 0 ? length : 0)));
}

std::string windowTextOf(HWND window) {
  const LRESULT length = SendMessageW(window, WM_GETTEXTLENGTH, 0, 0);
  // One extra character leaves room for the terminator; the copied count then trims it off.
  std::wstring text(std::size_t(length) + 1, L'\0');
  const LRESULT copied = SendMessageW(window, WM_GETTEXT, WPARAM(text.size()), reinterpret_cast<LPARAM>(text.data()));
  text.resize(std::size_t(copied));
  return utf8FromWide(text);
}

PixelRect placeInParent(HWND window) {
  RECT r{};
  GetWindowRect(window, &r);
  MapWindowPoints(HWND_DESKTOP, GetParent(window), reinterpret_cast<POINT*>(&r), 2);
  return {int(r.left), int(r.top), int(r.right - r.left), int(r.bottom - r.top)};
}

// True only when every bit of the given style is set.
bool hasStyle(HWND window, DWORD style) { return (DWORD(GetWindowLongW(window, GWL_STYLE)) & style) == style; }
