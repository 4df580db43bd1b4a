/*
 * Looks up a vendor and product id pair in a fixed table of known bridges and returns the family
 * text stored for it, and formats such a pair as two lowercase four-digit hex words joined by a
 * colon.
 */
#include "UsbSerialBridges.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace {

struct KnownBridge {
  std::uint16_t vendor;
  std::uint16_t product;
  std::string_view family;
};

// Several rows share one family. A pair missing from the table has no family, even when its vendor
// appears in other rows.
constexpr std::array<KnownBridge, 13> kKnownBridges{{
    {0x0403, 0x6001, "FTDI"},  // FT232R
    {0x0403, 0x6010, "FTDI"},  // FT2232
    {0x0403, 0x6011, "FTDI"},  // FT4232
    {0x0403, 0x6014, "FTDI"},  // FT232H
    {0x0403, 0x6015, "FTDI"},  // FT-X
    {0x1a86, 0x7523, "CH340"},
    {0x1a86, 0x5523, "CH341"},
    {0x1a86, 0x55d4, "CH9102"},
    {0x10c4, 0xea60, "CP210x"},  // CP2102, CP2104
    {0x10c4, 0xea70, "CP210x"},  // CP2105
    {0x10c4, 0xea71, "CP210x"},  // CP2108
    {0x067b, 0x2303, "PL2303"},
    {0x067b, 0x23a3, "PL2303"},  // PL2303GC
}};

}  // namespace

std::optional<std::string_view> usbSerialBridgeFamily(std::uint16_t vendor, std::uint16_t product) {
  const auto known = std::find_if(kKnownBridges.begin(), kKnownBridges.end(), [&](const KnownBridge& bridge) {
    return bridge.vendor == vendor && bridge.product == product;
  });
  if (known == kKnownBridges.end()) return std::nullopt;
  return known->family;
}

std::string usbIdText(std::uint16_t vendor, std::uint16_t product) {
  // Nine characters and the terminator are enough, because each 16-bit id takes at most four hex
  // digits, so snprintf never cuts the text short.
  char text[10];
  std::snprintf(text, sizeof text, "%04x:%04x", static_cast<unsigned>(vendor), static_cast<unsigned>(product));
  return text;
}
