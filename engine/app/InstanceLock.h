#pragma once

namespace dwenplayer {

inline constexpr const char* kInstanceLockPath = "/tmp/dwenplayer_Custom.pid";

// Takes the single-instance lock, or logs "Dwenplayer instance is already running." and ends the process
// with status 1 when another process holds it. Other failures are ignored. The descriptor stays open for
// the life of the process; a second call in the same process keeps the lock it already holds.
void AcquireInstanceLock();

} // namespace dwenplayer
