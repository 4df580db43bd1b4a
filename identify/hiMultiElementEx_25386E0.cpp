/*
 * Identifies the device on a freshly opened port. doIdentify stores the open's session number in
 * state_ and sends the request, and doReply judges the answer. doPickPort and doForgetDevice move
 * the session to Left. state_ packs the session above a phase byte and is the only state the UI
 * and receive threads share. Acceptance and a pick each change it in one compare-exchange, so a
 * reply that loses to a pick fires nothing. A judged reply fires either onNotFound then onStatus,
 * or onStatus then onFound.
 */
#include "hiMultiElementEx_25386E0.h"

#include <optional>
#include <stdexcept>

#include "ReplyWords.h"
#include "StatusFormatter.h"
#include "elements/Cp1251.h"

namespace {

// Encoded to Windows-1251 once. formatStatus fills statusMask with the second and third reply
// words.
struct Texts {
  std::string request = "VERS";
  std::string statusMask = cp1251FromUtf8("Устройство: %1   Текущая версия ПО: %2");
  std::string notFound = cp1251FromUtf8("На этом порту устройств не найдено.");
};

const Texts& texts() {
  static const Texts instance;
  return instance;
}

// Only an integer 0 or exactly the text "0" counts as failed. Any other type, such as an empty
// value, counts as opened, so doIdentify sends the request.
bool isFailedOpen(const TData& value) {
  if (value.isInt()) return value.toInt() == 0;
  if (value.isStr()) return value.toStr() == "0";
  return false;
}

// The session number chained behind a value, if any.
std::optional<std::uint32_t> sessionChainedTo(const TData& value) {
  // A negative integer wraps to a large session number: -1 gives 4294967295.
  const TData* chained = value.next();
  if (!chained || !chained->isInt()) return std::nullopt;
  return static_cast<std::uint32_t>(chained->toInt());
}

}  // namespace

TClassMultiElementEx_25386E0::TClassMultiElementEx_25386E0()
    : makerWordTest_("TARVENMOLIX") {
  texts();  // encode the texts now rather than on the receive thread
}

WorkPoint TClassMultiElementEx_25386E0::work(int index) {
  using Self = TClassMultiElementEx_25386E0;
  switch (index) {
    case WorkIndex::doIdentify: return workPoint(this, &Self::doIdentify);
    case WorkIndex::doSelectPort: return workPoint(this, &Self::doSelectPort);
    case WorkIndex::doReply: return workPoint(this, &Self::doReply);
    case WorkIndex::doPickPort: return workPoint(this, &Self::doPickPort);
    case WorkIndex::doForgetDevice: return workPoint(this, &Self::doForgetDevice);
  }
  throw std::out_of_range("identification unit has work points 0..4");
}

Event& TClassMultiElementEx_25386E0::event(int index) {
  switch (index) {
    case EventIndex::onSend: return onSend;
    case EventIndex::onStatus: return onStatus;
    case EventIndex::onOpenPort: return onOpenPort;
    case EventIndex::onNotFound: return onNotFound;
    case EventIndex::onFound: return onFound;
    case EventIndex::onPickAccepted: return onPickAccepted;
  }
  throw std::out_of_range("identification unit has events 0..5");
}

DataPoint TClassMultiElementEx_25386E0::data(int index) {
  if (index == DataIndex::Identified) return dataPoint(this, &TClassMultiElementEx_25386E0::identified);
  throw std::out_of_range("identification unit has data point 0");
}

TData TClassMultiElementEx_25386E0::identified() const {
  // Left also reads as 0, so an accepted pick or doForgetDevice turns Identified back to 0.
  return TData(phaseOf(state_.load()) == Phase::Identified ? 1 : 0);
}

void TClassMultiElementEx_25386E0::doIdentify(const TData& openResult) {
  if (!isFailedOpen(openResult)) {
    // An open with no integer chained behind it starts session 0.
    state_.store(state(sessionChainedTo(openResult).value_or(0), Phase::Waiting));
    onSend.fire(TData(texts().request));
    return;
  }
  // A failed open may say why (a port the user may not open): that text stands in for the
  // not-found text.
  const TData* reason = openResult.next();
  // An empty reason text falls through to the ordinary not-found report.
  if (reason && reason->isStr() && !reason->toStr().empty()) {
    onNotFound.fire(TData());
    onStatus.fire(TData(reason->toStr()));
    return;
  }
  reportNotFound(TData());
}

void TClassMultiElementEx_25386E0::doSelectPort(const TData& port) { onOpenPort.fire(port); }

void TClassMultiElementEx_25386E0::doPickPort(const TData& port) {
  std::uint64_t now = state_.load();
  // On failure compare_exchange_weak reloads now, so the Identified test runs again on the fresh
  // state. A reply accepted in between makes the pick return without firing.
  do {
    if (phaseOf(now) == Phase::Identified) return;  // too late: a device was found meanwhile
  } while (!state_.compare_exchange_weak(now, state(sessionOf(now), Phase::Left)));
  onPickAccepted.fire(port);
}

void TClassMultiElementEx_25386E0::doForgetDevice(const TData&) {
  // The session number is kept, but phase Left makes doReply drop every reply until doIdentify
  // stores a new state.
  state_.store(state(sessionOf(state_.load()), Phase::Left));
}

void TClassMultiElementEx_25386E0::doReply(const TData& received) {
  std::uint64_t now = state_.load();
  // A reply from an open that a pick has left, or from an earlier one, reaches nobody.
  if (phaseOf(now) == Phase::Left || sessionChainedTo(received).value_or(sessionOf(now)) != sessionOf(now)) return;
  const std::string text = received.toStr();
  if (text.find(' ') == std::string::npos) {
    reportNotFound(TData(text));
    return;
  }
  const auto words = splitReplyWords(text);
  if (!makerWordTest_.matches(words[0])) {
    reportNotFound(TData(words[0]));
    return;
  }
  // Accepted, unless a pick has left the session meanwhile. Identified counts 0, 1, 0, ... with
  // each accepted reply.
  const Phase next = phaseOf(now) == Phase::Identified ? Phase::Waiting : Phase::Identified;
  // If a pick moved state_ to Left after the load, the exchange fails and the reply fires nothing
  // at all.
  if (!state_.compare_exchange_strong(now, state(sessionOf(now), next))) return;
  const auto shown = [](const std::string& word) { return std::string_view(word).substr(0, kLongestShownWord); };
  onStatus.fire(TData(formatStatus(texts().statusMask, shown(words[1]), shown(words[2]))));
  onFound.fire(TData(words[0]));
}

// onNotFound always fires before onStatus, and the fuzz model checks that order.
void TClassMultiElementEx_25386E0::reportNotFound(const TData& what) {
  onNotFound.fire(what);
  onStatus.fire(TData(texts().notFound));
}
