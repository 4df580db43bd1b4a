#include "BridgeDriverNames.h"

#include <array>
#include <utility>

#include "PortCatalog.h"
#include "PortName.h"

namespace {

// FTDI's driver sets the chip's latency timer to 16 ms unless the user lowers it in the port's
// settings (the catalog reads the port's own setting where the driver keeps one); the others pack
// by a few milliseconds.
constexpr std::chrono::milliseconds kFtdiDefaultLatency{16};

constexpr std::array<std::pair<std::string_view, std::chrono::milliseconds>, 7> kBridgeDrivers{{
    {"\\Device\\VCP", kFtdiDefaultLatency},                         // FTDI
    {"\\Device\\FTDIBUS", kFtdiDefaultLatency},                     // FTDI, older drivers
    {"\\Device\\Silabser", PortCatalog::kUnknownBridgeLatency},      // Silicon Labs CP210x
    {"\\Device\\CH341SER", PortCatalog::kUnknownBridgeLatency},      // WCH CH340, CH341
    {"\\Device\\wchusbserial", PortCatalog::kUnknownBridgeLatency},  // WCH, newer drivers
    {"\\Device\\ProlificSerial", PortCatalog::kUnknownBridgeLatency},  // Prolific PL2303
    {"\\Device\\PL2303", PortCatalog::kUnknownBridgeLatency},        // Prolific, other drivers
}};

}  // namespace

std::optional<std::chrono::milliseconds> usbBridgeLatencyOf(std::string_view deviceName) {
  for (const auto& [prefix, latency] : kBridgeDrivers)
    if (sameNameIgnoringCase(deviceName.substr(0, prefix.size()), prefix)) return latency;
  return std::nullopt;
}
