/*
 * Runs the program as a child process whose standard output and error go to two pipes, and gathers
 * both into one result. The constructor forks and execs the child. readSome waits on whichever
 * pipes are still open and appends what arrives, closing a pipe at its end. readUntil hands whole
 * new output lines to a predicate and remembers how many it has handed out. finish reads both
 * pipes to their ends and reaps the child; the destructor kills and reaps a child that finish has
 * not reaped.
 */
#include "ProgramProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

// A trailing newline adds no empty line: "a\nb" and "a\nb\n" both give {"a", "b"}, and "" gives
// none.
std::vector<std::string> ProgramRunResult::lines() const {
  std::vector<std::string> lines;
  std::size_t from = 0;
  for (std::size_t end; (end = out.find('\n', from)) != std::string::npos; from = end + 1)
    lines.push_back(out.substr(from, end - from));
  if (from < out.size()) lines.push_back(out.substr(from));
  return lines;
}

ProgramProcess::ProgramProcess(const std::vector<std::string>& arguments,
                               const std::map<std::string, std::string>& environment) {
  int out[2], err[2];
  // O_CLOEXEC keeps these ends out of the exec'd program; only the dup2 copies on 1 and 2 survive,
  // since dup2 clears the flag on the copy.
  if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) throw std::runtime_error("pipe2");
  pid_ = ::fork();
  if (pid_ < 0) throw std::runtime_error("fork");
  // SIGPIPE goes back to its default so that a write after closeOutput ends the child, even if the
  // test process ignores that signal.
  if (pid_ == 0) {
    ::dup2(out[1], 1);
    ::dup2(err[1], 2);
    ::signal(SIGPIPE, SIG_DFL);
    // The value "<unset>" removes the name; any other value overwrites the name or adds it.
    for (const auto& [name, value] : environment)
      value == "<unset>" ? ::unsetenv(name.c_str()) : ::setenv(name.c_str(), value.c_str(), 1);
    // execv takes non-const char*, so the path and the arguments are copied into writable strings,
    // ending in nullptr; if execv returns, _exit(127) ends the child without running the parent's
    // exit handlers.
    std::vector<char*> argv;
    std::string program = TARVENMOLIX_PROGRAM;
    argv.push_back(program.data());
    std::vector<std::string> copies = arguments;
    for (std::string& argument : copies) argv.push_back(argument.data());
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  ::close(out[1]);
  ::close(err[1]);
  // The parent closed its write ends above, so a read returns 0 once the child's copies close.
  out_ = out[0];
  err_ = err[0];
}

ProgramProcess::~ProgramProcess() noexcept {
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  if (out_ >= 0) ::close(out_);
  if (err_ >= 0) ::close(err_);
}

// Returns false only when both pipes are closed; a failed poll (for example one interrupted by a
// signal) returns true, so callers simply loop again.
bool ProgramProcess::readSome() {
  pollfd waits[2] = {{out_, POLLIN, 0}, {err_, POLLIN, 0}};
  const int count = (out_ >= 0 ? 1 : 0) + (err_ >= 0 ? 1 : 0);
  if (count == 0) return false;
  // When out_ is closed, polling starts at the err entry, so only open descriptors are passed.
  pollfd* first = out_ >= 0 ? waits : waits + 1;
  if (::poll(first, static_cast<nfds_t>(count), -1) < 0) return true;
  char buffer[4096];
  for (pollfd* wait = first; wait < first + count; ++wait) {
    // POLLHUP and POLLERR also lead to a read, so that the end of a pipe is seen and the pipe is
    // closed.
    if (!(wait->revents & (POLLIN | POLLHUP | POLLERR))) continue;
    const ssize_t got = ::read(wait->fd, buffer, sizeof buffer);
    std::string& into = wait->fd == out_ ? result_.out : result_.err;
    if (got > 0) {
      into.append(buffer, static_cast<std::size_t>(got));
    } else {
      // A read of 0 (end of file) or an error closes this pipe and marks it -1, which leaves it
      // out of later polls.
      int& fd = wait->fd == out_ ? out_ : err_;
      ::close(fd);
      fd = -1;
    }
  }
  return true;
}

bool ProgramProcess::readUntil(const std::function<bool(const std::string&)>& seen) {
  for (;;) {
    const std::vector<std::string> lines = result_.lines();
    // Only whole lines count.
    const std::size_t whole = result_.out.empty() || result_.out.back() == '\n' ? lines.size() : lines.size() - 1;
    // linesTaken_ lasts across calls, so each line is offered once; a match also counts that line.
    for (; linesTaken_ < whole; ++linesTaken_)
      if (seen(lines[linesTaken_])) {
        ++linesTaken_;
        return true;
      }
    // Gives false once standard output is closed, whether at its end or by closeOutput.
    if (out_ < 0 || !readSome()) return false;
  }
}

void ProgramProcess::signal(int number) { ::kill(pid_, number); }

void ProgramProcess::closeOutput() {
  if (out_ >= 0) ::close(out_);
  out_ = -1;
}

// A child ended by a signal, such as SIGPIPE after closeOutput, gets exitCode -1; setting pid_ to
// -1 keeps the destructor from killing it.
ProgramRunResult ProgramProcess::finish() {
  while (readSome()) {
  }
  int status = 0;
  ::waitpid(pid_, &status, 0);
  pid_ = -1;
  result_.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result_;
}

ProgramRunResult runProgram(const std::vector<std::string>& arguments,
                            const std::map<std::string, std::string>& environment) {
  ProgramProcess process(arguments, environment);
  return process.finish();
}
