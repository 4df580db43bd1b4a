#include <unistd.h>

#include <cerrno>

#include "Output.h"

bool Output::takesRedrawnLines(int stream) { return ::isatty(stream) == 1; }

bool Output::writeWhole(int stream, const std::string& text) {
  for (std::size_t done = 0; done < text.size();) {
    const ssize_t written = ::write(stream, text.data() + done, text.size() - done);
    if (written > 0) {
      done += static_cast<std::size_t>(written);
    } else if (written < 0 && errno != EINTR) {
      return false;  // EPIPE (SIGPIPE is ignored), EIO after a hang-up, or any other end
    }
  }
  return true;
}
