// The emulator object's StateSaver and snapshot operations.
#include "emulator/shell/Emulator.h"
#include "emulator/shell/state/MachineSnapshot.h"
#include "emulator/shell/state/StateSaver.h"

// Does nothing unless both a snapshot and a running system exist, so the snapshot keeps whatever
// it held before.
void KMRDEmu::CaptureSnapshot(void* snapshot) {
    if (snapshot != nullptr && s_system != nullptr)
        MachineSnapshot::Capture(*static_cast<MachineSnapshot*>(snapshot), *s_system);
}

// Needs no running system. A null snapshot gives 0, the same length a refused write gives.
uint32_t KMRDEmu::WriteSnapshotState(void* snapshot, uint8_t* buffer, uint32_t size) {
    if (snapshot == nullptr) return 0;
    return statesaver::WriteSnapshot(*static_cast<const MachineSnapshot*>(snapshot), buffer, size);
}

uint32_t KMRDEmu::WriteState(uint8_t* buffer, uint32_t capacity) {
    return s_system != nullptr ? statesaver::WriteState(*s_system, buffer, capacity) : 0;
}

bool KMRDEmu::IsStateSaverData(const uint8_t* bytes, uint32_t length) {
    return statesaver::IsStateSaverData(bytes, length);
}

// Mode 1 checks only the magic, the version range and the digest, so the machine is never changed
// here. 1 means the check passed; 0 means it failed or no system is running.
int32_t KMRDEmu::VerifyStateSaverData(const uint8_t* bytes, uint32_t length) {
    return s_system != nullptr && statesaver::Read(1, *s_system, bytes, length) ? 1 : 0;
}

// A negative option converts to a large unsigned value, which Load treats as an option other than
// 0.
bool KMRDEmu::LoadStateSaverData(const uint8_t* bytes, uint32_t length, int32_t option) {
    return s_system != nullptr && statesaver::Load(*s_system, bytes, length, uint32_t(option));
}
