#pragma once
// Looking at the Win32 window as Windows holds it, and letting the UI thread take its messages;
// a main-window unit built as the program builds it (hidden, dispatch off).

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include <windows.h>
#include <commctrl.h>

#include "program/hiSimpleForm_24C8870.h"
#include "app/win32/Win32Access.h"
#include "elements/Cp1251.h"

inline std::string cp1251(const char* utf8) { return cp1251FromUtf8(utf8); }

// Dispatches what is queued for this thread now.
void pumpMessages();
// Dispatches this thread's messages until `condition` holds or the timeout has passed.
bool pumpUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout);

std::string classNameOf(HWND window);
std::string windowTextOf(HWND window);  // WM_GETTEXT, as UTF-8
PixelRect placeInParent(HWND window);   // the window's outer rectangle in its parent's client area
bool hasStyle(HWND window, DWORD style);

class Win32UnitFixture : public testing::Test {
 protected:
  void SetUp() override { unit = std::make_unique<TClassSimpleForm_24C8870>(); }
  void TearDown() override {
    unit.reset();
    pumpMessages();
  }
  TClassSimpleForm_24C8870& u() { return *unit; }
  HWND window() { return win32Handle(u().mainWindow()); }

  std::unique_ptr<TClassSimpleForm_24C8870> unit;
};
