#pragma once
// The SHA-256 of the image the program carries, as sha256sum prints it, so that --version names
// exactly which bytes a device will receive. Computed with the platform's own library (OpenSSL on
// Linux).

#include <cstdint>
#include <span>
#include <string>

// 64 lower-case hex digits.
std::string sha256Hex(std::span<const std::uint8_t> bytes);
