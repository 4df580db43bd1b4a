#include "hiMultiElementEx_2538BB0.h"

#include <stdexcept>

namespace {

constexpr int kPageSize = 256;
constexpr std::int32_t kLastPageCount = 1015;

// The "PUSK" write under way on this thread, for doSent: the link reports the write on the thread
// that made it, inside the send, so only that report is taken for it.
struct RunCommandWrite {
  const void* unit;
  std::int32_t written;
};
thread_local RunCommandWrite* runCommandWriteOnThisThread = nullptr;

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
    case WorkIndex::doSent: return workPoint(this, &Self::doSent);
  }
  throw std::out_of_range("upload unit has work points 0..2");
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
  {
    std::unique_lock lock(mutex_);
    takeTurn(lock);
    // A start is the user's own request: it sends the next page whatever came before.
    session_.stage = Stage::Awaiting;
  }
  sendPage();
  {
    std::lock_guard lock(mutex_);
    session_.ticksCount = true;
    silenceTimer_.start();  // keeps its phase when already running
  }
  giveBackTurn();
}

void TClassMultiElementEx_2538BB0::doReply(const TData& received) {
  RunningChecksum::Judgement judgement;
  Action action;
  std::int32_t progress = 0;
  {
    std::unique_lock lock(mutex_);
    // The silence ends when the reply comes, not once the page it asks for has gone out: on a line
    // that stopped taking bytes a page takes a write's whole time limit.
    session_.silentTicks = 0;
    takeTurn(lock);
    judgement = checksum_.judge(received.toStr());
    action = actionFor(judgement.verdict);
    if (action == Action::SendNextPage) {
      progress = session_.pagesAcknowledged =
          session_.pagesAcknowledged == kLastPageCount ? 0 : session_.pagesAcknowledged + 1;
    }
  }

  switch (action) {
    case Action::SendNextPage:
      onProgress.fire(TData(progress));
      sendPage();
      break;
    case Action::SendRunCommand: {
      const bool written = writeRunCommand();
      {
        std::lock_guard lock(mutex_);
        session_.stage = written ? Stage::Done : Stage::Failed;
      }
      if (!written) {
        onUploadError.fire(TData(kRunCommand));
        break;
      }
      // The success handler may hold this thread for a long time (the main window waits 15 s in
      // it): the turn is given back meanwhile, and ticks still count and may report. The timer
      // stops once the handler has returned.
      giveBackTurn();
      onUploadDone.fire(TData(judgement.hex));
      std::unique_lock lock(mutex_);
      takeTurn(lock);
      session_.ticksCount = false;  // a tick already reporting has finished: it holds the lock
      silenceTimer_.stop();
      break;
    }
    case Action::Reject:
      onUploadError.fire(TData(judgement.hex));
      break;
  }
  onReplyEcho.fire(received);
  giveBackTurn();
}

TClassMultiElementEx_2538BB0::Action TClassMultiElementEx_2538BB0::actionFor(RunningChecksum::Verdict verdict) {
  switch (verdict) {
    case RunningChecksum::Verdict::FinalAck:
      // Also once failed: a device that answered its last page late still gets "PUSK".
      return Action::SendRunCommand;
    case RunningChecksum::Verdict::PageAck:
      // Once failed, a late acknowledgement sends nothing more behind the error view.
      if (session_.stage == Stage::Failed) return Action::Reject;
      session_.stage = Stage::Awaiting;
      return Action::SendNextPage;
    case RunningChecksum::Verdict::Rejected:
      // Before the start nothing has failed yet; once done the upload stays done.
      if (session_.stage == Stage::Awaiting) session_.stage = Stage::Failed;
      return Action::Reject;
  }
  return Action::Reject;
}

void TClassMultiElementEx_2538BB0::doSent(const TData& written) {
  RunCommandWrite* const write = runCommandWriteOnThisThread;
  if (write && write->unit == this) write->written = written.toInt();
}

void TClassMultiElementEx_2538BB0::takeTurn(std::unique_lock<std::mutex>& lock) {
  turnFree_.wait(lock, [this] { return !session_.turnTaken; });
  session_.turnTaken = true;
}

void TClassMultiElementEx_2538BB0::giveBackTurn() {
  {
    std::lock_guard lock(mutex_);
    session_.turnTaken = false;
  }
  turnFree_.notify_all();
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

bool TClassMultiElementEx_2538BB0::writeRunCommand() {
  RunCommandWrite write{this, 0};
  RunCommandWrite* const outer = runCommandWriteOnThisThread;
  runCommandWriteOnThisThread = &write;
  onSend.fire(TData(kRunCommand));
  runCommandWriteOnThisThread = outer;
  return write.written == static_cast<std::int32_t>(kRunCommand.size());
}

void TClassMultiElementEx_2538BB0::silenceTick() {
  std::lock_guard lock(mutex_);
  // A tick that was already under way when the timer was stopped is dropped: ticks count only
  // while the timer runs.
  if (!session_.ticksCount) return;
  ++session_.silentTicks;
  if (session_.silentTicks % kSilenceReportPeriod != static_cast<std::uint64_t>(kSilentTicksLimit)) return;
  if (session_.stage == Stage::Awaiting) session_.stage = Stage::Failed;
  // Reported under the lock, so that stopping the timer waits for a report already under way. The
  // report's handlers must not call back into this unit.
  onUploadError.fire(TData(kSilentTicksLimit));
}
