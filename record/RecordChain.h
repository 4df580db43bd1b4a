#pragma once
// The hash chain that shows whether the record file was edited: each record carries, as
// "previous", the SHA-256 of the record line before it (its bytes without the line end); the first
// record carries kFirstPrevious. A line that is not a record (one cut short by a crash, a foreign
// line) is not part of the chain: the next record follows the last record before it.

#include <optional>
#include <string>
#include <string_view>

inline constexpr std::string_view kFirstPrevious =
    "0000000000000000000000000000000000000000000000000000000000000000";

// The record's "previous" when `line` is a record (a JSON object with a "previous" text); nothing
// for any other line.
std::optional<std::string> previousOf(std::string_view line);

// What the next record's "previous" is.
std::string lineHash(std::string_view line);
