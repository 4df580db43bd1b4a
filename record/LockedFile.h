#pragma once
// The record file opened for appending and locked exclusively against every other writer, one
// implementation per system (locked_file_posix.cpp, locked_file_win32.cpp). Internal to record/.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

class LockedFile {
 public:
  // Opens (creating it and its folder if need be) and locks `file`; on failure says why in `error`
  // and returns nothing. Waits for another writer's lock within a bound.
  static std::unique_ptr<LockedFile> open(const std::filesystem::path& file, std::string& error);
  virtual ~LockedFile() = default;

  virtual std::uint64_t size() = 0;
  // Up to `length` bytes from `offset`; fewer at the end or on a read error.
  virtual std::string readAt(std::uint64_t offset, std::size_t length) = 0;
  // Writes `bytes` at the end in one write and flushes them to the disk. A write cut short is taken
  // back where the system allows it. False with the reason otherwise.
  virtual bool append(std::string_view bytes, std::string& error) = 0;
  // Cuts the file to `length` bytes (the part of a line a killed writer left); false where the
  // system does not allow it for a file opened for appending.
  virtual bool cutTo(std::uint64_t length) = 0;
};
