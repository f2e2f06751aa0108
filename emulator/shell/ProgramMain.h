#pragma once
// The whole ravik-kmrd program: start-up, the frame loop and the teardown. Returns the exit status.
// The program's main calls it; a test program may first put its own emulator object in g_settings.emu.
int runEmulatorProgram(int argc, char** argv);
