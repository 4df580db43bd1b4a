/*
 * Reaches the HWND behind a form or control by casting its native object to the Win32 types; for a
 * control of another type, the reference dynamic_cast throws std::bad_cast.
 */
#include "Win32Access.h"

#include "app/THIControl.h"
#include "app/THISimpleForm.h"
#include "app/win32/Win32Window.h"

HWND win32Handle(const THISimpleForm& form) { return static_cast<Win32Window&>(form.native()).handle(); }

HWND win32Handle(const THIControl& control) {
  return dynamic_cast<const Win32ControlBase&>(control.native()).handle();
}

HWND win32FocusHandle(const THIControl& control) {
  return dynamic_cast<const Win32ControlBase&>(control.native()).focusHandle();
}
