#pragma once
// What a pseudo terminal lacks of a USB serial port whose device has stopped reading (a CDC device
// that refuses every transfer, a wedged adapter): its driver keeps bytes it cannot get rid of, in
// transfers already handed to the USB host, so the terminal still reports them as unsent after any
// discard (TIOCOUTQ), and the terminal's close waits for them until the tty's closing wait has
// passed (30 s, the tty layer's default closing_wait). Linked into its own test program, the model
// stands in for close() and ioctl() of that program, for the one device it is told of.
// Threads: any.

#include <chrono>
#include <cstddef>
#include <string>

namespace stalled_driver {

// The device behind this path stops reading.
void stall(const std::string& devicePath);
// It reads again: a close that waits for it ends.
void resume();
// Closes of the device that wait now, and those that have ended.
std::size_t closesWaiting();
std::size_t closesEnded();
bool waitUntilClosesWaiting(std::size_t count, std::chrono::milliseconds limit);
bool waitUntilClosesEnded(std::size_t count, std::chrono::milliseconds limit);

}  // namespace stalled_driver
