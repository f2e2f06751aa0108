// Helpers shared by the save-format tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include <openssl/evp.h>

#include "emulator/accelerator/AcceleratorSaveFields.h"
#include "emulator/cpu/RunLoops.h"
#include "emulator/cpu/System.h"
#include "emulator/shell/KMRDEmu.h"
#include "emulator/shell/Sha1Kernel.h"
#include "emulator/shell/state/QuickSave.h"
#include "emulator/shell/state/StateSaver.h"

namespace shell_test {

// Little-endian 32-bit word at `at`.
inline uint32_t le32(const std::vector<uint8_t>& bytes, size_t at) {
    return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
           uint32_t(bytes[at + 3]) << 24;
}

// One digest over work RAM, VRAM, colour memory, sprite memory, sound RAM and cartridge RAM: the
// memories the fixtures change. With the accelerator fitted also its I-RAM and every saved value of
// its record (registers, the register block, cycles), the pointers excepted.
inline std::vector<uint8_t> frameHash(KMRD::System& s) {
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    EVP_DigestInit_ex(context, EVP_sha1(), nullptr);
    EVP_DigestUpdate(context, s.workRam, KMRD::System::kWorkRamSize);
    EVP_DigestUpdate(context, s.ppu.pVram, KMRD::KPPU::kVramSize);
    EVP_DigestUpdate(context, s.ppu.aCgram, sizeof s.ppu.aCgram);
    EVP_DigestUpdate(context, s.ppu.sprites.aOam, sizeof s.ppu.sprites.aOam);
    EVP_DigestUpdate(context, s.audio.cpu.ram, sizeof s.audio.cpu.ram);
    if (s.cartridgeRam != nullptr) EVP_DigestUpdate(context, s.cartridgeRam, s.cartridgeRamSize);
    if (KMRD::System::s_load.acceleratorFitted) {
        EVP_DigestUpdate(context, s.kx1.iram, 2048);
        const uint8_t* record = reinterpret_cast<const uint8_t*>(&s.kx1);
        for (const KMRD::AcceleratorSaveField& field : KMRD::acceleratorSaveFields())
            if (!field.throughPointer && field.tag != 0x160 && field.tag != 0x161 && field.tag != 0x220 &&
                field.tag != 0x221)
                EVP_DigestUpdate(context, record + field.offset, size_t(field.elementSize) * field.count);
    }
    std::vector<uint8_t> digest(20);
    unsigned int length = 0;
    EVP_DigestFinal_ex(context, digest.data(), &length);
    EVP_MD_CTX_free(context);
    return digest;
}

// A StateSaver stream's digest made right again after a test changed its bytes.
inline void redigest(std::vector<uint8_t>& stream) {
    uint8_t digest[20];
    sha1Kernel(digest, stream.data() + statesaver::kDigestedFrom, stream.size() - statesaver::kDigestedFrom);
    std::memcpy(stream.data() + statesaver::kDigestOffset, digest, 20);
}

// One chunk of a QuickSave stream: its tag, where it starts and where its payload lies.
struct QuickSaveChunk {
    uint16_t tag;
    uint32_t start;    // the chunk header
    uint32_t payload;  // the payload, `length` bytes
    uint32_t length;
};

// The chunks of a whole QuickSave (header included) up to its end mark.
inline std::vector<QuickSaveChunk> quickSaveChunks(const std::vector<uint8_t>& save) {
    std::vector<QuickSaveChunk> chunks;
    uint32_t at = quicksave::kHeaderBytes;
    while (at + 2 <= save.size()) {
        const uint16_t tag = uint16_t((save[at] & 0x0F) << 8 | save[at + 1]);
        if (tag == 0xFFF) break;
        uint32_t length = save[at] >> 4, header = 2;
        if (length == 0) {
            const uint8_t* cursor = save.data() + at + 2;
            quicksave::ReadBE32(length, cursor);
            header = 6;
        }
        chunks.push_back({tag, at, at + header, length});
        at += header + length;
    }
    return chunks;
}

// Every state a run of the loaded machine gives loads again, in both formats: `frames` times, the
// state at the frame's end and one inside the next frame (the line events stepped on as the run loop
// takes them, the main CPU's instructions between them left out, to the next 0-1000th or to an earlier
// one where a timer's event is pending) are written and loaded back. The first refused state fails the
// result, with the frame and the format.
inline ::testing::AssertionResult everyStateLoads(const std::function<void()>& runFrame, int frames) {
    KMRD::System& s = *KMRDEmuCore::s_system;
    const auto loadsBack = [&s](bool stateSaver) {
        std::vector<uint8_t> stream(stateSaver ? statesaver::capacityFor(s) : quicksave::boundFor(s));
        stream.resize(stateSaver ? statesaver::WriteState(s, stream.data(), uint32_t(stream.size()))
                                 : quicksave::Write(s, stream.data(), uint32_t(stream.size())));
        return !stream.empty() && (stateSaver ? statesaver::Load(s, stream.data(), uint32_t(stream.size()), 0)
                                              : quicksave::Load(s, stream.data(), uint32_t(stream.size())) == 0);
    };
    for (int frame = 0; frame < frames; ++frame) {
        runFrame();
        for (const int events : {0, frame * 37 % 1000}) {
            for (int i = 0; i < events && !s.frameDone && s.eventKind != KMRD::HTimer && s.eventKind != KMRD::SoundTimer; ++i) {
                if (s.cycles < s.eventTarget) s.cycles = s.eventTarget;
                KMRD::runloop::catchUpSound(s);
                s.checkEvents();
            }
            for (const bool stateSaver : {false, true})
                if (!loadsBack(stateSaver))
                    return ::testing::AssertionFailure() << (stateSaver ? "StateSaver" : "QuickSave") << " state of frame "
                                                         << frame << " (" << events << " events on) refused";
        }
    }
    return ::testing::AssertionSuccess();
}

} // namespace shell_test
