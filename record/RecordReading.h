#pragma once
// Reading the record file back: its lines with their numbers, which of them are records, and
// whether every record follows from the one before it.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

struct RecordLineRead {
  std::size_t number = 0;  // from 1, as an editor counts them
  std::string text;        // without the line end
  // The record, or nothing for a line that is not one (cut short by a crash, foreign, damaged).
  std::optional<nlohmann::ordered_json> record;
};

struct RecordFileRead {
  bool opened = false;  // false: no file (nothing recorded yet) or unreadable, see `problem`
  std::string problem;
  std::vector<RecordLineRead> lines;
  bool lastLineUnended = false;  // a line cut short at the end (a crash, or a record being written)
};

RecordFileRead readRecordFile(const std::filesystem::path& file);
// The same from the file's bytes.
RecordFileRead readRecordBytes(std::string_view bytes);

struct ChainVerdict {
  bool intact = true;
  // When not intact: the first record that does not follow, and the record before it (0 when it
  // should have been the first).
  std::size_t brokenLine = 0;
  std::size_t lineBefore = 0;
  std::size_t records = 0;
  std::vector<std::size_t> skippedLines;  // lines that are no record
};

ChainVerdict checkChain(const RecordFileRead& file);
