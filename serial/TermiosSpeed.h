#pragma once
// The speed a Linux terminal reports back, judged without a port: the fields of a termios2 as
// plain numbers (no kernel header here). Used by the POSIX backend, and by tests with the
// kernel's own codes.

#include <cstdint>

struct ReadBackSpeed {
  unsigned controlFlags;  // c_cflag: the output rate code in CBAUD, the input code above IBSHIFT
  unsigned inputRate;     // c_ispeed, meaningful with the custom-rate code BOTHER
  unsigned outputRate;    // c_ospeed, likewise
};

// The rate in bit/s that the fields stand for: the custom rate with BOTHER, the code's own rate
// for a standard code (B38400 is 38400), 0 for B0 or a code the kernel does not know. An input
// code of B0 means "the same as the output".
std::uint32_t outputRateOf(const ReadBackSpeed& speed);
std::uint32_t inputRateOf(const ReadBackSpeed& speed);

// True when both directions lie within the UART tolerance of `wanted` (LineSpeed.h).
bool speedHeld(const ReadBackSpeed& speed, std::uint32_t wanted);

struct StandardRate {
  unsigned code;  // B38400
  std::uint32_t rate;  // 38400
};
// The standard rate nearest to `rate` (38400 for 38462), for drivers that take no custom rate.
StandardRate nearestStandardRate(std::uint32_t rate);
