#include "RecordFile.h"

#include <algorithm>

#include "LockedFile.h"
#include "RecordChain.h"

namespace {

constexpr std::size_t kFirstLook = 64 * 1024;

// The hash of the last record in the file, found by reading backwards from its end in growing
// pieces. A last line without its end counts when it is a whole record (a power cut took only its
// line end); anything else there is a piece cut short, no record.
std::string lastRecordHash(LockedFile& file, std::uint64_t size) {
  std::uint64_t from = size;
  std::string tail;
  std::size_t look = kFirstLook;
  while (from > 0) {
    const std::uint64_t newFrom = from > look ? from - look : 0;
    tail = file.readAt(newFrom, static_cast<std::size_t>(from - newFrom)) + tail;
    from = newFrom;
    look *= 2;
    // Each line from its end backwards; a line may begin before this piece unless the file's start
    // is in it.
    std::size_t end = !tail.empty() && tail.back() == '\n' ? tail.size() - 1 : tail.size();
    for (;;) {
      const std::size_t begin = end == 0 ? std::string::npos : tail.rfind('\n', end - 1);
      if (begin == std::string::npos && from > 0) break;
      const std::size_t first = begin == std::string::npos ? 0 : begin + 1;
      const std::string_view line(tail.data() + first, end - first);
      if (previousOf(line)) return lineHash(line);
      if (begin == std::string::npos) break;
      end = begin;
    }
  }
  return std::string(kFirstPrevious);
}

// Where the last line that has its line end ends: 0 when there is none within the tail a record
// line can span.
std::uint64_t endOfLastWholeLine(LockedFile& file, std::uint64_t size) {
  for (std::uint64_t end = size; end > 0;) {
    const std::uint64_t from = end > kFirstLook ? end - kFirstLook : 0;
    const std::string chunk = file.readAt(from, static_cast<std::size_t>(end - from));
    if (const std::size_t newline = chunk.rfind('\n'); newline != std::string::npos) return from + newline + 1;
    end = from;
  }
  return 0;
}

}  // namespace

AppendOutcome appendRecord(const std::filesystem::path& path, const UpdateRecord& record) {
  std::string error;
  const std::unique_ptr<LockedFile> file = LockedFile::open(path, error);
  if (!file) return {false, error};
  std::uint64_t size = file->size();
  bool tornTail = size > 0 && file->readAt(size - 1, 1) != "\n";
  // A writer killed in the middle of its line left part of it: that record is absent, so the part
  // goes (where the system can cut the file; elsewhere the line is ended and read as no record).
  if (tornTail) {
    const std::uint64_t wholeEnd = endOfLastWholeLine(*file, size);
    const std::string tail = file->readAt(wholeEnd, static_cast<std::size_t>(size - wholeEnd));
    // A whole record that only lost its line end (a power cut) stays: it is ended below.
    if (!previousOf(tail) && file->cutTo(wholeEnd)) {
      size = wholeEnd;
      tornTail = false;
    }
  }
  std::string bytes = tornTail ? "\n" : "";
  bytes += recordLine(record, lastRecordHash(*file, size));
  bytes += '\n';
  if (!file->append(bytes, error)) return {false, error};
  return {true, {}};
}
