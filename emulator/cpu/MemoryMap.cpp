// The base map, work RAM and the cartridge map builders. Every builder starts from the base map
// and lays ROM, RAM and page kinds over it page by page.

#include <cstring>

#include "emulator/cpu/System.h"

namespace KMRD {

namespace {

// Pages are 4 KiB, so a bank holds 16 and a page's table index is bank * 16 + page; for example,
// bank $7F page 15 is index 2047.
constexpr int kPagesPerBank = 16;

// The same entry goes in the read and write tables, so the page can be both read and written
// through it.
void setBoth(PageTableBlock& block, unsigned bank, unsigned page, uintptr_t entry) {
    block.read[bank * kPagesPerBank + page] = entry;
    block.write[bank * kPagesPerBank + page] = entry;
}

// A ROM page: readable, writes ignored.
void setRom(PageTableBlock& block, unsigned bank, unsigned page, uintptr_t entry) {
    block.read[bank * kPagesPerBank + page] = entry;
    block.write[bank * kPagesPerBank + page] = kPageUnmapped;
}

// Only the access time changes; the read and write entries stay as they are.
void setTime(PageTableBlock& block, unsigned bank, unsigned page, int16_t time) {
    block.accessTime[bank * kPagesPerBank + page] = time;
}

// True for banks $00-$3F and $80-$BF. Only these banks get the I/O pages, the mirrored work RAM
// and the $6000-$7FFF overlays below.
bool isSystemBank(unsigned bank) { return bank < 0x40 || (bank >= 0x80 && bank < 0xC0); }

// The 32 KiB ROM page of banks $00-$3F/$80-$BF (and of the other banks' upper half).
uint32_t loRomOffset(unsigned bankInImage, unsigned page) { return bankInImage * 0x8000u + (page - 8) * 0x1000u; }
// 64 KiB of image per bank, 4 KiB per page: bank 2 page 9 gives 0x20000 + 0x9000 = 0x29000.
uint32_t hiRomOffset(unsigned bankInImage, unsigned page) { return bankInImage * 0x10000u + page * 0x1000u; }
// 16 KiB of image per bank and 0x800 per page index: bank 1 page 5 gives 0x4000 + 0x2800 = 0x6800.
uint32_t stepRomOffset(unsigned bankInImage, unsigned page) { return bankInImage * 0x4000u + page * 0x800u; }

// The accelerator map gives each of the four 1 MiB blocks of the low banks its own ROM: $00-$3F the
// first 2 MiB, $80-$BF the next 2 MiB (its registers $2220-$2223 start from this mapping).
unsigned acceleratorRomBank(unsigned bank) { return (bank & 0x3F) | (bank & 0x80) >> 1; }

}  // namespace

// A page that would run past the end of the image gets the tail page: the remaining ROM bytes, then
// zeros.
uintptr_t System::romEntry(uint32_t offset) {
    // Offsets past the image wrap, so the image repeats through the map.
    offset %= romSize;
    // A page that lies wholly inside the image points straight into it.
    if (offset + 0x1000u <= romSize) return hostEntry(romImage + offset);
    const uint32_t available = romSize - offset;
    // Zeroing first leaves the bytes past `available` as zeros. The one romTailPage buffer is
    // refilled on each call that reaches this path.
    std::memset(romTailPage, 0, sizeof romTailPage);
    std::memcpy(romTailPage, romImage + offset, available);
    return hostEntry(romTailPage);
}

// Every builder starts here, so nothing from an earlier map survives. Afterwards only the I/O
// pages of the system banks are mapped.
void System::clearMemoryMap(PageTableBlock& block) {
    for (int i = 0; i < kPageCount; ++i) {
        block.read[i] = kPageUnmapped;
        block.write[i] = kPageUnmapped;
        block.accessTime[i] = kAccessSlow;
    }
    for (unsigned bank = 0; bank < 0x100; ++bank) {
        if (!isSystemBank(bank)) continue;
        for (unsigned page = 2; page <= 5; ++page) {
            // $2000-$3FFF goes to the picture unit's page kind and $4000-$5FFF to the CPU I/O
            // kind, in every system bank.
            setBoth(block, bank, page, page <= 3 ? kPagePictureIo : kPageCpuIo);
            setTime(block, bank, page, kAccessFast);
        }
    }
    // Resetting fastRom and zeroing the scratch RAM give each rebuild the same starting state.
    block.fastRom = 0;
    std::memset(block.scratchRam, 0, sizeof block.scratchRam);
}

// Must run after clearMemoryMap, which would otherwise unmap these pages again. Pages 0-1 of each
// system bank mirror the first 8 KiB of work RAM; banks $7E and $7F map the full 128 KiB in order.
void System::mapWorkRam() {
    for (unsigned bank = 0; bank < 0x100; ++bank) {
        if (!isSystemBank(bank)) continue;
        for (unsigned page = 0; page < 2; ++page) setBoth(pages, bank, page, hostEntry(workRam + page * 0x1000));
    }
    for (unsigned page = 0; page < 16; ++page) {
        setBoth(pages, 0x7E, page, hostEntry(workRam + page * 0x1000));
        setBoth(pages, 0x7F, page, hostEntry(workRam + 0x10000 + page * 0x1000));
    }
}

static bool typeNeedsCommandCoprocessor(const System& sys) {
    return sys.cartridge.typeByte == 3 || sys.cartridge.typeByte == 5;
}

// Returns without touching the map when there is no image, or when the cartridge type needs the
// command coprocessor and none is fitted; the old map then stays in force.
void System::buildMemoryMap() {
    if (!romImage) return;
    const bool commandCoprocessor = typeNeedsCommandCoprocessor(*this);
    if (commandCoprocessor && !s_load.commandCoprocessorFitted) return;

    clearMemoryMap(pages);
    mapWorkRam();
    const uintptr_t scratch[2] = {hostEntry(pages.scratchRam), hostEntry(pages.scratchRam + 0x1000)};
    for (unsigned bank = 0; bank < 0x100; ++bank) {
        // Skipping $7E/$7F keeps the work RAM mapped there.
        if (bank == 0x7E || bank == 0x7F) continue;
        // `bank & 0x7F` makes $80-$FF mirror $00-$7F. For example, bank $81 page 8 reads image
        // offset 0x8000, the same as bank $01.
        for (unsigned page = 8; page < 16; ++page) setRom(pages, bank, page, romEntry(loRomOffset(bank & 0x7F, page)));
        if (isSystemBank(bank)) {
            setBoth(pages, bank, 6, scratch[0]);
            setBoth(pages, bank, 7, scratch[1]);
        } else if ((bank >= 0x70 && bank <= 0x7D) || (bank >= 0xF0 && bank <= 0xFD)) {
            for (unsigned page = 0; page < 8; ++page) setBoth(pages, bank, page, kPageCartRam32K);
        } else {
            // The remaining banks ($40-$6F, $C0-$EF, $FE, $FF) fill pages 0-5 from the 16
            // KiB-per-bank layout and keep scratch RAM at $6000-$7FFF.
            for (unsigned page = 0; page < 6; ++page) setRom(pages, bank, page, romEntry(stepRomOffset(bank & 0x3F, page)));
            setBoth(pages, bank, 6, scratch[0]);
            setBoth(pages, bank, 7, scratch[1]);
        }
    }

    // Laid over the base map. The coprocessor takes $6000-$7FFF of the system banks, and all of
    // $8000-$FFFF in $30-$3F only (not in $B0-$BF). The other banks swap their scratch pages for
    // ROM.
    if (commandCoprocessor) {
        for (unsigned bank = 0; bank < 0x100; ++bank) {
            if (bank == 0x7E || bank == 0x7F || (bank >= 0x70 && bank <= 0x7D) || (bank >= 0xF0 && bank <= 0xFD)) continue;
            if (isSystemBank(bank)) {
                setBoth(pages, bank, 6, kPageCommandCoprocessor);
                setBoth(pages, bank, 7, kPageCommandCoprocessor);
                if (bank >= 0x30 && bank <= 0x3F)
                    for (unsigned page = 8; page < 16; ++page) setBoth(pages, bank, page, kPageCommandCoprocessor);
            } else {
                for (unsigned page = 6; page < 8; ++page) setRom(pages, bank, page, romEntry(stepRomOffset(bank & 0x3F, page)));
            }
        }
    }

    // Banks $70-$71 are written last, so their 64 KiB RAM replaces the ROM and the 32 KiB RAM set
    // just before.
    if (s_load.graphicsCoprocessorFitted) {
        for (unsigned bank = 0x40; bank <= 0x7D; ++bank)
            for (unsigned page = 0; page < 16; ++page) setRom(pages, bank, page, romEntry(hiRomOffset(bank - 0x40, page)));
        for (unsigned bank = 0x72; bank <= 0x7D; ++bank)
            for (unsigned page = 0; page < 8; ++page) setBoth(pages, bank, page, kPageCartRam32K);
        for (unsigned bank = 0; bank < 0x100; ++bank) {
            if (!isSystemBank(bank)) continue;
            setBoth(pages, bank, 6, kPageCartRamFirst8K);
            setBoth(pages, bank, 7, kPageCartRamFirst8K);
        }
        for (unsigned bank = 0x70; bank <= 0x71; ++bank)
            for (unsigned page = 0; page < 16; ++page) setBoth(pages, bank, page, kPageCartRam64K);
    }

    // Applied last, so in the system banks it wins over scratch RAM, the command coprocessor and
    // the graphics coprocessor's RAM.
    if (s_load.coprocessor7F40Fitted) {
        for (unsigned bank = 0; bank < 0x100; ++bank) {
            if (!isSystemBank(bank)) continue;
            setBoth(pages, bank, 6, kPageCoprocessor7F40);
            setBoth(pages, bank, 7, kPageCoprocessor7F40);
        }
    }
}

void System::buildMemoryMap64K() {
    if (!romImage) return;
    const bool commandCoprocessor = typeNeedsCommandCoprocessor(*this);
    if (commandCoprocessor && !s_load.commandCoprocessorFitted) return;

    clearMemoryMap(pages);
    mapWorkRam();
    for (unsigned bank = 0; bank < 0x100; ++bank) {
        if (bank == 0x7E || bank == 0x7F) continue;
        const unsigned inBank = bank & 0x3F;
        if (isSystemBank(bank)) {
            // The system banks' upper half holds the upper half of the 64 KiB bank `bank & 0x3F`.
            // For example, bank $85 page 8 reads 0x58000, the same as bank $C5 page 8.
            for (unsigned page = 8; page < 16; ++page) setRom(pages, bank, page, romEntry(hiRomOffset(inBank, page)));
            // True for $30-$3F and $B0-$BF.
            if (inBank >= 0x30) {
                setBoth(pages, bank, 6, kPageCartRam8KAt6000);
                setBoth(pages, bank, 7, kPageCartRam8KAt6000);
            }
        } else {
            for (unsigned page = 0; page < 16; ++page) setRom(pages, bank, page, romEntry(hiRomOffset(inBank, page)));
        }
    }
    for (unsigned bank = 0; bank < 0x100; ++bank) {
        if (!isSystemBank(bank)) continue;
        const unsigned inBank = bank & 0x3F;
        if (commandCoprocessor && inBank < 0x30) {
            setBoth(pages, bank, 6, kPageCommandCoprocessor);
            setBoth(pages, bank, 7, kPageCommandCoprocessor);
        }
        // Covers every system bank except $30-$3F, and runs after the command coprocessor, so it
        // replaces the $B0-$BF cartridge RAM and, where both are fitted, the coprocessor.
        if (s_load.coprocessor7F40Fitted && (inBank < 0x30 || bank >= 0x80)) {
            setBoth(pages, bank, 6, kPageCoprocessor7F40);
            setBoth(pages, bank, 7, kPageCoprocessor7F40);
        }
    }
}

// Unlike the other builders, this one does no command-coprocessor check. Banks $40-$6F and $74-$7F
// fall in no branch, so they keep the cleared state or work RAM.
void System::buildMemoryMapChipKind3() {
    if (!romImage) return;
    clearMemoryMap(pages);
    mapWorkRam();
    for (unsigned bank = 0; bank < 0x100; ++bank) {
        if (isSystemBank(bank)) {
            setBoth(pages, bank, 6, kPageCartRam8KAt6000);
            setBoth(pages, bank, 7, kPageCartRam8KAt6000);
            for (unsigned page = 8; page < 16; ++page) setRom(pages, bank, page, romEntry(loRomOffset(bank & 0x3F, page)));
        } else if (bank >= 0x70 && bank <= 0x73) {
            for (unsigned page = 0; page < 16; ++page) setBoth(pages, bank, page, kPageCartRam32K);
        } else if (bank >= 0xC0) {
            for (unsigned page = 0; page < 16; ++page) setRom(pages, bank, page, romEntry(hiRomOffset(bank - 0xC0, page)));
        }
    }
}

void System::buildMemoryMapChipKind5() {
    if (!romImage) return;
    clearMemoryMap(pages);
    mapWorkRam();
    const uintptr_t scratch[2] = {hostEntry(pages.scratchRam), hostEntry(pages.scratchRam + 0x1000)};
    for (unsigned bank = 0; bank < 0x100; ++bank) {
        if (bank == 0x7E || bank == 0x7F) continue;
        if (isSystemBank(bank)) {
            setBoth(pages, bank, 6, scratch[0]);
            setBoth(pages, bank, 7, scratch[1]);
            for (unsigned page = 8; page < 16; ++page) setRom(pages, bank, page, romEntry(loRomOffset(bank & 0x3F, page)));
        } else if (bank < 0x7E) {
            for (unsigned page = 0; page < 6; ++page) setRom(pages, bank, page, romEntry(stepRomOffset(bank - 0x40, page)));
            setBoth(pages, bank, 6, scratch[0]);
            setBoth(pages, bank, 7, scratch[1]);
            for (unsigned page = 8; page < 16; ++page) setRom(pages, bank, page, romEntry(loRomOffset(bank - 0x40, page)));
        } else {
            for (unsigned page = 0; page < 16; ++page) setRom(pages, bank, page, romEntry(hiRomOffset(bank - 0xC0, page)));
            // Reads of $6000-$7FFF in $C0-$FF stay ROM, while writes go to the scratch RAM.
            pages.write[bank * kPagesPerBank + 6] = scratch[0];
            pages.write[bank * kPagesPerBank + 7] = scratch[1];
        }
    }
}

// Builds two tables: `pages` and kx1's own. mapWorkRam fills only `pages`, so kx1's table has no
// work RAM. Both tables keep the I/O pages that clearMemoryMap set, except page 3, which is
// replaced.
void System::buildMemoryMapAccelerator() {
    if (!romImage) return;
    clearMemoryMap(kx1.pages);
    clearMemoryMap(pages);
    mapWorkRam();
    PageTableBlock& own = kx1.pages;
    for (unsigned bank = 0; bank < 0x100; ++bank) {
        if (isSystemBank(bank)) {
            setBoth(pages, bank, 3, kPageAcceleratorIram);
            // In `pages` only page 3 gets an access time here; pages 6-7 keep the slow time from
            // clearMemoryMap.
            setTime(pages, bank, 3, kAccessAcceleratorIram);
            setBoth(pages, bank, 6, kPageAcceleratorRamWindow);
            setBoth(pages, bank, 7, kPageAcceleratorRamWindow);

            setBoth(own, bank, 0, kPageAcceleratorIram);
            setTime(own, bank, 0, kAccessAcceleratorIram);
            setBoth(own, bank, 3, kPageAcceleratorIram);
            setTime(own, bank, 3, kAccessAcceleratorIram);
            for (unsigned page = 6; page < 8; ++page) {
                setBoth(own, bank, page, kPageAcceleratorRamWindow);
                setTime(own, bank, page, kAccessAcceleratorRam);
            }
            for (unsigned page = 8; page < 16; ++page) {
                // One entry serves both tables. acceleratorRomBank(0x85) = 0x05 | 0x40 = 0x45,
                // giving offset 0x228000, past the first 2 MiB.
                const uintptr_t rom = romEntry(loRomOffset(acceleratorRomBank(bank), page));
                setRom(pages, bank, page, rom);
                setRom(own, bank, page, rom);
                setTime(own, bank, page, kAccessAcceleratorIram);
            }
        } else if (bank >= 0x40 && bank <= 0x43) {
            for (unsigned page = 0; page < 16; ++page) {
                setBoth(pages, bank, page, kPageCartRam256KWindow);
                setBoth(own, bank, page, kPageCartRam256KWindow);
                setTime(own, bank, page, kAccessAcceleratorRam);
            }
        } else if (bank >= 0x60 && bank <= 0x6F) {
            for (unsigned page = 0; page < 16; ++page) {
                setBoth(own, bank, page, kPageAcceleratorBitmap);
                setTime(own, bank, page, kAccessAcceleratorRam);
            }
        } else if (bank >= 0xC0) {
            for (unsigned page = 0; page < 16; ++page) {
                const uintptr_t rom = romEntry(hiRomOffset(bank - 0xC0, page));
                setRom(pages, bank, page, rom);
                setRom(own, bank, page, rom);
                setTime(own, bank, page, kAccessAcceleratorIram);
            }
        }
    }
}

}  // namespace KMRD
