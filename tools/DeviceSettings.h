#pragma once
// What the simulated device says about itself and how it misbehaves on purpose. Every
// misbehaviour is off by default; several may be combined. Pages are numbered from 0 in the order
// the device receives them.

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>

inline constexpr const char* kMakerWord = "TARVENMOLIX";
inline constexpr std::size_t kPageSize = 256;
inline constexpr std::size_t kDefaultPageCount = 1016;
inline constexpr unsigned kLineBitsPerSecond = 38462;
inline constexpr unsigned kLineBitsPerByte = 10;  // start bit, 8 data bits, stop bit

struct DeviceSettings {
  // The identification reply is makerWord, a space, designation, a space, version.
  std::string makerWord = kMakerWord;  // anything else is the "wrong maker word" case
  std::string designation = "MIRT";
  std::string version = "3.1";
  // The page whose index is pageCount - 1 gets the final acknowledgement (checksum + "FZ").
  std::size_t pageCount = kDefaultPageCount;

  // Page k is acknowledged with a checksum that differs from the right one in both bytes.
  std::optional<std::size_t> wrongChecksumAtPage;
  // Page k and every page after it are received but never acknowledged.
  std::optional<std::size_t> silentFromPage;
  // Each acknowledgement goes out one byte per write, with this pause between the bytes.
  std::optional<std::chrono::milliseconds> ackByteGap;
  // Each acknowledgement goes out in two writes with this pause between them, as a USB bridge's
  // packets may cut it: a page acknowledgement after its first byte, a final one after its
  // checksum (before "FZ").
  std::optional<std::chrono::microseconds> ackCutGap;
  // With ackCutGap: about one acknowledgement in four is cut, each at a random point; the others go
  // out whole. The same seed gives the same cuts.
  bool ackCutAtRandom = false;
  unsigned ackCutSeed = 1;
  // The checksum's low byte goes first (page and final acknowledgements alike).
  bool lowByteFirst = false;
  // Page k gets the final acknowledgement, ending the transfer early.
  std::optional<std::size_t> finalAckAfterPage;
  // The last page gets the bare checksum, like any other page.
  bool noFinalAck = false;
  // When not empty: written this long after the identification reply, as a write of its own.
  std::string garbageAfterIdentification;
  std::chrono::milliseconds garbageDelay{50};
  // The identification reply goes out in two writes: its first identificationSplitAt bytes, this
  // pause, then the rest.
  std::optional<std::chrono::milliseconds> identificationChunkGap;
  std::size_t identificationSplitAt = 6;
  // With identificationChunkGap: the reply is cut every identificationSplitAt bytes, not once, as
  // a UART's receive FIFO hands a reply over (8 or 14 bytes at a time).
  bool identificationInEqualPieces = false;
  // "VERS" is recognised and counted but never answered.
  bool noAnswerToVers = false;
  // Both directions take 10 bit times per byte at 38462 bit/s: received bytes are taken no faster
  // than the line could carry them, and each reply is written once its last byte would have
  // crossed the line (whole, so that pacing alone never splits an acknowledgement).
  bool paceAtLineRate = false;
  // Replies reach the other end as a USB serial bridge passes them on (FTDI's chips: a packet goes
  // to the host when the latency timer runs out, 1 ms at its lowest, and the host takes it in its
  // next 1-ms USB frame): each byte is held until the next multiple of this period after it has
  // crossed the line (a reply's bytes take their line time here even when the device is not paced
  // otherwise), and the bytes held at one tick go out together, so a reply is cut wherever a tick
  // falls inside it.
  std::optional<std::chrono::microseconds> deliveryTick;
  // An extra pause before each acknowledgement.
  std::chrono::milliseconds ackDelay{0};
  // Once page k has been received the device closes the line instead of acknowledging it.
  std::optional<std::size_t> hangUpAtPage;
  // Once page k has been received, and before it is acknowledged, the tool's side of the line stops
  // taking bytes, as behind a device that stops reading or a wedged driver: on a pseudo terminal of
  // the simulator's own the tool's output is held (tcflow TCOOFF); nothing the tool writes after
  // that arrives. Elsewhere the setting is ignored.
  std::optional<std::size_t> stopLineAfterPage;
  // This long after the final acknowledgement went out, the device closes the line, as when the
  // adapter is pulled right after it. What the far end has not read by then is lost with the line.
  std::optional<std::chrono::milliseconds> hangUpAfterFinalAck;
};
