#pragma once
// The `history` command: shows the record of updates, or checks that it was not edited.
//
//   runHistory(options, std::cout, std::cerr) returns the process's exit code:
//     0  the records were shown, or the check found the file intact (or nothing recorded yet);
//     1  the check found a record that does not follow from the one before it;
//     2  the file exists but cannot be read.
//   Notes (a line that is no record, skipped; a line cut short at the end) go to `err`; `out` holds
//   only what was asked for, so a script can read it.
//
// Options (the command line maps them one to one):
//   --check           HistoryOptions::check
//   --last N          HistoryOptions::last: the newest N of the records that pass the filters
//   --port COM3       HistoryOptions::port         (filters compare whole texts, letter case aside)
//   --designation X   HistoryOptions::designation
//   --result done     HistoryOptions::result       (done, failed, interrupted)
//   --csv / --json    HistoryOptions::format: CSV for a spreadsheet (UTF-8 with a byte-order mark,
//                     a header row, RFC 4180 quoting, CRLF line ends), or JSON Lines (each record as
//                     it is stored); the default is a table, newest last.
//   --file PATH       HistoryOptions::file (default: defaultRecordFile())

#include <cstddef>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>

struct HistoryOptions {
  enum class Format { Table, Csv, Json };
  std::filesystem::path file;  // empty: defaultRecordFile()
  bool check = false;
  Format format = Format::Table;
  std::optional<std::size_t> last;
  std::string port;
  std::string designation;
  std::string result;
};

int runHistory(const HistoryOptions& options, std::ostream& out, std::ostream& err);
