#pragma once
// The command line's --json output read back as a test reads it: one event per line, each line
// JSON of its own, no carriage return anywhere.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

inline std::vector<nlohmann::json> jsonLines(const std::string& output) {
  std::vector<nlohmann::json> events;
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line.back() == '\r') ADD_FAILURE() << "a carriage return in JSON Lines: " << line;
    nlohmann::json event = nlohmann::json::parse(line, nullptr, false);
    EXPECT_FALSE(event.is_discarded()) << "not JSON: " << line;
    events.push_back(event);
  }
  return events;
}

// The events of one kind, in the order told.
inline std::vector<nlohmann::json> eventsOf(const std::vector<nlohmann::json>& events, const std::string& kind) {
  std::vector<nlohmann::json> found;
  for (const nlohmann::json& event : events)
    if (event.value("event", "") == kind) found.push_back(event);
  return found;
}
