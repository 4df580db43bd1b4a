#pragma once
// The firmware image carried inside the executable: on Linux an array compiled in, on Windows the
// program's resource of type 100 named "STREAM0", loaded from its own module.

#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>

// 1016 pages of 256 bytes.
inline constexpr std::size_t kEmbeddedFirmwareSize = 260096;

// The program cannot carry out an update: its image is missing or not of the expected size.
class FirmwareNotCarried : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The image's bytes, valid for the whole run. Throws FirmwareNotCarried when the program does not
// carry a whole image (only possible where it is loaded at run time).
std::span<const std::uint8_t> embeddedFirmware();
