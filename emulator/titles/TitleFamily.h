#pragma once
// A title family: the per-title code that several titles share, named by its first title. Each family
// lives in files of its own, emulator/titles/families/Family<N>.h and Family<N>.cpp (more .cpp files
// there when it is large; CMake collects them), and joins the build by one line in TitleFamilies.inc.
// It is made of:
//
// - Hook addresses (`TitleHookAddresses`): namespace-scope `inline uint32_t addr<N>_<role>` in the
//   family's header, in KMRD::titles. 24-bit game addresses (bank in bits 16-23), or a work-RAM
//   offset, a colour word or a count. The family's address setters store them at every load, for the
//   loaded title only; they are never saved. The setters of titles 4245 and 4247, 4316 and 4318, and
//   4363 and 4365 are setTitleHookAddresses4245, setTitleHookAddresses4316 and setTitleHookAddresses4363.
// - Hook state (`TitleHookState`): `t<N>_<role>` fields of the System record (TitleHookState.h),
//   zero at load and kept over a reset.
// - Hooks: free functions of KMRD::titles, named as the game's code names them
//   (`int n4124_PatchAOnRamState(CPU& cpu)`, `int nTMV_CharWrite(CPU& cpu)`; some take a small int as
//   well). A nonzero result means the hook did the whole instruction (registers, flags, PC past the
//   operand) and the variant returns at once.
// - Variant bodies: one always-inline function per (family, opcode), templated on the title. It tests
//   its trigger (Triggers.h: at24, at23, at22) and further conditions, acts, and runs
//   defaultBody<0xXX> (emulator/cpu/DefaultBodies.h) on the default path. It reads the family's
//   addr<N>_<role> instead of testing the title number; the template argument only serves the titles
//   of a family whose code differs (`if constexpr (Title == 4242)`).
// - Variants and steps: KMRD_TITLE_VARIANT and KMRD_TITLE_STEP define the member specialisations
//   CPU::doXX<N>() and CPU::step<N>() as the body for one title.
// - The descriptor `extern const TitleFamily kTitleFamily<N>`: its registrar, which registers the
//   family's variant and step rows (registerVariants, registerSteps) and installs its picture-unit
//   hooks, and its address rows.
//
// Family 4124 (titles 4124-4128, LDA # at one address each) written so:
//
//     // Family4124.h
//     namespace KMRD::titles {
//     inline uint32_t addr4124_hook;
//     int n4124_PatchAOnRamState(CPU& cpu);
//     }
//
//     // Family4124.cpp
//     namespace KMRD::titles::family4124 {
//     template <unsigned Title>
//     KMRD_VARIANT_BODY loadImmediate(CPU& cpu) {
//         if (at23(cpu, addr4124_hook) && n4124_PatchAOnRamState(cpu)) return;
//         defaultBody<0xA9>(cpu);
//     }
//     void storeAddresses(uint16_t title) { addr4124_hook = title == 4125 ? 0x02A506 : ...; }
//     }  // namespace KMRD::titles::family4124
//
//     KMRD_TITLE_VARIANT(A9, 4124, KMRD::titles::family4124::loadImmediate)
//     ...one line for each of 4125-4128
//
//     namespace KMRD::titles {
//     namespace family4124 {
//     constexpr TitleVariantRow kVariants[] = {KMRD_VARIANT_ROW(A9, 4124), ...};
//     constexpr TitleAddressRow kAddresses[] = {{4124, 4128, storeAddresses}};
//     void registerFamily() { registerVariants(kVariants); }
//     }  // namespace family4124
//     extern const TitleFamily kTitleFamily4124 = {family4124::registerFamily, family4124::kAddresses};
//     }  // namespace KMRD::titles
//
// and the line KMRD_TITLE_FAMILY(4124) in TitleFamilies.inc. A family's file-local names live in its
// own namespace (family4124), not an unnamed one: the library's sources share compile batches. Its
// tests are a case table of the family test kit (emulator/titles/tests/FamilyCases.h).

#include <cstdint>
#include <span>

#include "emulator/cpu/DefaultBodies.h"
#include "emulator/cpu/TitleTable.h"
#include "emulator/titles/Triggers.h"

namespace KMRD::titles {

// One registered opcode variant, and one step function.
struct TitleVariantRow {
    uint16_t title;
    uint8_t opcode;
    CpuHandler handler;
};

struct TitleStepRow {
    uint16_t title;
    CpuHandler step;
};

// The hook addresses of the titles first-last: `store` writes them for the loaded title.
struct TitleAddressRow {
    uint16_t firstTitle;
    uint16_t lastTitle;
    void (*store)(uint16_t title);
};

struct TitleFamily {
    void (*registerHandlers)();                   // once per process
    std::span<const TitleAddressRow> addresses;   // at every load
};

// Register the rows. A slot the title table does not list is refused and reported on the error
// stream; the result is the number of refused rows.
int registerVariants(std::span<const TitleVariantRow> rows);
int registerSteps(std::span<const TitleStepRow> rows);

}  // namespace KMRD::titles

// The body of a variant or step: always in line in the function that the dispatch table calls.
#define KMRD_VARIANT_BODY [[gnu::always_inline]] inline void

// CPU::do<opcode><title>() runs body<title>(cpu). `opcode` is two upper-case hex digits; used at
// global or KMRD namespace scope, before the rows that name the variant.
#define KMRD_TITLE_VARIANT(opcode, title, body) \
    template <>                                 \
    void ::KMRD::CPU65816<::KMRD::System>::do##opcode<title##u>() { body<title##u>(*this); }

// CPU::step<title>() runs body<title>(cpu).
#define KMRD_TITLE_STEP(title, body) \
    template <>                      \
    void ::KMRD::CPU65816<::KMRD::System>::step<title##u>() { body<title##u>(*this); }

// The registry rows of a variant and of a step defined by the macros above.
#define KMRD_VARIANT_ROW(opcode, title) \
    ::KMRD::titles::TitleVariantRow { title, 0x##opcode, &::KMRD::CPU65816<::KMRD::System>::do##opcode<title##u> }
#define KMRD_STEP_ROW(title) \
    ::KMRD::titles::TitleStepRow { title, &::KMRD::CPU65816<::KMRD::System>::step<title##u> }
