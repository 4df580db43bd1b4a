#include "BridgeDriverNames.h"

#include <array>
#include <string_view>

#include "PortCatalog.h"
#include "PortName.h"

namespace {

// FTDI's driver sets the chip's latency timer to 16 ms unless the user lowers it in the port's
// settings (the catalog reads the port's own setting where the driver keeps one); the others pack
// by a few milliseconds.
constexpr std::chrono::milliseconds kFtdiDefaultLatency{16};

struct BridgeDriver {
  std::string_view prefix;
  std::chrono::milliseconds latency;
  bool ftdi;  // keeps a latency timer per port that the user may set
};

constexpr std::array<BridgeDriver, 7> kBridgeDrivers{{
    {"\\Device\\VCP", kFtdiDefaultLatency, true},                           // FTDI
    {"\\Device\\FTDIBUS", kFtdiDefaultLatency, true},                       // FTDI, older drivers
    {"\\Device\\Silabser", PortCatalog::kUnknownBridgeLatency, false},      // Silicon Labs CP210x
    {"\\Device\\CH341SER", PortCatalog::kUnknownBridgeLatency, false},      // WCH CH340, CH341
    {"\\Device\\wchusbserial", PortCatalog::kUnknownBridgeLatency, false},  // WCH, newer drivers
    {"\\Device\\ProlificSerial", PortCatalog::kUnknownBridgeLatency, false},  // Prolific PL2303
    {"\\Device\\PL2303", PortCatalog::kUnknownBridgeLatency, false},        // Prolific, other drivers
}};

const BridgeDriver* bridgeDriverOf(std::string_view deviceName) {
  for (const BridgeDriver& driver : kBridgeDrivers)
    if (sameNameIgnoringCase(deviceName.substr(0, driver.prefix.size()), driver.prefix)) return &driver;
  return nullptr;
}

}  // namespace

std::optional<std::chrono::milliseconds> usbBridgeLatencyOf(std::string_view deviceName) {
  if (const BridgeDriver* driver = bridgeDriverOf(deviceName)) return driver->latency;
  return std::nullopt;
}

bool isFtdiDriver(std::string_view deviceName) {
  const BridgeDriver* driver = bridgeDriverOf(deviceName);
  return driver != nullptr && driver->ftdi;
}
