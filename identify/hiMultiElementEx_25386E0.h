#pragma once
// The identification unit: asks the device on a freshly opened port who it is, judges the reply,
// produces the status line, and moves Identified from 0 to 1 when it accepts a reply.
// Threads: doIdentify and doSelectPort run on the UI thread; doReply and reads of Identified on the
// receive thread. They share no state except the atomic count behind Identified.

#include <cstddef>
#include <string>

#include "elements/Points.h"
#include "elements/THICounter.h"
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
  struct WorkIndex { enum : int { doIdentify = 0, doSelectPort = 1, doReply = 2 }; };
  struct EventIndex { enum : int { onSend = 0, onStatus = 1, onOpenPort = 2, onNotFound = 3, onFound = 4 }; };
  struct DataIndex { enum : int { Identified = 0 }; };
  WorkPoint work(int index);
  Event& event(int index);
  DataPoint data(int index);

  // The open result: 0 (integer or the text "0") means the port did not open; a text chained
  // behind the 0 says why, and is shown in place of the not-found text.
  void doIdentify(const TData& openResult);
  void doSelectPort(const TData& port);
  void doReply(const TData& received);
  TData identified() const { return identifiedCounter_.value(); }

  Event onSend;
  Event onStatus;
  Event onOpenPort;
  Event onNotFound;
  Event onFound;

 private:
  void reportNotFound(const TData& what);

  THIStrMask makerWordTest_;
  THICounter identifiedCounter_;
};
