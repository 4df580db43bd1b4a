// The receive loop's chunking over a line that the test scripts: what each wait reports and what
// the queue then holds. No port, no clock: a "Quiet" is a gap that passed without input.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "serial/IncomingChunks.h"

namespace {

using namespace std::chrono_literals;

// One wait: what it reports and the bytes that have arrived by then.
struct Step {
  WaitResult result;
  std::string arrived;
};

class ScriptedLine final : public ReceivingLine {
 public:
  explicit ScriptedLine(std::vector<Step> steps) : steps_(steps.begin(), steps.end()) {}

  WaitResult waitForInput(std::chrono::microseconds limit) override {
    limits.push_back(limit);
    if (steps_.empty()) return WaitResult::Stopped;  // the script is over: the loop is told to stop
    const Step step = steps_.front();
    steps_.pop_front();
    queue_ += step.arrived;
    return step.result;
  }
  std::optional<std::size_t> queuedCount() override { return queue_.size(); }
  std::optional<std::string> read(std::size_t maxBytes) override {
    if (readsFail) return std::nullopt;
    std::string bytes = queue_.substr(0, maxBytes);
    queue_.erase(0, bytes.size());
    return bytes;
  }

  std::vector<std::chrono::microseconds> limits;  // of every wait, in order
  bool readsFail = false;                          // as on a line whose device has gone

