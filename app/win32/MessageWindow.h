#pragma once
// A message-only window of the calling thread: it takes the messages posted to it and nothing
// else, handed to `procedure` with `owner` in its GWLP_USERDATA. Threads: the UI thread.

#include <windows.h>

// Registers `className` once per process.
HWND createMessageWindow(const wchar_t* className, WNDPROC procedure, void* owner);
// Forgets the owner and destroys the window; messages still posted to it are dropped.
void destroyMessageWindow(HWND window);
