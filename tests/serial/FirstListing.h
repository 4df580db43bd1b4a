#pragma once
// The serial port element's first listing taken in as the window takes it: the element lists on a
// thread of its own and tells the end by onPortsChanged; a re-list then raises the table.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>

#include "serial/THIComAsync.h"

// Links onPortsChanged (the test's link from then on), starts the first listing and re-lists on
// this thread at each tell until the table has been raised.
inline void listPortsAndTakeThemIn(THIComAsync& com, std::chrono::seconds limit = std::chrono::seconds(60)) {
  struct Tells {
    std::mutex mutex;
    std::condition_variable told;
    std::size_t count = 0;
  };
  const auto tells = std::make_shared<Tells>();
  com.onPortsChanged.link([tells](const TData&) {
    std::lock_guard lock(tells->mutex);
    ++tells->count;
    tells->told.notify_all();
  });
  com.doListPorts(TData());
  const auto deadline = std::chrono::steady_clock::now() + limit;
  std::size_t seen = 0;
  while (!com.portsListed()) {
    std::unique_lock lock(tells->mutex);
    if (!tells->told.wait_until(lock, deadline, [&] { return tells->count > seen; })) {
      ADD_FAILURE() << "the first listing did not end";
      return;
    }
    seen = tells->count;
    lock.unlock();
    com.doRelistPorts(TData());
  }
}
