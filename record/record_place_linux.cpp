/*
 * Works out where update records are kept on Linux and reads the host's and the user's names.
 * defaultRecordFile takes an absolute XDG_STATE_HOME first, otherwise the home folder's
 * .local/state. The home folder comes from HOME, or else from the password database. An empty path
 * means no home folder could be found.
 */
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "RecordPlace.h"

namespace {

std::string homeFolder() {
  // Only a non-empty HOME counts; an empty one falls through to the password entry of the
  // effective user.
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  if (const passwd* entry = ::getpwuid(::geteuid()); entry && entry->pw_dir) return entry->pw_dir;
  return {};
}

}  // namespace

std::filesystem::path defaultRecordFile() {
  // The XDG base directory rule: a relative XDG_STATE_HOME is to be ignored.
  std::filesystem::path state;
  // Only a value starting with '/' is used: XDG_STATE_HOME=state is ignored in favour of
  // ~/.local/state.
  if (const char* xdg = std::getenv("XDG_STATE_HOME"); xdg && *xdg == '/') {
    state = xdg;
  } else {
    const std::string home = homeFolder();
    // With no home folder there is no place for the file, and the caller gets an empty path.
    if (home.empty()) return {};
    state = std::filesystem::path(home) / ".local" / "state";
  }
  return state / "tarvenmolix-bootloader" / "updates.jsonl";
}

std::string hostName() {
  char name[256] = {};
  // Passing one byte less than the buffer keeps its last zero from the initializer, so the name
  // stays terminated even when cut short.
  if (::gethostname(name, sizeof name - 1) != 0) return {};
  return name;
}

std::string userName() {
  // The password database of the effective user is asked first; USER is used only when it gives no
  // name.
  if (const passwd* entry = ::getpwuid(::geteuid()); entry && entry->pw_name) return entry->pw_name;
  if (const char* user = std::getenv("USER")) return user;
  return {};
}
