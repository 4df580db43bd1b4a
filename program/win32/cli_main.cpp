// tarvenmolix-bootloader-cli.exe: the command line as a console program, for cmd.exe, PowerShell
// and scripts. It never opens the window: with no argument it prints the help.

#include <string>
#include <vector>

#include "program/cli/CommandLine.h"
#include "elements/WindowsText.h"

int wmain(int argc, wchar_t* argv[]) {
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) arguments.push_back(utf8FromWide(argv[i]));
  if (arguments.empty()) arguments.push_back("--help");
  return runCommandLine(arguments, "tarvenmolix-bootloader-cli");
}
