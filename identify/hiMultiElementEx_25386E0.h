#pragma once
// The identification unit: asks the device on a freshly opened port who it is, judges the reply,
// produces the status line, and moves Identified from 0 to 1 when it accepts a reply.
// It also judges the user's picks: a pick counts only while no device has been identified. The
// open it asked in is known by its session number (chained behind the open result and behind
// each reply); a pick that counts leaves that session, so a reply from it that is judged later,
// while the pick closes the port, is dropped. The pick's claim and the acceptance of a reply are
// each one atomic step on the same state: exactly one of them wins.
// Threads: doIdentify, doSelectPort, doPickPort and doForgetDevice run on the UI thread; doReply
// and reads of Identified on the receive thread. They share no state but the atomic exchange
// state.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

#include "elements/Points.h"
#include "elements/THIStrMask.h"

// The designation and the version go into the status line cut to this many bytes each. A device's
// words are a few bytes long; uncut, a hostile reply could make the line grow with the square of
// its length, since every "%2" inside the designation brings the whole version in again.
inline constexpr std::size_t kLongestShownWord = 64;

class TClassMultiElementEx_25386E0 {
 public:
  TClassMultiElementEx_25386E0();
  ~TClassMultiElementEx_25386E0() noexcept = default;
  TClassMultiElementEx_25386E0(const TClassMultiElementEx_25386E0&) = delete;
  TClassMultiElementEx_25386E0& operator=(const TClassMultiElementEx_25386E0&) = delete;

  // Points by index, as the main window wires them.
  struct WorkIndex {
    enum : int { doIdentify = 0, doSelectPort = 1, doReply = 2, doPickPort = 3, doForgetDevice = 4 };
  };
  struct EventIndex {
    enum : int { onSend = 0, onStatus = 1, onOpenPort = 2, onNotFound = 3, onFound = 4, onPickAccepted = 5 };
  };
  struct DataIndex { enum : int { Identified = 0 }; };
  WorkPoint work(int index);
  Event& event(int index);
  DataPoint data(int index);

  // The open result: 0 (integer or the text "0") means the port did not open; a text chained
  // behind the 0 says why, and is shown in place of the not-found text.
  void doIdentify(const TData& openResult);
  void doSelectPort(const TData& port);
  void doReply(const TData& received);
  // A port picked: passed on as onPickAccepted unless a device has been identified.
  void doPickPort(const TData& port);
  // The identified device's port went away before the upload: Identified goes back to 0.
  void doForgetDevice(const TData& value);
  TData identified() const;

  Event onSend;
  Event onStatus;
  Event onOpenPort;
  Event onNotFound;
  Event onFound;
  Event onPickAccepted;

 private:
  // Where the exchange of one open stands.
  enum class Phase : std::uint8_t { Waiting, Identified, Left };
  static std::uint64_t state(std::uint32_t session, Phase phase) {
    return std::uint64_t(session) << 8 | std::uint64_t(phase);
  }
  static std::uint32_t sessionOf(std::uint64_t state) { return std::uint32_t(state >> 8); }
  static Phase phaseOf(std::uint64_t state) { return Phase(state & 0xFF); }

  void reportNotFound(const TData& what);

  THIStrMask makerWordTest_;
  // The session asked in and its phase; an accepted reply turns Waiting into Identified and back.
  std::atomic<std::uint64_t> state_{state(0, Phase::Waiting)};
};
