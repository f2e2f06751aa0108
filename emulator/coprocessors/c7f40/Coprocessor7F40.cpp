// The $7F40 coprocessor's window, registers, page slots and program runner.
#include "emulator/coprocessors/Coprocessor7F40.h"

#include "emulator/cpu/System.h"

namespace KMRD {

namespace {

// Register addresses of the window with an action on write.
enum : uint16_t {
    kCopySource = 0x7F40,      // low, high, bank
    kCopyCount = 0x7F43,       // low, high
    kCopyDestination = 0x7F45, // low, high
    kCopyDestinationBank = 0x7F47,
    kSlotLoad = 0x7F48,
    kOriginLow = 0x7F49,
    kOriginHigh = 0x7F4A,
    kOriginBank = 0x7F4B,
    kSlotLocks = 0x7F4C,
    kPageLow = 0x7F4D,
    kPageHigh = 0x7F4E,
    kStart = 0x7F4F,
    kStop = 0x7F53,
    kSuspendLength = 0x7F54,
    kSuspend = 0x7F55, // $7F56-$7F5C suspend as $7F55 would with lengths 1-7
    kSuspendLast = 0x7F5C,
    kResume = 0x7F5D,
};

constexpr uint8_t kStatusBusy = 0x40, kStatusFault = 0x02, kStatusSuspended = 0x01;
constexpr int32_t kCostPerStep = 1024;

uint16_t wordAt(const Coprocessor7F40& c, uint16_t address) {
    return uint16_t(c.windowByte(address) | c.windowByte(uint16_t(address + 1)) << 8);
}

} // namespace

uint8_t Coprocessor7F40::read8(uint16_t address) const {
    const uint16_t at = uint16_t(0x6000 | (address & 0x1FFF));
    const uint8_t stored = windowByte(at);
    if (at != kStatus) return stored;
    const uint8_t live = uint8_t((busy != 0 ? kStatusBusy : 0) | (fault != 0 ? kStatusFault : 0) |
                                 (suspendSteps != 0 ? kStatusSuspended : 0));
    return uint8_t((stored & ~(kStatusBusy | kStatusFault | kStatusSuspended)) | live);
}

void Coprocessor7F40::write8(uint16_t address, uint8_t value) {
    address = uint16_t(0x6000 | (address & 0x1FFF));
    windowByte(address) = value;
    switch (address) {
    case kCopyDestinationBank:
        // A copy over this register stores the byte but starts no copy of its own.
        if (copying == 0) blockCopy(value);
        return;
    case kSlotLoad:
        slot = value & 1;
        pageTags[slot] = wordAt(*this, kPageLow) & 0x7FFF;
        return;
    case kOriginLow:
    case kOriginHigh:
    case kOriginBank: {
        // Only an origin in the ROM image is kept: the fetch reads nowhere else.
        uint8_t* origin = system->hostPointer(windowByte(kOriginBank), wordAt(*this, kOriginLow));
        const uintptr_t offset = uintptr_t(origin) - uintptr_t(system->romImage);
        programBase = system->romImage != nullptr && offset < system->romSize ? origin : nullptr;
        return;
    }
    case kStart:
        start(value);
        return;
    case kStop:
        if (value & 1) busy = 0;
        return;
    case kResume:
        suspendSteps = 0;
        return;
    default:
        if (address == kSuspend) {
            const uint8_t length = windowByte(kSuspendLength);
            suspendSteps = length == 0 ? kSuspendedUntilResumed : uint32_t(length) * 32 + 8;
        } else if (address > kSuspend && address <= kSuspendLast) {
            suspendSteps = uint32_t(address - kSuspend) * 32 + 8;
        }
        return;
    }
}

void Coprocessor7F40::writeRegister24(uint16_t address, int32_t value) {
    write8(address, uint8_t(value));
    write8(uint16_t(address + 1), uint8_t(value >> 8));
    write8(uint16_t(address + 2), uint8_t(value >> 16));
}

void Coprocessor7F40::blockCopy(uint8_t destinationBank) {
    const uint16_t source = wordAt(*this, kCopySource);
    const uint8_t sourceBank = windowByte(kCopySource + 2);
    const uint16_t count = wordAt(*this, kCopyCount);
    const uint16_t destination = wordAt(*this, kCopyDestination);
    copying = 1;
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t byte = system->read8(sourceBank, uint16_t(source + i));
        system->write8(destinationBank, uint16_t(destination + i), byte);
    }
    copying = 0;
}

