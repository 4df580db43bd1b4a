#include <string>
#include <vector>

#include <QApplication>

#include "program/ProgramEntry.h"
#include "program/cli/CommandLine.h"
#include "app/qt/QtLook.h"

int main(int argc, char* argv[]) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  // The command line needs no display: Qt is not started for it at all.
  if (isCommandLine(arguments)) return runCommandLine(arguments);
  // Only our own first argument counts: Qt is not handed the command line to take options from.
  int qtArgumentCount = 1;
  QApplication application(qtArgumentCount, argv);
  useClassicLook();
  runEntry(arguments);
  return 0;
}
