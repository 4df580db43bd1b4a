/*
 * Chooses a rate to retry with after Windows refuses one. Only an invalid-parameter refusal is
 * retried, using the nearest CBR rate, and only when that rate differs from the wanted one and
 * lies within the UART tolerance.
 */
#include <windows.h>

#include <algorithm>
#include <array>

#include "CommRate.h"
#include "LineSpeed.h"

namespace {

// The rates every Windows driver takes (the CBR_ values).
constexpr std::array<std::uint32_t, 15> kStandardRates{
    CBR_110,   CBR_300,   CBR_600,   CBR_1200,   CBR_2400,   CBR_4800,   CBR_9600,  CBR_14400,
    CBR_19200, CBR_38400, CBR_56000, CBR_57600,  CBR_115200, CBR_128000, CBR_256000};

std::uint32_t nearestStandardRate(std::uint32_t rate) {
  // The absolute difference is taken in unsigned arithmetic. On a tie, min_element keeps the
  // earlier entry, which is the lower rate.
  const auto distance = [rate](std::uint32_t standard) { return standard > rate ? standard - rate : rate - standard; };
  return *std::min_element(kStandardRates.begin(), kStandardRates.end(),
                           [&](std::uint32_t a, std::uint32_t b) { return distance(a) < distance(b); });
}

}  // namespace

std::optional<std::uint32_t> rateToRetryAfterRefusal(std::uint32_t wanted, unsigned long refusal) {
  if (refusal != ERROR_INVALID_PARAMETER) return std::nullopt;
  const std::uint32_t standard = nearestStandardRate(wanted);
  if (standard == wanted || !rateWithinTolerance(standard, wanted)) return std::nullopt;
  return standard;
}
