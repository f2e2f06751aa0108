/*
 * Keeps one callback and its argument in file-level globals; a new registration replaces the old
 * one, and a null callback disables it.
 */
#include "emulator/video/flash/RollbackSeekSeam.h"

namespace flash {

namespace {
SeekCallback g_seekCallback = nullptr;
void* g_seekArgument = nullptr;
} // namespace

void setRollbackSeekCallback(SeekCallback callback, void* argument) {
    g_seekCallback = callback;
    g_seekArgument = argument;
}

void runRollbackSeekCallback() {
    if (g_seekCallback != nullptr) g_seekCallback(g_seekArgument);
}

} // namespace flash
