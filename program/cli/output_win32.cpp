#include <windows.h>

#include "Output.h"
#include "elements/WindowsText.h"

namespace {

HANDLE handleOf(int stream) { return GetStdHandle(stream == 2 ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE); }

bool isConsole(HANDLE handle) {
  DWORD mode = 0;
  return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode);
}

}  // namespace

// A console redraws lines only when it follows escape codes (Windows 10 and later, once asked);
// an older one gets plain lines instead of the codes shown as text.
bool Output::takesRedrawnLines(int stream) {
  const HANDLE handle = handleOf(stream);
  DWORD mode = 0;
  if (!isConsole(handle) || !GetConsoleMode(handle, &mode)) return false;
  return SetConsoleMode(handle, mode | ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING) &&
         GetConsoleMode(handle, &mode) && (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING);
}

// A console takes UTF-16 whatever its code page; a file or a pipe gets the UTF-8 bytes as they are.
bool Output::writeWhole(int stream, const std::string& text) {
  const HANDLE handle = handleOf(stream);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return false;
  if (isConsole(handle)) {
    const std::wstring wide = wideFromUtf8(text);
    for (std::size_t done = 0; done < wide.size();) {
      DWORD written = 0;
      if (!WriteConsoleW(handle, wide.data() + done, static_cast<DWORD>(wide.size() - done), &written, nullptr) ||
          written == 0)
        return false;
      done += written;
    }
    return true;
  }
  for (std::size_t done = 0; done < text.size();) {
    DWORD written = 0;
    if (!WriteFile(handle, text.data() + done, static_cast<DWORD>(text.size() - done), &written, nullptr) ||
        written == 0)
      return false;  // ERROR_NO_DATA / ERROR_BROKEN_PIPE: the reader has gone
    done += written;
  }
  return true;
}
