#include "UpdateRecorder.h"

#include "elements/Cp1251.h"
#include "identify/ReplyWords.h"
#include "identify/hiMultiElementEx_25386E0.h"
#include "upload/hiMultiElementEx_2538BB0.h"

namespace {

// The device's words as the record keeps them: cut as the status line shows them, in UTF-8.
std::string shownWord(const std::string& word) {
  return utf8FromCp1251(std::string_view(word).substr(0, kLongestShownWord));
}

}  // namespace

UpdateRecorder::UpdateRecorder(std::filesystem::path file, std::ostream& complaints, Facts facts)
    : facts_(std::move(facts)), writer_(std::move(file), complaints) {}

void UpdateRecorder::identificationReply(const TData& chunk) {
  std::lock_guard lock(mutex_);
  lastIdentificationReply_ = chunk.toStr();
}

void UpdateRecorder::deviceFound(const TData&) {
  std::lock_guard lock(mutex_);
  const auto words = splitReplyWords(lastIdentificationReply_);
  designation_ = shownWord(words[1]);
  version_ = shownWord(words[2]);
}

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
  if (attempt_) return;  // one upload a run: a second click starts nothing new
  record.designationBefore = designation_;
  record.versionBefore = version_;
  attempt_ = std::move(record);
  pagesAcknowledged_.store(0, std::memory_order_relaxed);
}

void UpdateRecorder::pageAcknowledged(const TData& pages) {
  pagesAcknowledged_.store(pages.toInt(), std::memory_order_relaxed);
}

void UpdateRecorder::uploadDone(const TData&) {
  std::lock_guard lock(mutex_);
  pagesAcknowledged_.store(facts_.pagesTotal, std::memory_order_relaxed);
  finish(update_result::kDone, "done: all " + std::to_string(facts_.pagesTotal) + " pages acknowledged, PUSK sent");
}

void UpdateRecorder::uploadFailed(const TData& report) {
  const bool lost = facts_.portLost && facts_.portLost();
  std::lock_guard lock(mutex_);
  const std::string page = std::to_string(pagesAcknowledged_.load(std::memory_order_relaxed) + 1);
  // The upload unit reports a rejected reply with its hex text, a run command that did not go out
  // with the command itself, silence with the tick count.
  if (report.isStr() && report.toStr() == TClassMultiElementEx_2538BB0::kRunCommand)
    finish(update_result::kFailed, std::string(lost ? "port lost" : "line stopped") + " after page " +
                                       std::to_string(pagesAcknowledged_.load(std::memory_order_relaxed) + 1) +
                                       ": the run command PUSK was not written");
  else if (report.isStr())
    finish(update_result::kFailed, "wrong acknowledgement at page " + page + " (got " + report.toStr() + ")");
  else if (lost)
    finish(update_result::kFailed, "port lost at page " + page);
  else
    finish(update_result::kFailed, "silence after page " + page);
}

void UpdateRecorder::windowClosing(const TData&) {
  std::lock_guard lock(mutex_);
  finish(update_result::kInterrupted,
         "interrupted: the window was closed at page " +
                                               std::to_string(pagesAcknowledged_.load(std::memory_order_relaxed) + 1));
}

void UpdateRecorder::finish(const char* result, const std::string& reason) {
  if (!attempt_ || !attempt_->result.empty()) return;
  attempt_->end = std::chrono::system_clock::now();
  attempt_->result = result;
  attempt_->reason = reason;
  attempt_->pagesAcknowledged = pagesAcknowledged_.load(std::memory_order_relaxed);
  writer_.submit(*attempt_);
}
