// The console companion as a script on Windows runs it: a child process whose standard output and
// error are pipes, its exit code read back, JSON Lines parsed line by line. The device cases run
// against the simulator on the pseudo terminal the test prefix maps as COM5 (run-on-mapped-port,
// one simulator per CTest entry; see CMakeLists.txt for the scenario of each).

#include <windows.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "elements/WindowsText.h"
#include "tests/cli/JsonEvents.h"

namespace {

using nlohmann::json;

struct ChildRun {
  DWORD exitCode = 0xFFFFFFFF;
  std::string out;
  std::string err;
};

// Reads a pipe to its end.
void drain(HANDLE pipe, std::string& into) {
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(pipe, buffer, sizeof buffer, &got, nullptr) && got > 0) into.append(buffer, got);
}

// A command line word quoted as CommandLineToArgvW reads it back (the words here hold no quotes).
std::wstring quoted(const std::string& word) { return L"\"" + wideFromUtf8(word) + L"\""; }

// Runs the companion with `arguments` and the test times shortened, and waits for its end.
ChildRun runCompanion(const std::vector<std::string>& arguments) {
  ChildRun run;
  SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE outRead = nullptr, outWrite = nullptr, errRead = nullptr, errWrite = nullptr;
  if (!CreatePipe(&outRead, &outWrite, &inherited, 0) || !CreatePipe(&errRead, &errWrite, &inherited, 0)) {
    ADD_FAILURE() << "CreatePipe: " << GetLastError();
    return run;
  }
  SetHandleInformation(outRead, HANDLE_FLAG_INHERIT, 0);
  SetHandleInformation(errRead, HANDLE_FLAG_INHERIT, 0);

  std::wstring commandLine = quoted(TARVENMOLIX_COMPANION);
  for (const std::string& word : arguments) commandLine += L" " + quoted(word);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = outWrite;
  startup.hStdError = errWrite;
  PROCESS_INFORMATION process{};
  const BOOL started = CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                                      &startup, &process);
  CloseHandle(outWrite);
  CloseHandle(errWrite);
  if (started) {
    std::thread errors([&] { drain(errRead, run.err); });
    drain(outRead, run.out);
    errors.join();
    WaitForSingleObject(process.hProcess, INFINITE);
    GetExitCodeProcess(process.hProcess, &run.exitCode);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  } else {
    ADD_FAILURE() << "CreateProcessW: " << GetLastError();
  }
  CloseHandle(outRead);
  CloseHandle(errRead);
  return run;
}


class CompanionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The 15-s start-up hold and the 1-s silence tick, shortened as the Linux tests shorten them;
    // the child inherits them.
    SetEnvironmentVariableW(L"TARVENMOLIX_START_HOLD_MS", L"50");
    SetEnvironmentVariableW(L"TARVENMOLIX_SILENCE_TICK_MS", L"300");
  }
};

// --- no port needed ---

TEST_F(CompanionTest, VersionNamesTheImageAndItsDigest) {
  const ChildRun run = runCompanion({"--version"});
  EXPECT_EQ(run.exitCode, 0u) << run.err;
  EXPECT_THAT(run.out, ::testing::HasSubstr("3.2 (MIRT)"));
  EXPECT_THAT(run.out, ::testing::HasSubstr("SHA-256 " TARVENMOLIX_IMAGE_SHA256));
}

TEST_F(CompanionTest, WithNoArgumentItPrintsTheHelp) {
  const ChildRun run = runCompanion({});
  EXPECT_EQ(run.exitCode, 0u) << run.err;
  EXPECT_THAT(run.out, ::testing::HasSubstr("130  interrupted"));
  // The help names what the user types.
  EXPECT_THAT(run.out, ::testing::HasSubstr("tarvenmolix-bootloader-cli"));
}

TEST_F(CompanionTest, RefusalsHaveTheirCodes) {
  const struct {
    std::vector<std::string> arguments;
    DWORD exitCode;
    const char* message;
  } cases[] = {
      {{"write", "--bogus", "COM5"}, 2, "--bogus"},
      {{"frobnicate"}, 2, "frobnicate"},
      {{"identify", "COM5", "\\\\.\\com5"}, 2, "names the same port"},
      {{"identify", "COM200"}, 3, "COM200"},
      // A device that opens but takes no line settings is no serial port.
      {{"identify", "NUL"}, 3, "not a serial port"},
  };
  for (const auto& c : cases) {
    const ChildRun run = runCompanion(c.arguments);
    EXPECT_EQ(run.exitCode, c.exitCode) << c.arguments.front() << ": " << run.err;
    EXPECT_THAT(run.err, ::testing::HasSubstr(c.message));
  }
}

// --- against the simulator on COM5 ---

TEST_F(CompanionTest, IdentifyTellsTheDevice) {
  const ChildRun run = runCompanion({"identify", "--json", "COM5"});
  ASSERT_EQ(run.exitCode, 0u) << run.out << run.err;
  const std::vector<json> events = jsonLines(run.out);
  const std::vector<json> found = eventsOf(events, "found");
  ASSERT_EQ(found.size(), 1u) << run.out;
  EXPECT_EQ(found[0]["device"], "MIRT");
  EXPECT_EQ(found[0]["version"], "3.1");
  EXPECT_EQ(events.back()["event"], "summary");
}

TEST_F(CompanionTest, WriteUpdatesTheDevice) {
  const ChildRun run = runCompanion({"write", "--json", "COM5"});
  EXPECT_EQ(run.exitCode, 0u) << run.err;
  const std::vector<json> events = jsonLines(run.out);
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(eventsOf(events, "done").size(), 1u) << run.out;
  EXPECT_EQ(eventsOf(events, "progress").back()["pages_done"], 1015);
  EXPECT_EQ(events.back()["event"], "summary");
  EXPECT_EQ(events.back()["exit_code"], 0);
  EXPECT_EQ(events.back()["devices"][0]["result"], "success");
}

TEST_F(CompanionTest, WriteToADeviceThatRefusesAPageEndsWithFive) {
  const ChildRun run = runCompanion({"write", "--json", "COM5"});
  EXPECT_EQ(run.exitCode, 5u) << run.err;
  const std::vector<json> events = jsonLines(run.out);
  const std::vector<json> failed = eventsOf(events, "failed");
  ASSERT_EQ(failed.size(), 1u) << run.out;
  EXPECT_EQ(failed[0]["result"], "page-refused");
  EXPECT_EQ(failed[0]["pages_done"], 3);
  EXPECT_EQ(events.back()["exit_code"], 5);
}

}  // namespace
