#pragma once
// Appends records off the caller's path: submit() only queues the record, a writer thread of its
// own appends it. A record that cannot be written never reaches the caller; the first such failure
// is told once, in one line on `complaints` (standard error), and later ones are silent.
// The record's host and user, when left empty, are taken on the writer thread (looking a user up
// may ask a directory service).
// Threads: submit from any thread; the writer thread appends; destruction (any thread but the
// writer) writes what is queued, then ends the thread.

#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <ostream>
#include <thread>

#include "UpdateRecord.h"

class RecordWriter {
 public:
  // An empty `file` records nothing (the system named no folder): the one line says so at the first
  // record.
  RecordWriter(std::filesystem::path file, std::ostream& complaints);
  ~RecordWriter() noexcept;
  RecordWriter(const RecordWriter&) = delete;
  RecordWriter& operator=(const RecordWriter&) = delete;

  void submit(UpdateRecord record);
  // Waits until every record submitted so far has been appended or given up (tests, the end of a run).
  void flush();
  const std::filesystem::path& file() const { return file_; }

 private:
  void run();
  void complainOnce(const std::string& reason);

  const std::filesystem::path file_;
  std::ostream& complaints_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<UpdateRecord> queue_;
  bool writing_ = false;
  bool ending_ = false;
  bool complained_ = false;
  std::thread thread_;
};
