#include "ConsoleAttachment.h"

#include <windows.h>

#include <cstdio>

namespace {

bool usable(HANDLE handle) { return handle != nullptr && handle != INVALID_HANDLE_VALUE; }

// Points one standard stream at the console, both for the system's handle and for the C library's
// FILE, unless the parent had already given the program a file or pipe there.
void pointAtConsole(DWORD which, FILE* stream) {
  if (usable(GetStdHandle(which))) return;
  const HANDLE console = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                     nullptr, OPEN_EXISTING, 0, nullptr);
  if (!usable(console)) return;
  SetStdHandle(which, console);
  [[maybe_unused]] FILE* reopened = std::freopen("CONOUT$", "w", stream);
}

}  // namespace

void useParentConsole() {
  if (!AttachConsole(ATTACH_PARENT_PROCESS)) return;
  pointAtConsole(STD_OUTPUT_HANDLE, stdout);
  pointAtConsole(STD_ERROR_HANDLE, stderr);
}
