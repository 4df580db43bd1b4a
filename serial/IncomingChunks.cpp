#include "IncomingChunks.h"

#include <algorithm>
#include <utility>

IncomingChunks::IncomingChunks(ReceivingLine& line, std::chrono::microseconds gatherGap, std::size_t largestChunk,
                               ReplyCompleteness replyComplete)
    : line_(line), gatherGap_(gatherGap), largestChunk_(largestChunk), replyComplete_(std::move(replyComplete)) {}

bool IncomingChunks::wholeReplyGathered() const { return replyComplete_ && replyComplete_(gathered_); }

std::optional<std::size_t> IncomingChunks::next() {
  gathered_.clear();
  if (lineGone_) return std::nullopt;
  const WaitResult woke = line_.waitForInput();
  if (woke == WaitResult::Stopped) return std::nullopt;
  lineGone_ = woke == WaitResult::LineGone;
  const std::optional<std::size_t> queued = line_.queuedCount();
  // A failing query means the line has gone: waiting again would return at once, for ever.
  if (!queued) {
    lineGone_ = true;
    return std::nullopt;
  }
  if (lineGone_) return *queued > 0 ? std::optional(std::min(*queued, largestChunk_)) : std::nullopt;
  if (gatherGap_ <= std::chrono::microseconds::zero() || *queued == 0) return std::min(*queued, largestChunk_);

  // Gather: read what is there, then keep reading while more comes within the gap of the last piece,
  // unless what has gathered is already a reply that can be judged whole.
  if (const auto piece = line_.read(std::min(*queued, largestChunk_))) gathered_ = *piece;
  while (gathered_.size() < largestChunk_ && !wholeReplyGathered()) {
    const WaitResult more = line_.waitForInput(gatherGap_);
    if (more == WaitResult::Stopped) {
      gathered_.clear();
      return std::nullopt;
    }
    if (more == WaitResult::Quiet) break;
    lineGone_ = more == WaitResult::LineGone;
    const std::optional<std::size_t> queuedNow = line_.queuedCount();
    if (!queuedNow) lineGone_ = true;
    // Nothing queued after a wake-up: the line has nothing more to give now, so the gathering ends
    // rather than asking again at once.
    if (!queuedNow || *queuedNow == 0) break;
    const auto piece = line_.read(std::min(*queuedNow, largestChunk_ - gathered_.size()));
    if (!piece) break;
    gathered_ += *piece;
    if (lineGone_) break;
  }
  return gathered_.size();
}

std::optional<std::string> IncomingChunks::take(std::size_t count) {
  std::string chunk = gathered_.substr(0, count);
  gathered_.erase(0, chunk.size());
  if (chunk.size() == count) return chunk;
  const std::optional<std::string> rest = line_.read(count - chunk.size());
  // A read that fails for good means the line has gone (the backend clears passing errors itself).
  if (!rest) lineGone_ = true;
  if (!rest) return chunk.empty() ? std::nullopt : std::optional(chunk);
  return chunk + *rest;
}

void IncomingChunks::dropUntaken(std::size_t count) {
  const std::size_t fromGathered = std::min(count, gathered_.size());
  gathered_.erase(0, fromGathered);
  if (count > fromGathered) line_.read(count - fromGathered);
}
