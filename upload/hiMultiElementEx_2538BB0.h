#pragma once
// The upload unit: sends the firmware image in pages of 256 bytes, one byte per onSend, lets the
// device pace the transfer by acknowledging each page with the running checksum, sends "PUSK" on the
// final acknowledgement, and reports a device that falls silent for three timer ticks.
// Threads: doStartUpload on the UI thread, doReply on the receive thread, the silence tick on the
// timer's thread. Start and reply are serialized by one lock (see doReply for the one exception);
// the silence count has a lock of its own, so that a page held up on a line that stopped taking
// bytes never holds the count back: the silence is reported while the page is still being sent.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <span>
#include <string_view>

#include "FirmwareImage.h"
#include "RunningChecksum.h"
#include "elements/Points.h"
#include "elements/THICounter.h"
#include "elements/THIMMTimer.h"
#include "resources/EmbeddedFirmware.h"

class TClassMultiElementEx_2538BB0 {
 public:
  // The device is given up after kSilentTicksLimit ticks of the silence timer without an accepted
  // reply: about three seconds at the real interval. The error it reports is that count.
  static constexpr std::chrono::milliseconds kSilenceTickInterval{1000};
  static constexpr std::int32_t kSilentTicksLimit = 3;

  explicit TClassMultiElementEx_2538BB0(std::chrono::milliseconds silenceInterval = kSilenceTickInterval,
                                        std::span<const std::uint8_t> image = embeddedFirmware());
  // Stops the silence timer and waits for a tick in progress. Not to be called from an event handler
  // of this unit.
  ~TClassMultiElementEx_2538BB0() noexcept;
  TClassMultiElementEx_2538BB0(const TClassMultiElementEx_2538BB0&) = delete;
  TClassMultiElementEx_2538BB0& operator=(const TClassMultiElementEx_2538BB0&) = delete;

  // Points by index, as the main window wires them.
  struct WorkIndex { enum : int { doReply = 0, doStartUpload = 1 }; };
  struct EventIndex {
    enum : int { onProgress = 0, onSend = 1, onUploadDone = 2, onUploadError = 3, onCrcText = 4, onReplyEcho = 5 };
  };
  struct DataIndex { enum : int { CrcState = 0 }; };
  WorkPoint work(int index);
  Event& event(int index);
  DataLink& dataLink(int index);
  DataLink& crcState() { return crcState_; }

  // Ends the silence timer for good, waiting for a tick being handled, so that the main window can
  // release what a tick reaches (its failure handling) before this unit. Not from a handler.
  void endSilenceTimer() noexcept { silenceTimer_.end(); }

  void doReply(const TData& received);
  void doStartUpload(const TData& ignored);

  // Whether `bytes` are an acknowledgement that doReply would accept as they stand: the final one
  // (checksum and "FZ"), or a page's (the checksum alone) while the image still has bytes to send.
  // Once the image has gone out the device's answer is the final acknowledgement, so the bare
  // checksum then is only its start. Anything else may still grow (a piece) or is judged after the
  // gather gap as before. Any thread; lock-free (the receive thread asks it while it gathers).
  bool replyComplete(std::string_view bytes) const;

  Event onProgress;
  Event onSend;
  Event onUploadDone;
  Event onUploadError;
  Event onCrcText;
  Event onReplyEcho;

 private:
  void sendPage();
  void silenceTick();

  // Recursive so that a handler which calls back into the unit on the same thread does not
  // deadlock against itself. Guards the image position, the checksum and the page count.
  std::recursive_mutex mutex_;
  // Guards the silence count and its report; never held while a page is sent. Recursive for the
  // same reason as the lock above.
  std::recursive_mutex silenceMutex_;
  FirmwareImage image_;
  RunningChecksum checksum_;
  // The acknowledgement the last page asks for, for replyComplete: the checksum after it in the low
  // 16 bits, kFinalAwaited when the image had no bytes left, kPageSent once any page has gone.
  static constexpr std::uint32_t kFinalAwaited = 1u << 16;
  static constexpr std::uint32_t kPageSent = 1u << 17;
  std::atomic<std::uint32_t> awaitedAck_{0};
  THICounter pageCounter_{0, 1015};
  THICounter silenceCounter_{0, 100};
  // Accepted so that data point 0 can be wired by index. The running checksum is kept here as a
  // number; the field behind this link only receives copies through onCrcText.
  DataLink crcState_;
  // Last member: destroyed first, so a tick in progress ends before anything it touches goes.
  THIMMTimer silenceTimer_;
};
