#pragma once
// The USB serial bridges the tool knows by their USB ids (FTDI, WCH CH340/CH341/CH9102, Silicon
// Labs CP210x, Prolific PL2303), as the catalog names them when one is on the bus without a port.
// Any thread: pure lookups.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The bridge's family ("CH340"), or nothing for any other device, other products of these vendors
// included.
std::optional<std::string_view> usbSerialBridgeFamily(std::uint16_t vendor, std::uint16_t product);
// "1a86:7523": vendor and product as lsusb shows them.
std::string usbIdText(std::uint16_t vendor, std::uint16_t product);
