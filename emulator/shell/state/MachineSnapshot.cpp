/*
 * Copies every stream field of the machine into a reusable byte buffer and later feeds those bytes
 * to the stream writer as if they came from the live machine. captureBound adds up each fitted
 * block's worst-case field sizes, and Capture and Reserve use that total to size `storage`.
 * Capture walks the blocks in `statesaver::blocks()` order, unrolls each record and appends each
 * leaf field through `gather`. SnapshotSource hands the bytes back with a cursor, so the writer
 * must ask for fields in the same order and with the same bases the capture used.
 */
#include "emulator/shell/state/MachineSnapshot.h"

#include <cstring>
#include <new>

#include "emulator/cpu/System.h"

namespace {

using statesaver::Block;
using statesaver::Field;
using statesaver::FieldKind;
using statesaver::Fitted;

// Bytes a capture can need: every field at its largest.
uint64_t storageBound(std::span<const Field> fields, const statesaver::Bases& bases) {
    uint64_t total = 0;
    // A record is counted once per element: for example, count 5 over sub-fields bounded at 12
    // bytes adds 60.
    for (const Field& field : fields)
        total += field.kind == FieldKind::Record ? field.count * storageBound(field.sub, bases)
                                                 : statesaver::hostBound(field, bases);
    return total;
}

// Bytes a capture of the machine with these bases can need.
uint64_t captureBound(const statesaver::Bases& bases) {
    uint64_t bound = 0;
    // Blocks that are not fitted for these bases add nothing, matching the blocks Capture skips.
    for (const Block& block : statesaver::blocks())
        if (bases.fitted[size_t(block.fitted)]) bound += storageBound(block.fields, bases);
    return bound;
}

void captureFields(MachineSnapshot& snapshot, KMRD::System& system, std::span<const Field> fields,
                   uint32_t recordOffset) {
    for (const Field& field : fields) {
        if (field.kind == FieldKind::Record) {
            // Each element's fields are taken at the record offset plus i times stride, and nested
            // records add their own offsets.
            for (uint32_t i = 0; i < field.count; ++i)
                captureFields(snapshot, system, field.sub, recordOffset + i * field.stride);
            continue;
        }
        snapshot.used += statesaver::gather(system, field, recordOffset, snapshot.storage.data() + snapshot.used);
    }
}

// A snapshot as the writer's source: the host bytes one field after the other.
class SnapshotSource final : public statesaver::Source {
public:
    explicit SnapshotSource(const MachineSnapshot& snapshot) : snapshot_(snapshot) {}
    const uint8_t* fetch(const Field& field, uint32_t) override {
        const uint8_t* at = snapshot_.storage.data() + cursor_;
        // The length comes from the stored bytes at `at`, so a variable-length field advances the
        // cursor by what was captured, not by its bound.
        cursor_ += statesaver::hostLength(field, snapshot_.bases, at);
        return at;
    }
    const statesaver::Bases& bases() const override { return snapshot_.bases; }

private:
    const MachineSnapshot& snapshot_;
    uint32_t cursor_ = 0;
};

} // namespace

void MachineSnapshot::Capture(MachineSnapshot& snapshot, KMRD::System& system) {
    system.beforeStateSave();
    snapshot.bases = statesaver::basesOf(system);
    const uint64_t bound = captureBound(snapshot.bases);
    // Storage only grows, so a buffer already large enough (for example after Reserve) means this
    // capture allocates nothing.
    if (snapshot.storage.size() < bound) snapshot.storage.resize(size_t(bound));
    snapshot.used = 0;
    for (const Block& block : statesaver::blocks())
        if (snapshot.bases.fitted[size_t(block.fitted)]) captureFields(snapshot, system, block.fields, 0);
    snapshot.captured = true;
}

bool MachineSnapshot::Reserve(MachineSnapshot& snapshot, KMRD::System& system) {
    const uint64_t bound = captureBound(statesaver::basesOf(system));
    if (snapshot.storage.size() >= bound) return true;
    try {
        snapshot.storage.resize(size_t(bound));
    } catch (const std::bad_alloc&) {
        // Swapping with an empty vector releases the capacity. `captured` is cleared because the
        // earlier bytes are gone.
        std::vector<uint8_t>().swap(snapshot.storage);
        snapshot.captured = false;
        return false;
    }
    return true;
}

namespace statesaver {

uint32_t WriteSnapshot(const MachineSnapshot& snapshot, uint8_t* buffer, uint32_t size) {
    if (!snapshot.captured) return 0;
    SnapshotSource source(snapshot);
    return Write(source, buffer, size);
}

} // namespace statesaver
