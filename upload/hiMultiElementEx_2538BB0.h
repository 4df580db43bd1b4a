#pragma once
// The upload unit: sends the firmware image in pages of 256 bytes, one byte per onSend, lets the
// device pace the transfer by acknowledging each page with the running checksum, sends "PUSK" on the
// final acknowledgement, and reports a device that falls silent for three timer ticks.
//
// The upload is one session, kept under one lock: where it stands (not started, awaiting an
// acknowledgement, failed, done), whether a start or a reply is running, whether the silence timer
// counts, and the ticks counted since the last reply. What each reply does follows from where the
// session stands (see actionFor). A start or a reply runs in its turn: it takes the turn under the
// lock and writes its page or "PUSK" with the lock free, so that a line that stopped taking bytes
// never holds back the silence report; starts and replies wait for the turn, ticks never do.
//
// Threads: doStartUpload on the UI thread, doReply on the receive thread, doSent on whichever
// thread writes, the silence tick on the timer's thread; replyComplete on the receive thread.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <span>
#include <string>
#include <string_view>

#include "FirmwareImage.h"
#include "RunningChecksum.h"
#include "elements/Points.h"
#include "elements/THIMMTimer.h"
#include "resources/EmbeddedFirmware.h"

class TClassMultiElementEx_2538BB0 {
 public:
  // The device is given up after kSilentTicksLimit ticks of the silence timer without a reply:
  // about three seconds at the real interval. The error it reports is that count. While the
  // silence lasts the report comes again every kSilenceReportPeriod ticks.
  static constexpr std::chrono::milliseconds kSilenceTickInterval{1000};
  static constexpr std::int32_t kSilentTicksLimit = 3;
  static constexpr std::uint64_t kSilenceReportPeriod = 101;
  // What onUploadError carries when "PUSK" could not be written whole: the command itself, a text
  // that no reply's hex text and no silence count can be.
  static constexpr std::string_view kRunCommand = "PUSK";

  explicit TClassMultiElementEx_2538BB0(std::chrono::milliseconds silenceInterval = kSilenceTickInterval,
                                        std::span<const std::uint8_t> image = embeddedFirmware());
  // Stops the silence timer and waits for a tick in progress. Not to be called from an event handler
  // of this unit.
  ~TClassMultiElementEx_2538BB0() noexcept;
  TClassMultiElementEx_2538BB0(const TClassMultiElementEx_2538BB0&) = delete;
  TClassMultiElementEx_2538BB0& operator=(const TClassMultiElementEx_2538BB0&) = delete;

  // Points by index, as the main window wires them.
  struct WorkIndex { enum : int { doReply = 0, doStartUpload = 1, doSent = 2 }; };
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
  // The serial link's report of a write: the number of bytes written, raised on the writing thread
  // before its send returns. Only the report of the "PUSK" write matters: the upload is done only
  // when all four bytes went out; no report at all (a port that is closed) counts as none written.
  void doSent(const TData& written);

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
  enum class Stage {
    NotStarted,  // no page sent yet: replies are rejected, nothing else changes
    Awaiting,    // a page went out: its acknowledgement, a final one, or a failure
    Failed,      // a reply was rejected, silence was reported or "PUSK" did not go out: no page
                 // follows any more, but a final acknowledgement still ends the upload
    Done,        // "PUSK" went out: replies are judged with the patterns the last byte left
  };
  struct Session {
    Stage stage = Stage::NotStarted;
    bool turnTaken = false;     // a start or a reply is running (ticks do not wait for it)
    bool ticksCount = false;    // the silence timer was started and not stopped since
    std::uint64_t silentTicks = 0;  // ticks counted since the last reply
    std::int32_t pagesAcknowledged = 0;  // 0..1015, then from 0 again
  };
  // What a reply leads to, decided under the lock from the verdict and the stage.
  enum class Action { SendNextPage, SendRunCommand, Reject };

  // What a reply with this verdict does where the session stands; moves the stage (under the lock).
  Action actionFor(RunningChecksum::Verdict verdict);
  // Waits (under `lock`) until no start or reply runs, then takes the turn.
  void takeTurn(std::unique_lock<std::mutex>& lock);
  void giveBackTurn();  // takes the lock
  void sendPage();
  // Fires onSend with "PUSK"; true when the link reported all of it written.
  bool writeRunCommand();
  void silenceTick();

  std::mutex mutex_;
  std::condition_variable turnFree_;
  Session session_;
  // Touched only by the start or reply that holds the turn.
  FirmwareImage image_;
  RunningChecksum checksum_;
  // The acknowledgement the last page asks for, published for replyComplete alone (a copy of what
  // the last page left, never read back by the session): the checksum after it in the low 16
  // bits, kFinalAwaited when the image had no bytes left, kPageSent once any page has gone.
  static constexpr std::uint32_t kFinalAwaited = 1u << 16;
  static constexpr std::uint32_t kPageSent = 1u << 17;
  std::atomic<std::uint32_t> awaitedAck_{0};
  // Accepted so that data point 0 can be wired by index. The running checksum is kept here as a
  // number; the field behind this link only receives copies through onCrcText.
  DataLink crcState_;
  // Last member: destroyed first, so a tick in progress ends before anything it touches goes.
  THIMMTimer silenceTimer_;
};
