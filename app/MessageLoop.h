#pragma once
// The toolkit's message loop as the entry drives it, and the two other things the entry asks of
// the toolkit. One implementation per toolkit.
//
// Threads: the UI thread only.

#include <functional>
#include <memory>
#include <string>

class MessageLoop {
 public:
  MessageLoop();
  ~MessageLoop() noexcept;
  MessageLoop(const MessageLoop&) = delete;
  MessageLoop& operator=(const MessageLoop&) = delete;

  // Takes and dispatches messages until quit() has been called (also before run()).
  void run();
  void quit();
  // Runs `task` from the loop once it runs.
  void post(std::function<void()> task);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// The application's taskbar entry with the window's caption (Windows-1251) and icon.
void showTaskbarEntry(const std::string& caption, const std::string& icon);

// A message box with no owner window, one OK button and no icon; returns when it is dismissed.
// Text and caption UTF-8.
void showInfoMessageBox(const std::string& text, const std::string& caption);
