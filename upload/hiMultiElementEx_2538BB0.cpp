#include "hiMultiElementEx_2538BB0.h"

#include <stdexcept>
#include <string>

namespace {
constexpr int kPageSize = 256;
const char* const kRunCommand = "PUSK";
}  // namespace

TClassMultiElementEx_2538BB0::TClassMultiElementEx_2538BB0(std::chrono::milliseconds silenceInterval,
                                                           std::span<const std::uint8_t> image)
    : image_(image), silenceTimer_(silenceInterval) {
  silenceTimer_.onTimer.link([this](const TData&) { silenceTick(); });
}

TClassMultiElementEx_2538BB0::~TClassMultiElementEx_2538BB0() noexcept = default;

WorkPoint TClassMultiElementEx_2538BB0::work(int index) {
  using Self = TClassMultiElementEx_2538BB0;
  switch (index) {
    case WorkIndex::doReply: return workPoint(this, &Self::doReply);
    case WorkIndex::doStartUpload: return workPoint(this, &Self::doStartUpload);
  }
  throw std::out_of_range("upload unit has work points 0..1");
}

Event& TClassMultiElementEx_2538BB0::event(int index) {
  switch (index) {
    case EventIndex::onProgress: return onProgress;
    case EventIndex::onSend: return onSend;
    case EventIndex::onUploadDone: return onUploadDone;
    case EventIndex::onUploadError: return onUploadError;
    case EventIndex::onCrcText: return onCrcText;
    case EventIndex::onReplyEcho: return onReplyEcho;
  }
  throw std::out_of_range("upload unit has events 0..5");
}

DataLink& TClassMultiElementEx_2538BB0::dataLink(int index) {
  if (index == DataIndex::CrcState) return crcState_;
  throw std::out_of_range("upload unit has data point 0");
}

void TClassMultiElementEx_2538BB0::doStartUpload(const TData&) {
  std::lock_guard lock(mutex_);
  sendPage();
  silenceTimer_.start();  // keeps its phase when already running
}

void TClassMultiElementEx_2538BB0::doReply(const TData& received) {
  // The silence ends when the reply comes, not once the page it asks for has gone out: on a line
  // that stopped taking bytes that page takes a write's whole time limit, which must not push the
  // silence report out.
  {
    std::lock_guard silenceLock(silenceMutex_);
    silenceCounter_.reset();
  }
  std::unique_lock lock(mutex_);
  const RunningChecksum::Judgement judgement = checksum_.judge(received.toStr());
  switch (judgement.verdict) {
    case RunningChecksum::Verdict::FinalAck:
      onSend.fire(TData(kRunCommand));
      // The success handler may hold this thread for a long time (the main window waits 15 s in
      // it). Ticks meanwhile must still count and may report silence, so the lock is released
      // around it; the unit's state is consistent here and nothing below depends on what a tick
      // did. The timer is stopped only once the handler has returned.
      lock.unlock();
      onUploadDone.fire(TData(judgement.hex));
      lock.lock();
      {
        // Under the count's lock: a tick under way makes its report first, later ones see the stop.
        std::lock_guard silenceLock(silenceMutex_);
        silenceTimer_.stop();
      }
      break;
    case RunningChecksum::Verdict::PageAck:
      onProgress.fire(TData(pageCounter_.next()));
      sendPage();
      break;
    case RunningChecksum::Verdict::Rejected:
      onUploadError.fire(TData(judgement.hex));
      break;
  }
  onReplyEcho.fire(received);
}

void TClassMultiElementEx_2538BB0::sendPage() {
  for (int i = 0; i < kPageSize; ++i) {
    const std::uint8_t byte = image_.readNext();
    const char character = static_cast<char>(byte);
    onSend.fire(TData(std::string_view(&character, 1)));
    checksum_.advance(byte, [this](const std::string& text) { onCrcText.fire(TData(std::string_view(text))); });
  }
  const bool imageSent = image_.position() >= image_.size();
  awaitedAck_.store(kPageSent | (imageSent ? kFinalAwaited : 0u) | checksum_.value(), std::memory_order_release);
}

bool TClassMultiElementEx_2538BB0::replyComplete(std::string_view bytes) const {
  const std::uint32_t awaited = awaitedAck_.load(std::memory_order_acquire);
  if ((awaited & kPageSent) == 0) return false;
  const char checksum[] = {static_cast<char>((awaited >> 8) & 0xFF), static_cast<char>(awaited & 0xFF)};
  const std::string_view pageAck(checksum, sizeof checksum);
  if (bytes.size() == 4) return bytes.substr(0, 2) == pageAck && bytes.substr(2) == "FZ";
  return bytes == pageAck && (awaited & kFinalAwaited) == 0;
}

void TClassMultiElementEx_2538BB0::silenceTick() {
  // Not the start and reply lock: a page held up on a stopped line must not hold back the count
  // that reports it. The report is made under the count's own lock, so that stopping the timer
  // waits for a report already under way.
  std::lock_guard lock(silenceMutex_);
  // A tick that was already under way when a final acknowledgement stopped the timer is dropped:
  // ticks count only while the timer runs.
  if (!silenceTimer_.isRunning()) return;
  if (silenceCounter_.next() == kSilentTicksLimit) onUploadError.fire(TData(kSilentTicksLimit));
}
