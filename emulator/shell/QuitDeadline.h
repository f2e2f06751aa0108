#pragma once
// The quit deadline. SIGTERM, SIGINT and SIGQUIT are taken by a waiter thread of their own, which
// hands each to the main loop as a quit event; from a quit request on, every frame has kQuitDeadline to end.
// A frame that does not (an emulator fault, whatever the machine state) cannot stop the program
// from ending: the waiter has the battery-save writer finish from the last completed frame's copy,
// skips the quit save and the screenshot (the machine is suspect), logs one line and exits with
// kQuitDeadlineExitStatus, inside the wait the supervisor allows before SIGKILL (base/GameStop.h
// holds both). Every frame is watched, wherever it runs (KMRD::g_frameWatch).

#include "base/GameStop.h"

// Start-up: installs the signal handlers and starts the waiter (once per process); quit events go
// to SDL's queue until closeQuitRequests.
void openQuitRequests();
// Teardown, before SDL stops: no more quit events, and the deadline is off.
void closeQuitRequests();
// A quit was asked for: the deadline runs from now.
void armQuitDeadline();
