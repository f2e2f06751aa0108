/*
 * Builds test images that a title's rows accept. prepareTitleFixture first sizes the image to the
 * furthest byte any row or computeReads row reaches. FixtureWalk then replays the rows in table
 * order, seeding each byte at its first comparison with the expected value. It follows writes in a
 * separate copy, so later comparisons are checked against the patched bytes. The first error stops
 * all further work. padGrownFixture and flipFixtureByte adjust the finished image.
 */
#include "emulator/titles/rompatches/TitleFixture.h"

#include <algorithm>
#include <cstdio>

namespace KMRD {

namespace {

constexpr uint8_t kPadByte = 0xFF;

std::string pastTheLimit(uint64_t offset) {
    char text[96];
    std::snprintf(text, sizeof text, "offset 0x%llX lies past the 8 MiB a ROM image can hold",
                  static_cast<unsigned long long>(offset));
    return text;
}

// The walk over the rows: `current` is the image as the rows have patched it so far, `fixed` marks the
// bytes a row compared or wrote.
class FixtureWalk {
public:
    // `end`: one past the furthest byte the rows reach; the image grows there at once, not byte by byte.
    FixtureWalk(std::vector<uint8_t>& rom, uint64_t end) : rom_(rom) {
        // The image grows at once only when `end` lies within the 8 MiB limit; a larger end leaves
        // it as it is, and reach reports the first byte past the limit when the walk gets there.
        // fixed_ starts all zero, so bytes the assembled image already holds count as unknown.
        if (end > rom_.size() && end <= kLargestRomImage) rom_.resize(size_t(end), kPadByte);
        current_ = rom_;
        fixed_.assign(rom_.size(), 0);
    }

    void operation(const PatchOperation& op) {
        // The two-byte values are laid out low byte first; run reads only op.length of them.
        const uint8_t expectedValue[2] = {uint8_t(op.expectedValue), uint8_t(op.expectedValue >> 8)};
        const uint8_t replacementValue[2] = {uint8_t(op.replacementValue), uint8_t(op.replacementValue >> 8)};
        switch (op.kind) {
        case PatchKind::Block:
        // The fixture makes the signature match, so an IfSignature row is prepared like a Block
        // row.
        case PatchKind::IfSignature:
            run(op.offset, op.length, op.expected, op.replacement);
            break;
        case PatchKind::Value8:
        case PatchKind::Value16:
            run(op.offset, op.length, expectedValue, replacementValue);
            break;
        case PatchKind::Verify8:
        case PatchKind::Verify16:
            run(op.offset, op.length, expectedValue, nullptr);
            break;
        case PatchKind::Signature:
            run(op.offset, op.length, op.expected, nullptr);
            break;
        case PatchKind::Unverified:
            run(op.offset, op.length, nullptr, op.replacement);
            break;
        case PatchKind::Scattered:
            // As in PatchScattered, every byte is compared before any is written; offsets are
            // relative to op.offset and widened so the sum cannot wrap.
            for (uint32_t i = 0; i < op.length; ++i) expect(uint64_t(op.offset) + op.offsets[i], op.expected[i]);
            for (uint32_t i = 0; i < op.length; ++i) write(uint64_t(op.offset) + op.offsets[i], op.replacement[i]);
            break;
        }
    }

    const std::string& error() const { return error_; }

private:
    // length bytes from offset: all compared with `expected`, then all written from `written`.
    void run(uint64_t offset, uint32_t length, const uint8_t* expected, const uint8_t* written) {
        // Comparing before writing makes a row that compares and rewrites the same bytes check the
        // values from before that row.
        if (expected != nullptr)
            for (uint32_t i = 0; i < length; ++i) expect(offset + i, expected[i]);
        if (written != nullptr)
            for (uint32_t i = 0; i < length; ++i) write(offset + i, written[i]);
    }

    bool reach(uint64_t offset) {
        // Once an error is set every later access is ignored, so the message names the first
        // failure.
        if (!error_.empty()) return false;
        // Offset 0x7FFFFF still grows the image to 8 MiB; 0x800000 is refused.
        if (offset >= kLargestRomImage) {
            error_ = pastTheLimit(offset);
            return false;
        }
        // All three vectors grow together so their indices stay aligned.
        if (offset >= rom_.size()) {
            rom_.resize(offset + 1, kPadByte);
            current_.resize(offset + 1, kPadByte);
            fixed_.resize(offset + 1, 0);
        }
        return true;
    }

    void expect(uint64_t offset, uint8_t value) {
        if (!reach(offset)) return;
        // A byte's first comparison overwrites whatever the assembled image held there. A later
        // one must match current_, writes included: a row writing 0x12 at 0x100 and a later row
        // expecting 0x34 there give an error.
        if (!fixed_[offset]) {
            rom_[offset] = current_[offset] = value;
            fixed_[offset] = 1;
        } else if (current_[offset] != value) {
            char text[128];
            std::snprintf(text, sizeof text, "rows disagree at offset 0x%llX: 0x%02X expected where an earlier row left 0x%02X",
                          static_cast<unsigned long long>(offset), value, current_[offset]);
            error_ = text;
        }
    }

    void write(uint64_t offset, uint8_t value) {
        if (!reach(offset)) return;
        // Only current_ changes: rom_ keeps the bytes from before the patch, which the real
        // patching at load compares against.
        current_[offset] = value;
        fixed_[offset] = 1;
    }

    std::vector<uint8_t>& rom_;
    std::vector<uint8_t> current_;
    std::vector<uint8_t> fixed_;
    std::string error_;
};

}  // namespace

std::string prepareTitleFixture(std::vector<uint8_t>& rom, std::span<const PatchStep> steps) {
    uint64_t end = 0;  // a guess only: reach() still grows the image for any byte past it
    const auto reachOf = [&end](const PatchOperation& op) {
        if (op.length == 0) return;
        // A Block of 4 bytes at 0x100 reaches 0x103, so end becomes 0x104.
        const uint64_t last = op.kind == PatchKind::Scattered ? uint64_t(op.offset) + op.offsets[op.length - 1]
                                                             : uint64_t(op.offset) + op.length - 1;
        end = std::max(end, last + 1);
    };
    for (const PatchStep& step : steps) {
        for (const PatchOperation& op : step.operations) reachOf(op);
        for (const PatchOperation& op : step.computeReads) reachOf(op);
    }
    FixtureWalk walk(rom, end);
    for (const PatchStep& step : steps) {
        for (const PatchOperation& op : step.operations) walk.operation(op);
        for (const PatchOperation& op : step.computeReads) walk.operation(op);
    }
    return walk.error();
}

void padGrownFixture(std::vector<uint8_t>& rom, size_t originalSize) {
    constexpr size_t kUnit = 8192;
    // An image grown to 0x80001 bytes is padded to 0x82000; an image that did not grow stays as
    // given.
    if (rom.size() > originalSize) rom.resize((rom.size() + kUnit - 1) / kUnit * kUnit, kPadByte);
}

std::string flipFixtureByte(std::vector<uint8_t>& rom, uint64_t offset) {
    // XOR with 0xFF changes every bit, so the byte always differs; a byte just grown in as 0xFF
    // becomes 0x00.
    if (offset >= kLargestRomImage) return pastTheLimit(offset);
    if (offset >= rom.size()) rom.resize(size_t(offset) + 1, kPadByte);
    rom[offset] ^= 0xFF;
    return {};
}

}  // namespace KMRD
