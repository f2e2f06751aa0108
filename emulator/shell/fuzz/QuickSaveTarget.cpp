// Fuzz target quicksave: bytes as a QuickSave through KMRDEmu::LoadData kind 1 into each loaded fixture
// machine (a plain cartridge and the accelerator's), then one frame and Unload. An input with the complete magic gets its length and checksum recomputed,
// so the mutations reach the chunk reader. An input whose QuickSave magic follows a 16-byte save-file
// header goes through the save-file loader instead (header, title check, then the QuickSave).
#include <vector>

#include "emulator/shell/fuzz/FixtureMachine.h"
#include "emulator/shell/fuzz/FuzzTarget.h"
#include "emulator/shell/state/QuickSave.h"
#include "emulator/shell/state/SaveFile.h"

namespace {

uint32_t readMagic(const uint8_t* at) { return at[0] | at[1] << 8 | at[2] << 16 | uint32_t(at[3]) << 24; }

void putLE32(uint8_t* at, uint32_t value) {
    for (int i = 0; i < 4; ++i) at[i] = uint8_t(value >> (8 * i));
}

void loadInto(const char* image, const uint8_t* data, size_t size) {
    if (!fixturemachine::loadFixtureMachine(image)) {
        g_kmrdEmu.Unload();
        return;
    }
    std::vector<uint8_t> bytes(data, data + size);
    const bool saveFile = size >= savefile::kHeaderBytes + quicksave::kHeaderBytes &&
                          size - savefile::kHeaderBytes < quicksave::kLengthLimit &&
                          readMagic(data + savefile::kHeaderBytes) == quicksave::kMagicComplete;
    const size_t start = saveFile ? savefile::kHeaderBytes : 0;
    if (size >= start + quicksave::kHeaderBytes && size - start < quicksave::kLengthLimit &&
        readMagic(data + start) == quicksave::kMagicComplete) {
        const uint32_t length = uint32_t(size - start);
        putLE32(bytes.data() + start + 4, length);
        putLE32(bytes.data() + start + 8, quicksave::Checksum(bytes.data() + start, length));
    }
    if (saveFile)
        savefile::loadStateBytes(bytes.data(), uint32_t(bytes.size()), "fuzz input");
    else
        g_kmrdEmu.LoadData(1, bytes.data(), uint32_t(bytes.size()), 0, nullptr);
    emulateOneFrame();
    g_kmrdEmu.Unload();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    for (const char* image : {QUICKSAVE_FUZZ_IMAGE, QUICKSAVE_FUZZ_KX1_IMAGE}) loadInto(image, data, size);
    return 0;
}

// The header words and the first chunk headers.
extern "C" size_t FuzzFieldOffsets(const uint8_t*, size_t size, size_t* offsets, size_t capacity) {
    size_t count = 0;
    for (size_t offset : {0u, 4u, 8u, 12u, 14u, 16u, 18u, 20u})
        if (count < capacity && offset + 4 <= size) offsets[count++] = offset;
    return count;
}
