#pragma once
// Texts as Windows takes them: UTF-16 for the ...W functions, made from the program's
// Windows-1251 texts by our own table, so the system's code page never matters.

#include <string>

#include <windows.h>

// UTF-8 to and from UTF-16, the serial link's own conversion.
#include "elements/WindowsText.h"

std::wstring wideFromCp1251(const std::string& cp1251);
std::string cp1251FromWide(const std::wstring& wide);
// The whole text a window holds (WM_GETTEXT).
std::wstring textOf(HWND window);
