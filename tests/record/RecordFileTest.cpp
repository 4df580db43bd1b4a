// Appending records: one JSON line each, chained by the hash of the line before; a torn last line
// from an earlier crash is ended first; several writers at once keep whole lines and one chain; a
// place that cannot be written is told, once, and holds nothing up.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <sstream>
#include <thread>
#include <vector>

#include "record/RecordChain.h"
#include "record/RecordFile.h"
#include "record/RecordReading.h"
#include "record/RecordWriter.h"
#include "record/Sha256.h"
#include "tests/record/RecordFixture.h"

namespace {

using RecordFileTest = RecordFolder;

std::vector<std::string> linesOf(const std::string& bytes) {
  std::vector<std::string> lines;
  std::istringstream in(bytes);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST_F(RecordFileTest, EachRecordIsOneLineChainedToTheOneBefore) {
  UpdateRecord withAdapter = sampleRecord(1);
  withAdapter.adapter = {.usbId = "0403:6001", .maker = "FTDI", .serialNumber = "A10KZ3F9", .usbPath = "1-1.4"};
  ASSERT_TRUE(appendRecord(file_, sampleRecord(0)).written);
  ASSERT_TRUE(appendRecord(file_, withAdapter).written);
  ASSERT_TRUE(appendRecord(file_, sampleRecord(2)).written);

  const std::string bytes = fileBytes(file_);
  ASSERT_EQ(bytes.back(), '\n');
  const std::vector<std::string> lines = linesOf(bytes);
  ASSERT_EQ(lines.size(), 3u);
  const auto first = nlohmann::json::parse(lines[0]);
  EXPECT_EQ(first["previous"], std::string(kFirstPrevious));
  EXPECT_EQ(nlohmann::json::parse(lines[1])["previous"], sha256Hex(std::string_view(lines[0])));
  EXPECT_EQ(nlohmann::json::parse(lines[2])["previous"], sha256Hex(std::string_view(lines[1])));

  EXPECT_EQ(first["start"], "2023-11-14T22:13:20.000Z");
  EXPECT_EQ(first["end"], "2023-11-14T22:14:30.125Z");
  EXPECT_EQ(first["durationMs"], 70125);
  EXPECT_EQ(first["user"], "технолог");
  EXPECT_EQ(first["versionWritten"], "3.2 (MIRT)");
  EXPECT_FALSE(first.contains("adapter")) << "nothing known of the adapter: no adapter field";
  const auto adapter = nlohmann::json::parse(lines[1])["adapter"];
  EXPECT_EQ(adapter["usbId"], "0403:6001");
  EXPECT_EQ(adapter["usbPath"], "1-1.4");
  EXPECT_TRUE(checkChain(readRecordFile(file_)).intact);
}

TEST_F(RecordFileTest, DeviceBytesThatAreNotUtf8StillMakeOneValidLine) {
  UpdateRecord record = sampleRecord(0);
  record.designationBefore = std::string("A\xFF\xFE\nB\0C", 7);
  ASSERT_TRUE(appendRecord(file_, record).written);
  const std::vector<std::string> lines = linesOf(fileBytes(file_));
  ASSERT_EQ(lines.size(), 1u) << "a line end among the device's bytes stays inside the line";
  EXPECT_TRUE(nlohmann::json::accept(lines[0]));
}

// A crash (or a power cut) can leave the last line cut short; the next record starts on a line of
// its own and follows the last whole record, so the chain goes on over the torn piece. A record
// that lost only its line end is whole, and the next one follows it.
// Where the system can cut a file opened for appending (POSIX), the piece a killed writer left goes;
// elsewhere (Windows) it is ended and stays as a line that is no record.
#ifdef _WIN32
constexpr bool kTornPieceIsCut = false;
#else
constexpr bool kTornPieceIsCut = true;
#endif

TEST_F(RecordFileTest, ATornLastLineIsCutOrEndedAndTheChainGoesOnOverIt) {
  const struct {
    const char* name;
    int wholeRecordsBefore;
    std::string tornPiece;  // empty: a whole record chained to the one before, without its line end
  } cases[] = {
      {"torn after records", 2, R"({"start":"2024-01-01T00:00:00.000Z","end":"20)"},
      {"torn first line", 0, R"({"start":"2024-01-01T00:0)"},
      {"a whole record without its line end", 2, ""},
  };
  for (const auto& c : cases) {
    std::filesystem::remove(file_);
    for (int i = 0; i < c.wholeRecordsBefore; ++i) ASSERT_TRUE(appendRecord(file_, sampleRecord(i)).written);
    const std::vector<std::string> before = linesOf(fileBytes(file_));
    const bool wholeRecord = c.tornPiece.empty();
    const std::string torn = wholeRecord ? recordLine(sampleRecord(9), lineHash(before.back())) : c.tornPiece;
    writeBytes(file_, fileBytes(file_) + torn);

    ASSERT_TRUE(appendRecord(file_, sampleRecord(5)).written) << c.name;
    const std::vector<std::string> lines = linesOf(fileBytes(file_));
    const bool pieceCut = kTornPieceIsCut && !wholeRecord;
    ASSERT_EQ(lines.size(), before.size() + (pieceCut ? 1 : 2)) << c.name;
    if (!pieceCut) EXPECT_EQ(lines[before.size()], torn) << c.name << ": the torn piece stays as it was, on its own line";
    const std::string expected = wholeRecord      ? lineHash(torn)
                                 : before.empty() ? std::string(kFirstPrevious)
                                                  : lineHash(before.back());
    EXPECT_EQ(nlohmann::json::parse(lines.back())["previous"], expected) << c.name;

    const ChainVerdict verdict = checkChain(readRecordFile(file_));
    EXPECT_TRUE(verdict.intact) << c.name << ": broken at line " << verdict.brokenLine;
    const std::vector<std::size_t> skipped = wholeRecord || pieceCut ? std::vector<std::size_t>{} : std::vector{before.size() + 1};
    EXPECT_EQ(verdict.skippedLines, skipped) << c.name;
  }
}

TEST_F(RecordFileTest, WritersOnManyThreadsKeepWholeLinesAndOneChain) {
  constexpr int kThreads = 8;
  constexpr int kEach = 20;
  {
    std::vector<std::jthread> writers;
    for (int t = 0; t < kThreads; ++t)
      writers.emplace_back([this, t] {
        for (int i = 0; i < kEach; ++i) EXPECT_TRUE(appendRecord(file_, sampleRecord(t * 1000 + i)).written);
      });
  }
  const RecordFileRead read = readRecordFile(file_);
  EXPECT_FALSE(read.lastLineUnended);
  ASSERT_EQ(read.lines.size(), static_cast<std::size_t>(kThreads * kEach));
  for (const RecordLineRead& line : read.lines) EXPECT_TRUE(line.record) << line.text;
  const ChainVerdict verdict = checkChain(read);
  EXPECT_TRUE(verdict.intact) << "broken at line " << verdict.brokenLine;
}

// Places where no record can be written: the append says why and writes nothing.
TEST_F(RecordFileTest, APlaceThatCannotBeWrittenIsRefusedWithItsReason) {
  std::filesystem::create_directories(folder_ / "a folder" / "updates.jsonl");
  writeBytes(folder_ / "a plain file", "x");
  const struct {
    const char* name;
    std::filesystem::path file;
    const char* named;  // what the reason must name
  } cases[] = {
      {"the path is a folder", folder_ / "a folder" / "updates.jsonl", "a folder/updates.jsonl"},
      {"the folder is a plain file", folder_ / "a plain file" / "updates.jsonl", "a plain file"},
  };
  for (const auto& c : cases) {
    const AppendOutcome outcome = appendRecord(c.file, sampleRecord(0));
    EXPECT_FALSE(outcome.written) << c.name;
    EXPECT_NE(outcome.reason.find(std::filesystem::path(c.named).make_preferred().string()), std::string::npos)
        << c.name << ": " << outcome.reason;
  }
}

TEST_F(RecordFileTest, TheWriterTellsOnceThatNothingWasRecordedAndGoesOn) {
  std::filesystem::create_directories(file_);  // a folder where the file should be
  std::ostringstream complaints;
  {
    RecordWriter writer(file_, complaints);
    for (int i = 0; i < 3; ++i) writer.submit(sampleRecord(i));
    writer.flush();
  }
  const std::string told = complaints.str();
  EXPECT_EQ(std::count(told.begin(), told.end(), '\n'), 1) << told;
  EXPECT_NE(told.find("not recorded"), std::string::npos) << told;
  EXPECT_NE(told.find(file_.filename().string()), std::string::npos) << told;
}

TEST_F(RecordFileTest, TheWriterAppendsWhatWasQueuedBeforeItEnds) {
  std::ostringstream complaints;
  {
    RecordWriter writer(file_, complaints);
    for (int i = 0; i < 5; ++i) writer.submit(sampleRecord(i));
  }
  EXPECT_EQ(complaints.str(), "");
  const RecordFileRead read = readRecordFile(file_);
  ASSERT_EQ(read.lines.size(), 5u);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(read.lines[i].record->at("host"), "bench-" + std::to_string(i)) << "in order";
}

}  // namespace
