// The identification unit against whatever the line brings: the whole input as one reply, then the
// input cut at every "|~|" into chunks delivered as the receive router does (to the unit while
// Identified is 0). Each reply is judged against a plain model: accepted exactly when its first
// word is the maker word in any letter case, the events in their fixed order, and the status line
// holding the mask's fixed parts with the two words (shown at most kLongestShownWord bytes each) put
// in, no marker or placeholder byte left, its length bounded by the mask and the two words.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "elements/Cp1251.h"
#include "identify/hiMultiElementEx_25386E0.h"

namespace {

enum { onSend = 0, onStatus = 1, onOpenPort = 2, onNotFound = 3, onFound = 4 };

constexpr std::string_view kCut = "|~|";

const std::string& statusBeforeDesignation() {
  static const std::string text = cp1251FromUtf8("Устройство: ");
  return text;
}
const std::string& statusBeforeVersion() {
  static const std::string text = cp1251FromUtf8("   Текущая версия ПО: ");
  return text;
}
const std::string& notFoundText() {
  static const std::string text = cp1251FromUtf8("На этом порту устройств не найдено.");
  return text;
}

char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 0x20) : c; }

bool isMakerWord(std::string_view word) {
  constexpr std::string_view maker = "tarvenmolix";
  if (word.size() != maker.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i)
    if (lowerAscii(word[i]) != maker[i]) return false;
  return true;
}

// Word `index` (0..2) of the text: the first two end at a space, the third at a space or the end.
std::string_view wordOf(std::string_view text, int index) {
  for (int i = 0; i < index; ++i) {
    const std::size_t space = text.find(' ');
    if (space == std::string_view::npos) return {};
    text.remove_prefix(space + 1);
  }
  return text.substr(0, text.find(' '));
}

// The plain model of the status line: "%2" in the designation (not followed by a digit) is the
// version too; the marker byte 1 goes, the placeholder byte 0 reads "%".
std::string expectedStatus(std::string_view designation, std::string_view version) {
  designation = designation.substr(0, kLongestShownWord);
  version = version.substr(0, kLongestShownWord);
  std::string middle;
  for (std::size_t i = 0; i < designation.size();) {
    const bool digitFollows = i + 2 < designation.size() && designation[i + 2] >= '0' && designation[i + 2] <= '9';
    if (designation.substr(i, 2) == "%2" && !digitFollows) {
      middle.append(version);
      i += 2;
    } else {
      middle.push_back(designation[i++]);
    }
  }
  std::string status = statusBeforeDesignation() + middle + statusBeforeVersion() + std::string(version);
  std::string cleaned;
  for (char c : status) {
    if (c == '\1') continue;
    cleaned.push_back(c == '\0' ? '%' : c);
  }
  return cleaned;
}

// Judges one reply; returns whether it was accepted.
bool checkReply(TClassMultiElementEx_25386E0& unit, EventLog& log, std::string_view reply) {
  log.fired.clear();
  unit.doReply(TData(reply));
  const bool hasSpace = reply.find(' ') != std::string_view::npos;
  const std::string_view first = wordOf(reply, 0);
  const bool accepted = hasSpace && isMakerWord(first);
  FUZZ_CHECK(log.fired.size() == 2);
  if (accepted) {
    FUZZ_CHECK(log.fired[0].event == onStatus && log.fired[1].event == onFound);
    FUZZ_CHECK(log.fired[1].value.toStr() == first);
    const std::string status = log.fired[0].value.toStr();
    const std::string_view designation = wordOf(reply, 1);
    const std::string_view version = wordOf(reply, 2);
    FUZZ_CHECK(status.find('\0') == std::string::npos && status.find('\1') == std::string::npos);
    FUZZ_CHECK(status.starts_with(statusBeforeDesignation()));
    FUZZ_CHECK(status.find(statusBeforeVersion()) != std::string::npos);
    // Bounded whatever the words: every "%2" of the shown designation brings the shown version once.
    const std::size_t shownDesignation = std::min(designation.size(), kLongestShownWord);
    const std::size_t shownVersion = std::min(version.size(), kLongestShownWord);
    FUZZ_CHECK(status.size() <= statusBeforeDesignation().size() + statusBeforeVersion().size() + shownDesignation +
                                    shownVersion * (1 + shownDesignation / 2));
    FUZZ_CHECK(status == expectedStatus(designation, version));
  } else {
    FUZZ_CHECK(log.fired[0].event == onNotFound && log.fired[1].event == onStatus);
    FUZZ_CHECK(log.fired[0].value.toStr() == (hasSpace ? first : reply));
    FUZZ_CHECK(log.fired[1].value.toStr() == notFoundText());
  }
  return accepted;
}

void checkOpenResult(std::string_view text) {
  TClassMultiElementEx_25386E0 unit;
  EventLog log;
  for (int index : {onSend, onStatus, onOpenPort, onNotFound, onFound}) log.listen(unit.event(index), index);
  for (const TData& result : {TData(text), TData(readDecimalInt(text))}) {
    log.fired.clear();
    unit.doIdentify(result);
    const bool failed = result.isInt() ? result.toInt() == 0 : text == "0";
    if (failed) {
      FUZZ_CHECK(log.fired.size() == 2 && log.fired[0].event == onNotFound && log.fired[1].event == onStatus);
      FUZZ_CHECK(log.fired[1].value.toStr() == notFoundText());
    } else {
      FUZZ_CHECK(log.fired.size() == 1 && log.fired[0].event == onSend && log.fired[0].value.toStr() == "VERS");
    }
  }
  FUZZ_CHECK(unit.identified().toInt() == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  switchDispatchOnForGood();
  const std::string_view input(reinterpret_cast<const char*>(data), size);

  {
    TClassMultiElementEx_25386E0 unit;
    EventLog log;
    for (int index : {onSend, onStatus, onOpenPort, onNotFound, onFound}) log.listen(unit.event(index), index);
    const bool accepted = checkReply(unit, log, input);
    FUZZ_CHECK(unit.identified().toInt() == (accepted ? 1 : 0));
  }

  // The same bytes cut into chunks; once one is accepted, the rest would go to the upload unit.
  TClassMultiElementEx_25386E0 unit;
  EventLog log;
  for (int index : {onSend, onStatus, onOpenPort, onNotFound, onFound}) log.listen(unit.event(index), index);
  std::string_view rest = input;
  bool first = true;
  while (unit.identified().toInt() == 0) {
    const std::size_t cut = rest.find(kCut);
    const std::string_view chunk = rest.substr(0, cut);
    if (first) checkOpenResult(chunk);
    first = false;
    checkReply(unit, log, chunk);
    if (cut == std::string_view::npos) break;
    rest.remove_prefix(cut + kCut.size());
  }
  return 0;
}
