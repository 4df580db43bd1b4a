#pragma once
// The window's record of updates: watches the main window's scheme (the identification reply, the
// click on "Записать", the upload unit's progress, success and failure reports, the window's close)
// and makes one record for each upload that was started, whatever its end, which it hands to the
// record writer. It changes nothing in the scheme: each handler only notes a value. An attempt
// that ends before the upload starts (no device, a port that does not open) is not recorded here.
// The first end counts; later reports of the same attempt (the silence ticks during the success
// hold, a failure after success) change nothing.
// Threads: uploadStarting and windowClosing on the UI thread; identificationReply, deviceFound,
// pageAcknowledged and uploadDone on the receive thread; uploadFailed on the receive thread or the
// timer's. Every handler takes one short lock, but the one for each page: a store; the writing is
// the writer's own thread.

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>

#include "elements/TData.h"
#include "record/RecordWriter.h"
#include "record/UpdateRecord.h"

class UpdateRecorder {
 public:
  struct Facts {
    std::string versionWritten;  // as the window announces it, UTF-8
    std::string imageSha256;
    int pagesTotal = 0;
    // The name of the port the upload runs on (UI thread).
    std::function<std::string()> portName;
    // The adapter behind that port, where the system tells it (UI thread).
    std::function<AdapterDetails()> adapter;
    // Whether the line has gone away while the port stays open (any thread).
    std::function<bool()> portLost;
  };

  UpdateRecorder(std::filesystem::path file, std::ostream& complaints, Facts facts);

  void identificationReply(const TData& chunk);
  void deviceFound(const TData& makerWord);
  void uploadStarting(const TData& click);
  void pageAcknowledged(const TData& pages);
  void uploadDone(const TData& finalReply);
  void uploadFailed(const TData& report);
  void windowClosing(const TData& value);

  // Waits until what was recorded so far is in the file (tests).
  void flush() { writer_.flush(); }

 private:
  // Ends the attempt under way, if any, and hands its record on; `lock` is held.
  void finish(const char* result, const std::string& reason);

  const Facts facts_;
  std::mutex mutex_;
  std::string lastIdentificationReply_;
  std::string designation_;
  std::string version_;
  std::optional<UpdateRecord> attempt_;
  std::atomic<int> pagesAcknowledged_{0};
  RecordWriter writer_;
};
