// Fuzz target statesaver: bytes as a StateSaver stream through KMRDEmu::LoadStateSaverData into each
// loaded fixture machine (a plain cartridge and the accelerator's), then one frame and Unload. An input with the magic gets its digest
// recomputed, so the mutations reach the body's checks.
#include <algorithm>
#include <vector>

#include "emulator/shell/Sha1Kernel.h"
#include "emulator/shell/fuzz/FixtureMachine.h"
#include "emulator/shell/fuzz/FuzzTarget.h"
#include "emulator/shell/state/StateSaver.h"

namespace {

void loadInto(const char* image, const uint8_t* data, size_t size) {
    if (!fixturemachine::loadFixtureMachine(image)) {
        g_kmrdEmu.Unload();
        return;
    }
    std::vector<uint8_t> bytes(data, data + size);
    if (size >= statesaver::kDigestedFrom && statesaver::IsStateSaverData(data, uint32_t(size))) {
        uint8_t digest[20];
        sha1Kernel(digest, bytes.data() + statesaver::kDigestedFrom, size - statesaver::kDigestedFrom);
        std::copy(digest, digest + 20, bytes.begin() + statesaver::kDigestOffset);
    }
    g_kmrdEmu.LoadStateSaverData(bytes.data(), uint32_t(bytes.size()), 0);
    emulateOneFrame();
    g_kmrdEmu.Unload();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    for (const char* image : {STATESAVER_FUZZ_IMAGE, STATESAVER_FUZZ_KX1_IMAGE}) loadInto(image, data, size);
    return 0;
}

// The version word, the texts' last bytes, the cartridge RAM size, the DMA selectors, the ring
// indices, the first page entries and the end of the stream (fitted flags, renderer kinds).
extern "C" size_t FuzzFieldOffsets(const uint8_t*, size_t size, size_t* offsets, size_t capacity) {
    const size_t candidates[] = {4, 44, 54, 131520, 131556, 131590, 197701, 199640, 199645,
                                 size >= 8 ? size - 8 : 0, size >= 4 ? size - 4 : 0};
    size_t count = 0;
    for (size_t offset : candidates)
        if (count < capacity && offset + 4 <= size) offsets[count++] = offset;
    return count;
}
