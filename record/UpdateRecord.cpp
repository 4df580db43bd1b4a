/*
 * Turns an UpdateRecord into one JSON line with its keys in a fixed order, writes times as UTC
 * text with milliseconds, and builds the reason sentences that name the page under way. The caller
 * passes in the hash of the line before, which is stored last as "previous".
 */
#include "UpdateRecord.h"

#include <nlohmann/json.hpp>

#include <cstdio>

std::string utcText(std::chrono::system_clock::time_point when) {
  using namespace std::chrono;
  // Flooring keeps times before 1970 on their own day: the day is split off, and the remainder,
  // under 24 hours, gives the time of day.
  const auto milliseconds = floor<std::chrono::milliseconds>(when);
  const auto day = floor<days>(milliseconds);
  const year_month_day date(day);
  const hh_mm_ss time(milliseconds - day);
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d.%03dZ", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                static_cast<int>(time.seconds().count()), static_cast<int>(time.subseconds().count()));
  return text;
}

std::string recordLine(const UpdateRecord& record, std::string_view previousLineHash) {
  // Written in this order so that a person reading the file sees the same order on every line.
  nlohmann::ordered_json line;
  line["start"] = utcText(record.start);
  line["end"] = utcText(record.end);
  // duration_cast truncates toward zero, so an end 1.9 ms after the start gives 1, and an end
  // before the start gives a negative number.
  line["durationMs"] =
      std::chrono::duration_cast<std::chrono::milliseconds>(record.end - record.start).count();
  line["source"] = record.source;
  line["host"] = record.host;
  line["user"] = record.user;
  line["toolVersion"] = record.toolVersion;
  line["port"] = record.port;
  nlohmann::ordered_json adapter = nlohmann::ordered_json::object();
  const std::pair<const char*, const std::string*> adapterFields[] = {
      {"usbId", &record.adapter.usbId},
      {"maker", &record.adapter.maker},
      {"serialNumber", &record.adapter.serialNumber},
      {"usbPath", &record.adapter.usbPath},
  };
  // Only non-empty adapter fields are written, and the "adapter" key is left out when all four are
  // empty.
  for (const auto& [name, value] : adapterFields)
    if (!value->empty()) adapter[name] = *value;
  if (!adapter.empty()) line["adapter"] = adapter;
  line["designationBefore"] = record.designationBefore;
  line["versionBefore"] = record.versionBefore;
  line["versionWritten"] = record.versionWritten;
  line["imageSha256"] = record.imageSha256;
  line["result"] = record.result;
  line["reason"] = record.reason;
  line["pagesAcknowledged"] = record.pagesAcknowledged;
  line["pagesTotal"] = record.pagesTotal;
  line["previous"] = previousLineHash;
  // dump(-1) writes no indentation, so the record stays on one line. Non-ASCII text is kept as
  // UTF-8, and invalid UTF-8 is replaced instead of throwing.
  return line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

namespace update_reason {

namespace {
// The page under way is one past the count acknowledged: with 3 acknowledged, page 4 is named.
std::string pageUnderWay(int pagesAcknowledged) { return std::to_string(pagesAcknowledged + 1); }
}  // namespace

std::string done(int pagesTotal) {
  return "done: all " + std::to_string(pagesTotal) + " pages acknowledged, PUSK sent";
}
std::string wrongAcknowledgement(int pagesAcknowledged, std::string_view got) {
  return "wrong acknowledgement at page " + pageUnderWay(pagesAcknowledged) + " (got " + std::string(got) + ")";
}
std::string silence(int pagesAcknowledged) { return "silence after page " + pageUnderWay(pagesAcknowledged); }
std::string portLost(int pagesAcknowledged) { return "port lost at page " + pageUnderWay(pagesAcknowledged); }
std::string runCommandNotWritten(bool portLost, int pagesAcknowledged) {
  return std::string(portLost ? "port lost" : "line stopped") + " after page " + pageUnderWay(pagesAcknowledged) +
         ": the run command PUSK was not written";
}
std::string interrupted(std::string_view how, int pagesAcknowledged) {
  return "interrupted: " + std::string(how) + " at page " + pageUnderWay(pagesAcknowledged);
}

}  // namespace update_reason
