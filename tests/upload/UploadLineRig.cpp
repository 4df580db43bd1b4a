/*
 * Builds a device simulator on a line, an identification unit, an upload unit with a given silence
 * interval and a serial element over a catalog of the line's slave path, and links them as the
 * main window does. Notable events are stored with their time and thread under one mutex, and a
 * condition variable wakes waiters. Single-byte image sends and checksum texts are only counted,
 * so the list stays small during a full upload.
 */
#include "UploadLineRig.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace fs = std::filesystem;

// tree_ reads line_ in the initializer list, so line_ must be declared before tree_.
UploadLineRig::UploadLineRig(DeviceSettings device, std::chrono::milliseconds silenceInterval,
                             std::function<void()> onUploadDoneHandler)
    : tree_({line_.slavePath()}), onUploadDoneHandler_(std::move(onUploadDoneHandler)) {
  device_ = std::make_unique<DeviceSimulator>(line_, std::move(device));
  identify_ = std::make_unique<TClassMultiElementEx_25386E0>();
  upload_ = std::make_unique<TClassMultiElementEx_2538BB0>(silenceInterval);
  com_ = std::make_unique<THIComAsync>(tree_.catalog());

  // The links as the main window makes them, the window's own controls left out.
  com_->PortName.link(dataPoint(&selectedPort_, &THIEventFromData::value));
  identify_->event(2).link(workPoint(com_.get(), &THIComAsync::doOpenPort));
  com_->onOpenResult.link(identify_->work(0));
  identify_->event(0).link(workPoint(com_.get(), &THIComAsync::doSend));
  // Every send reaches the port first; only single-character strings count as image bytes, and
  // anything longer is recorded.
  upload_->event(1).link([this](const TData& value) {
    com_->doSend(value);
    const bool imageByte = value.isStr() && value.toStr().size() == 1;
    if (imageByte) {
      std::lock_guard lock(mutex_);
      ++imageByteSends_;
    } else {
      record("onSend", value);
    }
  });
  com_->onSent.link(upload_->work(2));
  // The route index comes from the identification unit's data 0; identify() expects it to read 1
  // afterwards, which sends replies to output 1, the upload unit.
  com_->onReceived.link(workPoint(&receiveRouter_, &THICommutator::doRoute));
  receiveRouter_.RouteIndex.link(identify_->data(0));
  receiveRouter_.output(0).link(identify_->work(2));
  receiveRouter_.output(1).link(upload_->work(0));

  upload_->event(0).link([this](const TData& v) { record("onProgress", v); });
  // Recorded before the handler runs, so waiters see onUploadDone even while a long handler holds
  // this thread.
  upload_->event(2).link([this](const TData& v) {
    record("onUploadDone", v);
    if (onUploadDoneHandler_) onUploadDoneHandler_();
  });
  upload_->event(3).link([this](const TData& v) { record("onUploadError", v); });
  upload_->event(4).link([this](const TData&) {
    std::lock_guard lock(mutex_);
    ++checksumTexts_;
  });
  identify_->event(4).link([this](const TData& v) { record("onFound", v); });

  // Started last so the device sends nothing before every link is in place.
  device_->start();
}

UploadLineRig::~UploadLineRig() noexcept {
  com_.reset();  // the receive thread ends before the units it calls go
  // The upload unit goes before the identification unit, and the device, the line's other end,
  // goes last.
  upload_.reset();
  identify_.reset();
  device_.reset();
}

bool UploadLineRig::identify() {
  // The selected port is set before the trigger, so the PortName link reads it when the port
  // opens.
  selectedPort_.doData(TData("COM1"));
  identify_->work(1)(TData("COM1"));
  // True only if onFound arrives within 10 s and the route index then reads 1.
  return waitForCount("onFound", 1, std::chrono::seconds(10)) && identify_->data(0)().toInt() == 1;
}

void UploadLineRig::record(const std::string& name, const TData& value) {
  {
    std::lock_guard lock(mutex_);
    notable_.push_back({name, value, std::chrono::steady_clock::now(), std::this_thread::get_id()});
  }
  // The notification comes after unlocking; waiters recheck their predicate under the same mutex.
  changed_.notify_all();
}

std::vector<NotableEvent> UploadLineRig::notable() {
  std::lock_guard lock(mutex_);
  return notable_;
}

std::vector<NotableEvent> UploadLineRig::notable(const std::string& name) {
  std::vector<NotableEvent> found;
  for (auto& e : notable())
    if (e.name == name) found.push_back(e);
  return found;
}

std::size_t UploadLineRig::imageByteSends() {
  std::lock_guard lock(mutex_);
  return imageByteSends_;
}

std::size_t UploadLineRig::checksumTexts() {
  std::lock_guard lock(mutex_);
  return checksumTexts_;
}

bool UploadLineRig::waitUntil(const std::function<bool(const std::vector<NotableEvent>&)>& done,
                              std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  // done runs with the mutex held, so it must not call notable() or anything else that locks
  // mutex_.
  return changed_.wait_for(lock, timeout, [&] { return done(notable_); });
}

bool UploadLineRig::waitForCount(const std::string& name, std::size_t count, std::chrono::milliseconds timeout) {
  return waitUntil([&](const std::vector<NotableEvent>& events) {
    std::size_t n = 0;
    for (auto& e : events) n += e.name == name;
    return n >= count;
  }, timeout);
}

std::string firmwareFileBytes() {
  std::ifstream file(FIRMWARE_IMAGE_PATH, std::ios::binary);
  // If the file cannot be opened, the iterators start at end and the result is an empty string.
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}
