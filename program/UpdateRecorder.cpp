/*
 * Turns the scheme's reports into at most one update record a run. The identification handlers
 * keep the device's words. uploadStarting opens the attempt with those words and the facts the
 * window supplied. pageAcknowledged keeps the page count current. The first of uploadDone,
 * uploadFailed or windowClosing to arrive ends the attempt through finish, which hands the record
 * to the writer. Every field shared by handlers on different threads is read and written under
 * mutex_, except the page counter, which is atomic.
 */
#include "UpdateRecorder.h"

#include "identify/ReplyWords.h"
#include "program/RecordedFacts.h"
#include "upload/hiMultiElementEx_2538BB0.h"

UpdateRecorder::UpdateRecorder(std::filesystem::path file, std::ostream& complaints, Facts facts)
    : facts_(std::move(facts)), writer_(std::move(file), complaints) {}

// The found report carries no reply of its own, so the whole reply text is kept here for
// deviceFound to split.
void UpdateRecorder::identificationReply(const TData& chunk) {
  std::lock_guard lock(mutex_);
  lastIdentificationReply_ = chunk.toStr();
}

void UpdateRecorder::deviceFound(const TData&) {
  std::lock_guard lock(mutex_);
  // The second and third words of the reply are the designation and the version, cut and converted
  // as the records keep them.
  const auto words = splitReplyWords(lastIdentificationReply_);
  designation_ = recordedDeviceWord(words[1]);
  version_ = recordedDeviceWord(words[2]);
}

// The record is filled before the lock is taken, so the portName and adapter callbacks run outside
// it.
void UpdateRecorder::uploadStarting(const TData&) {
  UpdateRecord record;
  record.source = "window";
  record.start = std::chrono::system_clock::now();
  record.toolVersion = TARVENMOLIX_VERSION;
  record.port = facts_.portName ? facts_.portName() : std::string();
  if (facts_.adapter) record.adapter = facts_.adapter();
  record.versionWritten = facts_.versionWritten;
  record.imageSha256 = facts_.imageSha256;
  record.pagesTotal = facts_.pagesTotal;
  std::lock_guard lock(mutex_);
  // The attempt is never cleared, so a second start, even after the first has ended, is dropped.
  if (attempt_) return;  // one upload a run: a second click starts nothing new
  record.designationBefore = designation_;
  record.versionBefore = version_;
  attempt_ = std::move(record);
  pagesAcknowledged_.store(0, std::memory_order_relaxed);
}

void UpdateRecorder::pageAcknowledged(const TData& pages) {
  // Each page is only a store, with no lock; finish and uploadFailed read the latest value.
  pagesAcknowledged_.store(pages.toInt(), std::memory_order_relaxed);
}

void UpdateRecorder::uploadDone(const TData&) {
  std::lock_guard lock(mutex_);
  pagesAcknowledged_.store(facts_.pagesTotal, std::memory_order_relaxed);
  finish(update_result::kDone, update_reason::done(facts_.pagesTotal));
}

void UpdateRecorder::uploadFailed(const TData& report) {
  // portLost is asked before the lock is taken, as it may be called from any thread.
  const bool lost = facts_.portLost && facts_.portLost();
  std::lock_guard lock(mutex_);
  const int pages = pagesAcknowledged_.load(std::memory_order_relaxed);
  // The upload unit reports a rejected reply with its hex text, a run command that did not go out
  // with the command itself, silence with the tick count.
  if (report.isStr() && report.toStr() == TClassMultiElementEx_2538BB0::kRunCommand)
    finish(update_result::kFailed, update_reason::runCommandNotWritten(lost, pages));
  else if (report.isStr())
    finish(update_result::kFailed, update_reason::wrongAcknowledgement(pages, report.toStr()));
  else if (lost)
    finish(update_result::kFailed, update_reason::portLost(pages));
  else
    finish(update_result::kFailed, update_reason::silence(pages));
}

void UpdateRecorder::windowClosing(const TData&) {
  std::lock_guard lock(mutex_);
  finish(update_result::kInterrupted,
         update_reason::interrupted("the window was closed", pagesAcknowledged_.load(std::memory_order_relaxed)));
}

void UpdateRecorder::finish(const char* result, const std::string& reason) {
  // No attempt yet means nothing was started, and a result already set means an end was recorded.
  // Either way the report is ignored, which is what makes the first end count.
  if (!attempt_ || !attempt_->result.empty()) return;
  attempt_->end = std::chrono::system_clock::now();
  attempt_->result = result;
  attempt_->reason = reason;
  attempt_->pagesAcknowledged = pagesAcknowledged_.load(std::memory_order_relaxed);
  writer_.submit(*attempt_);
}
