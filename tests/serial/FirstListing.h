#pragma once
// The serial port element's listings taken in as the window takes them: the element lists on a
// worker thread of its own and tells by onPortsChanged that a listing changed something; a re-list
// then raises it.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <thread>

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

// Waits until every listing asked for has ended and what they left has been raised.
inline void takeInEveryListing(THIComAsync& com, std::chrono::seconds limit = std::chrono::seconds(60)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    while (!com.listingIdle()) {
      if (std::chrono::steady_clock::now() > deadline) {
        ADD_FAILURE() << "a listing did not end";
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (!com.listingPosted()) return;
    com.doRelistPorts(TData());
  }
}

// A re-list as opening the list asks for one, done and raised: first what earlier listings left,
// then a listing of the machine as it is now.
inline void relistAndTakeIn(THIComAsync& com) {
  takeInEveryListing(com);
  com.doRelistPorts(TData());  // nothing waits to be raised: asks for a listing
  takeInEveryListing(com);
}
