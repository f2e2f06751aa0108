#pragma once

namespace zund {

// SIGSEGV handler: writes "Unhandled exception <signal>:" and a backtrace of at most 32 frames to standard
// error, then ends the process with status 1. Only async-signal-safe calls run inside it.
void HandleCrashSignal(int signal);

// Installs HandleCrashSignal for SIGSEGV and returns the handler it replaced. The backtrace machinery is
// loaded here, so the handler itself never loads a library.
void (*InstallCrashHandler())(int);

} // namespace zund
