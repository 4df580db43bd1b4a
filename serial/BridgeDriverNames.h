#pragma once
// Which of Windows's serial drivers drive USB bridges, told by the device name that the registry's
// port list gives each port ("\Device\VCP0" for FTDI's driver, "\Device\Silabser0" for CP210x;
// "\Device\Serial0" for a UART, modems and the system's own CDC driver are no bridges), and the
// latency by which the driver packs received bytes.

#include <chrono>
#include <optional>
#include <string_view>

// The bridge driver's packing latency, or nothing when the device is no USB bridge.
std::optional<std::chrono::milliseconds> usbBridgeLatencyOf(std::string_view deviceName);
// FTDI's driver: it keeps a latency timer for each port, which the user may set.
bool isFtdiDriver(std::string_view deviceName);
