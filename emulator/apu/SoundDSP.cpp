// The DSP's register file, power-on state and the once-per-line run that feeds the sample ring.
// Voice generation and the per-title write paths are not built yet: run renders silence.
#include <algorithm>
#include <atomic>
#include <cstring>

#include "emulator/apu/AudioUnit.h"

namespace KMRD {

uint32_t SoundDSP::s_lineStep = 133382;

namespace {

constexpr uint8_t kRegFLG = 0x6C;
constexpr uint8_t kRegKON = 0x4C;
constexpr uint8_t kRegKOFF = 0x5C;
constexpr uint8_t kRegENDX = 0x7C;
constexpr uint8_t kRegESA = 0x6D;
constexpr uint8_t kRegEDL = 0x7D;
constexpr uint8_t kRegFIR0 = 0x0F;

// Two rendered frames of stereo samples: a KON older than this reads back as 0.
constexpr uint32_t kKeyOnWindowSamples = 4;

}  // namespace

uint16_t SoundDSP::loadRingWrite() const {
    return std::atomic_ref<uint16_t>(const_cast<uint16_t&>(ringWrite)).load(std::memory_order_seq_cst);
}

uint16_t SoundDSP::loadRingRead() const {
    return std::atomic_ref<uint16_t>(const_cast<uint16_t&>(ringRead)).load(std::memory_order_seq_cst);
}

void SoundDSP::storeRingWrite(uint16_t index) {
    std::atomic_ref<uint16_t>(ringWrite).store(index & kRingMask, std::memory_order_seq_cst);
}

void SoundDSP::storeRingRead(uint16_t index) {
    std::atomic_ref<uint16_t>(ringRead).store(index & kRingMask, std::memory_order_seq_cst);
}

uint8_t SoundDSP::readRegister() {
    const uint8_t index = ram[0xF2] & 0x7F;
    const uint8_t low = index & 0x0F;
    const DspVoice& voice = voices[index >> 4];
    if (low == 0x08) {
        return static_cast<uint8_t>(voice.envelope >> 4);
    }
    if (low == 0x09) {
        return static_cast<uint8_t>((voice.output * voice.envelope) >> 19);
    }
    if (index == kRegKON && static_cast<uint32_t>(loadRingWrite() - keyOnWriteIndex) > kKeyOnWindowSamples) {
        regs[kRegKON] = 0;
    }
    return regs[index];
}

void SoundDSP::writeRegister(uint8_t index, uint8_t value) {
    index &= 0x7F;
    lastChange = regs[index] ^ value;
    regs[index] = value;
}

void SoundDSP::reset() {
    noiseState = 1;
    flgMute = 1;
    regs[kRegKOFF] = 0;
    regs[kRegKON] = 0;
    startedVoices = 0;
    echoWriteEnabled = 0;
    regs[kRegENDX] = 0xFF;
    for (DspVoice& voice : voices) {
        voice.envMode = 0;
        voice.envPeriod = 1;
        voice.envCounter = 1;
        voice.pitch = 0;
        voice.gain = (SoundCPU::s_titleNumber == 4263) ? 0x80 : 0;
        voice.envelope = 0;
    }
    keyedVoices = 0;
}

void SoundDSP::powerOn() {
    uint8_t* const first = reinterpret_cast<uint8_t*>(ringStorage);
    uint8_t* const end = reinterpret_cast<uint8_t*>(&queueHasFlg) + sizeof queueHasFlg;
    std::memset(first, 0, static_cast<size_t>(end - first));

    echoStart = echoPos = echoEnd = ram ? ram + 0xFF00 : nullptr;
    regs[kRegESA] = 0xFF;
    regs[kRegFLG] = 0xBF;
    reset();  // FLG bit 7
    noisePeriod = noiseCounter = 1;  // FLG noise rate 31
    regs[kRegEDL] = 0;
    regs[kRegFIR0] = 0x7F;
    for (unsigned v = 0; v < 8; ++v) {
        DspVoice& voice = voices[v];
        voice.mixDest = mainMix;
        voice.decodedHalf = 16;
        voice.mask = static_cast<uint8_t>(1u << v);
        voice.invMask = static_cast<uint8_t>(~voice.mask);
    }
    for (DspHeldWrites& h : held) {
        h.heldPitchLow = h.heldPitchHigh = h.heldAdsr1 = h.heldAdsr2 = 0xFFFF;
    }
}

void SoundDSP::run(uint32_t step) {
    sampleClock += step;
    uint32_t frames = sampleClock >> 16;
    sampleClock &= 0xFFFF;
    // Loading the reader's index orders the reuse of ring slots after the audio thread's reads of
    // them (the ring itself has no overrun guard: the reader is never waited for).
    (void)loadRingRead();
    // Without voice generation every due frame is silent.
    uint32_t write = ringWrite;
    while (frames != 0) {
        const uint32_t piece = std::min(frames * 2, kRingSamples - write);
        std::memset(ring + write, 0, piece * sizeof(int16_t));
        write = (write + piece) & kRingMask;
        frames -= piece / 2;
    }
    storeRingWrite(static_cast<uint16_t>(write));
}

}  // namespace KMRD
