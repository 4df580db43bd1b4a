/*
 * One background thread drains a queue that submit fills, and appends each record with
 * appendRecord outside the lock. The mutex guards the queue and the writing_, ending_ and
 * complained_ flags. changed_ wakes the thread on submit or on destruction, and wakes flush each
 * time a record is done.
 */
#include "RecordWriter.h"

#include "RecordFile.h"
#include "RecordPlace.h"

RecordWriter::RecordWriter(std::filesystem::path file, std::ostream& complaints)
    : file_(std::move(file)), complaints_(complaints), thread_([this] { run(); }) {}

RecordWriter::~RecordWriter() noexcept {
  {
    std::lock_guard lock(mutex_);
    ending_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

void RecordWriter::submit(UpdateRecord record) {
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(record));
  }
  changed_.notify_all();
}

void RecordWriter::flush() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return queue_.empty() && !writing_; });
}

void RecordWriter::run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return ending_ || !queue_.empty(); });
    if (queue_.empty()) return;  // ending, with everything written
    UpdateRecord record = std::move(queue_.front());
    queue_.pop_front();
    // writing_ stays set while the lock is released for the append, so flush cannot return between
    // taking a record off the queue and writing it.
    writing_ = true;
    lock.unlock();
    if (record.host.empty()) record.host = hostName();
    if (record.user.empty()) record.user = userName();
    const AppendOutcome outcome = file_.empty() ? AppendOutcome{false, "the system names no folder for it"}
                                                : appendRecord(file_, record);
    lock.lock();
    writing_ = false;
    if (!outcome.written) complainOnce(outcome.reason);
    changed_.notify_all();
  }
}

void RecordWriter::complainOnce(const std::string& reason) {
  if (complained_) return;
  complained_ = true;
  complaints_ << "tarvenmolix-bootloader: the update was not recorded: " << reason << std::endl;
}
