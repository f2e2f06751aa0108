#pragma once
// The battery-save file set: P holds the RAM bytes and the SHA-1 of the title's digest region;
// P.new and P.old are the rotation's copies, P.hash the digest alone. At every moment of a write one
// of P, P.new and P.old holds a complete copy with a valid digest.

#include <cstdint>
#include <string>

struct SramHashRegion {
    uint32_t offset;
    uint32_t length;
};

// The digest region of the title, clipped to a RAM of `ramSize` bytes.
SramHashRegion getSramHashRegion(uint16_t title, uint32_t ramSize);
void hashTitleSram(uint8_t (&digest)[20], const uint8_t* ram, uint32_t ramSize, uint16_t title);

// Sum of the little-endian words of a headered image at 0, 4, 8 and every fourth byte from 16 up to
// size + 32 (the header's own checksum word at 12 is left out). Bytes past size + 32 are never read.
uint32_t sramChecksum(const uint8_t* image, uint32_t size);

enum SramFileState { kSramFileGood = 0, kSramFileMissing = 1, kSramFileBad = 2 };

// Reads the RAM bytes and the digest of `path` into `buffer` (ramSize bytes) and checks the digest.
SramFileState verifySramFile(const std::string& path, uint8_t* buffer, uint32_t ramSize, uint16_t title);

// The restore of the load: the first good one of P, P.new, P.old is copied into `ram` and renamed
// to P, the others removed. None good: `ram` is left alone; returns -3 when one was bad and
// `exitOnBadFile` is set (nothing is touched), else 0 with every bad one renamed to its name +
// ".damaged" (replacing an older one), so that no write replaces the player's damaged save. A name
// that is not a regular file (a folder) is refused with -3 before anything is read or renamed.
// `scratch` holds ramSize bytes.
int32_t restoreSramFiles(const std::string& path, uint8_t* ram, uint8_t* scratch, uint32_t ramSize, uint16_t title,
                         bool exitOnBadFile);

// The steps of one write, for the fault hook of the tests.
enum class SramWriteStep { RenameToOld, Open, Write, Fsync, Close, RenameNew, UnlinkOld };
// Returns true to make the step fail (with EIO). Null: no faults.
using SramWriteFaultHook = bool (*)(SramWriteStep step);
void setSramWriteFaultHook(SramWriteFaultHook hook);

// One write of the set: P -> P.old, P.new written and synced, P.new -> P, P.old removed, then P.hash
// when `hashFile`. False when a step failed (nothing to clean: the next write starts again); the
// failed step is logged in one line unless `logFailure` is false.
bool writeSramFileRotating(const std::string& path, const uint8_t* ram, uint32_t ramSize, uint16_t title,
                           bool hashFile, bool logFailure = true);
