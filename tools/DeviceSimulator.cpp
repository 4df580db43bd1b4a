/*
 * Plays the device end of the line on one descriptor: start() runs serve() on its own thread,
 * which polls, reads and feeds each batch through a phase machine (request, first page byte,
 * pages, run command) that writes replies and acknowledgements. Each change to the shared
 * DeviceReport goes through updateReport under reportMutex_ and wakes the waits, and a write is
 * recorded only after it returns. stop() sets a flag and writes the eventfd, so every poll and
 * pause on the thread returns false and control unwinds to serve(), which marks the report
 * finished. Paced mode charges each byte one byte time on separate receive and send clocks.
 */
#include "DeviceSimulator.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <span>
#include <string_view>
#include <system_error>

#include "Crc16Modbus.h"
#include "PseudoTerminal.h"

namespace {

constexpr std::string_view kRequest = "VERS";
constexpr std::string_view kRunCommand = "PUSK";
constexpr std::size_t kReadCapacity = 64 * 1024;
// Paced reads take at most this much at a time, so page ends are seen close to when the line
// would have carried them.
constexpr std::size_t kPacedReadLimit = 128;

// Advances a match of `word` over one byte. The two words have no prefix that is also a suffix,
// so after a mismatch only the byte itself can begin a new match.
std::size_t advanceMatch(std::string_view word, std::size_t matched, std::uint8_t byte) {
  // Precondition: matched is below the word's length, since callers reset it after a full match or
  // leave the phase. Over "VEVERS" with "VERS", "VE" gives 2, the next 'V' fails against 'R' but
  // restarts at 1, and "ERS" completes the match.
  if (static_cast<char>(byte) == word[matched]) return matched + 1;
  return static_cast<char>(byte) == word[0] ? 1 : 0;
}

// Splits a non-negative duration: for example, 1'500'000'000 ns becomes {1, 500000000}. pauseUntil
// only passes positive remainders.
timespec toTimespec(std::chrono::nanoseconds duration) {
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(duration);
  return timespec{static_cast<time_t>(seconds.count()), static_cast<long>((duration - seconds).count())};
}

}  // namespace

