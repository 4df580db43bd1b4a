// The history command: the check names the first record that does not follow from the one before
// (an edit, a deletion, an insertion); the listing filters, keeps the newest N, and skips lines
// that are no record with a note.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <sstream>
#include <vector>

#include "record/History.h"
#include "record/RecordFile.h"
#include "tests/record/RecordFixture.h"

namespace {

using HistoryTest = RecordFolder;

// `getline` drops each '\n' but keeps a '\r'. A last piece without a line end still becomes a
// line, and empty input gives no lines.
std::vector<std::string> splitLines(const std::string& bytes) {
  std::vector<std::string> lines;
  std::istringstream in(bytes);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Every line, the last one included, gets '\n', so `joinLines(splitLines(x))` gives `x` back when
// `x` ends in '\n'.
std::string joinLines(const std::vector<std::string>& lines) {
  std::string bytes;
  for (const std::string& line : lines) bytes += line + "\n";
  return bytes;
}

struct HistoryRun {
  int exitCode;
  std::string out;
  std::string err;
};

// With `check` false the run lists records instead of checking the chain.
HistoryOptions optionsFor(const std::filesystem::path& file, bool check = false) {
  HistoryOptions options;
  options.file = file;
  options.check = check;
  return options;
}

// The filters and the count of a listing.
HistoryOptions shown(std::optional<std::size_t> last, std::string port, std::string designation, std::string result) {
  // `file` and `format` stay unset here; each case fills them in before running.
  HistoryOptions options;
  options.last = last;
  options.port = std::move(port);
  options.designation = std::move(designation);
  options.result = std::move(result);
  return options;
}

// Both streams are captured because cases look for messages in either one.
HistoryRun history(const HistoryOptions& options) {
  std::ostringstream out, err;
  const int exitCode = runHistory(options, out, err);
  return {exitCode, out.str(), err.str()};
}

TEST_F(HistoryTest, CheckNamesTheFirstRecordThatDoesNotFollow) {
  // Five chained records. Each case below rewrites the whole file from `original`.
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(appendRecord(file_, sampleRecord(i)).written);
  const std::vector<std::string> original = splitLines(fileBytes(file_));
  // Each call copies `original`, so one case's change never carries into the next.
  const auto edited = [&](auto change) {
    std::vector<std::string> lines = original;
    change(lines);
    return joinLines(lines);
  };
  const struct {
    const char* name;
    std::string bytes;
    int exitCode;
    std::string said;
  } cases[] = {
      {"intact", joinLines(original), 0, "intact: 5 records\n"},
      {"a result edited", edited([](auto& l) { l[1].replace(l[1].find("failed"), 6, "done\",\"x\":\""); }), 1,
       "line 3 does not follow from line 2"},
      {"one character of the last record's predecessor", edited([](auto& l) { l[3][10] ^= 1; }), 1,
       "line 5 does not follow from line 4"},
      {"a record deleted", edited([](auto& l) { l.erase(l.begin() + 2); }), 1, "line 3 does not follow from line 2"},
      {"the first record deleted", edited([](auto& l) { l.erase(l.begin()); }), 1,
       "line 1 does not follow from the start of the file"},
      {"a copy inserted", edited([](auto& l) { l.insert(l.begin() + 2, l[1]); }), 1,
       "line 3 does not follow from line 2"},
      {"two records swapped", edited([](auto& l) { std::swap(l[2], l[3]); }), 1, "line 3 does not follow from line 2"},
      {"a torn last line", joinLines(original) + original[4].substr(0, 40), 0,
       "intact: 5 records (1 line(s) that are no record skipped)\n"},
      {"a foreign line between records", edited([](auto& l) { l.insert(l.begin() + 1, "# checked by Ivanov"); }), 0,
       "intact: 5 records (1 line(s) that are no record skipped)\n"},
      {"line ends turned into CRLF by an editor", edited([](auto& l) { for (auto& s : l) s += '\r'; }), 0,
       "intact: 5 records\n"},
  };
  for (const auto& c : cases) {
    writeBytes(file_, c.bytes);
    const HistoryRun run = history(optionsFor(file_, true));
    EXPECT_EQ(run.exitCode, c.exitCode) << c.name << ": " << run.out;
    // Only a substring is required, so other text around the verdict is allowed.
    EXPECT_NE(run.out.find(c.said), std::string::npos) << c.name << ": " << run.out;
  }
}

TEST_F(HistoryTest, NothingRecordedYetIsNoFault) {
  // With no file at all, the listing exits 0 and explains itself on stderr.
  const HistoryRun listing = history(optionsFor(file_));
  EXPECT_EQ(listing.exitCode, 0);
  EXPECT_NE(listing.err.find("nothing has been recorded yet"), std::string::npos) << listing.err;
  EXPECT_EQ(history(optionsFor(file_, true)).out, "intact: 0 records\n");
}

TEST_F(HistoryTest, ListingFiltersKeepsTheNewestAndSkipsWhatIsNoRecord) {
  for (int i = 0; i < 8; ++i) ASSERT_TRUE(appendRecord(file_, sampleRecord(i)).written);
  std::vector<std::string> lines = splitLines(fileBytes(file_));
  lines.insert(lines.begin() + 3, "not a record {");
  writeBytes(file_, joinLines(lines));
  // sampleRecord(n): port COM(n%4+1), result done when n%3 == 0, designation "БУ-7" for odd n.
  const struct {
    const char* name;
    HistoryOptions options;
    std::vector<std::string> hosts;  // the records shown, in order
  } cases[] = {
      {"all, oldest first", shown({}, "", "", ""), {"bench-0", "bench-1", "bench-2", "bench-3", "bench-4", "bench-5", "bench-6", "bench-7"}},
      {"the newest three", shown(3, "", "", ""), {"bench-5", "bench-6", "bench-7"}},
      {"by result", shown({}, "", "", "done"), {"bench-0", "bench-3", "bench-6"}},
      {"by port, letter case aside", shown({}, "com2", "", ""), {"bench-1", "bench-5"}},
      {"by designation", shown({}, "", "БУ-7", ""), {"bench-1", "bench-3", "bench-5", "bench-7"}},
      {"filters, then the newest", shown(1, "", "MIRT", "failed"), {"bench-4"}},
      {"nothing passes", shown({}, "COM9", "", ""), {}},
  };
  // Worked case "filters, then the newest": MIRT is even n (0, 2, 4, 6), failed is n % 3 != 0 (2,
  // 4), and the newest one left is bench-4. Port com2 matches n % 4 + 1 == 2, so n = 1 and 5.
  for (const auto& c : cases) {
    // Copied because `cases` is const and `file` and `format` must still be set.
    HistoryOptions options = c.options;
    options.file = file_;
    options.format = HistoryOptions::Format::Json;
    const HistoryRun run = history(options);
    EXPECT_EQ(run.exitCode, 0) << c.name;
    EXPECT_NE(run.err.find(":4: not a record, skipped"), std::string::npos) << c.name << ": " << run.err;
    std::vector<std::string> hosts;
    // In JSON format each shown record is one line, and its host tells which sample it was.
    for (const std::string& line : splitLines(run.out)) hosts.push_back(nlohmann::json::parse(line)["host"]);
    EXPECT_EQ(hosts, c.hosts) << c.name;
  }
}

TEST_F(HistoryTest, TheTableLinesUpItsColumnsWithCyrillicText) {
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(appendRecord(file_, sampleRecord(i)).written);
  const std::vector<std::string> rows = splitLines(history(optionsFor(file_)).out);
  ASSERT_EQ(rows.size(), 4u) << "a heading and three records";
  // A byte starts a character unless its top two bits are 10, which marks a UTF-8 continuation
  // byte. So "БУ-7 " counts 5, though it is 7 bytes.
  const auto columnOf = [](const std::string& row, const std::string& word) {
    const std::size_t at = row.find(word);
    // Characters before it, not bytes: Cyrillic takes two bytes a letter.
    return std::count_if(row.begin(), row.begin() + static_cast<std::ptrdiff_t>(at),
                         [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; });
  };
  // The heading fixes the column. Rows are n = 0 (done), 1 and 2 (failed). Only n = 1 carries the
  // Cyrillic designation, the row where byte and character columns would differ.
  const auto resultColumn = columnOf(rows[0], "result");
  EXPECT_EQ(columnOf(rows[1], "done"), resultColumn) << rows[1];
  EXPECT_EQ(columnOf(rows[2], "failed"), resultColumn) << rows[2] << " (after БУ-7)";
  EXPECT_EQ(columnOf(rows[3], "failed"), resultColumn) << rows[3];
}

}  // namespace
