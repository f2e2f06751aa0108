/*
 * Converts the battery RAM that batteryRamOf selects to and from the kind-0 image. A save can put
 * a 32-byte header in front: two magic words, the RAM size at byte 8 and a checksum at byte 12.
 * The checksum comes from sramChecksum once the RAM bytes are in place. A load takes a bare or a
 * headered image and checks those header fields before it copies. Both directions use the same
 * view, so the image length follows the size of whichever RAM the accelerator flag selects. A
 * successful save also clears the writer's modified flag.
 */
#include "emulator/shell/BatteryRamImage.h"

#include <cstring>

#include "emulator/cpu/System.h"
#include "emulator/shell/BatteryRamWriter.h"
#include "emulator/shell/BatterySaveFile.h"

namespace {

uint32_t readImageLE32(const uint8_t* bytes) {
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

void writeImageLE32(uint8_t* bytes, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[i] = uint8_t(value >> (8 * i));
}

bool hasHeaderWords(const uint8_t* bytes, uint32_t length) {
    return length >= 8 && readImageLE32(bytes) == kBatterySaveMagic0 && readImageLE32(bytes + 4) == kBatterySaveMagic1;
}

} // namespace

BatteryRamView batteryRamOf(KMRD::System& system) {
    // The accelerator flag is a static member of System that all records share, not a field of
    // `system`.
    if (KMRD::System::s_load.acceleratorFitted) return {system.kx1.bwram, system.kx1.bwramSize};
    return {system.cartridgeRam, system.cartridgeRamSize};
}

uint32_t saveBatteryRamImage(KMRD::System& system, uint8_t* buffer, uint32_t capacity, bool withHeader) {
    const BatteryRamView ram = batteryRamOf(system);
    // This is computed in 64 bits, so a RAM size near 4 GiB plus the 32 header bytes cannot wrap
    // around and pass the capacity check.
    const uint64_t needed = uint64_t(ram.size) + (withHeader ? kBatterySaveHeaderBytes : 0);
    if (buffer == nullptr || capacity < needed) return 0;
    uint8_t* out = buffer;
    if (withHeader) {
        std::memset(buffer, 0, kBatterySaveHeaderBytes);
        writeImageLE32(buffer, kBatterySaveMagic0);
        writeImageLE32(buffer + 4, kBatterySaveMagic1);
        writeImageLE32(buffer + 8, ram.size);
        out += kBatterySaveHeaderBytes;
    }
    if (ram.size != 0) std::memcpy(out, ram.data, ram.size);
    // The checksum must be written last, because it is summed over the finished buffer (the magic
    // words, the size and the RAM) and leaves out word 12 itself. Bytes 16 to 31 stay zero from
    // the memset.
    if (withHeader) writeImageLE32(buffer + 12, sramChecksum(buffer, ram.size));
    clearSramModified();
    return uint32_t(needed);
}

uint32_t loadBatteryRamImage(KMRD::System& system, const uint8_t* bytes, uint32_t length, int32_t headerMode,
                             uint32_t* done) {
    const BatteryRamView ram = batteryRamOf(system);
    if (bytes == nullptr || length < ram.size) return 0;
    const uint8_t* source = bytes;
    if (headerMode == 1) {
        const uint64_t headered = uint64_t(ram.size) + kBatterySaveHeaderBytes;
        // With a 64-byte RAM, only lengths 64 and 96 pass; any other length is refused before the
        // magic words are read.
        if (length != ram.size && length != headered) return 0;
        // An image of the bare size whose first words happen to equal the magic words is refused
        // below, because its length is not size + 32.
        if (hasHeaderWords(bytes, length)) {
            if (length != headered) return 0;
            if (readImageLE32(bytes + 8) != ram.size || readImageLE32(bytes + 12) != sramChecksum(bytes, ram.size)) return 0;
            source = bytes + kBatterySaveHeaderBytes;
        }
    }
    // Only ram.size bytes are copied. For a headerMode other than 1, any extra tail of a longer
    // input is ignored.
    if (ram.size != 0) std::memcpy(ram.data, source, ram.size);
    if (done != nullptr) *done = 0;
    return length;
}
