#pragma once
// The real program run as a child process, as a script runs it: arguments, extra environment,
// standard output read line by line as it comes, the exit code at the end.

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <vector>

struct ProgramRunResult {
  int exitCode = -1;  // -1: did not exit normally
  std::string out;
  std::string err;
  std::vector<std::string> lines() const;  // standard output split at '\n'
};

class ProgramProcess {
 public:
  // Starts the program. `environment` is added to (or replaces in) the test's own; a value of
  // "<unset>" removes the name.
  ProgramProcess(const std::vector<std::string>& arguments, const std::map<std::string, std::string>& environment = {});
  ~ProgramProcess() noexcept;
  ProgramProcess(const ProgramProcess&) = delete;
  ProgramProcess& operator=(const ProgramProcess&) = delete;

  // Reads standard output until `seen` holds for a line (true) or the program has ended (false).
  bool readUntil(const std::function<bool(const std::string& line)>& seen);
  void signal(int number);
  // Stops reading standard output: the program's further writes meet a closed pipe.
  void closeOutput();
  // Reads the rest and waits for the exit.
  ProgramRunResult finish();

 private:
  bool readSome();

  pid_t pid_ = -1;
  int out_ = -1;
  int err_ = -1;
  ProgramRunResult result_;
  std::size_t linesTaken_ = 0;
};

// Runs to the end.
ProgramRunResult runProgram(const std::vector<std::string>& arguments,
                            const std::map<std::string, std::string>& environment = {});
