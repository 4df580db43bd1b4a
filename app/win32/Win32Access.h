#pragma once
// The native windows behind the window's elements, for tests, which drive and inspect them with
// window messages as a user's input would.

#include <windows.h>

class THIControl;
class THISimpleForm;

HWND win32Handle(const THISimpleForm& form);
HWND win32Handle(const THIControl& control);
// Where the control takes the keyboard focus (the field inside a combo box).
HWND win32FocusHandle(const THIControl& control);
