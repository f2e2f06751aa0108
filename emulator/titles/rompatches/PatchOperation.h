#pragma once
// The vocabulary of the ROM patches as data: one row per operation (kind, ROM offset, length, expected
// and replacement bytes), a title's steps (rows, then code where a patch is computed) and the table of
// patched titles. RomPatches::Apply walks the rows; mktitlefixture and the tests walk the same rows.

#include <cstddef>
#include <cstdint>
#include <span>

namespace KMRD {

class RomPatches;

// Which routine a step belongs to; RomPatches::patchSets holds the routines the load applies.
enum PatchSet : uint8_t {
    kOtherSet = 1,   // RomOverwriteForOther: applied whatever -fp holds
    kTarzicSet = 2,  // RomOverwriteForTarzic: the patches that serve the flash filters (-fp 2 and above)
};

enum class PatchKind : uint8_t {
    Block,        // length bytes compared with `expected`, then replaced by `replacement`
    Value8,       // a byte compared with expectedValue, then replaced by replacementValue
    Value16,      // the same for a little-endian word
    Verify8,      // a byte compared with expectedValue and left as it is
    Verify16,     // the same for a little-endian word
    Signature,    // length bytes compared with `expected`; nothing written
    Scattered,    // `length` bytes at offset + offsets[i]: all compared first, then all replaced
    IfSignature,  // 8 bytes replaced only when all match `expected`; a difference is no error
    Unverified,   // `replacement` written without a comparison
};

// One operation. A failed comparison or a range that leaves the image ends a guarded application with
// 80 (IfSignature skips instead).
struct PatchOperation {
    PatchKind kind;
    uint32_t offset;                        // ROM offset; the base of a scattered run
    uint32_t length = 0;                    // bytes (the count of a scattered run)
    const uint8_t* expected = nullptr;
    const uint8_t* replacement = nullptr;
    const uint16_t* offsets = nullptr;      // a scattered run's offsets from `offset`
    uint16_t expectedValue = 0;             // the value kinds
    uint16_t replacementValue = 0;
};

// Builders for the table rows; the array forms check at compile time that both tables have one length.
template <size_t N>
constexpr PatchOperation patchBlock(uint32_t offset, const uint8_t (&expected)[N], const uint8_t (&replacement)[N]) {
    return {PatchKind::Block, offset, N, expected, replacement};
}
constexpr PatchOperation patchValue8(uint32_t offset, uint8_t expected, uint8_t replacement) {
    return {.kind = PatchKind::Value8, .offset = offset, .length = 1, .expectedValue = expected,
            .replacementValue = replacement};
}
constexpr PatchOperation patchValue16(uint32_t offset, uint16_t expected, uint16_t replacement) {
    return {.kind = PatchKind::Value16, .offset = offset, .length = 2, .expectedValue = expected,
            .replacementValue = replacement};
}
constexpr PatchOperation verifyValue8(uint32_t offset, uint8_t expected) {
    return {.kind = PatchKind::Verify8, .offset = offset, .length = 1, .expectedValue = expected};
}
constexpr PatchOperation verifyValue16(uint32_t offset, uint16_t expected) {
    return {.kind = PatchKind::Verify16, .offset = offset, .length = 2, .expectedValue = expected};
}
template <size_t N>
constexpr PatchOperation requireSignature(uint32_t offset, const uint8_t (&bytes)[N]) {
    return {PatchKind::Signature, offset, N, bytes};
}
template <size_t N>
constexpr PatchOperation patchScattered(uint32_t base, const uint16_t (&offsets)[N], const uint8_t (&expected)[N],
                                        const uint8_t (&replacement)[N]) {
    return {PatchKind::Scattered, base, N, expected, replacement, offsets};
}
constexpr PatchOperation patchIfSignature(uint32_t offset, const uint8_t (&signature)[8], const uint8_t (&value)[8]) {
    return {PatchKind::IfSignature, offset, 8, signature, value};
}
template <size_t N>
constexpr PatchOperation writeUnverified(uint32_t offset, const uint8_t (&bytes)[N]) {
    return {PatchKind::Unverified, offset, N, nullptr, bytes};
}

// A step of a title's routine: its rows in order, then `compute` where a patch is worked out in code
// (it reads the image through RomPatches::image and patches it with the same operations).
struct PatchStep {
    PatchSet set;
    std::span<const PatchOperation> operations;
    void (*compute)(RomPatches& patches) = nullptr;
    // What `compute` reads without a comparison, as rows whose expected bytes fixture images get
    // (prepareTitleFixture), so that the computation finds a game's data there. Never applied.
    std::span<const PatchOperation> computeReads = {};
};

// A patched title's steps, in the order they run: for a title of a class of its own the other set's
// steps come before the flash-filter set's (RomOverwrite applies the sets in that order); for the
// other titles the steps run in the listed order.
struct TitlePatches {
    uint16_t title;
    std::span<const PatchStep> steps;
};

}  // namespace KMRD
