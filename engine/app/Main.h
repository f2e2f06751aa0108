#pragma once

namespace dwenplayer {

// The whole program: options, single-instance lock, start-up, frame loop and exit sequence. Returns the
// exit status: 2 when the options say to stop, 1 when a start-up step failed, else the application's
// exit code. It can run more than once in one process (tests do), one run at a time.
int Main(int argc, char** argv);

} // namespace dwenplayer
