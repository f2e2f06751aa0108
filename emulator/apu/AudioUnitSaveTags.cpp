/*
 * Describes every saved field of the audio unit as a tagged table entry, and copies one element of
 * a field at a time between a live AudioUnit and a byte buffer. Each entry gives a byte offset
 * from the start of the unit, an element size, an element count and a stride, so a caller walks
 * audioUnitSaveFields() and calls saveElement or loadElement for each index from 0 up to the
 * count. Pointer fields are stored as 4-byte values: an offset into sound RAM, or a 0/1 choice of
 * mix buffer. storedElementSize gives the stored width of one element. Loading rebuilds pointers
 * from the target unit's dsp.ram, echoMix, mainMix and ring, so the unit's pointers must already
 * be bound.
 */
#include "emulator/apu/AudioUnitSaveTags.h"

#include <algorithm>
#include <cstring>

#include "emulator/apu/AudioUnit.h"

namespace KMRD {

namespace {

// A single sound-CPU member: its offset inside the unit is the CPU's offset plus the member's
// offset, with one element whose stride is its own size.
#define KMRD_CPU_FIELD(tag, member) \
    AudioSaveField{tag, offsetof(AudioUnit, cpu) + offsetof(SoundCPU, member), sizeof(SoundCPU::member), 1, \
                   sizeof(SoundCPU::member)}
// Three timers: element i of a timer field lies at timers[0].member plus i * sizeof(SoundTimer).
#define KMRD_TIMER_FIELD(tag, member)                                                                         \
    AudioSaveField{tag, offsetof(AudioUnit, cpu) + offsetof(SoundCPU, timers) + offsetof(SoundTimer, member), \
                   sizeof(SoundTimer::member), 3, sizeof(SoundTimer)}
#define KMRD_UNIT_FIELD(tag, member) \
    AudioSaveField{tag, offsetof(AudioUnit, member), sizeof(AudioUnit::member), 1, sizeof(AudioUnit::member)}
#define KMRD_DSP_FIELD_AS(tag, member, conversion)                                                        \
    AudioSaveField{tag, offsetof(AudioUnit, dsp) + offsetof(SoundDSP, member), sizeof(SoundDSP::member), 1, \
                   sizeof(SoundDSP::member), conversion}
#define KMRD_DSP_FIELD(tag, member) KMRD_DSP_FIELD_AS(tag, member, AudioSaveConversion::None)
// Eight voices with a stride of one DspVoice, so voice 3's pitch sits at voices[0].pitch + 3 *
// sizeof(DspVoice).
#define KMRD_VOICE_FIELD_AS(tag, member, conversion)                                        \
    AudioSaveField{tag, offsetof(AudioUnit, dsp) + offsetof(SoundDSP, voices) + offsetof(DspVoice, member), \
                   sizeof(DspVoice::member), 8, sizeof(DspVoice), conversion}
#define KMRD_VOICE_FIELD(tag, member) KMRD_VOICE_FIELD_AS(tag, member, AudioSaveConversion::None)
// One element per write-queue slot (kQueueEntries), with a stride of one DspQueueEntry.
#define KMRD_QUEUE_FIELD(tag, member)                                                                    \
    AudioSaveField{tag, offsetof(AudioUnit, dsp) + offsetof(SoundDSP, queue) + offsetof(DspQueueEntry, member), \
                   sizeof(DspQueueEntry::member), SoundDSP::kQueueEntries, sizeof(DspQueueEntry)}

// Tags are unique keys for the fields. The ring entry's offset names ringStorage, but its samples
// are copied through dsp.ring, the 32-byte-aligned pointer into that storage, and the element is
// the whole ring of kRingSamples * 2 bytes. The echo pointers and each voice's mixDest use
// conversions because raw addresses differ between runs.
constexpr AudioSaveField kFields[] = {
    KMRD_CPU_FIELD(0xF01, cycles),
    KMRD_CPU_FIELD(0xF02, pc),
    KMRD_CPU_FIELD(0xF03, ya),
    KMRD_CPU_FIELD(0xF04, x),
    KMRD_CPU_FIELD(0xF05, sp),
    KMRD_CPU_FIELD(0xF10, psw),
    KMRD_CPU_FIELD(0xF20, reserved20),
    KMRD_CPU_FIELD(0xF21, timerClock),
    KMRD_CPU_FIELD(0xF22, reserved22),
    KMRD_CPU_FIELD(0xF23, timerLines),
    KMRD_CPU_FIELD(0xF24, timerOffset),
    KMRD_CPU_FIELD(0xF25, nextTimer),
    KMRD_CPU_FIELD(0xF30, reserved30),
    KMRD_CPU_FIELD(0xF31, stopped),
    KMRD_CPU_FIELD(0xF32, reserved32),
    KMRD_CPU_FIELD(0xF40, ram),
    KMRD_CPU_FIELD(0xF41, outPorts),
    KMRD_CPU_FIELD(0xF42, bootRomEnabled),
    KMRD_TIMER_FIELD(0xF50, base),
    KMRD_TIMER_FIELD(0xF51, period),
    KMRD_TIMER_FIELD(0xF52, target),
    KMRD_UNIT_FIELD(0x451, portClearCountdown),
    KMRD_UNIT_FIELD(0x452, t4363_guardFF10),
    KMRD_UNIT_FIELD(0x453, t4363_guardFF14),
    AudioSaveField{0xF80, offsetof(AudioUnit, dsp) + offsetof(SoundDSP, ringStorage),
                   SoundDSP::kRingSamples * sizeof(int16_t), 1, SoundDSP::kRingSamples * sizeof(int16_t),
                   AudioSaveConversion::RingSamples},
    KMRD_DSP_FIELD(0xF81, sampleClock),
    KMRD_DSP_FIELD(0xF82, ringWrite),
    KMRD_DSP_FIELD(0xF83, ringRead),
    KMRD_DSP_FIELD(0xF90, echoHistory),
    KMRD_DSP_FIELD(0xF91, echoHistoryIndex),
    KMRD_DSP_FIELD(0xF92, echoLength),
    KMRD_DSP_FIELD_AS(0xF93, echoStart, AudioSaveConversion::RamPosition),
    KMRD_DSP_FIELD_AS(0xF94, echoPos, AudioSaveConversion::RamPosition),
    KMRD_DSP_FIELD_AS(0xF95, echoEnd, AudioSaveConversion::RamPosition),
    KMRD_DSP_FIELD(0xF96, reservedF96),
    KMRD_DSP_FIELD(0xF97, firMask),
    KMRD_DSP_FIELD(0xF98, echoWriteEnabled),
    KMRD_DSP_FIELD(0xFA0, reservedFA0),
    KMRD_DSP_FIELD(0xFA1, noiseCounter),
    KMRD_DSP_FIELD(0xFA2, noisePeriod),
    KMRD_DSP_FIELD(0xFA3, noiseState),
    KMRD_DSP_FIELD(0xFA4, noiseOut),
    KMRD_DSP_FIELD(0xFA5, dirBase),
    KMRD_DSP_FIELD(0xFA6, regs),
    KMRD_DSP_FIELD(0xFA7, mainVolume),
    KMRD_DSP_FIELD(0xFA8, echoVolume),
    KMRD_DSP_FIELD(0xFA9, activeVoices),
    KMRD_DSP_FIELD(0xFAA, flgMute),
    KMRD_DSP_FIELD(0xFAB, startedVoices),
    KMRD_DSP_FIELD(0xFAC, keyedVoices),
    KMRD_DSP_FIELD(0xFAD, queueHead),
    KMRD_DSP_FIELD(0xFAE, queueTail),
    KMRD_DSP_FIELD(0xFAF, queueHasFlg),
    KMRD_VOICE_FIELD(0xFB0, samples),
    KMRD_VOICE_FIELD(0xFB1, output),
    KMRD_VOICE_FIELD(0xFB2, position),
    KMRD_VOICE_FIELD(0xFB3, pitch),
    KMRD_VOICE_FIELD(0xFB4, envVolume),
    KMRD_VOICE_FIELD(0xFB5, volume),
    KMRD_VOICE_FIELD(0xFB6, envelope),
    KMRD_VOICE_FIELD(0xFB7, decodedHalf),
    KMRD_VOICE_FIELD(0xFB8, srcn4),
    KMRD_VOICE_FIELD(0xFB9, dirEntry),
    KMRD_VOICE_FIELD(0xFBA, sampleAddr),
    KMRD_VOICE_FIELD(0xFBB, attackPeriod),
    KMRD_VOICE_FIELD(0xFBC, decayPeriod),
    KMRD_VOICE_FIELD(0xFBD, sustainLevel),
    KMRD_VOICE_FIELD(0xFBE, sustainPeriod),
    KMRD_VOICE_FIELD(0xFBF, envCounter),
    KMRD_VOICE_FIELD(0xFC0, envPeriod),
    KMRD_VOICE_FIELD_AS(0xFC1, mixDest, AudioSaveConversion::MixDestination),
    KMRD_VOICE_FIELD(0xFC2, envMode),
    KMRD_VOICE_FIELD(0xFC3, gain),
    KMRD_VOICE_FIELD(0xFC4, adsrOn),
    KMRD_VOICE_FIELD(0xFC5, pmon),
    KMRD_VOICE_FIELD(0xFC6, noise),
    KMRD_VOICE_FIELD(0xFC7, blockEnd),
    KMRD_VOICE_FIELD(0xFC8, blockLoop),
    KMRD_QUEUE_FIELD(0xFCA, delay),
    KMRD_QUEUE_FIELD(0xFCB, next),
    KMRD_QUEUE_FIELD(0xFCC, reg),
    KMRD_QUEUE_FIELD(0xFCD, value),
};

#undef KMRD_CPU_FIELD
#undef KMRD_TIMER_FIELD
#undef KMRD_UNIT_FIELD
#undef KMRD_DSP_FIELD_AS
#undef KMRD_DSP_FIELD
#undef KMRD_VOICE_FIELD_AS
#undef KMRD_VOICE_FIELD
#undef KMRD_QUEUE_FIELD

}  // namespace

std::span<const AudioSaveField> audioUnitSaveFields() {
    return kFields;
}

// Converted pointer fields are stored in 4 bytes whatever the pointer width (an 8-byte pointer on
// a 64-bit build also becomes 4 bytes). Plain fields and the ring keep their in-memory size.
uint32_t storedElementSize(const AudioSaveField& field) {
    return field.conversion == AudioSaveConversion::None || field.conversion == AudioSaveConversion::RingSamples
               ? field.elementSize
               : 4;
}

// The element is found at the unit's base address plus offset plus index * stride. With
// RamPosition and MixDestination the pointer is read by memcpy, because the field's bytes are not
// aligned for a pointer load.
void saveElement(const AudioUnit& unit, const AudioSaveField& field, uint32_t index, uint8_t* out) {
    const uint8_t* const at = reinterpret_cast<const uint8_t*>(&unit) + field.offset + index * field.stride;
    uint32_t converted = 0;
    switch (field.conversion) {
    case AudioSaveConversion::None:
        std::memcpy(out, at, field.elementSize);
        return;
    case AudioSaveConversion::RamPosition: {
        const uint8_t* pointer;
        std::memcpy(&pointer, at, sizeof pointer);
        // The byte distance from the start of sound RAM, so echoPos = ram + 0x1234 is saved as
        // 0x1234.
        converted = static_cast<uint32_t>(pointer - unit.dsp.ram);
        break;
    }
    case AudioSaveConversion::MixDestination: {
        const int32_t* pointer;
        std::memcpy(&pointer, at, sizeof pointer);
        // Only echoMix is recorded as 1. mainMix, and any other address, is saved as 0.
        converted = pointer == unit.dsp.echoMix ? 1 : 0;
        break;
    }
    case AudioSaveConversion::RingSamples:
        // A unit whose pointers were never bound has no ring yet: its samples are silence.
        if (unit.dsp.ring != nullptr)
            std::memcpy(out, unit.dsp.ring, field.elementSize);
        else
            std::memset(out, 0, field.elementSize);
        return;
    }
    // The 4-byte value is written in host byte order.
    std::memcpy(out, &converted, sizeof converted);
}

void loadElement(AudioUnit& unit, const AudioSaveField& field, uint32_t index, const uint8_t* in) {
    uint8_t* const at = reinterpret_cast<uint8_t*>(&unit) + field.offset + index * field.stride;
    uint32_t stored = 0;
    // Only the two pointer conversions read a 4-byte stored value; the other cases copy
    // elementSize bytes straight from in.
    if (field.conversion == AudioSaveConversion::RamPosition || field.conversion == AudioSaveConversion::MixDestination)
        std::memcpy(&stored, in, sizeof stored);
    switch (field.conversion) {
    case AudioSaveConversion::None:
        std::memcpy(at, in, field.elementSize);
        return;
    case AudioSaveConversion::RamPosition: {
        // One past the end of RAM at most, so the pointer itself stays valid for the checks.
        uint8_t* const pointer = unit.dsp.ram + std::min<uint32_t>(stored, sizeof unit.cpu.ram);
        std::memcpy(at, &pointer, sizeof pointer);
        return;
    }
    case AudioSaveConversion::MixDestination: {
        // Any stored value other than 1 selects mainMix, so an unexpected value still gives a
        // valid destination.
        int32_t* const pointer = stored == 1 ? unit.dsp.echoMix : unit.dsp.mainMix;
        std::memcpy(at, &pointer, sizeof pointer);
        return;
    }
    case AudioSaveConversion::RingSamples:
        // An unbound ring ignores the saved samples.
        if (unit.dsp.ring != nullptr) std::memcpy(unit.dsp.ring, in, field.elementSize);
        return;
    }
}

}  // namespace KMRD
