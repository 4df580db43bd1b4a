#pragma once
// Looking at the Win32 window as Windows holds it, for the tests of what only Win32 has (window
// classes, styles, fonts).

#include <string>

#include <windows.h>
#include <commctrl.h>

#include "app/WindowTypes.h"
#include "app/win32/Win32Access.h"

std::string classNameOf(HWND window);
std::string windowTextOf(HWND window);  // WM_GETTEXT, as UTF-8
PixelRect placeInParent(HWND window);   // the window's outer rectangle in its parent's client area
bool hasStyle(HWND window, DWORD style);
