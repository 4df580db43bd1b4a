#pragma once
// The receive loop's view of an open line: waits for input and tells how many bytes make the next
// chunk; the reader then takes them. With a gather gap (every port: a USB bridge's packets are cut
// by its latency timer, a UART's pieces by its FIFO, not by the device's messages), pieces that
// arrive less than the gap apart are gathered into one chunk, and the chunk goes on at once when
// what has gathered is a reply the waiting unit can judge whole (the completeness rule); with no
// gap, each wake-up is a chunk as the line delivered it. A gap is waited out whole: a wait cut
// short by a signal goes on for what is left of it.
// When the line goes away with bytes still queued, those bytes are one last chunk.
//
// Thread: the receive thread only.

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>

#include "serial/ReplyCompleteness.h"
#include "serial/SerialBackend.h"

class IncomingChunks {
 public:
  IncomingChunks(ReceivingLine& line, std::chrono::microseconds gatherGap, std::size_t largestChunk,
                 ReplyCompleteness replyComplete = {});

  // Waits for the next chunk and returns its size (0 for a wake-up that found nothing queued), or
  // nothing once there is nothing more to deliver: a stop request, or a line gone with nothing
  // left. Bytes gathered when a stop comes are dropped (no delivery had begun).
  std::optional<std::size_t> next();
  // Up to `count` bytes of the chunk: those already gathered, then what the line still holds.
  // Nothing when the line's read fails and nothing had been gathered; a failed read counts as the
  // line gone.
  std::optional<std::string> take(std::size_t count);
  // Drops the chunk's bytes that nobody took, so that the next wait sleeps.
  void dropUntaken(std::size_t count);
  // True once the line has gone: the chunk that next() announced (or take() failed to read) is the
  // last one.
  bool lineGone() const { return lineGone_; }

 private:
  bool wholeReplyGathered() const;

  ReceivingLine& line_;
  const std::chrono::microseconds gatherGap_;
  const std::size_t largestChunk_;
  const ReplyCompleteness replyComplete_;
  std::string gathered_;
  bool lineGone_ = false;
};
