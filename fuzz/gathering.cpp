// The chunk gathering of the receive loop over a line that the input scripts: each step says what a
// wait reports (input, quiet gap, hang-up, stop), which bytes have arrived by then, and whether the
// line's queue query or read fails; the first byte chooses the gather gap (none, or one) and the
// largest chunk. The loop runs as the serial port element runs it (announce, take, or drop what
// nobody took), and is checked against a plain model of the line: every byte read from the line is
// delivered once, in order, or dropped where a drop is the rule (nobody took the chunk, or a stop
// came while gathering); no chunk is larger than the largest; every announced chunk is handed out
// whole; each announcement waits at least once, so the loop always ends.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "serial/IncomingChunks.h"

namespace {

using namespace std::chrono_literals;

struct Step {
  WaitResult result;
  std::string arrived;
  bool queryFails;
  bool readFails;
};

class ScriptedLine final : public ReceivingLine {
 public:
  WaitResult waitForInput(std::chrono::microseconds) override {
    ++waits;
    if (steps.empty()) {  // the script is over: the loop is told to stop
      lastWait = WaitResult::Stopped;
      return lastWait;
    }
    current_ = steps.front();
    steps.pop_front();
    queue_ += current_.arrived;
    lastWait = current_.result;
    return current_.result;
  }
  std::optional<std::size_t> queuedCount() override {
    if (current_.queryFails) return std::nullopt;
    return queue_.size();
  }
  std::optional<std::string> read(std::size_t maxBytes) override {
    if (current_.readFails) return std::nullopt;
    std::string bytes = queue_.substr(0, maxBytes);
    queue_.erase(0, bytes.size());
    handedOut += bytes;
    return bytes;
  }

  bool readFails() const { return current_.readFails; }

  std::deque<Step> steps;
  std::size_t waits = 0;
  WaitResult lastWait = WaitResult::InputReady;
  std::string handedOut;  // every byte a read returned, in order

 private:
  Step current_{WaitResult::InputReady, {}, false, false};
  std::string queue_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t setup = data[0];
  const std::chrono::microseconds gap = (setup & 1) ? 1750us : 0us;
  // Small largest chunks are where the cap shows; 4096 is the input queue's size.
  const std::size_t largest = (setup & 2) ? 4096 : 1 + (setup >> 2);

  ScriptedLine line;
  std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  while (!rest.empty()) {
    const auto kind = static_cast<std::uint8_t>(rest.front());
    rest.remove_prefix(1);
    static constexpr WaitResult results[] = {WaitResult::InputReady, WaitResult::Quiet, WaitResult::LineGone,
                                             WaitResult::Stopped};
    // A stop or a failing query is rare on a line; most steps bring input or a gap.
    const WaitResult result = (kind & 0xC0) == 0xC0 ? results[(kind >> 4) & 3] : results[(kind >> 6) & 1];
    const std::size_t length = kind & 0x0F;
    const std::string arrived(rest.substr(0, length));
    rest.remove_prefix(arrived.size());
    const bool failing = (kind & 0xF0) == 0xF0;
    line.steps.push_back({result, arrived, failing && (length & 1), failing && (length & 2)});
  }

  IncomingChunks incoming(line, gap, largest);
  std::string delivered;  // taken and dropped bytes, in the order the loop saw them
  bool stoppedWhileGathering = false;
  const std::size_t allSteps = line.steps.size();
  for (std::size_t round = 0;; ++round) {
    // Every announcement consumes at least one wait: the loop cannot spin.
    FUZZ_CHECK(round <= allSteps + 1);
    const std::size_t waitsBefore = line.waits;
    const std::size_t handedBefore = line.handedOut.size();
    const std::optional<std::size_t> ready = incoming.next();
    FUZZ_CHECK(line.waits > waitsBefore);
    if (!ready) {
      stoppedWhileGathering = line.lastWait == WaitResult::Stopped && line.handedOut.size() > handedBefore;
      break;
    }
    FUZZ_CHECK(*ready <= largest);
    // The element takes the chunk, or (every third round, as when dispatch is off) nobody does.
    if (round % 3 == 2) {
      incoming.dropUntaken(*ready);
      const std::size_t dropped = line.handedOut.size() - delivered.size();
      FUZZ_CHECK(dropped <= *ready);
      if (!line.readFails()) FUZZ_CHECK(dropped == *ready);
      delivered = line.handedOut;
    } else {
      const std::optional<std::string> chunk = incoming.take(*ready);
      if (chunk) {
        // Whole: the chunk announced is the chunk handed out.
        FUZZ_CHECK(chunk->size() == *ready);
        FUZZ_CHECK(line.handedOut.compare(delivered.size(), chunk->size(), *chunk) == 0);
        delivered += *chunk;
      } else {
        FUZZ_CHECK(line.readFails());
      }
      // Nothing read from the line is kept back once the chunk has been taken.
      FUZZ_CHECK(line.handedOut.size() == delivered.size());
    }
    if (incoming.lineGone()) break;
  }
  // No byte duplicated or reordered: what the loop handed on is what the line gave, from the start.
  FUZZ_CHECK(line.handedOut.compare(0, delivered.size(), delivered) == 0);
  // Bytes read from the line and never handed on: only those gathered when a stop came.
  if (line.handedOut.size() > delivered.size()) FUZZ_CHECK(stoppedWhileGathering);
  return 0;
}
