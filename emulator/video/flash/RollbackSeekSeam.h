#pragma once
// The seam to the rollback recorder's seek hook: the callback that runs after every successful seek,
// with its argument. The recorder calls runRollbackSeekCallback after SeekTo succeeds.

namespace flash {

using SeekCallback = void (*)(void* argument);

void setRollbackSeekCallback(SeekCallback callback, void* argument);
// Runs the registered callback; nothing when none is registered.
void runRollbackSeekCallback();

} // namespace flash