// byteTime_ is the whole nanoseconds one byte takes on the line, computed in 64 bits because the
// product exceeds 32 bits; for example, 10 bits at 38462 bit/s gives 259996 ns. ackCuts_ is seeded
// from the settings, so random cuts repeat for the same seed.
DeviceSimulator::DeviceSimulator(int fd, DeviceSettings settings, std::function<void()> closeLine,
                                 std::function<void()> stopLine)
    : fd_(fd),
      settings_(std::move(settings)),
      closeLine_(std::move(closeLine)),
      stopLine_(std::move(stopLine)),
      byteTime_(std::chrono::duration_cast<Clock::duration>(
          std::chrono::nanoseconds(std::int64_t{kLineBitsPerByte} * 1'000'000'000 / kLineBitsPerSecond))),
      ackCuts_(settings_.ackCutSeed) {
  wakeFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (wakeFd_ < 0) throw std::system_error(errno, std::generic_category(), "eventfd");
}

DeviceSimulator::DeviceSimulator(PseudoTerminal& line, DeviceSettings settings)
    : DeviceSimulator(
          line.masterFd(), std::move(settings), [&line] { line.closeMaster(); }, [&line] { line.holdSlaveOutput(); }) {}

DeviceSimulator::~DeviceSimulator() noexcept {
  stop();
  ::close(wakeFd_);
}

// Non-blocking mode lets a read return EAGAIN when poll reports a condition without data, and it
// lets writeAll wait in poll, where stop() can reach it. If F_GETFL fails, the flags are left
// alone.
void DeviceSimulator::start() {
  if (thread_.joinable()) return;
  const int flags = ::fcntl(fd_, F_GETFL);
  if (flags >= 0) ::fcntl(fd_, F_SETFL, flags | O_NONBLOCK);
  thread_ = std::thread([this] { serve(); });
}

void DeviceSimulator::stop() noexcept {
  // The flag is set before the wake-up so that the woken thread already sees stopping() as true.
  // The join is skipped on the simulator's own thread, where joining itself would fail. After a
  // join, thread_ is no longer joinable, so a second call only sets the flag and writes again.
  stopRequested_.store(true, std::memory_order_release);
  const std::uint64_t one = 1;
  [[maybe_unused]] const ssize_t written = ::write(wakeFd_, &one, sizeof one);
  if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

DeviceReport DeviceSimulator::report() const {
  std::lock_guard lock(reportMutex_);
  return report_;
}

// The predicate form checks the condition before waiting, so an already true condition returns at
// once. On timeout, the result is the condition's last value.
bool DeviceSimulator::waitUntil(const Condition& condition, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(reportMutex_);
  return reportChanged_.wait_until(lock, Clock::now() + timeout, [&] { return condition(report_); });
}

bool DeviceSimulator::waitForIdentificationReplies(std::size_t count, std::chrono::milliseconds timeout) const {
  return waitUntil([count](const DeviceReport& r) { return r.identificationReplies >= count; }, timeout);
}

bool DeviceSimulator::waitForAcks(std::size_t count, std::chrono::milliseconds timeout) const {
  return waitUntil([count](const DeviceReport& r) { return r.acks.size() >= count; }, timeout);
}

bool DeviceSimulator::waitForImageBytes(std::size_t count, std::chrono::milliseconds timeout) const {
  return waitUntil([count](const DeviceReport& r) { return r.image.size() >= count; }, timeout);
}

bool DeviceSimulator::waitForPusk(std::chrono::milliseconds timeout) const {
  return waitUntil([](const DeviceReport& r) { return r.puskReceived; }, timeout);
}

bool DeviceSimulator::waitForLineClosed(std::chrono::milliseconds timeout) const {
  return waitUntil([](const DeviceReport& r) { return r.lineClosed; }, timeout);
}

bool DeviceSimulator::waitForFinished(std::chrono::milliseconds timeout) const {
  return waitUntil([](const DeviceReport& r) { return r.finished; }, timeout);
}

template <typename Change>
void DeviceSimulator::updateReport(Change change) {
  {
    // Waiters are notified after the lock is released, so they do not wake only to block on it.
    std::lock_guard lock(reportMutex_);
    change(report_);
  }
  reportChanged_.notify_all();
}

// ---- the simulator's thread ----

void DeviceSimulator::serve() {
  std::vector<std::uint8_t> buffer(kReadCapacity);
  // The loop ends when the line closes, when stop() is called or when a read fails. finished is
  // set on every way out, so waitForFinished and main's watcher wake.
  while (phase_ != Phase::Closed && !stopping()) {
    if (!readAndConsume(buffer.data(), buffer.size())) break;
  }
  updateReport([](DeviceReport& r) { r.finished = true; });
}

std::size_t DeviceSimulator::pacedReadLimit() const {
  // Paced reads stop at the page end: with 200 of 256 bytes in the page, the limit is min(128, 56)
  // = 56, so the page's acknowledgement is not held back by pacing bytes of the next page.
  if (phase_ == Phase::ReceivingPages) return std::min(kPacedReadLimit, kPageSize - pageFill_);
  return kPacedReadLimit;
}

// Waits for bytes or for stop(), reads what is there and handles it. False ends the serving.
bool DeviceSimulator::readAndConsume(std::uint8_t* buffer, std::size_t capacity) {
  pollfd watched[2] = {{fd_, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
  if (::poll(watched, 2, -1) < 0) {
    if (errno == EINTR) return true;
    lineLost();
    return false;
  }
  if (watched[1].revents != 0) return false;
  if ((watched[0].revents & POLLNVAL) != 0) {
    lineLost();
    return false;
  }
  const Clock::time_point readableAt = Clock::now();
  const std::size_t limit = settings_.paceAtLineRate ? pacedReadLimit() : capacity;
  const ssize_t count = ::read(fd_, buffer, limit);
  if (count < 0 && errno == EINTR) return true;
  if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
    // Readable without data: a hang-up or an error condition is all that is left.
    if ((watched[0].revents & (POLLHUP | POLLERR)) == 0) return true;
    lineLost();
    return false;
  }
  // A count of 0 is end of file, and any other error also counts as the line lost.
  if (count <= 0) {
    lineLost();
    return false;
  }

  Arrival arrival{buffer, static_cast<std::size_t>(count), readableAt, Clock::duration::zero()};
  if (settings_.paceAtLineRate) {
    // The bytes cross the line after the ones before them, and no earlier than they were seen:
    // never faster than the line, at the cost of a few microseconds per read.
    const Clock::time_point start = std::max(receiveLineBusyUntil_, readableAt);
    arrival.first = start + byteTime_;
    arrival.step = byteTime_;
    // For example, if the line is busy for 2 more byte times and 3 bytes are read, they are
    // stamped 3, 4 and 5 byte times from now. The thread sleeps until the last of these before
    // handling them, and a stop during that sleep ends the serving.
    receiveLineBusyUntil_ = start + count * byteTime_;
    if (!pauseUntil(receiveLineBusyUntil_)) return false;
  }
  consume(arrival);
  return true;
}

void DeviceSimulator::consume(const Arrival& arrival) {
  updateReport([&](DeviceReport& r) { r.received.insert(r.received.end(), arrival.data, arrival.data + arrival.size); });
  std::size_t next = 0;
  // Each handler returns the index of the first byte it left and may change phase_ on the way, so
  // the rest of a read goes to the next phase's handler. In Started and Closed, the rest is only
  // recorded.
  while (next < arrival.size && phase_ != Phase::Closed && !stopping()) {
    switch (phase_) {
      case Phase::AwaitingRequest: next = consumeRequest(arrival, next); break;
      case Phase::AwaitingFirstPageByte: next = consumeFirstPageBytes(arrival, next); break;
      case Phase::ReceivingPages: next = consumePageBytes(arrival, next); break;
      case Phase::AwaitingRunCommand: next = consumeRunCommand(arrival, next); break;
      case Phase::Started:
      case Phase::Closed: next = arrival.size; break;
    }
  }
}

// requestMatched_ persists between reads, so "VE" in one read and "RS" in the next still match.
// With noAnswerToVers the phase stays, and consume's loop calls again from the next byte, so each
// "VERS" is counted. If answering loses the line, the phase stays Closed.
std::size_t DeviceSimulator::consumeRequest(const Arrival& arrival, std::size_t from) {
  for (std::size_t i = from; i < arrival.size; ++i) {
    requestMatched_ = advanceMatch(kRequest, requestMatched_, arrival.data[i]);
    if (requestMatched_ < kRequest.size()) continue;
    requestMatched_ = 0;
    updateReport([](DeviceReport& r) { ++r.identificationRequests; });
    if (!settings_.noAnswerToVers) {
      answerRequest();
      if (phase_ != Phase::Closed) phase_ = Phase::AwaitingFirstPageByte;
    }
    return i + 1;
  }
  return arrival.size;
}

std::size_t DeviceSimulator::consumeFirstPageBytes(const Arrival& arrival, std::size_t from) {
  for (std::size_t i = from; i < arrival.size; ++i) {
    const std::uint8_t byte = arrival.data[i];
    // heldBytes_.size() is how much of "VERS" is matched, and it is also the index of the next
    // character to compare.
    if (static_cast<char>(byte) == kRequest[heldBytes_.size()]) {
      heldBytes_.push_back(byte);
      heldAt_.push_back(arrival.at(i));
      if (heldBytes_.size() < kRequest.size()) continue;
      heldBytes_.clear();
      heldAt_.clear();
      updateReport([](DeviceReport& r) { ++r.identificationRequests; });
      answerRequest();
      return i + 1;
    }
    // Not a request: the held bytes were the start of page 0, and so is this byte.
    phase_ = Phase::ReceivingPages;
    const std::vector<std::uint8_t> held = std::move(heldBytes_);
    const std::vector<Clock::time_point> heldAt = std::move(heldAt_);
    heldBytes_.clear();
    heldAt_.clear();
    for (std::size_t k = 0; k < held.size(); ++k) {
      consumePageBytes(Arrival{&held[k], 1, heldAt[k], Clock::duration::zero()}, 0);
    }
    return i;
  }
  return arrival.size;
}

std::size_t DeviceSimulator::consumePageBytes(const Arrival& arrival, std::size_t from) {
  // take never passes the page end: 300 bytes arriving at an empty page give a take of 256, the
  // page completes, and consume's loop passes the other 44 on. take is at least 1 because
  // pageFill_ returns to 0 at a full page. crc_ is never reset, so it covers the whole image.
  const std::size_t take = std::min(arrival.size - from, kPageSize - pageFill_);
  const std::span<const std::uint8_t> bytes(arrival.data + from, take);
  crc_ = devicesim::crc16Modbus(bytes, crc_);
  const bool pageBegins = pageFill_ == 0;
  const Clock::time_point firstAt = arrival.at(from);
  const Clock::time_point lastAt = arrival.at(from + take - 1);
  updateReport([&](DeviceReport& r) {
    if (pageBegins) r.pages.push_back({firstAt, lastAt});
    r.pages.back().lastByteAt = lastAt;
    r.image.insert(r.image.end(), bytes.begin(), bytes.end());
    r.checksum = crc_;
  });
  pageFill_ += take;
  if (pageFill_ == kPageSize) {
    pageFill_ = 0;
    ++pagesComplete_;
    completePage();
  }
  return from + take;
}

std::size_t DeviceSimulator::consumeRunCommand(const Arrival& arrival, std::size_t from) {
  for (std::size_t i = from; i < arrival.size; ++i) {
    runCommandMatched_ = advanceMatch(kRunCommand, runCommandMatched_, arrival.data[i]);
    if (runCommandMatched_ < kRunCommand.size()) continue;
    const Clock::time_point at = arrival.at(i);
    updateReport([at](DeviceReport& r) {
      r.puskReceived = true;
      r.puskAt = at;
    });
    phase_ = Phase::Started;
    return i + 1;
  }
  return arrival.size;
}

void DeviceSimulator::answerRequest() {
  const std::string text = settings_.makerWord + " " + settings_.designation + " " + settings_.version;
  const std::vector<std::uint8_t> reply(text.begin(), text.end());
  const auto countReply = [](DeviceReport& r) { ++r.identificationReplies; };
  if (settings_.identificationChunkGap) {
    // Cut once after identificationSplitAt bytes, or every identificationSplitAt bytes; a piece may
    // be empty (a cut at 0 or at the end), and is then not written, the pause all the same.
    const std::size_t step = settings_.identificationInEqualPieces ? std::max<std::size_t>(1, settings_.identificationSplitAt)
                                                                   : reply.size() + 1;
    // Without equal pieces, the step is one past the reply's size, so nothing is cut after the
    // first cut. A 16-byte reply cut at 6 gives {0, 6, 16}, and pieces of 4 on 10 bytes give {0,
    // 4, 8, 10}. A cut at 16 gives {0, 16, 16}, whose empty last piece only counts the reply.
    std::vector<std::size_t> cuts{0, std::min(settings_.identificationSplitAt, reply.size())};
    if (settings_.identificationInEqualPieces)
      for (std::size_t at = cuts.back() + step; at < reply.size(); at += step) cuts.push_back(at);
    cuts.push_back(reply.size());
    // Each piece at its own time from the first, so that one late wake-up does not delay the rest.
    const Clock::time_point first = Clock::now();
    for (std::size_t i = 0; i + 1 < cuts.size(); ++i) {
      const std::vector<std::uint8_t> piece(reply.begin() + static_cast<std::ptrdiff_t>(cuts[i]),
                                            reply.begin() + static_cast<std::ptrdiff_t>(cuts[i + 1]));
      const bool last = i + 2 == cuts.size();
      // Piece i is due i gaps after the first. A stop during the wait drops the rest of the reply
      // and the garbage.
      if (i > 0 && !pauseUntil(first + static_cast<Clock::rep>(i) * Clock::duration(*settings_.identificationChunkGap)))
        return;
      if (!piece.empty() && !send(piece, last ? ReportChange(countReply) : ReportChange())) return;
      if (piece.empty() && last) updateReport(countReply);
    }
  } else if (!send(reply, countReply)) {
    return;
  }
  const std::string& garbage = settings_.garbageAfterIdentification;
  if (garbage.empty() || !pauseFor(settings_.garbageDelay)) return;
  send(std::vector<std::uint8_t>(garbage.begin(), garbage.end()));
}

void DeviceSimulator::completePage() {
  const std::size_t page = pagesComplete_ - 1;
  // Hanging up comes first, so that page gets no acknowledgement.
  if (settings_.hangUpAtPage == page) {
    hangUp();
    return;
  }
  if (settings_.stopLineAfterPage == page && stopLine_) {
    // Before the acknowledgement, so that nothing of the next page gets through.
    stopLine_();
    updateReport([](DeviceReport& r) { r.lineStopped = true; });
  }
  // With pageCount 4, pages 0 to 3 are answered and page 3 gets "FZ", while page 4 and later stay
  // unanswered.
  if (page >= settings_.pageCount) return;
  if (settings_.silentFromPage && page >= *settings_.silentFromPage) return;
  // A final acknowledgement given early through finalAckAfterPage moves the phase to
  // AwaitingRunCommand. What follows is then searched for "PUSK" instead of being taken as pages.
  const bool final = settings_.finalAckAfterPage == page || (!settings_.noFinalAck && page + 1 == settings_.pageCount);
  acknowledge(page, final, settings_.wrongChecksumAtPage == page);
}

void DeviceSimulator::acknowledge(std::size_t page, bool final, bool wrong) {
  // A wrong checksum inverts every bit, so 0x1234 becomes 0xEDCB, while crc_ itself runs on
  // unchanged for later pages.
  const std::uint16_t value = wrong ? static_cast<std::uint16_t>(crc_ ^ 0xFFFFU) : crc_;
  const auto high = static_cast<std::uint8_t>(value >> 8);
  const auto low = static_cast<std::uint8_t>(value & 0xFFU);
  std::vector<std::uint8_t> ack = settings_.lowByteFirst ? std::vector<std::uint8_t>{low, high}
                                                         : std::vector<std::uint8_t>{high, low};
  if (final) ack.insert(ack.end(), {'F', 'Z'});

  const auto record = [&](DeviceReport& r) {
    // send pushes the write to sent before calling this, so the time recorded is that of the
    // acknowledgement's last written part.
    r.acks.push_back({page, ack, final, r.sent.back().at});
    if (final) r.finalAckSent = true;
  };
  if (settings_.ackDelay > Clock::duration::zero() && !pauseFor(settings_.ackDelay)) return;
  if (const std::size_t cut = ackCutPoint(ack.size(), final); cut > 0) {
    const std::vector<std::uint8_t> head(ack.begin(), ack.begin() + static_cast<std::ptrdiff_t>(cut));
    const std::vector<std::uint8_t> tail(ack.begin() + static_cast<std::ptrdiff_t>(cut), ack.end());
    if (!send(head) || !pauseFor(*settings_.ackCutGap) || !send(tail, record)) return;
  } else if (settings_.ackByteGap) {
    for (std::size_t i = 0; i < ack.size(); ++i) {
      if (i > 0 && !pauseFor(*settings_.ackByteGap)) return;
      if (!send({ack[i]}, i + 1 == ack.size() ? ReportChange(record) : ReportChange())) return;
    }
  } else if (!send(ack, record)) {
    return;
  }
  if (!final) return;
  phase_ = Phase::AwaitingRunCommand;
  if (settings_.hangUpAfterFinalAck && pauseFor(*settings_.hangUpAfterFinalAck)) hangUp();
}

// Where an acknowledgement is cut in two; 0 when it goes out whole.
std::size_t DeviceSimulator::ackCutPoint(std::size_t ackSize, bool final) {
  // Without random cuts, the cut lies after the first checksum byte, or, for a final
  // acknowledgement, between the checksum and "FZ". At random, only draws divisible by 4 cut, at 1
  // to ackSize - 1; a 4-byte final gives 1 + r % 3. Each cut uses two draws.
  if (!settings_.ackCutGap || ackSize < 2) return 0;
  if (!settings_.ackCutAtRandom) return final ? 2 : 1;
  if (ackCuts_() % 4 != 0) return 0;
  return 1 + ackCuts_() % (ackSize - 1);
}

void DeviceSimulator::hangUp() {
  if (closeLine_) closeLine_();
  phase_ = Phase::Closed;
  updateReport([](DeviceReport& r) {
    r.hungUp = true;
    r.lineClosed = true;
  });
}

void DeviceSimulator::lineLost() {
  // Unlike hangUp, this calls no callback and leaves hungUp false, so the report can tell a
  // simulated hang-up from a lost line.
  phase_ = Phase::Closed;
  updateReport([](DeviceReport& r) { r.lineClosed = true; });
}

bool DeviceSimulator::send(const std::vector<std::uint8_t>& bytes, const ReportChange& alsoRecord) {
  Clock::time_point start = Clock::now();
  if (settings_.paceAtLineRate) {
    // When paced, a reply starts no earlier than the end of the previous one and sleeps until its
    // last byte would have crossed, then is written at once. With deliveryTick, writeAtTicks does
    // the waiting instead. A failure during a stop is not marked as a closed line.
    start = std::max(sendLineBusyUntil_, start);
    sendLineBusyUntil_ = start + static_cast<Clock::rep>(bytes.size()) * byteTime_;
    if (!settings_.deliveryTick && !pauseUntil(sendLineBusyUntil_)) return false;
  }
  if (settings_.deliveryTick ? !writeAtTicks(bytes, start + byteTime_) : !writeAll(bytes)) {
    if (!stopping()) lineLost();
    return false;
  }
  const Clock::time_point at = Clock::now();
  updateReport([&](DeviceReport& r) {
    r.sent.push_back({bytes, at});
    if (alsoRecord) alsoRecord(r);
  });
  return true;
}

bool DeviceSimulator::writeAll(const std::vector<std::uint8_t>& bytes) {
  std::size_t offset = 0;
  while (offset < bytes.size()) {
    const ssize_t written = ::write(fd_, bytes.data() + offset, bytes.size() - offset);
    if (written > 0) {
      offset += static_cast<std::size_t>(written);
      continue;
    }
    if (written < 0 && errno == EINTR) continue;
    if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd watched[2] = {{fd_, POLLOUT, 0}, {wakeFd_, POLLIN, 0}};
      if (::poll(watched, 2, -1) < 0 && errno != EINTR) return false;
      if (watched[1].revents != 0) return false;
      if ((watched[0].revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) return false;
      continue;
    }
    return false;
  }
  return true;
}

// Each byte goes out at the first tick after it has crossed the line (byte i at firstByteDone + i
// byte times: a reply's bytes take their line time, paced or not); the bytes of one tick in one
// write.
bool DeviceSimulator::writeAtTicks(const std::vector<std::uint8_t>& bytes, Clock::time_point firstByteDone) {
  const Clock::duration tick = *settings_.deliveryTick;
  const Clock::duration step = byteTime_;
  const auto tickAfter = [tick](Clock::time_point t) {
    // Gives the next tick strictly after t on the clock's epoch: with 1 ms ticks, 0.8 ms goes to 1
    // ms and 1.0 ms goes to 2 ms.
    return Clock::time_point((t.time_since_epoch() / tick + 1) * tick);
  };
  std::size_t from = 0;
  while (from < bytes.size()) {
    // Bytes finishing within the same tick go in one write. Starting at 0.5 ms with 0.3 ms bytes
    // and 1 ms ticks, bytes 0 and 1 go at 1 ms and bytes 2 to 4 go at 2 ms.
    const Clock::time_point at = tickAfter(firstByteDone + static_cast<Clock::rep>(from) * step);
    std::size_t to = from + 1;
    while (to < bytes.size() && tickAfter(firstByteDone + static_cast<Clock::rep>(to) * step) == at) ++to;
    if (!pauseUntil(at)) return false;
    if (!writeAll(std::vector<std::uint8_t>(bytes.begin() + static_cast<std::ptrdiff_t>(from),
                                            bytes.begin() + static_cast<std::ptrdiff_t>(to))))
      return false;
    from = to;
  }
  return true;
}

// Returns true once the deadline has passed, and false on stop(), on the eventfd turning readable
// or on a ppoll error. After EINTR it loops and recomputes the time that is left.
bool DeviceSimulator::pauseUntil(Clock::time_point deadline) {
  for (;;) {
    if (stopping()) return false;
    const Clock::time_point now = Clock::now();
    if (now >= deadline) return true;
    pollfd wake{wakeFd_, POLLIN, 0};
    const timespec timeout = toTimespec(std::chrono::duration_cast<std::chrono::nanoseconds>(deadline - now));
    const int ready = ::ppoll(&wake, 1, &timeout, nullptr);
    if (ready > 0) return false;
    if (ready < 0 && errno != EINTR) return false;
  }
}
