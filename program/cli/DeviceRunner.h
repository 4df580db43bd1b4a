#pragma once
// Drives one device's units without a window: its own serial port element, identification unit
// and upload unit, wired as the main window wires them, so that the exchange and its checks are
// the window's own. It opens the port, asks "VERS", and (for a write) uploads the image once the
// device has answered as a Tarvenmolix device, then waits out the device's start. Nothing but
// "VERS" goes to a port before that answer.
// Threads: run() on a thread of the caller's (the device's runner thread), which it holds until
// the device is done, has failed or is stopped; the port's receive thread and the upload unit's
// timer report to it through a condition variable and never wait for it.

#include <chrono>
#include <cstddef>
#include <memory>
#include <stop_token>
#include <string>

#include "program/cli/DeviceEvent.h"
#include "record/RecordWriter.h"
#include "record/UpdateRecord.h"
#include "serial/PortCatalog.h"

struct RunnerSettings {
  bool upload = true;
  // Until a device answers: a port that is not there yet, or a silent one, is tried again.
  bool waitForDevice = false;
  // After a device is done: wait for it to go and for the next to answer, until stopped.
  bool repeat = false;
  std::chrono::milliseconds silenceInterval{1000};
  // How long a device that has taken "PUSK" must be left alone to start.
  std::chrono::milliseconds startHold{15000};
  // How often a port that is not there, or a device that did not answer, is tried again.
  std::chrono::milliseconds retryInterval{500};
  // Where ports are opened (its lock folders) and how their input is gathered.
  std::shared_ptr<PortCatalog> catalog;
  // Where the machine's serial devices are (a prepared tree in tests): the record's adapter is
  // looked up there.
  std::string devRoot = PortCatalog::defaultDeviceRoot();
  // Where each attempt of a write is recorded, one record whatever its end, through one writer for
  // every port of the run; none: nothing is recorded (identify, --no-record).
  RecordWriter* records = nullptr;
  // What every record of the run shares: its source, the tool's version, the image's.
  UpdateRecord recordBase;
};

class DeviceRunner {
 public:
  // `index` and `portText` name the port in the events; `port` is what is opened.
  DeviceRunner(std::size_t index, std::string portText, CatalogPort port, RunnerSettings settings, EventSink& sink);

  DeviceResult run(std::stop_token stop);

 private:
  class Cycle;
  DeviceResult runCycle(std::stop_token stop, std::size_t cycle);
  // --repeat: waits until the device that is done no longer answers (or its port went).
  bool waitUntilGone(std::stop_token stop);
  DeviceEvent event(DeviceEvent::Kind kind, std::size_t cycle) const;

  std::size_t index_;
  std::string portText_;
  CatalogPort port_;
  RunnerSettings settings_;
  EventSink& sink_;
};