 private:
  std::deque<Step> steps_;
  std::string queue_;
};

// Runs the chunks as the element's loop does: announce, take, until there is nothing more.
std::vector<std::string> chunksOf(ScriptedLine& line, std::chrono::microseconds gap, std::size_t largest = 4096,
                                  ReplyCompleteness rule = {}) {
  IncomingChunks incoming(line, gap, largest, std::move(rule));
  std::vector<std::string> chunks;
  while (const auto ready = incoming.next()) {
    chunks.push_back(incoming.take(*ready).value_or("<failed>"));
    if (incoming.lineGone()) break;
  }
  return chunks;
}

using enum WaitResult;

// A completeness rule as the upload unit's: its acknowledgement is "\x12\x34", whole as it stands,
// and "\x12\x34FZ" once the image is out (then the bare checksum is only its start).
bool pageAckWhole(std::string_view bytes) { return bytes == "\x12\x34"; }
bool finalAckWhole(std::string_view bytes) { return bytes == "\x12\x34" "FZ"; }

struct ChunkCase {
  const char* name;
  std::chrono::microseconds gap;
  std::vector<Step> script;
  std::vector<std::string> chunks;
  bool (*rule)(std::string_view) = nullptr;  // the completeness rule; none: every chunk waits the gap
};

class ChunkTable : public testing::TestWithParam<ChunkCase> {};

TEST_P(ChunkTable, DeliversTheseChunks) {
  ScriptedLine line(GetParam().script);
  ReplyCompleteness rule;
  if (GetParam().rule) rule = GetParam().rule;
  EXPECT_EQ(chunksOf(line, GetParam().gap, 4096, rule), GetParam().chunks);
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, ChunkTable,
    testing::Values(
        // No gap: each wake-up is a chunk, as the line delivered it.
        ChunkCase{"NoGapPiecesStaySeparate", 0us, {{InputReady, "\x12"}, {InputReady, "\x34"}}, {"\x12", "\x34"}},
        ChunkCase{"NoGapWakeUpWithNothingQueued", 0us, {{InputReady, ""}}, {""}},
        // With a gap: pieces within it make one chunk; a quiet gap ends the chunk.
        ChunkCase{"PiecesWithinTheGapAreOneChunk", 2ms,
                  {{InputReady, "\x12"}, {InputReady, "\x34"}, {Quiet, ""}, {InputReady, "\x56"}, {Quiet, ""}},
                  {"\x12\x34", "\x56"}},
        ChunkCase{"FinalAckCutAfterItsChecksum", 2ms,
                  {{InputReady, "\x12\x34"}, {InputReady, "FZ"}, {Quiet, ""}}, {"\x12\x34" "FZ"}},
        // Data and a hang-up reported together: the data is delivered, then the loop ends.
        ChunkCase{"HangUpWithDataQueued", 0us, {{LineGone, "tail"}, {InputReady, "never"}}, {"tail"}},
        ChunkCase{"HangUpWithNothingQueued", 0us, {{LineGone, ""}, {InputReady, "never"}}, {}},
        ChunkCase{"HangUpWhileGathering", 2ms, {{InputReady, "ab"}, {LineGone, "cd"}, {InputReady, "never"}},
                  {"abcd"}},
        // A stop while gathering drops what was gathered: no delivery had begun.
        ChunkCase{"StopWhileGathering", 2ms, {{InputReady, "ab"}, {Stopped, "cd"}}, {}},
        // With a completeness rule: a whole reply goes on at once, whatever follows it; a piece
        // gathers until the reply is whole, or until the gap passes without the rest.
        ChunkCase{"AWholeReplyGoesOnAtOnce", 2ms,
                  {{InputReady, "\x12\x34"}, {InputReady, "\x56"}, {Quiet, ""}}, {"\x12\x34", "\x56"}, pageAckWhole},
        ChunkCase{"ACutReplyGoesOnOnceWhole", 2ms,
                  {{InputReady, "\x12"}, {InputReady, "\x34"}, {InputReady, "\x56"}, {Quiet, ""}},
                  {"\x12\x34", "\x56"}, pageAckWhole},
        ChunkCase{"ACutReplyNeverWholeWaitsTheGap", 2ms, {{InputReady, "\x12"}, {Quiet, ""}}, {"\x12"}, pageAckWhole},
        ChunkCase{"TheFinalAckCutAfterItsChecksumIsGatheredWhole", 2ms,
                  {{InputReady, "\x12\x34"}, {InputReady, "F"}, {InputReady, "Z"}, {InputReady, "PUSK?"}, {Quiet, ""}},
                  {"\x12\x34" "FZ", "PUSK?"}, finalAckWhole},
        ChunkCase{"WithoutAGapTheRuleChangesNothing", 0us, {{InputReady, "\x12"}, {InputReady, "\x34"}},
                  {"\x12", "\x34"}, pageAckWhole}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(IncomingChunksTest, TheFirstWaitSleepsUntilInputAndTheGatheringWaitsTheGap) {
  ScriptedLine line({{InputReady, "a"}, {InputReady, "b"}, {Quiet, ""}});
  EXPECT_EQ(chunksOf(line, 1750us), std::vector<std::string>{"ab"});
  EXPECT_EQ(line.limits, (std::vector<std::chrono::microseconds>{ReceivingLine::kNoLimit, 1750us, 1750us,
                                                                 ReceivingLine::kNoLimit}));
}

TEST(IncomingChunksTest, AWholeReplyEndsTheGatheringWithoutAWaitForMore) {
  ScriptedLine line({{InputReady, "\x12"}, {InputReady, "\x34"}});
  EXPECT_EQ(chunksOf(line, 5ms, 4096, pageAckWhole), std::vector<std::string>{"\x12\x34"});
  // The piece waited the gap for its rest; the whole reply no wait at all: the next wait is the
  // loop's own, without limit.
  EXPECT_EQ(line.limits, (std::vector<std::chrono::microseconds>{ReceivingLine::kNoLimit, 5ms, ReceivingLine::kNoLimit}));
}

TEST(IncomingChunksTest, AChunkNeverGrowsPastTheLargestOne) {
  ScriptedLine line({{InputReady, "abc"}, {InputReady, "defg"}, {InputReady, "h"}, {Quiet, ""}});
  EXPECT_EQ(chunksOf(line, 2ms, 5), (std::vector<std::string>{"abcde", "fgh"}));
}

// A read that fails (the device has gone, or a driver error that clearing did not mend) hands on
// nothing, and the loop ends instead of waiting again on a line it cannot read.
TEST(IncomingChunksTest, AFailedReadDeliversNothingAndEndsTheChunks) {
  ScriptedLine line({{InputReady, "ab"}, {InputReady, "cd"}});
  line.readsFail = true;
  IncomingChunks incoming(line, 0us, 4096);
  ASSERT_EQ(incoming.next(), std::optional<std::size_t>(2));
  EXPECT_EQ(incoming.take(2), std::nullopt);
  EXPECT_TRUE(incoming.lineGone());
}

}  // namespace
