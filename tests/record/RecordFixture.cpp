/*
 * Gives each test a fresh folder under the system temp directory and removes it afterwards. The
 * folder name is built from the suite, the test, a steady-clock count and a process-wide counter.
 * `sampleRecord` builds records whose fields vary with n, and `fileBytes` and `writeBytes` read or
 * replace a file's bytes whole.
 */
#include "tests/record/RecordFixture.h"

#include <atomic>
#include <chrono>
#include <fstream>
#include <iterator>

#include "record/Sha256.h"

namespace {
// Atomic, so two folders made within the same clock tick, even from different threads, still get
// different names.
std::atomic<int> folderCount{0};
}

void RecordFolder::SetUp() {
  const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::string name = std::string("record-") + test->test_suite_name() + "-" + test->name() + "-" +
                           std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()) + "-" +
                           std::to_string(folderCount++);
  std::string safe;
  // Anything but letters, digits and '-' becomes '_', so the name is a single path component.
  for (const char c : name) safe += (std::isalnum(static_cast<unsigned char>(c)) || c == '-') ? c : '_';
  folder_ = std::filesystem::temp_directory_path() / safe;
  std::filesystem::create_directories(folder_);
  // Only the path is set; the file is not created.
  file_ = folder_ / "updates.jsonl";
}

void RecordFolder::TearDown() {
  std::error_code ignored;
  // Owner rights are added back first, so a folder a test has restricted can still be removed.
  // Errors are swallowed so teardown never fails a test.
  std::filesystem::permissions(folder_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(folder_, ignored);
}

UpdateRecord sampleRecord(int n) {
  UpdateRecord record;
  record.source = "window";
  // Starts are 100 s apart per n, and every run lasts 70.125 s.
  record.start = std::chrono::system_clock::time_point(std::chrono::seconds(1'700'000'000 + 100 * n));
  record.end = record.start + std::chrono::milliseconds(70'125);
  record.host = "bench-" + std::to_string(n);
  record.user = "технолог";
  record.toolVersion = "1.0.0";
  record.port = "COM" + std::to_string(n % 4 + 1);
  record.designationBefore = n % 2 ? "БУ-7" : "MIRT";
  record.versionBefore = "3.1";
  record.versionWritten = "3.2 (MIRT)";
  record.imageSha256 = sha256Hex(std::string_view("image"));
  // Example n = 4: port COM1, designation MIRT, result failed, reason "wrong acknowledgement at
  // page 4", 3 pages acknowledged.
  record.result = n % 3 == 0 ? update_result::kDone : update_result::kFailed;
  record.reason = n % 3 == 0 ? "done" : "wrong acknowledgement at page " + std::to_string(n);
  record.pagesAcknowledged = n % 3 == 0 ? 1016 : n - 1;
  record.pagesTotal = 1016;
  return record;
}

std::string fileBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  // A missing file gives an empty string. The extra parentheses keep this from parsing as a
  // function declaration.
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void writeBytes(const std::filesystem::path& file, const std::string& bytes) {
  // `trunc` replaces whatever was there.
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << bytes;
}
