/*
 * Creates and destroys message-only windows of the calling thread whose window procedure finds its
 * owner object through GWLP_USERDATA; the Win32 message loop and the UI thread bridge both build
 * on it.
 */
#include "MessageWindow.h"

HWND createMessageWindow(const wchar_t* className, WNDPROC procedure, void* owner) {
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = procedure;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.lpszClassName = className;
  RegisterClassExW(&windowClass);  // fails harmlessly once the class exists
  const HWND window = CreateWindowExW(0, className, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                      GetModuleHandleW(nullptr), nullptr);
  SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(owner));
  return window;
}

void destroyMessageWindow(HWND window) {
  // Clearing the owner first makes any message that still reaches the procedure during destruction
  // see a null owner and go to DefWindowProcW.
  SetWindowLongPtrW(window, GWLP_USERDATA, 0);
  DestroyWindow(window);
}
