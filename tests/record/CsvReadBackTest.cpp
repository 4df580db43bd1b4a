// The CSV export read back by Python's csv module, as a spreadsheet would: a byte-order mark, then
// every field as it was, Cyrillic, commas, quotes and line ends inside fields included.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "record/History.h"
#include "record/RecordFile.h"
#include "tests/record/RecordFixture.h"

namespace {

using CsvReadBackTest = RecordFolder;

// Runs a shell command and returns all it writes to stdout; stderr is not captured and the exit
// status is ignored. If `popen` fails the result is empty, and the later `is_array` check fails
// showing that empty output.
std::string commandOutput(const std::string& command) {
  std::string output;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return output;
  char buffer[4096];
  // Reads in chunks of up to 4096 bytes until `fread` returns 0 at the end of the output.
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
  ::pclose(pipe);
  return output;
}

TEST_F(CsvReadBackTest, PythonsCsvReaderGetsEveryFieldBackWithCyrillicIntact) {
  // Record 1 with fields that force CSV quoting: a comma and double quotes in the designation,
  // CRLF inside the reason, and Cyrillic in the maker.
  UpdateRecord awkward = sampleRecord(1);
  awkward.designationBefore = "БУ-7, \"север\"";
  awkward.reason = "wrong acknowledgement at page 12 (got 1A2B)\r\nsecond line";
  awkward.adapter.maker = "Пролифик";
  ASSERT_TRUE(appendRecord(file_, sampleRecord(0)).written);
  ASSERT_TRUE(appendRecord(file_, awkward).written);

  const std::filesystem::path csv = folder_ / "updates.csv";
  {
    std::ofstream out(csv, std::ios::binary);
    std::ostringstream err;
    HistoryOptions options;
    options.file = file_;
    options.format = HistoryOptions::Format::Csv;
    ASSERT_EQ(runHistory(options, out, err), 0) << err.str();
  }
  // The first three bytes must be the UTF-8 byte-order mark.
  EXPECT_EQ(fileBytes(csv).substr(0, 3), "\xEF\xBB\xBF") << "the byte-order mark Excel needs for UTF-8";

  const std::string script =
      "import csv, json, sys\n"
      "with open(sys.argv[1], newline='', encoding='utf-8-sig') as f:\n"
      "    rows = list(csv.DictReader(f, strict=True))\n"
      "print(json.dumps(rows))\n";
  const std::filesystem::path scriptFile = folder_ / "read.py";
  writeBytes(scriptFile, script);
  const std::string output = commandOutput("python3 '" + scriptFile.string() + "' '" + csv.string() + "'");
  // Parsing without exceptions turns output that is not JSON into a discarded value, so the next
  // assertion fails and prints what Python said.
  const nlohmann::json rows = nlohmann::json::parse(output, nullptr, false);
  ASSERT_TRUE(rows.is_array()) << output;
  ASSERT_EQ(rows.size(), 2u);
  // `rows[1]` is the awkward record. `rows[0]` is `sampleRecord(0)`, whose result is done because
  // 0 % 3 == 0.
  const nlohmann::json& row = rows[1];
  EXPECT_EQ(row["designation"], awkward.designationBefore);
  EXPECT_EQ(row["reason"], awkward.reason);
  EXPECT_EQ(row["user"], "технолог");
  EXPECT_EQ(row["adapter maker"], "Пролифик");
  EXPECT_EQ(row["version written"], "3.2 (MIRT)");
  // For n = 1, n % 3 != 0, so `pagesAcknowledged` is n - 1 = 0 and the field must read "0".
  EXPECT_EQ(row["pages"], std::to_string(awkward.pagesAcknowledged));
  // n = 1 starts 100 s after `sampleRecord(0)`, written in UTC with milliseconds.
  EXPECT_EQ(row["start (UTC)"], "2023-11-14T22:15:00.000Z");
  EXPECT_EQ(rows[0]["result"], "done");
}

}  // namespace
