#pragma once
#include <windows.h>

// Asks the shell to open a folder, hidden, from a thread of its own, so that
// the caller's window does not wait for it: the shell takes tens of
// milliseconds over the request (it starts the folder's window as a process
// of its own), and its result is not examined. Where no thread can be
// started the request is made at once, on the caller's thread.
void OpenHiddenAside(HWND hOwner, const char* folder);
