// Family 4361 (accelerator cartridges): the palette blend and jump, the direct-page redirect, the skipped load and the palette
// replacement, for its three titles.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "emulator/titles/families/Family4361.h"
#include "emulator/titles/families/TitleColour.h"
#include "emulator/titles/tests/FamilyCases.h"

namespace KMRD::testing {
namespace family4361_tests {

using test::kFlagN;
using test::kFlagZ;
using test::kM8;

// Turns colours into little-endian byte pairs, two bytes per colour in order, as the palettes sit
// in work RAM.
std::vector<uint8_t> bytesOfColours(const std::vector<uint16_t>& colours) {
    std::vector<uint8_t> bytes;
    for (const uint16_t c : colours) bytes.insert(bytes.end(), {uint8_t(c), uint8_t(c >> 8)});
    return bytes;
}

// The family's signature palette as bytes: 14 colours, 28 bytes. Work RAM $0324 must match it
// exactly for the blend and the replacement to happen.
const std::vector<uint8_t> kSignature(titles::family4361Signature.begin(), titles::family4361Signature.end());
// 14 white colours, the same length as the signature. These fill the second palette at $0404, or a
// game palette that is not the signature.
const std::vector<uint8_t> kWhite = bytesOfColours(std::vector<uint16_t>(14, 0x7FFF));

// The signature blended 0.6 toward white: colour 0 ($0000) is (19, 19, 19) = $4E73 by hand
// (0 + 31 x 0.6 = 18.6, + 0.5 = 19.1), white stays white.
std::vector<uint8_t> blendedTowardWhite() {
    std::vector<uint16_t> colours;
    for (size_t k = 0; k < 14; ++k) {
        // Reads colour k from the signature, low byte first.
        const uint16_t c = uint16_t(kSignature[2 * k] | kSignature[2 * k + 1] << 8);
        // The factor is 0.6 held as a float and widened to double, so the expected colours use the
        // same factor the blend uses.
        colours.push_back(titles::blendColour(c, 0x7FFF, 0.6000000238418579));
    }
    // Guards the hand values above: if the blend or the signature changes, this fails before any
    // row runs.
    EXPECT_EQ(colours[0], 0x4E73);
    EXPECT_EQ(colours[13], 0x7FFF);
    return bytesOfColours(colours);
}

// LDX #$1234 at `at` over the two palettes: X loaded and on to the next instruction, or the blend's
// jump to $B7C2 in the same bank with X kept.
TitleCase blendSite(const std::string& name, uint16_t title, uint32_t at, std::vector<uint8_t> game,
                    std::vector<uint8_t> second, bool jumps, std::vector<uint8_t> gameAfter,
                    std::vector<uint8_t> secondAfter) {
    // On a jump the LDX never executes, so X keeps $5555. The target keeps the bank of `at`:
    // $82:B7B2 goes to $82:B7C2.
    return {.name = rowName(name),
            .title = title,
            .map = TitleMap::Accelerator,
            .code = {{at, {0xA2, 0x34, 0x12}}},
            .before = {.x = 0x5555, .pc = at},
            .workRam = {{0x0324, std::move(game)}, {0x0404, std::move(second)}},
            .expect = {.x = jumps ? 0x5555 : 0x1234, .pc = jumps ? (at & 0xFF0000) | 0xB7C2 : at + 3},
            .memory = {{0x7E0324, std::move(gameAfter)}, {0x7E0404, std::move(secondAfter)}}};
}

// LDA #$80 (8-bit A $12) at `at` with the bank-0 byte at D + 2 ($0042): loaded, or PC to `jumpTo`
// with A and the flags untouched.
TitleCase redirect(const std::string& name, uint16_t title, uint32_t at, uint8_t directByte, std::optional<uint32_t> jumpTo) {
    // With 8-bit A, a real load turns $12 into $80, setting N and clearing Z. A redirect skips the
    // load, so A stays $12 and the Z flag set beforehand survives.
    return {.name = rowName(name),
            .title = title,
            .map = TitleMap::Accelerator,
            .code = {{at, {0xA9, 0x80}}},
            .before = {.a = 0x0012, .d = 0x0040, .pc = at, .p = kM8 | kFlagZ},
            .workRam = {{0x0042, {directByte}}},
            .expect = {.a = jumpTo ? 0x0012 : 0x0080, .pc = jumpTo ? *jumpTo : at + 2,
                       .p = uint8_t(jumpTo ? kM8 | kFlagZ : kM8 | kFlagN)}};
}

// SEP #$20 at `at` over the game palette: the replacement at $0404 or the second palette kept.
TitleCase replaceSite(const std::string& name, uint16_t title, uint32_t at, std::vector<uint8_t> game, bool replaced) {
    // The expected contents of $0404 when the replacement happens, converted to bytes for the
    // memory check.
    const std::vector<uint16_t> replacement(titles::family4361Replacement.begin(), titles::family4361Replacement.end());
    // The game palette at $0324 is never changed. Only $0404, which starts white, receives the
    // replacement.
    return {.name = rowName(name),
            .title = title,
            .map = TitleMap::Accelerator,
            .code = {{at, {0xE2, 0x20}}},
            .before = {.pc = at},
            .workRam = {{0x0324, game}, {0x0404, kWhite}},
            .expect = {.pc = at + 2, .p = kM8},
            .memory = {{0x7E0324, game}, {0x7E0404, replaced ? bytesOfColours(replacement) : kWhite}}};
}

// The blend, mirror-bank, shared-redirect and replacement rows repeat for each of the three
// titles. The rows after the loop cover the redirect sites that differ between titles.
TEST(Family4361, Cases) {
    const std::vector<uint8_t> blended = blendedTowardWhite();
    std::vector<uint8_t> offByOne = kSignature;
    // Flips the low bit of byte 27, the high byte of the last colour. The palette then differs
    // from the signature in exactly one byte.
    offByOne[27] ^= 0x01;
    std::vector<TitleCase> cases;
    for (const uint16_t title : {4361, 4362, 4373}) {
        const std::string t = "title " + std::to_string(title) + ": ";
        cases.push_back(blendSite(t + "the signature: blended, copied, to $B7C2", title, 0x02B7B2, kSignature, kWhite,
                                  true, blended, blended));
        cases.push_back(blendSite(t + "in the mirror bank $82", title, 0x82B7B2, kSignature, kWhite, true, blended,
                                  blended));
        cases.push_back(blendSite(t + "one signature byte off: X loaded, palettes kept", title, 0x02B7B2, offByOne,
                                  kWhite, false, offByOne, kWhite));
        // When the second palette already equals the signature, both palettes stay as they are,
        // but the LDX is still replaced by the jump to $B7C2.
        cases.push_back(blendSite(t + "identical palettes: kept, still to $B7C2", title, 0x02B7B2, kSignature,
                                  kSignature, true, kSignature, kSignature));
        // Bank 3 has the same offset but is not the site, so the LDX runs as a plain load.
        cases.push_back(blendSite(t + "the LDX elsewhere: loaded", title, 0x03B7B2, kSignature, kWhite, false,
                                  kSignature, kWhite));
        cases.push_back(redirect(t + "LDA # at $04:A79E: on at $A7B3, A kept", title, 0x04A79E, 0, 0x04A7B3));
        cases.push_back(redirect(t + "LDA # at $84:A79E: on at $84:A7B3", title, 0x84A79E, 0, 0x84A7B3));
        cases.push_back(replaceSite(t + "SEP at $02:B7DC, the signature: replaced", title, 0x02B7DC, kSignature, true));
        cases.push_back(replaceSite(t + "SEP at $02:B7DC, one byte off: kept", title, 0x02B7DC, offByOne, false));
    }
    // Title 4361's own site at $BEA0 redirects to $BEB3 with 4 or 16 at D + 2, in bank 0 or its
    // mirror $80, but not with 5.
    cases.push_back(redirect("4361: D + 2 holds 5: loaded", 4361, 0x00BEA0, 5, {}));
    cases.push_back(redirect("4361: D + 2 holds 4: to $BEB3", 4361, 0x00BEA0, 4, 0x00BEB3));
    cases.push_back(redirect("4361: D + 2 holds 16: to $BEB3", 4361, 0x80BEA0, 16, 0x80BEB3));
    cases.push_back(redirect("4361: at 4362's site: loaded", 4361, 0x00BE9E, 16, {}));
    // Title 4362's site is $BE9E, leading to $BEB1. Each title ignores the other's site, and 4373
    // redirects at neither.
    cases.push_back(redirect("4362: D + 2 holds 16: to $BEB1", 4362, 0x00BE9E, 16, 0x00BEB1));
    cases.push_back(redirect("4362: D + 2 holds 0: loaded", 4362, 0x00BE9E, 0, {}));
    cases.push_back(redirect("4373: 4361's site with 16: loaded", 4373, 0x00BEA0, 16, {}));
    cases.push_back(redirect("4373: 4362's site with 16: loaded", 4373, 0x00BE9E, 16, {}));
    runTitleCases(cases);
}

// Title 4373 stores no redirect addresses: both 0, and an LDA # at $00:0000 runs as loaded.
TEST(Family4361, Title4373HasNoRedirect) {
    // Title 4373's redirect addresses are both 0, so a zero site must not match: an LDA # run at
    // address 0 with 16 at D + 2 still loads $80.
    runTitleCases({{.name = "4373: LDA # at $7E:0000 (bank-0 $0000) with 16 at D + 2",
                    .title = 4373,
                    .map = TitleMap::Accelerator,
                    .before = {.a = 0x0012, .d = 0x0040, .pc = 0x000000, .p = kM8},
                    .workRam = {{0x0000, {0xA9, 0x80}}, {0x0042, {16}}},
                    .expect = {.a = 0x0080, .pc = 0x000002, .p = kM8 | kFlagN}}});
    // Confirms the zero addresses, so the case above really tests a zero site.
    EXPECT_EQ(titles::addr4361_redirectSite, 0u);
    EXPECT_EQ(titles::addr4361_redirectTarget, 0u);
}

// Each title of the family must behave exactly as the default handling everywhere except at its
// trigger sites.
TEST(Family4361, VariantsActAsTheDefaultAwayFromTheirTriggers) { expectVariantsDefaultEquivalent({4361, 4362, 4373}); }

}  // namespace family4361_tests
}  // namespace KMRD::testing
