// The firmware image as a resource of the program's own module: type 100, name "STREAM0", looked up
// by type and name alone. A module's resources stay mapped while it is loaded, so the bytes are
// used in place; the upload unit copies them into its own FirmwareImage.
#include <windows.h>

#include <string>

#include "resources/EmbeddedFirmware.h"

namespace {

constexpr WORD kFirmwareResourceType = 100;

std::span<const std::uint8_t> loadFromOwnModule() {
  const HMODULE module = GetModuleHandleW(nullptr);
  const HRSRC found = FindResourceW(module, L"STREAM0", MAKEINTRESOURCEW(kFirmwareResourceType));
  if (found == nullptr)
    throw FirmwareNotCarried("the program carries no firmware image (resource STREAM0 of type 100 is missing)");
  const DWORD size = SizeofResource(module, found);
  const HGLOBAL loaded = LoadResource(module, found);
  const void* bytes = loaded != nullptr ? LockResource(loaded) : nullptr;
  if (bytes == nullptr)
    throw FirmwareNotCarried("the program's firmware image (resource STREAM0) cannot be loaded, error " +
                             std::to_string(GetLastError()));
  if (size != kEmbeddedFirmwareSize)
    throw FirmwareNotCarried("the program's firmware image (resource STREAM0) holds " + std::to_string(size) +
                             " bytes; it must hold exactly " + std::to_string(kEmbeddedFirmwareSize));
  return {static_cast<const std::uint8_t*>(bytes), size};
}

}  // namespace

std::span<const std::uint8_t> embeddedFirmware() {
  static const std::span<const std::uint8_t> image = loadFromOwnModule();
  return image;
}
