#pragma once
// The family test kit: what every title family's tests stand on.
//
// A family adds, and nothing else:
//   - emulator/titles/families/tests/Family<N>Test.cpp: its case table, its default-equivalence check
//     and, where a whole program shows more, a cartridge test;
//   - optionally emulator/titles/families/tests/cartridges/<name>.s: a 64 KiB title image built with
//     tests/cartridges/title_image.inc (image_map, at). Every .s there is assembled with title64k.cfg
//     and reaches the tests as the path macro <NAME>_BIN (family4209.s: FAMILY4209_BIN);
//   - its game data of ours, emulator/titles/data/Family<N>Data.cpp, from which its fixtures are made.
// A cartridge test loads its image with TitleImageMachine and runs frames. An image whose load must
// apply the title's ROM patches is added in emulator/titles/CMakeLists.txt with
// add_title_cartridge(... CONFIG tests/cartridges/title64k.cfg PATCHED_FOR <title>) and loaded with
// RomPatchesOnLoad::Apply.
//
// A case table: one row per trigger that fires and per edge case. Each row gets a fresh load of the
// kit's blank image of its map, wrapped with the row's title and loaded through the emulator's own
// load (hook addresses, patch object and handler set as a game gets them; ROM patches are not applied,
// so a blank image of a patched title loads). Then:
//   1. the placements (24-bit bus addresses, so a trigger in any bank lands where the title's map puts
//      it) are written into the loaded image; two that share a byte, or one on no ROM or RAM, fail the
//      row;
//   2. work RAM, VRAM (through the ports) and CGRAM (through the port) are poked;
//   3. the registers are set, then `prepare` runs (hook state, the scan line, I/O shadow bytes);
//   4. the run: a number of instructions through the step slot (stepFunction), or instructions with
//      the line events until PBR:PC leaves a window or a scan line comes;
//   5. the expectations given are checked; a failing row prints its inputs and the actual values.
//
// Test helpers need names of their own (a family number in them): the test sources share compile
// batches.
//
//     TEST(Family4124, Cases) {
//         runTitleCases({
//             {.name = "the five bytes match", .title = 4124,
//              .code = {{0x02A513, {0xA9, 0x00}}},
//              .before = {.a = 0x0012, .pc = 0x02A513, .p = test::kM8},
//              .workRam = {{0x0010, {9, 0}}, {0x04C6, {3}}, {0x00B0, {0}}, {0x001C, {22}}},
//              .expect = {.a = 0x0052, .pc = 0x02A515}, .cycles = 2048},
//         });
//     }
//
// Registers: a register the row's `expect` leaves out must keep its value from before the run; a
// PBR:PC left out is not checked. Cycles count from the registers' setting to the run's end, the
// opcode fetch included; give them only for runs without line events (the line end winds the
// counter back).

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "emulator/cpu/System.h"
#include "emulator/cpu/tests/CpuHarness.h"

