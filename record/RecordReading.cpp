/*
 * Splits the record file's bytes into lines numbered from 1 and parses each line that carries a
 * "previous" text as a record. It then walks the records in order and checks each "previous"
 * against the hash of the record line before it. readRecordFile only loads the bytes,
 * readRecordBytes does the splitting, and checkChain works on the result of either.
 */
#include "RecordReading.h"

#include <fstream>
#include <iterator>
#include <system_error>

#include "RecordChain.h"

RecordFileRead readRecordBytes(std::string_view bytes) {
  RecordFileRead read;
  read.opened = true;
  std::size_t number = 0;
  std::size_t begin = 0;
  while (begin < bytes.size()) {
    std::size_t end = bytes.find('\n', begin);
    if (end == std::string_view::npos) {
      read.lastLineUnended = true;
      end = bytes.size();
    }
    RecordLineRead line;
    line.number = ++number;
    line.text = std::string(bytes.substr(begin, end - begin));
    if (!line.text.empty() && line.text.back() == '\r') line.text.pop_back();  // an editor's CRLF
    // The final unended line is never parsed as a record, because it may still be being written,
    // so checkChain counts it among the skipped lines.
    if (previousOf(line.text) && !read.lastLineUnended) {
      line.record = nlohmann::ordered_json::parse(line.text, nullptr, false);
    }
    read.lines.push_back(std::move(line));
    begin = end + 1;
  }
  return read;
}

RecordFileRead readRecordFile(const std::filesystem::path& file) {
  std::error_code error;
  if (!std::filesystem::exists(file, error)) {
    RecordFileRead none;
    none.problem = "nothing has been recorded yet (" + file.string() + " does not exist)";
    return none;
  }
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    RecordFileRead none;
    none.problem = "cannot read " + file.string();
    return none;
  }
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return readRecordBytes(bytes);
}

ChainVerdict checkChain(const RecordFileRead& file) {
  ChainVerdict verdict;
  std::string expected(kFirstPrevious);
  std::size_t lastRecordLine = 0;
  for (const RecordLineRead& line : file.lines) {
    if (!line.record) {
      verdict.skippedLines.push_back(line.number);
      continue;
    }
    ++verdict.records;
    // Only the first mismatch is kept, and expected still moves on to each record's own hash.
    if (line.record->at("previous").get<std::string>() != expected && verdict.intact) {
      verdict.intact = false;
      verdict.brokenLine = line.number;
      verdict.lineBefore = lastRecordLine;
    }
    expected = lineHash(line.text);
    lastRecordLine = line.number;
  }
  return verdict;
}
