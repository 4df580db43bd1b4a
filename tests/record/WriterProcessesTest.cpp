// Writers in other processes (Linux): one killed with SIGKILL in the middle of its appends, again
// and again; eight appending at once; one in a folder it may not write; one whose disk is full.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <set>
#include <thread>

#include "record/RecordFile.h"
#include "record/RecordReading.h"
#include "tests/record/RecordFixture.h"

namespace {

using WriterProcessesTest = RecordFolder;

// Runs `child` in a forked process and returns its exit code (-1 when it died of a signal).
template <typename Child>
int inChildProcess(Child child) {
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(child());
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::uint64_t fileSize(const std::filesystem::path& file) {
  std::error_code error;
  const auto size = std::filesystem::file_size(file, error);
  return error ? 0 : size;
}

void expectWholeLinesInOneChain(const std::filesystem::path& file, std::size_t atLeast) {
  const RecordFileRead read = readRecordFile(file);
  EXPECT_FALSE(read.lastLineUnended) << "a line cut short at the end";
  EXPECT_GE(read.lines.size(), atLeast);
  for (const RecordLineRead& line : read.lines) EXPECT_TRUE(line.record) << "line " << line.number << ": " << line.text;
  const ChainVerdict verdict = checkChain(read);
  EXPECT_TRUE(verdict.intact) << "broken at line " << verdict.brokenLine;
}

TEST_F(WriterProcessesTest, AWriterKilledInTheMiddleOfItsAppendsLeavesOnlyWholeLines) {
  constexpr int kKills = 40;
  std::mt19937 random(20240507);
  for (int kill = 0; kill < kKills; ++kill) {
    const std::uint64_t before = fileSize(file_);
    const pid_t pid = ::fork();
    if (pid == 0) {
      for (int i = 0;; ++i) appendRecord(file_, sampleRecord(i));
    }
    // Once the child is appending, kill it at a point of its loop that nobody chooses.
    while (fileSize(file_) == before) std::this_thread::sleep_for(std::chrono::microseconds(200));
    std::this_thread::sleep_for(std::chrono::microseconds(random() % 3000));
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
  }
  expectWholeLinesInOneChain(file_, kKills);
}

TEST_F(WriterProcessesTest, EightWriterProcessesAtOnceMixNoLinesAndKeepOneChain) {
  constexpr int kWriters = 8;
  constexpr int kEach = 40;
  std::vector<pid_t> writers;
  for (int w = 0; w < kWriters; ++w) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      for (int i = 0; i < kEach; ++i)
        if (!appendRecord(file_, sampleRecord(w * 1000 + i)).written) ::_exit(1);
      ::_exit(0);
    }
    writers.push_back(pid);
  }
  for (const pid_t pid : writers) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  expectWholeLinesInOneChain(file_, kWriters * kEach);
  std::set<std::string> hosts;
  for (const RecordLineRead& line : readRecordFile(file_).lines) hosts.insert(line.record->at("host").get<std::string>());
  EXPECT_EQ(hosts.size(), static_cast<std::size_t>(kWriters * kEach)) << "every record there once";
}

// Root may write anywhere: the writer then drops to an ordinary user first.
void actAsAnOrdinaryUser() {
  if (::geteuid() != 0) return;
  constexpr uid_t kNobody = 65534;
  if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(3);
}

TEST_F(WriterProcessesTest, AReadOnlyFolderIsRefusedWithItsReason) {
  const std::filesystem::path state = folder_ / "state";
  std::filesystem::create_directories(state);
  std::filesystem::permissions(folder_, std::filesystem::perms::owner_all | std::filesystem::perms::others_exec |
                                            std::filesystem::perms::group_exec);
  std::filesystem::permissions(state, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec |
                                          std::filesystem::perms::others_read | std::filesystem::perms::others_exec);
  for (const std::filesystem::path& file : {state / "updates.jsonl", state / "sub" / "updates.jsonl"}) {
    const int exitCode = inChildProcess([&] {
      actAsAnOrdinaryUser();
      const AppendOutcome outcome = appendRecord(file, sampleRecord(0));
      if (outcome.written) return 1;
      return outcome.reason.find("Permission denied") != std::string::npos ? 0 : 2;
    });
    EXPECT_EQ(exitCode, 0) << file << " (1: written, 2: another reason)";
  }
  EXPECT_FALSE(std::filesystem::exists(state / "updates.jsonl"));
}

// A disk that fills up in the middle of the line (modelled by the file size limit, which cuts the
// write short as a full disk does): the part written is taken back, the file stays as it was.
TEST_F(WriterProcessesTest, ADiskThatFillsUpMidLineLeavesTheFileAsItWas) {
  ASSERT_TRUE(appendRecord(file_, sampleRecord(0)).written);
  const std::string before = fileBytes(file_);
  const int exitCode = inChildProcess([&] {
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{before.size() + 100, before.size() + 100};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 3;
    return appendRecord(file_, sampleRecord(1)).written ? 1 : 0;
  });
  EXPECT_EQ(exitCode, 0) << "the cut write must not count as written";
  EXPECT_EQ(fileBytes(file_), before);
  ASSERT_TRUE(appendRecord(file_, sampleRecord(2)).written);
  expectWholeLinesInOneChain(file_, 2);
}

}  // namespace
