#pragma once
// The command line's exit codes, one per class of failure, so that a script can tell what went
// wrong without reading the messages. The same table is printed by --help and kept in the README.

#include <string_view>

enum class ExitCode : int {
  Success = 0,
  OtherFailure = 1,   // the program cannot work at all (its image is missing, a thread would not start)
  Usage = 2,          // unknown command or option, a port named twice, a malformed selector
  PortUnusable = 3,   // no such port, held by another program, no permission, not a serial terminal
  NoDevice = 4,       // nothing answered "VERS", or what answered is not a Tarvenmolix device
  PageRefused = 5,    // the device answered a page with a wrong checksum
  DeviceSilent = 6,   // the device fell silent during the upload
  PortLost = 7,       // the port went away during the upload (adapter pulled out)
  Interrupted = 130,  // Ctrl+C, a closed terminal or SIGTERM
};

// The table as --help prints it.
inline constexpr std::string_view kExitCodeTable =
    "Exit codes:\n"
    "  0    every device succeeded\n"
    "  1    the program cannot work (its firmware image is missing)\n"
    "  2    usage error (unknown command or option, a port named twice)\n"
    "  3    port not found or not usable (held, no permission, not a serial terminal)\n"
    "  4    no device answered, or not a Tarvenmolix device\n"
    "  5    the device refused a page (wrong checksum)\n"
    "  6    the device fell silent during the upload\n"
    "  7    the port was lost during the upload\n"
    "  130  interrupted (Ctrl+C, terminal closed, SIGTERM)\n"
    "With several ports: 0 only when all succeeded; after an interruption 130; otherwise the code\n"
    "of the first port, in the order named, that failed.\n";

// The word JSON Lines and the summary use for a failure class.
inline std::string_view exitCodeName(ExitCode code) {
  switch (code) {
    case ExitCode::Success: return "success";
    case ExitCode::OtherFailure: return "program-failure";
    case ExitCode::Usage: return "usage";
    case ExitCode::PortUnusable: return "port-unusable";
    case ExitCode::NoDevice: return "no-device";
    case ExitCode::PageRefused: return "page-refused";
    case ExitCode::DeviceSilent: return "device-silent";
    case ExitCode::PortLost: return "port-lost";
    case ExitCode::Interrupted: return "interrupted";
  }
  return "unknown";
}

// The `history` command's own codes, as --help prints them.
inline constexpr std::string_view kHistoryExitCodeTable =
    "Exit codes:\n"
    "  0    the records were shown; or --check found the file intact (or nothing recorded yet)\n"
    "  1    --check found a record that does not follow from the one before it (an edit, a\n"
    "       deletion, an inserted line): its line is named\n"
    "  2    usage error, or the record file exists but cannot be read\n";
