// The DSP's register file: what a register write does at once to the decoded voice and echo
// state, key-on and key-off, FLG, the reset, register reads and the power-on values. Rendering is
// SoundDspRender.cpp.
#include <algorithm>
#include <atomic>
#include <cstring>

#include "emulator/apu/AudioUnit.h"

namespace KMRD {

// 16.16 frames per line: 133382 / 65536 is about 2.035 stereo frames rendered each line until the
// sound-CPU reset sets it.
uint32_t SoundDSP::s_lineStep = 133382;

namespace {

constexpr uint8_t kRegMVOLL = 0x0C;
constexpr uint8_t kRegMVOLR = 0x1C;
constexpr uint8_t kRegEVOLL = 0x2C;
constexpr uint8_t kRegEVOLR = 0x3C;
constexpr uint8_t kRegKON = 0x4C;
constexpr uint8_t kRegKOFF = 0x5C;
constexpr uint8_t kRegFLG = 0x6C;
constexpr uint8_t kRegENDX = 0x7C;
constexpr uint8_t kRegPMON = 0x2D;
constexpr uint8_t kRegNON = 0x3D;
constexpr uint8_t kRegEON = 0x4D;
constexpr uint8_t kRegDIR = 0x5D;
constexpr uint8_t kRegESA = 0x6D;
constexpr uint8_t kRegEDL = 0x7D;
constexpr uint8_t kRegFIR0 = 0x0F;

// Two rendered frames of stereo samples: a KON older than this reads back as 0, and a later KOFF
// no longer starts the voices it deferred.
constexpr uint32_t kKeyOnWindowSamples = 4;

// The echo buffer never reaches past this offset in audio RAM (so the last 4-byte step ends at $FF03).
constexpr uint32_t kEchoLimit = 0xFF01;

// Little-endian word. The high byte's address is cast back to 16 bits, so a read at $FFFF takes
// its high byte from $0000 instead of running past audio RAM.
uint16_t readWord(const uint8_t* ram, uint16_t address) {
    return static_cast<uint16_t>(ram[address] | (ram[static_cast<uint16_t>(address + 1)] << 8));
}

}  // namespace

uint8_t SoundDSP::s_muteFreezes = 1;
uint8_t SoundDSP::s_flgOnChangeOnly = 1;
uint8_t SoundDSP::s_trackKeyedVoices = 1;
uint8_t SoundDSP::s_srcnCutsRelease = 1;
uint8_t SoundDSP::s_gainSlide = 0;
uint8_t SoundDSP::s_konLatch = 0;
uint8_t SoundDSP::s_simpleKeys = 0;
uint8_t SoundDSP::s_instantAttack = 0;
uint8_t SoundDSP::s_adsrRestart = 0;
uint8_t SoundDSP::s_deferRegisterWrites = 0;
uint8_t SoundDSP::s_echoClearOnEnable = 0;
uint8_t SoundDSP::s_useVolumeCurve = 0;
uint16_t SoundDSP::s_pitchHoldLines = 0;
uint16_t SoundDSP::s_adsrHoldLines = 0;
uint16_t SoundDSP::s_writeDelayLines = 0;
uint8_t SoundDSP::s_noiseMode = 0;
uint8_t SoundDSP::s_wrapPositionEachStep = 0;
uint8_t SoundDSP::s_voiceWatch[3] = {0, 0, 0};

uint16_t SoundDSP::loadRingWrite() const {
    // atomic_ref needs a non-const object, so the const method casts constness away only to
    // perform a load.
    return std::atomic_ref<uint16_t>(const_cast<uint16_t&>(ringWrite)).load(std::memory_order_seq_cst);
}

uint16_t SoundDSP::loadRingRead() const {
    return std::atomic_ref<uint16_t>(const_cast<uint16_t&>(ringRead)).load(std::memory_order_seq_cst);
}

void SoundDSP::storeRingWrite(uint16_t index) {
    // The stored index is masked, so a writer that passes 32768 stores 0 and the ring wraps
    // without a separate check.
    std::atomic_ref<uint16_t>(ringWrite).store(index & kRingMask, std::memory_order_seq_cst);
}

void SoundDSP::storeRingRead(uint16_t index) {
    std::atomic_ref<uint16_t>(ringRead).store(index & kRingMask, std::memory_order_seq_cst);
}

uint8_t SoundDSP::readRegister() {
    // Only bits 0-6 of the address register select a register, so $80-$FF read as $00-$7F.
    const uint8_t index = ram[0xF2] & 0x7F;
    const uint8_t low = index & 0x0F;
    const DspVoice& voice = voices[index >> 4];
    if (low == 0x08) {
        // ENVX: the envelope level 0-2040 shifted down to 0-127.
        return static_cast<uint8_t>(voice.envelope >> 4);
    }
    if (low == 0x09) {
        // OUTX: for example, output 16384 with envelope 2040 gives 33,423,360 >> 19 = 63.
        return static_cast<uint8_t>((voice.output * voice.envelope) >> 19);
    }
    // A KON read more than four samples after the last KON write clears the stored register, so
    // later reads also see 0.
    if (index == kRegKON && renderedSamples - keyOnWriteIndex > kKeyOnWindowSamples) {
        regs[kRegKON] = 0;
    }
    return regs[index];
}

// The value is patched before the path is chosen. The delay queue takes priority over the
// hold-and-release table, and only titles with neither option get the effect at once.
void SoundDSP::writeRegister(uint8_t index, uint8_t value) {
    index &= 0x7F;
    value = patchValue(index, value);
    if (s_writeDelayLines != 0) {
        queueWrite(index, value);
    } else if (s_deferRegisterWrites) {
        holdWrite(index, value);
    } else {
        writeImmediate(index, value);
    }
}

void SoundDSP::writeImmediate(uint8_t index, uint8_t value) {
    const uint8_t old = regs[index];
    // Bits this write flips, taken before regs is overwritten, because applyEffect expects regs to
    // hold the new value already.
    lastChange = old ^ value;
    regs[index] = value;
    applyEffect(index, value, old, WriteSource::Direct);
}

void SoundDSP::applyEffect(uint8_t index, uint8_t value, uint8_t old, WriteSource source) {
    const bool released = source == WriteSource::Released;
    // index is at most 0x7F, so n is 0-7. The first switch handles the per-voice registers $x0-$x7
    // and $xF, and everything else falls through to the global switch on the full index.
    const unsigned n = index >> 4;
    DspVoice& voice = voices[n];
    switch (index & 0x0F) {
    case 0x0: setVoiceVolumeLeft(n, value); return;
    case 0x1: setVoiceVolumeRight(n, value); return;
    case 0x2:
        if (s_pitchHoldLines != 0) {
            held[n].heldPitchLow = value;
            held[n].heldPitchLowAge = 0;
        } else if (s_voiceWatch[0]) {
            watch[n].pitchLowHold = 3;
        } else {
            // The low byte fills bits 4-11 of the ×16 pitch and keeps bits 12-17. For example,
            // 0x34 stores 0x340 there.
            voice.pitch = (voice.pitch & 0x3F000) | (static_cast<uint32_t>(value) << 4);
        }
        return;
    case 0x3:
        if (s_pitchHoldLines != 0) {
            held[n].heldPitchHigh = value;
            held[n].heldPitchHighAge = 0;
        } else if (s_voiceWatch[0] || s_voiceWatch[1] || s_voiceWatch[2]) {
            writeWatchedPitchHigh(n, value);
        } else {
            // Only six bits of PITCHH count. With high 0x10 and low 0x00, pitch becomes 0x10000,
            // the ×16 form of 0x1000.
            voice.pitch = (static_cast<uint32_t>(value & 0x3F) << 12) | (voice.pitch & 0xFF0);
        }
        return;
    case 0x4: {
        const uint16_t title = SoundCPU::s_titleNumber;
        // Titles 4265-4267 ignore an SRCN write that repeats the current value, so it neither
        // recomputes the entry nor cuts a release.
        if (title >= 4265 && title <= 4267 && old == value) return;
        // Directory entries are 4 bytes. For example, DIR $20 and SRCN 5 give dirEntry $2014, and
        // the 16-bit cast wraps sums past $FFFF.
        voice.srcn4 = static_cast<uint16_t>(value * 4);
        voice.dirEntry = static_cast<uint16_t>(dirBase + voice.srcn4);
        // A new sample chosen during the release cuts the old one off instead of letting it ring on.
        if (s_srcnCutsRelease && voice.envMode == 2) {
            voice.envelope = 0;
            voice.envVolume[0] = voice.envVolume[1] = 0;
        }
        return;
    }
    case 0x5:
        // While the queue holds an FLG write, released ADSR1 and GAIN writes are dropped. regs
        // already holds their value, but no effect follows.
        if (released && queueHasFlg) return;
        if (s_adsrHoldLines != 0) {
            holdAdsr(n, index, value);
        } else {
            setVoiceADSR1(n, value);
        }
        return;
    case 0x6:
        if (s_adsrHoldLines != 0) {
            holdAdsr(n, index, value);
        } else {
            setVoiceADSR2(n, value);
        }
        return;
    case 0x7:
        if (released && queueHasFlg) return;
        setVoiceGain(n, value);
        return;
    case 0xF:
        if (n != 0) {
            // Bit n of firMask records a nonzero coefficient for taps 1-7, and FIR0 is never
            // tracked. For example, writing 0 to $3F clears bit 3.
            firMask = static_cast<uint8_t>((firMask & ~(1u << n)) | ((value != 0) << n));
        }
        return;
    default: break;
    }

    const uint8_t changed = old ^ value;
    switch (index) {
    // The signed main volume is scaled by 128: $7F gives 16256 and $80 gives -16384. Echo volumes
    // stay unscaled.
    case kRegMVOLL: mainVolume[0] = static_cast<int8_t>(value) * 128; return;
    case kRegMVOLR: mainVolume[1] = static_cast<int8_t>(value) * 128; return;
    case kRegEVOLL: echoVolume[0] = static_cast<int8_t>(value); return;
    case kRegEVOLR: echoVolume[1] = static_cast<int8_t>(value); return;
    case kRegKON:
        // A released KON with a mute queued leaves lastChange as if nothing changed and the
        // register as 0, but still stamps the key-on window.
        if (released && queueHasFlg) {
            // A mute or reset is on its way: the key-on is only recorded.
            lastChange = old;
            regs[kRegKON] = 0;
            keyOnWriteIndex = renderedSamples;
            return;
        }
        // With the latch, the register keeps its old bits here, and writeKeyFlags ORs the new ones
        // in.
        if (s_konLatch) regs[kRegKON] = old;
        // Stamped on every KON write, even one of 0. This opens the window that readRegister and
        // writeKeyOff measure.
        keyOnWriteIndex = renderedSamples;
        if (s_voiceWatch[0]) {
            for (unsigned v = 0; v < 8; ++v)
                if (value & (1u << v)) watch[v].voiceAge = 0;
        }
        if (value != 0) writeKeyFlags(value);
        return;
    case kRegKOFF:
        // Only the sound CPU's own KOFF writes take the simple path. Released ones always run the
        // full writeKeyOff with its deferred starts.
        if (s_simpleKeys && !released) {
            writeKeyOffSimple(value);
        } else {
            writeKeyOff(value);
        }
        return;
    case kRegFLG:
        // A repeated FLG value takes effect only when the option is off and the write is direct.
        if (changed != 0 || (!s_flgOnChangeOnly && !released)) writeFLG(value);
        return;
    case kRegPMON:
        if (changed != 0) {
            // The loop starts at voice 1, so voice 0 never gets pitch modulation.
            for (unsigned v = 1; v < 8; ++v) voices[v].pmon = value & voices[v].mask;
        }
        return;
    case kRegNON:
        if (changed != 0) {
            for (DspVoice& each : voices) each.noise = value & each.mask;
        }
        return;
    case kRegEON:
        if (changed != 0) {
            for (DspVoice& each : voices) each.mixDest = (value & each.mask) ? echoMix : mainMix;
        }
        // Cleared on every EON write, changed or not, which cancels any key-ons still waiting on a
        // KOFF.
        deferredKeyOn = 0;
        return;
    case kRegDIR:
        if (changed != 0) {
            // A DIR change recomputes every voice's entry from its stored srcn4, so an earlier
            // SRCN write keeps its meaning.
            dirBase = static_cast<uint16_t>(value << 8);
            for (DspVoice& each : voices) each.dirEntry = static_cast<uint16_t>(dirBase + each.srcn4);
        }
        return;
    case kRegESA:
        if (changed != 0) {
            const uint32_t start = static_cast<uint32_t>(value) << 8;
            echoStart = echoPos = ram + start;
            // The echo buffer is cut at kEchoLimit. For example, ESA $F8 with length $4000 would
            // end at $13800, so it ends at $FF01 instead.
            const uint32_t end = start + echoLength;
            echoEnd = ram + (end > 0xFF00 ? kEchoLimit : end);
        }
        return;
    case kRegEDL: {
        // The delay is 2048 bytes per step of the low nibble; EDL 5 gives 10240. With EDL 0,
        // echoEnd equals echoStart and echoPos returns to the start.
        echoLength = static_cast<uint16_t>((value & 0x0F) * 2048);
        const uint32_t end = static_cast<uint32_t>(echoStart - ram) + echoLength;
        echoEnd = ram + std::min(end, kEchoLimit);
        // Shortening the buffer must not leave the write position past its new end.
        if (echoPos >= echoEnd) echoPos = echoStart;
        return;
    }
    default: return;  // ENVX, OUTX, $xA, $xB, $xE, EFB, $1D and ENDX are only stored
    }
}

int32_t SoundDSP::volumeLevel(int32_t envelope) {
    // Without the curve, the level is the envelope itself. With it, the envelope is clamped to the
    // table's 0-2047 range first.
    if (!s_useVolumeCurve) return envelope;
    return s_volumeCurve[std::clamp(envelope, 0, 2047)];
}

void SoundDSP::updateEnvVolume(DspVoice& voice) {
    const int32_t level = volumeLevel(voice.envelope);
    // For example, volume 127 at envelope 2040 gives 259,080 >> 3 = 32385 on that side.
    voice.envVolume[0] = (voice.volume[0] * level) >> 3;
    voice.envVolume[1] = (voice.volume[1] * level) >> 3;
}

void SoundDSP::setVoiceVolumeLeft(unsigned voice, uint8_t value) {
    DspVoice& v = voices[voice];
    v.volume[0] = static_cast<int8_t>(value);
    v.envVolume[0] = (v.volume[0] * volumeLevel(v.envelope)) >> 3;
}

void SoundDSP::setVoiceVolumeRight(unsigned voice, uint8_t value) {
    DspVoice& v = voices[voice];
    v.volume[1] = static_cast<int8_t>(value);
    v.envVolume[1] = (v.volume[1] * volumeLevel(v.envelope)) >> 3;
}

void SoundDSP::setVoiceADSR1(unsigned voice, uint8_t value) {
    DspVoice& v = voices[voice];
    v.attackPeriod = s_attackPeriods[value & 0x0F];
    // The decay rate D (0-7) selects the even entries 16-30 of s_rates. ADSR1 $8F gives attack
    // rate 15 and decay s_rates[16].
    v.decayPeriod = static_cast<uint16_t>(s_rates[2 * ((value >> 4) & 7) + 16]);
    v.adsrOn = value & 0x80;
    if (v.adsrOn) {
        // A voice in attack or decay takes the new period at once, without waiting out the old one.
        if (v.envMode == 9 || v.envMode == 10) {
            v.envPeriod = v.envMode == 9 ? v.attackPeriod : v.decayPeriod;
            // The countdown is capped at the new period: a counter of 500 with a new period of 30
            // steps no later than 30 samples on.
            v.envCounter = std::min(v.envCounter, v.envPeriod);
        } else if (s_adsrRestart && v.envMode == 3) {
            // A voice held at a fixed level takes the new ADSR from the start of its attack.
            startVoiceEnvelope(voice);
            v.envMode = 9;
            v.envPeriod = v.attackPeriod;
            v.envCounter = 1;
            v.envelope = 0;
        }
        return;
    }
    // With ADSR switched off, GAIN takes over. A keyed voice restarts its envelope now, and any
    // other voice waits in deferredKeyOn.
    const bool keyed = s_konLatch ? (regs[kRegKON] & v.mask) != 0 : (activeVoices & v.mask) != 0;
    if (s_simpleKeys || keyed) {
        startVoiceEnvelope(voice);
    } else {
        deferredKeyOn |= v.mask;
    }
}

void SoundDSP::setVoiceADSR2(unsigned voice, uint8_t value) {
    DspVoice& v = voices[voice];
    // The sustain level SL (0-7) maps to 255-2040 in steps of 255, so SL 7 gives 2040. A voice
    // already in mode 11 picks up the new sustain period.
    v.sustainLevel = static_cast<uint16_t>(((value >> 5) + 1) * 255);
    v.sustainPeriod = s_rates[value & 0x1F];
    if (v.envMode == 11) {
        v.envPeriod = static_cast<int32_t>(v.sustainPeriod);
        v.envCounter = std::min(v.envCounter, v.envPeriod);
    }
}

void SoundDSP::setVoiceGain(unsigned voice, uint8_t value) {
    DspVoice& v = voices[voice];
    v.gain = value;
    // While ADSR is on, GAIN is only stored, and it applies when bit 7 of ADSR1 is cleared.
    if (v.adsrOn) return;
    if (s_simpleKeys) {
        startVoiceEnvelope(voice);
        return;
    }
    if (s_konLatch && (regs[kRegKON] & v.mask) == 0) {
        deferredKeyOn |= v.mask;
        return;
    }
    const uint16_t title = SoundCPU::s_titleNumber;
    // Titles 4206-4208 always restart the envelope, and title 4261 always restarts it for voices 0
    // and 1. Other voices restart only while they are active.
    if ((title >= 4206 && title <= 4208) || (title == 4261 && voice < 2) || (activeVoices & v.mask)) {
        startVoiceEnvelope(voice);
    } else {
        deferredKeyOn |= v.mask;
    }
}

void SoundDSP::startVoiceEnvelope(unsigned voice) {
    DspVoice& v = voices[voice];
    // Under the tracking option, only voices keyed on since their last key-off may restart, and a
    // mute without freezing blocks every start.
    if (s_trackKeyedVoices && (keyedVoices & v.mask) == 0) return;
    if (!s_muteFreezes && flgMute) return;
    if (v.gain & 0x80) {
        // GAIN bit 7 is set here, so the mode is 4-7, and the low five bits choose the step
        // period.
        v.envMode = static_cast<uint8_t>(v.gain >> 5);
        v.envPeriod = static_cast<int32_t>(s_rates[v.gain & 0x1F]);
        v.envCounter = 1;
    } else {
        v.envMode = 3;
        if (s_gainSlide) {
            // The level slides to the new value in steps (see stepEnvelope).
            v.gainTarget = static_cast<uint16_t>((v.gain & 0x7F) << 4);
            v.envPeriod = v.envCounter = 1;
        } else {
            // A direct GAIN level is 0-2032. For example, GAIN $40 gives 1024, and envPeriod -1
            // means the level never steps.
            v.envelope = static_cast<int16_t>((v.gain & 0x7F) << 4);
            updateEnvVolume(v);
            v.envPeriod = v.envCounter = -1;
        }
    }
    activeVoices |= v.mask;
    startedVoices |= v.mask;
    // Starting an envelope clears the voice's ENDX bit.
    regs[kRegENDX] &= v.invMask;
}

void SoundDSP::writeKeyFlags(uint8_t mask) {
    if (s_trackKeyedVoices) keyedVoices |= mask;
    if (s_simpleKeys) {
        regs[kRegKON] |= mask;
        startMask = mask;
        activeVoices |= mask;
        startedVoices |= mask;
    } else {
        // A voice whose KOFF bit is still set waits for a KOFF write that clears it (see writeKeyOff).
        const uint8_t keyOff = regs[kRegKOFF];
        // With mask $03 and KOFF $01, voice 1 starts now and voice 0 waits. deferredKeyOn is
        // replaced, not ORed, so earlier deferrals are lost.
        startMask = mask & ~keyOff;
        deferredKeyOn = mask & keyOff;
        if (s_konLatch) {
            // The latch starts every keyed voice despite KOFF, but activeVoices below still leaves
            // out voices whose KOFF bit is set.
            startMask = mask;
            regs[kRegKON] |= mask;
        }
        activeVoices |= mask & ~keyOff;
        startedVoices |= mask & ~keyOff;
    }
    regs[kRegENDX] &= static_cast<uint8_t>(~mask);
    if (startMask != 0) startVoices();
}

void SoundDSP::startVoices() {
    for (unsigned n = 0; n < 8; ++n) {
        DspVoice& v = voices[n];
        if ((startMask & v.mask) == 0) continue;
        // The three entries that seed 0-2 are cleared, so the first block starts with silent
        // history instead of the previous sample's tail.
        v.samples[32] = v.samples[33] = v.samples[34] = 0;
        // A voice's start address is the first word of its directory entry.
        v.sampleAddr = readWord(ram, v.dirEntry);
        v.envelope = 0;
        v.blockEnd = 0;
        v.position = 0;
        v.decodedHalf = 16;  // the first frame decodes the first block into entries 3-18
        if (v.adsrOn) {
            v.envCounter = 1;
            v.envMode = 9;
            v.envPeriod = v.attackPeriod;
            const uint16_t title = SoundCPU::s_titleNumber;
            // For titles 4265-4267, SRCN 104 begins its attack with a counter of 140 instead of 1.
            if (title >= 4265 && title <= 4267 && v.srcn4 == 104 * 4) v.envCounter = 140;
            if (s_instantAttack && (v.srcn4 == 69 * 4 || v.srcn4 == 74 * 4) && v.attackPeriod == 1) {
                v.envelope = 2032;
            }
        } else {
            // A GAIN voice starts through startVoiceEnvelope, so the keyed-voice and mute checks
            // there can leave it silent.
            startVoiceEnvelope(n);
        }
    }
}

void SoundDSP::writeKeyOff(uint8_t mask) {
    if (s_trackKeyedVoices) keyedVoices &= static_cast<uint8_t>(~mask);
    // Deferred key-ons last only four samples past the last KON write. After that, a KOFF write
    // drops them.
    if (renderedSamples - keyOnWriteIndex > kKeyOnWindowSamples) {
        deferredKeyOn = 0;
    }
    releaseMask = activeVoices & mask;
    // Deferred voices whose bit this write clears start now. For example, with deferred $01,
    // writing KOFF $00 within the window starts voice 0.
    startMask = deferredKeyOn & static_cast<uint8_t>(~mask);
    // For title 4261, a KOFF write of 0 never starts voices 0 and 1 this way.
    if (SoundCPU::s_titleNumber == 4261 && mask == 0) startMask &= 0xFC;
    if (startMask != 0) {
        startVoices();
        activeVoices |= startMask;
        startedVoices |= startMask;
    }
    regs[kRegKON] &= static_cast<uint8_t>(~mask);
    activeVoices &= static_cast<uint8_t>(~mask);
    for (DspVoice& v : voices) {
        if (releaseMask & v.mask) {
            // A released voice enters mode 2 with a period of 1, so its release starts stepping at
            // once.
            v.envMode = 2;
            v.envPeriod = v.envCounter = 1;
        }
    }
    cutVoicesOnKeyOff(mask);
}

void SoundDSP::writeKeyOffSimple(uint8_t mask) {
    // Unlike writeKeyOff, this path runs no deferred starts, no window check and no
    // cutVoicesOnKeyOff.
    releaseMask = activeVoices & mask;
    if (s_trackKeyedVoices) keyedVoices &= static_cast<uint8_t>(~mask);
    regs[kRegKON] &= static_cast<uint8_t>(~mask);
    activeVoices &= static_cast<uint8_t>(~mask);
    for (DspVoice& v : voices) {
        if (releaseMask & v.mask) {
            v.envMode = 2;
            v.envPeriod = v.envCounter = 1;
        }
    }
}

void SoundDSP::writeFLG(uint8_t value) {
    flgMute = (value >> 6) & 1;
    if ((value & 0x40) && !s_muteFreezes) {
        for (DspVoice& v : voices) {
            // Without freezing, a mute sends every voice above mode 2 into release. Modes 0-2 are
            // left as they are.
            if (v.envMode > 2) {
                v.envMode = 2;
                v.envPeriod = v.envCounter = 1;
            }
        }
    }
    // reset() sets flgMute again, so any write with bit 7 mutes whatever bit 6 holds.
    if (value & 0x80) reset();
    if (value & 0x20) {
        echoWriteEnabled = 0;
    } else if (!echoWriteEnabled) {
        echoWriteEnabled = 1;
        std::memset(echoHistory, 0, sizeof echoHistory);
        // Title 4342 clears the buffer only for FLG $C0 with ESA $C9 and EDL 5. Other titles with
        // the option clear it on every switch to on.
        if (s_echoClearOnEnable && (SoundCPU::s_titleNumber != 4342 ||
                                    (value == 0xC0 && regs[kRegESA] == 0xC9 && regs[kRegEDL] == 5))) {
            // Exactly the buffer: its end is already limited to audio RAM.
            if (echoStart >= ram && echoEnd > echoStart && echoEnd <= ram + kEchoLimit) {
                std::memset(echoStart, 0, static_cast<size_t>(echoEnd - echoStart));
            }
        }
    }
    // The noise countdown restarts from the new rate on every FLG write.
    noisePeriod = noiseCounter = s_rates[value & 0x1F];
}

// The rest of regs is kept. Only KON, KOFF and ENDX are set, and ENDX $FF marks every voice as
// ended.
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
        // Title 4263 comes out of a reset with GAIN $80 instead of 0.
        voice.gain = (SoundCPU::s_titleNumber == 4263) ? 0x80 : 0;
        voice.envelope = 0;
        if (s_gainSlide) voice.gainTarget = 0xFFFF;
    }
    if (s_trackKeyedVoices) keyedVoices = 0;
    if (s_voiceWatch[0]) {
        // Each voice's counters are cleared, except that voiceAge starts at the voice's index.
        for (unsigned v = 0; v < 8; ++v) watch[v] = DspVoiceWatch{v, 0, 0, 0};
    }
}

