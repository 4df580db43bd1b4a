#pragma once
// What the fuzz targets share: a check that stops the run with a message when an expectation of
// the code under test fails (libFuzzer keeps the input that did it), and the events a unit fired,
// recorded in order.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "elements/Points.h"

#define FUZZ_CHECK(condition)                                                              \
  do {                                                                                     \
    if (!(condition)) {                                                                    \
      std::fprintf(stderr, "%s:%d: expectation failed: %s\n", __FILE__, __LINE__, #condition); \
      std::abort();                                                                        \
    }                                                                                      \
  } while (0)

// One event as a unit fired it: which one, and its value.
struct FiredEvent {
  int event;
  TData value;
};

class EventLog {
 public:
  // Records every firing of `event` under the number `index`.
  void listen(Event& event, int index) {
    event.link([this, index](const TData& value) { fired.push_back({index, value}); });
  }
  std::vector<FiredEvent> fired;
};

// Events and data reads work only while dispatch is on; the targets keep it on for the whole run.
inline void switchDispatchOnForGood() {
  static dispatch::ScopedSwitch on(true);
}
