#include <string>
#include <vector>

#include <windows.h>
#include <shellapi.h>

#include "program/ProgramEntry.h"
#include "program/cli/CommandLine.h"
#include "program/win32/ConsoleAttachment.h"
#include "app/win32/Win32Text.h"
#include "resources/EmbeddedFirmware.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  std::vector<std::string> arguments;
  int count = 0;
  if (LPWSTR* words = CommandLineToArgvW(GetCommandLineW(), &count)) {
    for (int i = 1; i < count; ++i) arguments.push_back(utf8FromWide(words[i]));
    LocalFree(words);
  }
  if (isCommandLine(arguments)) {
    useParentConsole();
    return runCommandLine(arguments);
  }
  try {
    runEntry(arguments);
  } catch (const FirmwareNotCarried& broken) {
    // A program built without its image, or with a damaged one, must say so instead of vanishing:
    // it cannot update anything.
    MessageBoxW(nullptr, wideFromUtf8(broken.what()).c_str(), L"Tarvenmolix bootloader", MB_OK | MB_ICONERROR);
    return 1;
  }
  return 0;
}
