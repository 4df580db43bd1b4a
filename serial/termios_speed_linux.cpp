/*
 * Maps between termios baud codes and rates in bits per second to read back a port's speed, and
 * picks the nearest standard code for a wanted rate. The output code sits in the CBAUD bits of the
 * control flags and the input code in the same bits shifted up by IBSHIFT. BOTHER in either place
 * means the rate is carried separately as a custom number.
 */
#include <asm/termbits.h>

#include <array>
#include <utility>

#include "LineSpeed.h"
#include "TermiosSpeed.h"

namespace {

constexpr std::array<std::pair<unsigned, std::uint32_t>, 30> kStandardRates{{
    {B50, 50},           {B75, 75},           {B110, 110},         {B134, 134},         {B150, 150},
    {B200, 200},         {B300, 300},         {B600, 600},         {B1200, 1200},       {B1800, 1800},
    {B2400, 2400},       {B4800, 4800},       {B9600, 9600},       {B19200, 19200},     {B38400, 38400},
    {B57600, 57600},     {B115200, 115200},   {B230400, 230400},   {B460800, 460800},   {B500000, 500000},
    {B576000, 576000},   {B921600, 921600},   {B1000000, 1000000}, {B1152000, 1152000}, {B1500000, 1500000},
    {B2000000, 2000000}, {B2500000, 2500000}, {B3000000, 3000000}, {B3500000, 3500000}, {B4000000, 4000000},
}};

std::uint32_t rateOfCode(unsigned code, unsigned customRate) {
  if (code == BOTHER) return customRate;
  for (const auto& [standard, rate] : kStandardRates)
    if (standard == code) return rate;
  // Zero stands for both a hung-up line and a code missing from the table.
  return 0;  // B0 (hung up) or unknown
}

}  // namespace

std::uint32_t outputRateOf(const ReadBackSpeed& speed) {
  return rateOfCode(speed.controlFlags & CBAUD, speed.outputRate);
}

std::uint32_t inputRateOf(const ReadBackSpeed& speed) {
  const unsigned code = (speed.controlFlags >> IBSHIFT) & CBAUD;
  // An input code of B0 means input follows the output speed.
  if (code == B0) return outputRateOf(speed);
  return rateOfCode(code, speed.inputRate);
}

bool speedHeld(const ReadBackSpeed& speed, std::uint32_t wanted) {
  return rateWithinTolerance(outputRateOf(speed), wanted) && rateWithinTolerance(inputRateOf(speed), wanted);
}

StandardRate nearestStandardRate(std::uint32_t rate) {
  const auto distance = [rate](std::uint32_t standard) { return standard > rate ? standard - rate : rate - standard; };
  StandardRate nearest{kStandardRates[0].first, kStandardRates[0].second};
  for (const auto& [code, standard] : kStandardRates)
    if (distance(standard) < distance(nearest.rate)) nearest = {code, standard};
  return nearest;
}