void SoundDSP::powerOn() {
    // The cleared range depends on member order: everything declared from ringStorage to
    // queueFlgStale, so a member moved outside it is no longer zeroed.
    uint8_t* const first = reinterpret_cast<uint8_t*>(ringStorage);
    uint8_t* const end = reinterpret_cast<uint8_t*>(&queueFlgStale) + sizeof queueFlgStale;
    std::memset(first, 0, static_cast<size_t>(end - first));

    // With no RAM bound, the echo pointers stay null instead of pointing at $FF00.
    echoStart = echoPos = echoEnd = ram ? ram + 0xFF00 : nullptr;
    regs[kRegESA] = 0xFF;
    // regs must hold FLG before writeFLG runs, because later repeat writes are compared against
    // it.
    regs[kRegFLG] = 0xBF;
    writeFLG(0xBF);  // reset, mute, echo writes off, noise rate 31
    regs[kRegEDL] = 0;
    // FIR0 is stored after the reset without going through applyEffect, and tap 0 is never part of
    // firMask anyway.
    regs[kRegFIR0] = 0x7F;
    for (unsigned v = 0; v < 8; ++v) {
        DspVoice& voice = voices[v];
        voice.mixDest = mainMix;
        voice.decodedHalf = 16;
        voice.mask = static_cast<uint8_t>(1u << v);
        voice.invMask = static_cast<uint8_t>(~voice.mask);
    }
    for (DspHeldWrites& h : held) {
        // The memset left 0 here, which would read as held values, so every slot is marked as
        // holding nothing.
        h.heldPitchLow = h.heldPitchHigh = h.heldAdsr1 = h.heldAdsr2 = 0xFFFF;
    }
}

}  // namespace KMRD