namespace KMRD::testing {

// The map of a title image (title_image.inc's image_map): where the console shows its bytes. The
// accelerator's (fitted by the title) is also that of chip kinds 3 and 5: banks $00-$BF as mapping 20,
// banks $C0-$FF whole.
enum class TitleMap : uint8_t { Mapping20, Mapping21, Accelerator };

// A run of bytes at a 24-bit bus address.
struct BusBytes {
    uint32_t address;
    std::vector<uint8_t> bytes;
};

// Bytes at an offset into the 128 KiB work RAM ($7E:0000 is 0, bank-0 $0000-$1FFF the same bytes).
struct WorkRamBytes {
    uint32_t offset;
    std::vector<uint8_t> bytes;
};

struct VramWords {
    uint16_t wordAddress;
    std::vector<uint16_t> words;
};

struct CgramColours {
    uint8_t index;
    std::vector<uint16_t> colours;
};

// A value of the System (a hook field) and what it must be; KMRD_HOOK_FIELD names a TitleHookState
// field.
struct HookValue {
    const char* name;
    int64_t (*read)(const System&);
    int64_t value;
};
#define KMRD_HOOK_FIELD(field, expected) \
    ::KMRD::testing::HookValue { #field, [](const ::KMRD::System& s) -> int64_t { return s.titleHooks.field; }, expected }

// How far a row runs. With a stop (`leaves` or `line`) instructions run with the line events, at most
// `limit` of them; a run that never stops fails the row.
struct RunLength {
    int instructions = 1;
    std::optional<uint32_t> first{}, last{};  // the window of PBR:PC the run stays in
    std::optional<int> line{};                // the scan line at which it stops
};
inline RunLength instructions(int count) { return {.instructions = count}; }
inline RunLength untilLeaves(uint32_t first, uint32_t last, int limit = 100000) {
    return {.instructions = limit, .first = first, .last = last};
}
inline RunLength untilLine(int line, int limit = 100000) { return {.instructions = limit, .line = line}; }

// Expected registers (see the header comment for what a left-out one means).
struct RegistersAfter {
    std::optional<uint16_t> a{}, x{}, y{}, d{}, s{};
    std::optional<uint8_t> dbr{};
    std::optional<uint32_t> pc{};  // PBR:PC, 24-bit
    std::optional<uint8_t> p{};    // packed
    std::optional<uint8_t> e{};
};

struct TitleCase {
    const char* name = "";
    uint16_t title = 0;
    TitleMap map = TitleMap::Mapping20;
    uint8_t chipKind = 0;                   // of the image header; 0: the title decides
    std::vector<BusBytes> code{};           // placements
    test::CpuRegisters before{};            // registers and flags (CpuHarness.h); pc is PBR:PC
    std::vector<WorkRamBytes> workRam{};
    std::vector<VramWords> vram{};
    std::vector<CgramColours> cgram{};
    void (*prepare)(System&) = nullptr;     // last, after the registers
    RunLength run{};

    RegistersAfter expect{};
    std::optional<int32_t> cycles{};
    std::optional<int> line{};  // the scan line the run ends on
    // Bytes at bus addresses: ROM and RAM as the host memory holds them; on the I/O pages of bank 0
    // ($2000-$7FFF) the last byte the bus wrote there.
    std::vector<BusBytes> memory{};
    std::vector<CgramColours> expectCgram{};  // the raw colours; the two maths copies must follow them
    std::vector<VramWords> expectVram{};
    std::vector<HookValue> hooks{};
};

// A row name built at run time, kept for the life of the process: the rows hold C strings.
const char* rowName(const std::string& name);

// Runs every row as the header comment says; each failing row fails the running test once.
void runTitleCases(std::initializer_list<TitleCase> cases);
void runTitleCases(const std::vector<TitleCase>& cases);

// Every variant of the titles, as the title table lists them, acts as its opcode's default handler
// away from its triggers (expectDefaultEquivalent).
void expectVariantsDefaultEquivalent(std::initializer_list<uint16_t> titles);

// Whether a load applies the title's ROM patches. A title image carries none of the bytes they
// compare (unless built for them), so the kit skips them.
enum class RomPatchesOnLoad : uint8_t { Skip, Apply };

struct TitleImageSetup {
    uint16_t title = 0;
    TitleMap map = TitleMap::Mapping20;
    uint8_t chipKind = 0;  // 0: the title decides
    RomPatchesOnLoad patches = RomPatchesOnLoad::Skip;
};

// A title image (an assembled image of title_image.inc, raw) loaded through the emulator's load, with
// the title, mapping and chip kind in the image header. It is the process's console until it is
// destroyed; one lives at a time.
class TitleImageMachine {
public:
    TitleImageMachine(const std::vector<uint8_t>& rom, const TitleImageSetup& setup);
    ~TitleImageMachine();
    TitleImageMachine(const TitleImageMachine&) = delete;
    TitleImageMachine& operator=(const TitleImageMachine&) = delete;

    // 0 when loaded, else the load's status.
    int32_t status() const { return status_; }
    System& system();
    // Frames through the emulator object until `done` holds, at most `limit`: the number run, or -1.
    int runFramesUntil(const std::function<bool()>& done, int limit);

private:
    int32_t status_ = -1;
};

// An assembled image, read from a path given relative to the test program (a <NAME>_BIN macro); empty
// when it cannot be read.
std::vector<uint8_t> readTitleImage(const char* relativePath);

// The title's handlers for a cartridge run; with `stubOpcode`, that opcode's variant is replaced by the
// console's own instruction (the run that shows what the title's code changes).
void useTitleHandlers(uint16_t title, std::optional<uint8_t> stubOpcode = std::nullopt);

// Runs a loaded family cartridge until its set-up ends (it sets work-RAM byte 0 to 1), then two whole
// frames, so the newest exported frame shows the picture it set up; false when the set-up never ended.
bool showSetUpPicture(TitleImageMachine& machine);

}  // namespace KMRD::testing
