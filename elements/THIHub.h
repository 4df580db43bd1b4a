#pragma once
// Fan-out: passes the incoming value to each output in index order, each its own copy, the chain
// behind one output finished before the next is served. All inputs behave the same. The copy is
// taken as the value arrives, so that a later output gets it unchanged whatever an earlier chain did
// to the original (no output can change the copy: each gets it read-only); a hub with one output
// has no later output, so it passes the value on as it is.

#include <cstddef>
#include <vector>

#include "Points.h"

class THIHub {
 public:
  explicit THIHub(std::size_t outputs) : outputs_(outputs) {}

  void doEvent(const TData& value) {
    if (outputs_.size() == 1) {
      outputs_.front().fire(value);
      return;
    }
    // Taken before the first output runs: its chain may change the original.
    const TData asArrived = value;
    for (const Event& output : outputs_) output.fire(asArrived);
  }
  Event& output(std::size_t index) { return outputs_.at(index); }
  std::size_t outputCount() const { return outputs_.size(); }

 private:
  std::vector<Event> outputs_;
};
