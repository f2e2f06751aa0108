// The guarded operations and the walk over a title's rows. Every range is checked in 64 bits before a
// byte is touched, so an offset near the top of the 32-bit range cannot wrap into the image.
#include <cstring>

#include "emulator/titles/rompatches/RomPatches.h"

namespace KMRD {

namespace {

// True only when a buffer is present and the span from offset to offset + length fits inside it.
// Callers widen 32-bit values to 64 bits, so the sum cannot wrap. A zero length at offset equal to
// the size passes.
bool inRange(std::span<uint8_t> memory, uint64_t offset, uint64_t length) {
    return memory.data() != nullptr && offset + length <= memory.size();
}

}  // namespace

// One range check serves both the comparison and the copy. A bad range or a mismatch calls
// AbortPatch and leaves memory untouched; otherwise all length bytes are replaced.
bool RomPatches::PatchBytes(std::span<uint8_t> memory, uint32_t offset, uint32_t length, const uint8_t* expected,
                            const uint8_t* replacement) {
    if (!inRange(memory, offset, length) || std::memcmp(memory.data() + offset, expected, length) != 0) {
        AbortPatch();
        return false;
    }
    std::memcpy(memory.data() + offset, replacement, length);
    return true;
}

bool RomPatches::PatchBytes(uint32_t offset, uint32_t length, const uint8_t* expected, const uint8_t* replacement) {
    return PatchBytes(image, offset, length, expected, replacement);
}

// The value forms pass their bytes from the stack as one- or two-byte blocks, so they abort on
// exactly the same terms as Block.
bool RomPatches::PatchValue8(uint32_t offset, uint8_t expected, uint8_t replacement) {
    return PatchBytes(offset, 1, &expected, &replacement);
}

bool RomPatches::PatchValue16(uint32_t offset, uint16_t expected, uint16_t replacement) {
    // Little-endian: an expected value of 0x1234 is compared as the bytes 0x34, 0x12.
    const uint8_t from[2] = {uint8_t(expected), uint8_t(expected >> 8)};
    const uint8_t to[2] = {uint8_t(replacement), uint8_t(replacement >> 8)};
    return PatchBytes(offset, 2, from, to);
}

bool RomPatches::VerifyValue8(uint32_t offset, uint8_t expected) {
    return RequireSignature(offset, &expected, 1);
}

bool RomPatches::VerifyValue16(uint32_t offset, uint16_t expected) {
    const uint8_t bytes[2] = {uint8_t(expected), uint8_t(expected >> 8)};
    return RequireSignature(offset, bytes, 2);
}

// This is PatchBytes without the copy. Both Verify forms route through here, so a mismatch aborts
// the same way.
bool RomPatches::RequireSignature(uint32_t offset, const uint8_t* bytes, uint32_t length) {
    if (!inRange(image, offset, length) || std::memcmp(image.data() + offset, bytes, length) != 0) {
        AbortPatch();
        return false;
    }
    return true;
}

bool RomPatches::PatchScattered(uint32_t base, const uint16_t* offsets, uint32_t count, const uint8_t* expected,
                                const uint8_t* replacement) {
    // Every byte is checked before any is written, so a mismatch at index 3 leaves indices 0 to 2
    // unchanged. If an offset repeats, both comparisons see the original byte, and the later
    // replacement is the one kept.
    for (uint32_t i = 0; i < count; ++i) {
        const uint64_t at = uint64_t(base) + offsets[i];
        if (!inRange(image, at, 1) || image[at] != expected[i]) {
            AbortPatch();
            return false;
        }
    }
    for (uint32_t i = 0; i < count; ++i) image[uint64_t(base) + offsets[i]] = replacement[i];
    return true;
}

// This is the only guarded form that never calls AbortPatch: a short image or a differing
// signature just returns false.
bool RomPatches::PatchIfSignature(uint32_t offset, const uint8_t* signature, const uint8_t* value) {
    constexpr uint32_t kLength = 8;
    if (!inRange(image, offset, kLength) || std::memcmp(image.data() + offset, signature, kLength) != 0) return false;
    std::memcpy(image.data() + offset, value, kLength);
    return true;
}

// Only the range is checked; whatever bytes are already there are overwritten.
bool RomPatches::WriteUnverified(uint32_t offset, const uint8_t* bytes, uint32_t length) {
    if (!inRange(image, offset, length)) {
        AbortPatch();
        return false;
    }
    std::memcpy(image.data() + offset, bytes, length);
    return true;
}

// No row's result is checked here, so this loop visits every row in order, including those after a
// failure.
void RomPatches::Apply(std::span<const PatchOperation> operations) {
    for (const PatchOperation& op : operations) {
        switch (op.kind) {
        case PatchKind::Block:
            PatchBytes(op.offset, op.length, op.expected, op.replacement);
            break;
        case PatchKind::Value8:
            PatchValue8(op.offset, uint8_t(op.expectedValue), uint8_t(op.replacementValue));
            break;
        case PatchKind::Value16:
            PatchValue16(op.offset, op.expectedValue, op.replacementValue);
            break;
        case PatchKind::Verify8:
            VerifyValue8(op.offset, uint8_t(op.expectedValue));
            break;
        case PatchKind::Verify16:
            VerifyValue16(op.offset, op.expectedValue);
            break;
        case PatchKind::Signature:
            RequireSignature(op.offset, op.expected, op.length);
            break;
        case PatchKind::Scattered:
            // For a scattered run, length is the count of offsets, with one expected byte and one
            // replacement byte per offset.
            PatchScattered(op.offset, op.offsets, op.length, op.expected, op.replacement);
            break;
        case PatchKind::IfSignature:
            // The length of 8 is fixed inside PatchIfSignature; op.length is not passed.
            PatchIfSignature(op.offset, op.expected, op.replacement);
            break;
        case PatchKind::Unverified:
            // These rows carry no expected bytes; only replacement and length are used.
            WriteUnverified(op.offset, op.replacement, op.length);
            break;
        }
    }
}

}  // namespace KMRD
