/*
 * Windows counterpart: the record file lives under the local application data folder, and the
 * computer and user names are turned from UTF-16 into UTF-8 text.
 */
#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

#include <cstdlib>
#include <string>

#include "RecordPlace.h"

namespace {

// Converts by letting filesystem::path produce UTF-8, then copying the char8_t bytes into a plain
// std::string.
std::string utf8(const std::wstring& wide) {
  const std::filesystem::path path(wide);
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

std::filesystem::path localAppData() {
  // A non-empty LOCALAPPDATA wins; the shell's known folder is asked only when it is unset or
  // empty.
  if (const wchar_t* variable = _wgetenv(L"LOCALAPPDATA"); variable && *variable) return variable;
  PWSTR known = nullptr;
  std::filesystem::path folder;
  if (SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &known) == S_OK) folder = known;
  // The folder text is copied first, and the buffer is freed whether or not the call succeeded.
  CoTaskMemFree(known);
  return folder;
}

}  // namespace

std::filesystem::path defaultRecordFile() {
  const std::filesystem::path folder = localAppData();
  if (folder.empty()) return {};
  return folder / L"Tarvenmolix bootloader" / L"updates.jsonl";
}

std::string hostName() {
  wchar_t name[MAX_COMPUTERNAME_LENGTH + 1] = {};
  DWORD size = MAX_COMPUTERNAME_LENGTH + 1;
  // On success `size` holds the name's length without its terminating zero, so the string takes
  // exactly the name.
  return GetComputerNameW(name, &size) ? utf8(std::wstring(name, size)) : std::string();
}

std::string userName() {
  wchar_t name[257] = {};
  DWORD size = 257;
  // Here `size` counts the terminating zero, hence size - 1. The 257-wide buffer holds a
  // 256-character name plus that zero.
  return GetUserNameW(name, &size) && size > 0 ? utf8(std::wstring(name, size - 1)) : std::string();
}
