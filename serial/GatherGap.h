#pragma once
// How long the receive thread waits for the rest of a reply that arrived in pieces, on ports that
// are not USB serial bridges (the bridges' gap follows their latency timer, see PortCatalog.h).
// Every kind of port hands a reply over in pieces now and then; a reply that the waiting unit can
// judge whole goes on at once (ReplyCompleteness.h), so a gap costs only a reply that was cut,
// and the identification reply, whose length is not known.

#include <chrono>

// One character on the line at 38462 bit/s: a start bit, 8 data bits and a stop bit, 260 us.
inline constexpr std::chrono::microseconds kCharacterTime{10 * 1'000'000 / 38462};

// How late the pieces of a reply may reach the receive thread on a busy machine beyond the spacing
// the port gives them: the kernel's worker that hands received bytes on and the receive thread
// itself each wake when the scheduler lets them. Generous, since it costs nothing: a whole
// acknowledgement never waits for the gap, and no two of the device's replies come closer together
// than a page's time on the line (66 ms).
inline constexpr std::chrono::milliseconds kSchedulingAllowance{10};

// A 16550A-type UART (on the board or on a PCI card: ttyS*, a real COM1) passes received bytes on
// when its receive FIFO reaches the trigger level (1, 4, 8 or 14 bytes; drivers pick 8 or 14 at
// this speed), or after four character times without a new byte. The pieces of one reply thus
// come at most 14 characters (3.6 ms) apart.
inline constexpr std::chrono::microseconds kUartGatherGap = 14 * kCharacterTime + kSchedulingAllowance;

// A USB CDC device (ttyACM*) sends its bytes in bulk packets, one per 1-ms frame at full speed: a
// reply that its firmware writes in parts, or that is longer than a packet, comes in pieces a frame
// or two apart.
inline constexpr std::chrono::microseconds kCdcGatherGap = 2 * std::chrono::milliseconds(1) + kSchedulingAllowance;
