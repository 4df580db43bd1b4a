/*
 * Parses a line as JSON only to take out its "previous" text, and hashes a record line to give the
 * next record's "previous".
 */
#include "RecordChain.h"

#include <nlohmann/json.hpp>

#include "Sha256.h"

std::optional<std::string> previousOf(std::string_view line) {
  const nlohmann::json object = nlohmann::json::parse(line, nullptr, false);
  if (!object.is_object()) return std::nullopt;
  const auto previous = object.find("previous");
  if (previous == object.end() || !previous->is_string()) return std::nullopt;
  return previous->get<std::string>();
}

std::string lineHash(std::string_view line) { return sha256Hex(line); }
