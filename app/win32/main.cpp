/*
 * Windows entry point: it converts every argument after the program name from the wide command
 * line to UTF-8 and passes them to runEntry.
 */
#include <string>
#include <vector>

#include <windows.h>
#include <shellapi.h>

#include "app/ProgramEntry.h"
#include "app/win32/Win32Text.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  std::vector<std::string> arguments;
  int count = 0;
  if (LPWSTR* words = CommandLineToArgvW(GetCommandLineW(), &count)) {
    for (int i = 1; i < count; ++i) arguments.push_back(utf8FromWide(words[i]));
    LocalFree(words);
  }
  runEntry(arguments);
  return 0;
}
