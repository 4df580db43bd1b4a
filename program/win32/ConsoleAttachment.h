#pragma once
// A window program given command-line arguments runs them in the console it was started from:
// the program is attached to the parent's console, and standard output and error that the parent
// did not redirect are pointed at it. A parent without a console (Explorer, a shortcut) leaves the
// output nowhere; the exit code still reaches a caller that waits. cmd.exe does not wait for a
// window program, so tarvenmolix-bootloader-cli.exe is what users type.

void useParentConsole();
