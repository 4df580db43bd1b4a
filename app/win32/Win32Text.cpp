#include "Win32Text.h"

#include "elements/Cp1251.h"

std::wstring wideFromCp1251(const std::string& cp1251) {
  const std::u16string wide = utf16FromCp1251(cp1251);
  return {wide.begin(), wide.end()};
}

std::string cp1251FromWide(const std::wstring& wide) {
  return cp1251FromUtf16(std::u16string(wide.begin(), wide.end()));
}

std::wstring wideFromUtf8(const std::string& utf8) {
  if (utf8.empty()) return {};
  const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), nullptr, 0);
  std::wstring wide(std::size_t(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), wide.data(), length);
  return wide;
}

std::string utf8FromWide(const std::wstring& wide) {
  if (wide.empty()) return {};
  const int length = WideCharToMultiByte(CP_UTF8, 0, wide.data(), int(wide.size()), nullptr, 0, nullptr, nullptr);
  std::string utf8(std::size_t(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), int(wide.size()), utf8.data(), length, nullptr, nullptr);
  return utf8;
}

std::wstring textOf(HWND window) {
  const int length = GetWindowTextLengthW(window);
  std::wstring text(std::size_t(length) + 1, L'\0');
  const int copied = GetWindowTextW(window, text.data(), length + 1);
  text.resize(std::size_t(copied > 0 ? copied : 0));
  return text;
}
