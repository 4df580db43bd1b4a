#pragma once
// Router: passes each value to the output that RouteIndex names, read afresh for every value; a
// negative index passes it to every output in index order, an index past the last drops it. An
// unlinked RouteIndex counts as 0. Runs on the thread that calls doRoute (the receive thread).
// It also answers, for the receive thread's gathering, whether bytes make a reply that the output
// they would now go to can judge whole: each output may be given its unit's completeness rule.

#include <cstddef>
#include <string_view>
#include <utility>
#include <vector>

#include "elements/Points.h"
#include "serial/ReplyCompleteness.h"

class THICommutator {
 public:
  explicit THICommutator(std::size_t outputs = 2) : outputs_(outputs), completeness_(outputs) {}

  void doRoute(const TData& value) {
    const std::int32_t index = routeIndex();
    if (index < 0) {
      for (const Event& output : outputs_) {
        const TData copy = value;
        output.fire(copy);
      }
    } else if (static_cast<std::size_t>(index) < outputs_.size()) {
      outputs_[static_cast<std::size_t>(index)].fire(value);
    }
  }

  // Set while wiring, before any port is open.
  void setCompleteness(std::size_t output, ReplyCompleteness rule) { completeness_.at(output) = std::move(rule); }
  // False for an output without a rule, for a value that would go to both outputs or to none.
  bool replyComplete(std::string_view bytes) const {
    const std::int32_t index = routeIndex();
    if (index < 0 || static_cast<std::size_t>(index) >= completeness_.size()) return false;
    const ReplyCompleteness& rule = completeness_[static_cast<std::size_t>(index)];
    return rule && rule(bytes);
  }

  Event& output(std::size_t index) { return outputs_.at(index); }
  std::size_t outputCount() const { return outputs_.size(); }

  DataLink RouteIndex;

 private:
  std::int32_t routeIndex() const { return RouteIndex.read().value_or(TData(0)).toInt(); }

  std::vector<Event> outputs_;
  std::vector<ReplyCompleteness> completeness_;
};