void Coprocessor7F40::start(uint8_t startPc) {
    fault = 0;
    // A new start ends the timing of a routine that was stopped or is still running: otherwise its
    // leftover cost would run out in place of the new program and end it unperformed.
    cost = 0;
    // A failed selection leaves no page to fetch from: the coprocessor stays idle with the fault.
    if (!selectCachePage(wordAt(*this, kPageLow) & 0x7FFF, startPc)) return;
    busy = kRunning;
    if (hasBuiltins(System::s_load.titleNumber)) builtinPending = isBuiltinEntry(entryKey()) ? 1 : 0;
}

void Coprocessor7F40::stopWithFault() {
    pc = 255;
    slot = 255;
    busy = 0;
    fault = 1;
}

bool Coprocessor7F40::selectCachePage(uint16_t page, uint8_t startPc) {
    if (page >= kProgramPages) {
        pc = 0;
        slot = 0;
        busy = 0;
        pageTags[0] = pageTags[1] = kNoPage;
        fault = 1;
        return false;
    }
    for (uint8_t held = 0; held < 2; ++held) {
        if (pageTags[held] == page) {
            pc = startPc;
            slot = held;
            return true;
        }
    }
    // The slot the program is not running from, unless it is locked.
    const uint8_t locks = windowByte(kSlotLocks);
    uint8_t chosen = slot == 0 ? 1 : 0;
    if (locks >> chosen & 1) chosen ^= 1;
    if (locks >> chosen & 1) {
        stopWithFault();
        return false;
    }
    slot = chosen;
    pageTags[slot] = page;
    pc = startPc;
    return true;
}

void Coprocessor7F40::advancePc(uint8_t n) {
    const unsigned next = unsigned(pc) + n;
    pc = uint8_t(next);
    if (next < 256) return;
    if (slot > 1) {
        stopWithFault();
        return;
    }
    const uint16_t page = uint16_t(pageTags[slot] + 1);
    if (page & 0x8000) {
        stopWithFault();
        return;
    }
    selectCachePage(page, pc);
}

bool Coprocessor7F40::fetchWord(uint16_t& word) const {
    const uint8_t* image = system->romImage;
    if (slot > 1 || programBase == nullptr || image == nullptr) return false;
    const uint64_t start = uintptr_t(programBase) - uintptr_t(image);
    if (start >= system->romSize) return false;
    const uint64_t at = start + (uint64_t(pageTags[slot]) * 256 + pc) * 2;
    if (at + 2 > system->romSize) return false;
    word = uint16_t(image[at] | image[at + 1] << 8);
    return true;
}

void Coprocessor7F40::runStep() {
    if (suspendSteps != 0) {
        if (suspendSteps != kSuspendedUntilResumed) --suspendSteps;
        return;
    }
    if (cost != 0) {
        // A native routine is being timed; it ends at the step that takes its cost to 0 or below.
        if (cost > kCostPerStep)
            cost -= kCostPerStep;
        else
            finishBuiltin();
        return;
    }
    if (builtinPending == 1 && performBuiltin()) return;
    uint16_t word;
    if (!fetchWord(word)) {
        stopWithFault();
        return;
    }
    instruction = word;
    advancePc(1);
    if (skip != 0) {
        skip = skip > 0 ? skip - 1 : 0;
        return;
    }
    (this->*s_instructionDispatch[word >> 8])();
}

} // namespace KMRD
