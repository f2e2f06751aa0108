// The StateSaver machine blocks (all but the picture unit's): where each stream position lives in
// the console record. Positions the format names as a component's state byte, half-word or word
// hold this console's own values of that width; a position with no value of ours is written as
// zeros and skipped on reading.
#include <cstddef>

#include "emulator/coprocessors/CommandCoprocessor.h"
#include "emulator/coprocessors/rzp/RZP.h"
#include "emulator/cpu/RestoredStateLimits.h"
#include "emulator/cpu/System.h"
#include "emulator/shell/state/StateSaver.h"
#include "emulator/shell/state/StateSaverFields.h"
#include "emulator/shell/state/StateSaverTableMacros.h"
#include "emulator/titles/TitleHookAccess.h"

namespace statesaver {

// Reads the static load settings shared by every System rather than any one machine. The writer,
// the reader and snapshot capture therefore all see the coprocessors of the cartridge last loaded.
// Any nonzero setting counts as fitted, and this is where the fitted flag of blocks 14-17 comes
// from.
bool fitted(Fitted which) {
    // Bound as a reference, so each call sees the settings as they stand at that moment, for
    // example after another cartridge has been loaded.
    const KMRD::LoadSettings& load = KMRD::System::s_load;
    switch (which) {
        // Blocks 1-13 carry Always, so their fields appear in every stream without a leading flag.
        case Fitted::Always: return true;
        case Fitted::Accelerator: return load.acceleratorFitted != 0;
        case Fitted::Coprocessor7F40: return load.coprocessor7F40Fitted != 0;
        case Fitted::CommandCoprocessor: return load.commandCoprocessorFitted != 0;
        case Fitted::GraphicsCoprocessor: return load.graphicsCoprocessorFitted != 0;
    }
    // Reached only for a value outside the five enumerators, such as a byte cast to Fitted; a
    // block with such a value is treated as not fitted.
    return false;
}

namespace {

using KMRD::System;
using Channel = KMRD::System::DmaChannel;

// ---------------------------------------------------------------- block 1: timing and CPU I/O
const Field kBlock1[] = {
    ARRAY(4, 10, s.eventNext[0]),  // the event chain and the event positions, five each
    ONE(2, s.hTimerPredecessor),
    ONE(2, s.eventKind),
    ONE(4, s.eventTarget),
    BYTES(1, reinterpret_cast<uint8_t*>(&s.programCounter) + 2),  // the bank byte of the program word
    LOW(2, s.programCounter),
    ONE(1, s.openBus),
    ACCEPTING(ONE(4, s.cycles), KMRD::holdsRestoredLineCounter),
    ONE(4, s.now),
    ONE(1, s.last4016),
    ONE(1, s.last4200),
    ONE(1, s.last4201),
    ONE(1, s.branchSkip),
    ONE(1, s.fieldParity),
    ONE(2, s.currentLine),
    ARRAY(1, 3, s.versionBytes[0]),
    ONE(1, s.hdmaEnable),
    ONE(1, s.hdmaActiveMask),
    ONE(1, s.ioPort),
    ONE(1, s.nmiEnable),
    ONE(1, s.vTimerIrqEnable),
    ONE(1, s.hTimerIrqEnable),
    ONE(1, s.autoJoypadEnable),
    ONE(2, s.dividend),
    ONE(1, s.divisor),
    ONE(2, s.quotient),
    ONE(1, s.multiplicand),
    ONE(1, s.multiplier),
    ONE(2, s.productOrRemainder),
    ONE(2, s.hTimer),
    ONE(2, s.vTimer),
    ONE(4, s.hIrqPosition),
    ONE(4, s.irqLine),
    ONE(1, s.vblankFlag),
    ARRAY(1, 6, s.bankRegisters[0]),
};

// Work RAM as one run of System::kWorkRamSize bytes. The length is fixed, and block 3's
// workRamSize must match the loading machine, so a stream from a machine with another work RAM
// size fails the whole-stream check before any byte is stored here.
const Field kBlock2[] = {BYTES(System::kWorkRamSize, s.workRam)};

// kMustMatch makes workRamSize a check rather than a load. The reader compares it with the loading
// machine's value and refuses the stream on any difference.
const Field kBlock3[] = {
    FLAGGED(ONE(4, s.workRamSize), kMustMatch),
    ONE(1, s.halted),
};

// The cartridge RAM field spans as many bytes as the loading machine's current cartridge RAM and
// has no length of its own in the stream. The mask and size after it must equal the loading
// machine's, so a stream from a cartridge with other RAM fails the check. savedPalette is 128
// two-byte values, 256 stream bytes.
const Field kBlock4[] = {
    ARRAY(2, 5, s.interruptVectors[0]),
    // The hook part: the backdrop hold of titles 4252-4254, as QuickSave rows 0x3F0-0x3F3.
    ONE(1, s.titleHooks.t4252_holdActive),
    ONE(2, s.titleHooks.fadeCount),
    ONE(2, s.titleHooks.t4252_restoreStep),
    ARRAY(2, 128, s.titleHooks.savedPalette[0]),
    Field{.kind = FieldKind::CartridgeRam, .locate = [](System& s) { return s.cartridgeRam; }},
    FLAGGED(ONE(4, s.cartridgeRamMask), kMustMatch),
    FLAGGED(ONE(4, s.cartridgeRamSize), kMustMatch),
};

// The SRAM write bookkeeping, closed by one byte position that holds no value of this console's.
const Field kBlock5[] = {
    ONE(1, s.sramWritten),
    ONE(2, s.sramLowest),
    ONE(2, s.sramHighest),
    ONE(2, s.sramWriteCount),
    NONE(1, 1),
};

// ---------------------------------------------------------------- block 6: DMA channels
const Field kChannel[] = {
    ONE(4, s.dmaChannels[0].refreshSourceOnWrite),
    ONE(2, s.dmaChannels[0].aAddress),
    LOW(1, s.dmaChannels[0].aBank),
    ONE(2, s.dmaChannels[0].byteCount),
    LOW(1, s.dmaChannels[0].indirectBank),
    ONE(2, s.dmaChannels[0].tableAddress),
    ONE(4, s.dmaChannels[0].step),
    ONE(1, s.dmaChannels[0].bAddress),
    ONE(2, s.dmaChannels[0].reserved),
    ONE(2, s.dmaChannels[0].indirectAddress),
    ONE(1, s.dmaChannels[0].toA),
    ONE(1, s.dmaChannels[0].pattern),
    ONE(1, s.dmaChannels[0].control),
    Field{.kind = FieldKind::Region, .locate = [](System& s) { return bytesOf(s.dmaChannels[0].source); }},
    Field{.kind = FieldKind::DmaSelector, .locate = [](System& s) { return bytesOf(s.dmaChannels[0]); }},
    ONE(1, s.dmaChannels[0].indirect),
    ONE(1, s.dmaChannels[0].repeat),
    ONE(1, s.dmaChannels[0].lineCounter),
    ONE(1, s.dmaChannels[0].transferPending),
};
// Eight channel records. Every locator in kChannel points into dmaChannels[0], and the record
// offset moves it to its channel; for example, channel 3 is read at 3 x sizeof(Channel) bytes past
// channel 0. Inside each record, the source pointer is encoded as an offset and region id, and the
// selector as one byte: 0, 1 or 2.
const Field kBlock6[] = {RECORDS(8, sizeof(Channel), kChannel)};

// nmiDelay and irqDelay go through accepts functions. A countdown that KMRD::holdsNmiCountdown or
// KMRD::holdsIrqCountdown rejects makes the whole stream fail its check, so nothing is applied.
const Field kBlock7[] = {
    ONE(2, s.latchedH),
    ONE(2, s.latchedV),
    ONE(1, s.latchToggleH),
    ONE(1, s.latchToggleV),
    ONE(1, s.counterLatched),
    ONE(1, s.interruptFlags),
    ONE(1, s.irqSources),
    ACCEPTING(ONE(4, s.nmiDelay), KMRD::holdsNmiCountdown),
    ACCEPTING(ONE(4, s.irqDelay), KMRD::holdsIrqCountdown),
    ONE(1, s.hdmaDoneMask),
    ONE(1, s.frameDone),
};

// Each processor flag is its own stream byte, and each must pass KMRD::holdsFlagByte; one flag
// byte it rejects refuses the whole stream. x, y, d, s and a take two bytes each, while dbr takes
// one.
const Field kBlock8[] = {
    ONE(1, s.dmaActive),
    ONE(1, s.waitHalted),
    ACCEPTING(ONE(1, s.flagD), KMRD::holdsFlagByte),
    ACCEPTING(ONE(1, s.flagZ), KMRD::holdsFlagByte),
    ACCEPTING(ONE(1, s.flagN), KMRD::holdsFlagByte),
    ACCEPTING(ONE(1, s.flagC), KMRD::holdsFlagByte),
    ACCEPTING(ONE(1, s.flagM), KMRD::holdsFlagByte),
    ACCEPTING(ONE(1, s.flagX), KMRD::holdsFlagByte),
    ACCEPTING(ONE(1, s.flagV), KMRD::holdsFlagByte),
    ACCEPTING(ONE(1, s.flagI), KMRD::holdsFlagByte),
    ACCEPTING(ONE(1, s.flagE), KMRD::holdsFlagByte),
    ONE(1, s.pCache),
    ONE(1, s.pStale),
    ONE(1, s.widthMode),
    ONE(1, s.accumulator16),
    ONE(1, s.index8),
    ONE(2, s.x),
    ONE(2, s.y),
    ONE(2, s.d),
    ONE(1, s.dbr),
    ONE(2, s.s),
    ONE(2, s.a),
    ONE(1, s.workByte),
    ONE(2, s.workWord),
};

// Block 9: the record's wait-loop and per-title state in the mapping positions, then the per-title
// hook bytes and words: QuickSave rows 0x412-0x419, then rows 0x42E-0x462 in tag order without 0x43F
// and the audio unit's 0x451-0x453, 16-bit fields widened. Rows no family names are left empty.
#define HOOK(W, member) ONE(W, s.titleHooks.member)
// kWaitLoopIndex makes the descriptor word a checked index: a value above the last polling-loop
// descriptor refuses the stream. Some positions name KMRD globals rather than record members, but
// they still sit in stream order. The zero padding keeps each row group whole; for example,
// 0x442-0x450 is fifteen rows: two zero words, then thirteen hook words.
const Field kBlock9[] = {
    ONE(1, s.cartridgeKind),
    ONE(1, s.dimArmed),
    ONE(1, s.dimActive),
    ONE(1, s.waitLoopFlag),
    ONE(1, s.hookByte),
    NONE(1, 1),  // the backdrop hold of titles 4252-4254 lives in block 4
    FLAGGED(ONE(4, s.waitLoopDescriptor), kWaitLoopIndex),
    ONE(4, s.waitLoopBase),
    ONE(4, s.interruptHoldOff),
    ONE(1, KMRD::t4252_sceneCheck),
    NONE(2, 1),
    ONE(1, KMRD::t4252_backdropHeld),
    NONE(4, 7),  // the hook words live in their tag order below
    ONE(4, s.workRamPortAddress),
    ONE(1, KMRD::g_title4102BlankingState),
    // 0x412-0x419
    HOOK(1, t4271_flashScene),
    HOOK(1, t4271_filterOn),
    HOOK(1, t4271_flashHold),
    ARRAY(1, 2, s.titleHooks.t4271_spareA[0]),
    HOOK(1, t4271_dataIndex),
    ARRAY(1, 2, s.titleHooks.t4271_spareB[0]),
    // 0x42E-0x437
    HOOK(4, t4278_branchCount),
    HOOK(4, t4278_skipCount),
    HOOK(4, t4242_brightnessPercent),
    HOOK(4, t4206_flashCode),
    HOOK(4, t4206_holdFlag),
    HOOK(4, t4335_colourPercent),
    HOOK(4, t4335_strength),
    HOOK(4, t4335_flashFlags),
    HOOK(4, t4242_patternIndex),
    // 0x438-0x440
    NONE(4, 2),
    HOOK(4, t4243_flashCountdown),
    HOOK(4, t4243_flashMode),
    HOOK(4, t4243_active),
    HOOK(4, t4243_blinkMode),
    HOOK(4, t4243_storeValue),
    HOOK(4, t4342_flashTimer),
    // 0x442-0x450
    NONE(4, 2),
    HOOK(4, t4248_flashCountdown),
    HOOK(4, t4248_halveFixedColour),
    HOOK(4, t4248_sceneTimer),
    HOOK(4, t4316_flashHold),
    HOOK(4, t4316_fadeStep),
    HOOK(4, t4316_flashState),
    HOOK(4, t4316_saved5C),
    HOOK(4, t4316_armed),
    HOOK(4, t4316_longHold),
    HOOK(4, t4363_scene),
    HOOK(4, t4363_fadeWeight),
    HOOK(4, t4363_countdown),
    HOOK(4, t4363_passCount),
    // 0x454-0x462
    HOOK(4, t4397_sceneTimer),
    HOOK(4, t4397_scene),
    HOOK(4, t4397_flashCount),
    HOOK(4, t4397_flashLevel),
    ONE(4, KMRD::t4397_cgramOverride(s)),
    ONE(4, KMRD::t4397_cgramColour(s)),
    HOOK(4, t4397_mark),
    HOOK(4, t4396_jslMark),
    HOOK(4, t4396_flashFrames),
    HOOK(4, t4396_flashLevel),
    HOOK(4, t4353_flashCountdown),
    HOOK(4, t4353_flashLevel),
    HOOK(4, t4353_scene),
    HOOK(4, t4367_blendArmed),
    HOOK(4, t4367_targetColour),
};
#undef HOOK

// sinceVersion is 2, so a version 1 stream has no bytes for this block. The reader skips the block
// rather than reading the next block's bytes as these three fields.
const Field kBlock10[] = {
    ONE(1, s.sramChanged),
    ONE(2, s.framesSinceBackup),
    ONE(2, s.idleFrames),
};

// ---------------------------------------------------------------- block 11: audio unit
const Field kTimer[] = {
    ONE(4, s.audio.cpu.timers[0].base),
    ONE(4, s.audio.cpu.timers[0].period),
    ONE(4, s.audio.cpu.timers[0].target),
};

// One DSP voice record, which block 11 repeats eight times, sizeof(KMRD::DspVoice) host bytes
// apart. The 35 sample values take 70 stream bytes. mixDest is stored as an offset from the DSP's
// main and echo mix pair, so on reading it points into the loading machine's own mix pair.
const Field kVoice[] = {
    ARRAY(2, 35, s.audio.dsp.voices[0].samples[0]),
    ONE(2, s.audio.dsp.voices[0].output),
    ONE(4, s.audio.dsp.voices[0].position),
    ONE(4, s.audio.dsp.voices[0].pitch),
    ARRAY(4, 2, s.audio.dsp.voices[0].envVolume[0]),
    ARRAY(2, 2, s.audio.dsp.voices[0].volume[0]),  // both halves of one word
    ONE(2, s.audio.dsp.voices[0].envelope),
    ONE(2, s.audio.dsp.voices[0].decodedHalf),
    ONE(2, s.audio.dsp.voices[0].srcn4),
    ONE(2, s.audio.dsp.voices[0].dirEntry),
    ONE(2, s.audio.dsp.voices[0].sampleAddr),
    ONE(2, s.audio.dsp.voices[0].attackPeriod),
    ONE(2, s.audio.dsp.voices[0].decayPeriod),
    ONE(2, s.audio.dsp.voices[0].sustainLevel),
    ONE(4, s.audio.dsp.voices[0].sustainPeriod),
    ONE(4, s.audio.dsp.voices[0].envCounter),
    ONE(4, s.audio.dsp.voices[0].envPeriod),
    RELATIVE(kBaseDspMix, s.audio.dsp.voices[0].mixDest),
    ONE(1, s.audio.dsp.voices[0].envMode),
    ONE(1, s.audio.dsp.voices[0].gain),
    ONE(1, s.audio.dsp.voices[0].adsrOn),
    ONE(1, s.audio.dsp.voices[0].pmon),
    ONE(1, s.audio.dsp.voices[0].noise),
    ONE(1, s.audio.dsp.voices[0].blockEnd),
    ONE(1, s.audio.dsp.voices[0].blockLoop),
};

// Block 11 repeats these five stream bytes KMRD::SoundDSP::kQueueEntries times,
// sizeof(KMRD::DspQueueEntry) host bytes apart. The queue's head, tail and queueHasFlg words
// follow all the entries.
const Field kQueueEntry[] = {
    ONE(2, s.audio.dsp.queue[0].delay),
    ONE(1, s.audio.dsp.queue[0].next),
    ONE(1, s.audio.dsp.queue[0].reg),
    ONE(1, s.audio.dsp.queue[0].value),
};

// The sound CPU's positions read by nothing here carry DSP values that have no position of their own.
const Field kBlock11[] = {
    BYTES(65536, s.audio.cpu.ram),
    ARRAY(1, 4, s.audio.cpu.outPorts[0]),
    RECORDS(3, sizeof(s.audio.cpu.timers[0]), kTimer),
    ONE(1, s.audio.dsp.releaseMask),
    ONE(4, s.audio.cpu.timerClock),
    ONE(4, s.audio.dsp.holdCount),
    ONE(2, s.audio.cpu.timerLines),
    ONE(4, s.audio.cpu.timerOffset),
    ONE(1, s.audio.cpu.nextTimer),
    ONE(1, s.audio.cpu.bootRomEnabled),
    Field{.kind = FieldKind::SampleRing},
    ARRAY(2, 32, s.audio.dsp.echoHistory[0]),
    FLAGGED(ONE(2, s.audio.dsp.echoHistoryIndex), kShared),
    FLAGGED(ONE(2, s.audio.dsp.echoLength), kShared),
    RELATIVE(kBaseSoundRam, s.audio.dsp.echoStart),
    RELATIVE(kBaseSoundRam, s.audio.dsp.echoPos),
    RELATIVE(kBaseSoundRam, s.audio.dsp.echoEnd),
    ONE(4, s.audio.dsp.keyOnWriteIndex),
    ONE(1, s.audio.dsp.firMask),
    ONE(1, s.audio.dsp.flgMute),
    ONE(1, s.audio.dsp.echoWriteEnabled),
    ONE(4, s.audio.dsp.noiseCounter),
    ONE(4, s.audio.dsp.noisePeriod),
    ONE(4, s.audio.dsp.noiseState),
    ONE(2, s.audio.dsp.noiseOut),
    ONE(2, s.audio.dsp.dirBase),
    RECORDS(8, sizeof(KMRD::DspVoice), kVoice),
    BYTES(128, s.audio.dsp.regs),
    ARRAY(4, 2, s.audio.dsp.mainVolume[0]),
    ARRAY(4, 2, s.audio.dsp.echoVolume[0]),
    ONE(1, s.audio.dsp.deferredKeyOn),
    ONE(1, s.audio.dsp.keyedVoices),
    ONE(1, s.audio.dsp.startedVoices),
    ONE(1, s.audio.dsp.activeVoices),
    RECORDS(KMRD::SoundDSP::kQueueEntries, sizeof(KMRD::DspQueueEntry), kQueueEntry),
    ONE(4, s.audio.dsp.queueHead),
    ONE(4, s.audio.dsp.queueTail),
    ONE(2, s.audio.dsp.queueHasFlg),
    ONE(1, s.audio.cpu.psw),
    ACCEPTING(ONE(4, s.audio.cpu.cycles), KMRD::holdsRestoredLineCounter),
    ONE(2, s.audio.cpu.pc),
    ONE(2, s.audio.cpu.ya),
    ONE(1, s.audio.cpu.x),
    ONE(1, s.audio.cpu.sp),
    ONE(1, s.audio.cpu.stopped),
    ONE(1, s.audio.dsp.startMask),
    ONE(1, s.audio.dsp.lastChange),
    ONE(4, s.audio.portClearCountdown),
    ONE(4, s.audio.t4363_guardFF10),
    ONE(4, s.audio.t4363_guardFF14),
};

// ---------------------------------------------------------------- block 12: main memory map
const Field kBlock12[] = {
    PAGES(kMapMain, s.pages.read[0]),
    PAGES(kMapMain, s.pages.write[0]),
    ACCESS_TIMES(kMapMain, s.pages.accessTime[0]),
    FLAGGED(ONE(1, s.pages.fastRom), kBoolean),
};

// ---------------------------------------------------------------- blocks 14-17: coprocessors
// The bank byte of a 24-bit register held in a 32-bit member (little-endian host).
uint8_t& bankByte(uint32_t& value) {
    // Byte 2 of a little-endian word holds bits 16-23; for example, 0x00123456 gives 0x12. Because
    // it returns a reference, LOW(2, x) followed by LOW(1, bankByte(x)) splits a 24-bit address
    // into two stream bytes and one, and the reader stores both parts back into the same member.
    return reinterpret_cast<uint8_t*>(&value)[2];
}

// `n` values of `W` bytes over the bytes of one member (host order).
#define WORDS(W, n, member)                                                                                   \
    Field{.kind = FieldKind::Value, .width = W, .count = n, .hostSize = W, .stride = W,                        \
          .locate = SAVER_LOCATE(member)}

// The accelerator: its fields in the block's order, with the bytes of no field of ours as zeros.
const Field kBlock14[] = {
    ONE(2, s.kx1.pc),
    LOW(1, s.kx1.pbr),  // the bank; the high byte only catches a carry
    ONE(1, s.kx1.openBus),
    ACCEPTING(ONE(4, s.kx1.cycles), KMRD::holdsRestoredAcceleratorCounter),
    ONE(1, s.kx1.waiting),  // the state byte
    Field{.kind = FieldKind::Value, .width = 1, .count = 2048, .hostSize = 1, .stride = 1,
          .locate = [](System& s) { return s.kx1.iram; }},
    ONE(1, s.kx1.interruptPending),
    ONE(1, s.kx1.irqSource),
    ONE(4, s.kx1.nmiDelay),
    ACCEPTING(ONE(4, s.kx1.irqDelay), KMRD::holdsIrqCountdown),
    ONE(1, s.kx1.branchSkip),
    NONE(1, 1),
    ONE(1, s.kx1.held),
    ONE(2, s.kx1.resetVectorAddress),
    ONE(2, s.kx1.nmiVectorAddress),
    ONE(2, s.kx1.irqVectorAddress),
    ONE(2, s.kx1.nmiVectorAddressEmulation),
    ONE(2, s.kx1.irqVectorAddressEmulation),
    RELATIVE(kBaseBwramWindow, s.kx1.cpuWindow),
    RELATIVE(kBaseBwramWindow, s.kx1.kx1Window),
    FLAGGED(ONE(4, s.kx1.bwramMask), kMustMatch),
    FLAGGED(ONE(4, s.kx1.bwramSize), kMustMatch),
    NONE(1, 2),  // the CPU state bytes
    ACCEPTING(ONE(1, s.kx1.flagD), KMRD::holdsFlagByte),
    ACCEPTING(ONE(1, s.kx1.flagZ), KMRD::holdsFlagByte),
    ACCEPTING(ONE(1, s.kx1.flagN), KMRD::holdsFlagByte),
    ACCEPTING(ONE(1, s.kx1.flagC), KMRD::holdsFlagByte),
    ACCEPTING(ONE(1, s.kx1.flagM), KMRD::holdsFlagByte),
    ACCEPTING(ONE(1, s.kx1.flagX), KMRD::holdsFlagByte),
    ACCEPTING(ONE(1, s.kx1.flagV), KMRD::holdsFlagByte),
    ACCEPTING(ONE(1, s.kx1.flagI), KMRD::holdsFlagByte),
    ACCEPTING(ONE(1, s.kx1.flagE), KMRD::holdsFlagByte),
    ONE(1, s.kx1.pCache),
    ONE(1, s.kx1.pDirty),
    ONE(1, s.kx1.wideA),
    ONE(1, s.kx1.narrowIndex),
    ONE(1, s.kx1.widthMode),
    ONE(2, s.kx1.x),
    ONE(2, s.kx1.y),
    ONE(2, s.kx1.d),
    ONE(1, s.kx1.dbr),
    ONE(2, s.kx1.s),
    ONE(2, s.kx1.a),
    ONE(4, s.kx1.dpPenalty),
    ONE(4, s.kx1.dpIndexPenalty),
    NONE(1, 1),  // state byte 5
    NONE(2, 1),  // the state half-word
    WORDS(2, 2, s.kx1.cpuVectors),  // $220C-$220F as two words
    WORDS(2, 3, s.kx1.kx1Vectors),  // $2203-$2208 as three words
    ONE(1, s.kx1.cpuIrqEnable),        // $2201
    ONE(1, s.kx1.kx1IrqEnable),        // $220A
    ONE(1, s.kx1.cpuStatus),           // $2202/$2209
    ONE(1, s.kx1.kx1Status),           // $2200/$220B
    ONE(1, s.kx1.cpuWindowMap),
    ONE(1, s.kx1.kx1WindowMap),
    ONE(1, s.kx1.cpuBwramWriteEnable),
    ONE(1, s.kx1.kx1BwramWriteEnable),
    ONE(1, s.kx1.bwramProtectArea),
    ONE(1, s.kx1.bitmapFormat),
    ONE(1, s.kx1.timerControl),
    ONE(2, s.kx1.hCount),
    ONE(2, s.kx1.vCount),
    ONE(1, s.kx1.dmaControl),
    ONE(1, s.kx1.charConvControl),
    LOW(2, s.kx1.dmaSource),              // $2232/$2233
    LOW(1, bankByte(s.kx1.dmaSource)),    // $2234
    LOW(2, s.kx1.dmaDest),                // $2235/$2236
    LOW(1, bankByte(s.kx1.dmaDest)),      // $2237
    ONE(2, s.kx1.dmaCount),
    ONE(1, s.kx1.charConvPending),
    ONE(1, s.kx1.mathControl),
    ONE(2, s.kx1.mathA),
    ONE(2, s.kx1.mathB),
    WORDS(4, 2, s.kx1.mathResult),  // the low word first
    ONE(1, s.kx1.mathOverflow),
    ONE(1, s.kx1.bitReadControl),
    LOW(2, s.kx1.bitReadAddress),
    LOW(1, bankByte(s.kx1.bitReadAddress)),
    NONE(2, 1),  // state half-word 5
    PAGES(kMapAccelerator, s.kx1.pages.read[0]),
    PAGES(kMapAccelerator, s.kx1.pages.write[0]),
    ACCESS_TIMES(kMapAccelerator, s.kx1.pages.accessTime[0]),
    FLAGGED(ONE(1, s.kx1.pages.fastRom), kBoolean),
};

#undef WORDS

// The $7F40 coprocessor: its record in order (the back pointer and the window pointer excepted), the
// page tags as one word, the return stack as raw bytes; the three words after the register cache
// hold nothing of ours.
const Field kBlock15[] = {
    BYTES(8192, s.coprocessor7F40.window),
    ONE(1, s.coprocessor7F40.busy),
    ONE(4, s.coprocessor7F40.acc),
    ONE(4, s.coprocessor7F40.productLow),
    ONE(4, s.coprocessor7F40.productHigh),
    ONE(1, s.coprocessor7F40.busData),
    ONE(4, s.coprocessor7F40.busAddress),
    ONE(4, s.coprocessor7F40.romData),
    ONE(2, s.coprocessor7F40.pageRegister),
    ONE(4, s.coprocessor7F40.ramAddress),
    ONE(4, s.coprocessor7F40.ramData),  // three bytes in a word
    ONE(1, s.coprocessor7F40.flags),
    RELATIVE(kBaseRom, s.coprocessor7F40.programBase),
    ONE(1, s.coprocessor7F40.pc),
    ONE(1, s.coprocessor7F40.slot),
    ONE(4, s.coprocessor7F40.pageTags),
    ONE(4, s.coprocessor7F40.cost),
    ONE(1, s.coprocessor7F40.builtinPending),
    ONE(1, s.coprocessor7F40.stackPointer),
    BYTES(16, s.coprocessor7F40.stackPage),
    BYTES(8, s.coprocessor7F40.stackPc),
    ONE(4, s.coprocessor7F40.suspendSteps),
    ONE(4, s.coprocessor7F40.skip),
    ONE(1, s.coprocessor7F40.fault),
    ONE(2, s.coprocessor7F40.instruction),
    ARRAY(4, 16, s.coprocessor7F40.registerCache[0]),
    NONE(4, 3),
};

// The command coprocessor lives in the global KMRD::g_commandCoprocessor, not in the System
// record. Its fields therefore name that one object. memory is 256 two-byte words, 512 stream
// bytes.
const Field kBlock16[] = {
    ONE(1, KMRD::g_commandCoprocessor.awaitingCommand),
    ONE(1, KMRD::g_commandCoprocessor.commandByte),
    ONE(1, KMRD::g_commandCoprocessor.spare),
    ONE(2, KMRD::g_commandCoprocessor.paramsRemaining),
    ONE(2, KMRD::g_commandCoprocessor.paramPos),
    ONE(2, KMRD::g_commandCoprocessor.resultsRemaining),
    ONE(2, KMRD::g_commandCoprocessor.resultPos),
    ARRAY(1, 16, KMRD::g_commandCoprocessor.params[0]),
    ARRAY(1, 16, KMRD::g_commandCoprocessor.results[0]),
    ARRAY(2, 256, KMRD::g_commandCoprocessor.memory[0]),
};

// The reader resets the coprocessor before these fields and finishes its restore after them.
const Field kBlock17[] = {
    BYTES(768, KMRD::g_rzp.regs),
    ONE(4, KMRD::g_rzp.pipeline),
    ONE(4, KMRD::g_rzp.savedSelect),
    ONE(4, KMRD::g_rzp.ramAddress),
    ONE(4, KMRD::g_rzp.plotFlags),
    ONE(1, KMRD::g_rzp.romReadBank),
    ONE(4, KMRD::g_rzp.spanStart),
    ONE(4, KMRD::g_rzp.spanEnd),
    // From version 4; the reset before the block leaves every cache line invalid for older streams.
    SINCE(ONE(4, KMRD::g_rzp.cacheValid), 4),
    SINCE(ONE(4, KMRD::g_rzp.placedLines), kPlacedLinesVersion),
};

// Each block's fitted value selects the flag that gates it, and only blocks 14-17 use one other
// than Always. Block 10 starts at version 2, while all other blocks take the default of 1. Block
// 13 has no fields here; blocks() puts pictureUnitFields() in its place.
const Block kBlocks[] = {
    {1, Fitted::Always, kBlock1},
    {2, Fitted::Always, kBlock2},
    {3, Fitted::Always, kBlock3},
    {4, Fitted::Always, kBlock4},
    {5, Fitted::Always, kBlock5},
    {6, Fitted::Always, kBlock6},
    {7, Fitted::Always, kBlock7},
    {8, Fitted::Always, kBlock8},
    {9, Fitted::Always, kBlock9},
    {10, Fitted::Always, kBlock10, 2},
    {11, Fitted::Always, kBlock11},
    {12, Fitted::Always, kBlock12},
    {13, Fitted::Always, {}},
    {14, Fitted::Accelerator, kBlock14},
    {15, Fitted::Coprocessor7F40, kBlock15},
    {16, Fitted::CommandCoprocessor, kBlock16},
    {17, Fitted::GraphicsCoprocessor, kBlock17},
};

} // namespace

// Entry n-1 is block n, the order in which the writer, the reader and the snapshot walk the
// stream.
std::span<const Block> blocks() {
    // A function-local static is built once, on the first call. pictureUnitFields() therefore runs
    // at that point, not during static initialization, and every later call returns the same
    // array. The copies of kBlocks keep their fitted and version values; only entry 12 differs
    // from kBlocks.
    static const Block all[] = {
        kBlocks[0], kBlocks[1], kBlocks[2], kBlocks[3], kBlocks[4], kBlocks[5], kBlocks[6], kBlocks[7],
        kBlocks[8], kBlocks[9], kBlocks[10], kBlocks[11], {13, Fitted::Always, pictureUnitFields()},
        kBlocks[13], kBlocks[14], kBlocks[15], kBlocks[16],
    };
    // The span stays valid for the whole run because the array it views is static.
    return all;
}

} // namespace statesaver
