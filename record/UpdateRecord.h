#pragma once
// One update attempt as it is recorded: one JSON object on one line of the record file. Fields are
// only ever added, never renamed or dropped, so that every older file stays readable.

#include <chrono>
#include <string>
#include <string_view>

// The USB adapter behind a port, where the system tells it; empty fields are left out.
struct AdapterDetails {
  std::string usbId;         // "0403:6001", vendor:product
  std::string maker;         // "FTDI"
  std::string serialNumber;  // "A10KZ3F9"
  std::string usbPath;       // "1-1.4"
};

// How an attempt ended.
namespace update_result {
inline constexpr const char* kDone = "done";                // the image went out whole and "PUSK" after it
inline constexpr const char* kFailed = "failed";            // the device or the line ended it
inline constexpr const char* kInterrupted = "interrupted";  // the user or the program ended it
}  // namespace update_result

// The reason's words for how an attempt ended, the same whichever part of the program made the
// record. `pagesAcknowledged` is the count when it ended; the page named is the one under way.
namespace update_reason {
std::string done(int pagesTotal);
std::string wrongAcknowledgement(int pagesAcknowledged, std::string_view got);
std::string silence(int pagesAcknowledged);
std::string portLost(int pagesAcknowledged);
// The final acknowledgement came, but the run command could not be written whole.
std::string runCommandNotWritten(bool portLost, int pagesAcknowledged);
// "interrupted: <how> at page n"
std::string interrupted(std::string_view how, int pagesAcknowledged);
}  // namespace update_reason

struct UpdateRecord {
  std::string source;  // "window" or "command line"
  std::chrono::system_clock::time_point start;
  std::chrono::system_clock::time_point end;
  std::string host;
  std::string user;
  std::string toolVersion;
  std::string port;  // "COM3"
  AdapterDetails adapter;
  std::string designationBefore;  // the device's own words, UTF-8
  std::string versionBefore;
  std::string versionWritten;  // "3.2 (MIRT)"
  std::string imageSha256;
  std::string result;  // one of update_result
  std::string reason;  // in plain words
  int pagesAcknowledged = 0;
  int pagesTotal = 0;
};

// The record as one line of JSON (no line end), chained to the line before by that line's SHA-256.
// Text that is not valid UTF-8 is stored with U+FFFD in place of the faulty bytes.
std::string recordLine(const UpdateRecord& record, std::string_view previousLineHash);

// "2024-05-07T09:12:30.125Z": UTC, ISO 8601, milliseconds.
std::string utcText(std::chrono::system_clock::time_point when);
