// Family 4239: BG2's panel blanked and BG3's flipped tiles unflipped, each only on the exact screen.

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <string>

#include "emulator/titles/families/Family4239.h"
#include "emulator/titles/tests/FamilyCases.h"

namespace KMRD::testing {
namespace family4239_tests {

using Words = std::vector<uint16_t>;

// Where the screens lie (word addresses) and the map registers that put them there.
struct Layout {
    const char* name;
    uint16_t bg1, bg2First, bg2Right, bg3;
    void (*prepare)(System&);
};

void placeMaps(System& sys, uint8_t bg1, uint8_t bg2, uint8_t bg3) {
    sys.write8(0x00, 0x2107, bg1);
    sys.write8(0x00, 0x2108, bg2);
    sys.write8(0x00, 0x2109, bg3);
}
// BG2 64 entries wide at $0800 (right-hand screen $0C00), BG1 at $0000, BG3 at $1000.
void mapsInTheMiddle(System& sys) { placeMaps(sys, 0x00, 0x09, 0x10); }
// BG2 64 wide at the top of video RAM: its right-hand screen wraps round to $0000. BG1 at $0800.
void mapsAtTheTop(System& sys) { placeMaps(sys, 0x08, 0x7D, 0x10); }
// BG2 32 wide at $0800: the right-hand screen is the first one.
void narrowBg2(System& sys) { placeMaps(sys, 0x00, 0x08, 0x10); }

const Layout kMiddle = {"maps at $0000-$1000", 0x0000, 0x0800, 0x0C00, 0x1000, mapsInTheMiddle};
const Layout kTop = {"BG2 at the top of video RAM", 0x0800, 0x7C00, 0x0000, 0x1000, mapsAtTheTop};

constexpr uint16_t kFill = 0x0811;

uint16_t entry(uint16_t screen, int row, int column) { return uint16_t(screen + row * 32 + column); }

// What breaks the full match.
enum class Break { Nothing, Bg1Reference, Bg2Reference, Bg2FirstFill, Bg2RightFill };

// The panel rows of BG2's right-hand screen, columns `first` on: `fill` in columns 4-13, 0 in 14-21,
// the reference in 22-31 (`blanked`: 0 in 4-13).
std::vector<VramWords> rightPanelRows(const Layout& layout, bool blanked, Break broken) {
    std::vector<VramWords> rows;
    for (int row = 0; row < 10; ++row) {
        Words words(28, blanked ? 0 : kFill);
        std::fill(words.begin() + 10, words.begin() + 18, 0);
        std::copy_n(titles::family4239Bg2Reference.begin() + row * 10, 10, words.begin() + 18);
        if (broken == Break::Bg2Reference && row == 9) words[27] ^= 0x0001;
        if (broken == Break::Bg2RightFill && row == 4) words[6] = 0x0812;
        rows.push_back({entry(layout.bg2Right, 18 + row, 4), std::move(words)});
    }
    return rows;
}

TitleCase blankPanel(const std::string& name, const Layout& layout, Break broken, uint32_t at = 0xDA2B74) {
    static std::deque<std::string> names;  // the rows keep C strings
    names.push_back(name + " (" + layout.name + ")");
    Words bg1(titles::family4239Bg1Reference.begin(), titles::family4239Bg1Reference.end());
    if (broken == Break::Bg1Reference) bg1[1023] ^= 0x8000;
    std::vector<VramWords> vram = {{layout.bg1, bg1}};
    for (int row = 0; row < 10; ++row)
        vram.push_back({entry(layout.bg2First, 18 + row, 12),
                        Words(10, broken == Break::Bg2FirstFill && row == 0 ? 0x0810 : kFill)});
    const std::vector<VramWords> panel = rightPanelRows(layout, false, broken);
    vram.insert(vram.end(), panel.begin(), panel.end());
    const bool blanks = broken == Break::Nothing && at == 0xDA2B74;
    std::vector<VramWords> after = rightPanelRows(layout, blanks, broken);
    after.push_back({layout.bg1, bg1});
    return {.name = names.back().c_str(),
            .title = 4239,
            .map = TitleMap::Mapping21,
            .code = {{at, {0xE2, 0x00}}},
            .before = {.pc = at},
            .vram = std::move(vram),
            .prepare = layout.prepare,
            .expect = {.pc = at + 2},
            .expectVram = std::move(after)};
}

// BG3's first screen: its reference, with entry 1000 changed when `broken`.
Words bg3Screen(bool broken) {
    Words words(titles::family4239Bg3Reference.begin(), titles::family4239Bg3Reference.end());
    if (broken) words[1000] ^= 0x0004;
    return words;
}

Words unflipped(Words words) {
    std::replace(words.begin(), words.end(), uint16_t(0xA200), uint16_t(0x2200));
    std::replace(words.begin(), words.end(), uint16_t(0xE200), uint16_t(0x6200));
    return words;
}

TitleCase unflip(const char* name, uint32_t at, const Words& before, const Words& after) {
    return {.name = name,
            .title = 4239,
            .map = TitleMap::Mapping21,
            .code = {{at, {0xA9, 0x01}}},
            .before = {.pc = at, .p = test::kM8},
            .vram = {{0x1000, before}},
            .prepare = mapsInTheMiddle,
            .expect = {.a = 0x0001, .pc = at + 2},
            .expectVram = {{0x1000, after}}};
}

TEST(Family4239, Cases) {
    // The reference holds flipped tile $200 entries, so the repair has something to show.
    ASSERT_NE(std::count(titles::family4239Bg3Reference.begin(), titles::family4239Bg3Reference.end(), 0xA200), 0);
    ASSERT_NE(std::count(titles::family4239Bg3Reference.begin(), titles::family4239Bg3Reference.end(), 0xE200), 0);
    std::vector<TitleCase> cases;
    for (const Layout* layout : {&kMiddle, &kTop}) {
        cases.push_back(blankPanel("a full match blanks the panel", *layout, Break::Nothing));
        cases.push_back(blankPanel("one BG1 reference entry differs", *layout, Break::Bg1Reference));
        cases.push_back(blankPanel("one BG2 reference entry differs", *layout, Break::Bg2Reference));
    }
    cases.push_back(blankPanel("one entry of the first screen's $0811 run differs", kMiddle, Break::Bg2FirstFill));
    cases.push_back(blankPanel("one entry of the panel's $0811 run differs", kMiddle, Break::Bg2RightFill));
    cases.push_back(blankPanel("SEP in the mirror bank $5A (24-bit form)", kMiddle, Break::Nothing, 0x5A2B74));
    cases.push_back(blankPanel("SEP elsewhere", kMiddle, Break::Nothing, 0xDA2B76));
    cases.push_back(unflip("BG3 equal to its reference: $A200 and $E200 unflipped", 0xC21455, bg3Screen(false),
                           unflipped(bg3Screen(false))));
    cases.push_back(unflip("one BG3 entry differs: untouched", 0xC21455, bg3Screen(true), bg3Screen(true)));
    cases.push_back(unflip("LDA # elsewhere: untouched", 0xC21457, bg3Screen(false), bg3Screen(false)));
    runTitleCases(cases);
}

// With a 32-wide BG2 the right-hand screen is the first: its columns 4-13 and 12-21 must both hold
// $0811, so the panel is blanked only where the two runs overlap nothing else.
TEST(Family4239, NarrowBg2ReadsTheFirstScreenTwice) {
    Words row(28, kFill);
    std::copy_n(titles::family4239Bg2Reference.begin(), 10, row.begin() + 18);
    std::vector<VramWords> vram = {{0x0000, Words(titles::family4239Bg1Reference.begin(),
                                                  titles::family4239Bg1Reference.end())}};
    std::vector<VramWords> after;
    for (int r = 0; r < 10; ++r) {
        Words words = row;
        std::copy_n(titles::family4239Bg2Reference.begin() + r * 10, 10, words.begin() + 18);
        vram.push_back({entry(0x0800, 18 + r, 4), words});
        std::fill_n(words.begin(), 10, 0);
        after.push_back({entry(0x0800, 18 + r, 4), words});
    }
    runTitleCases({{.name = "32-wide BG2, both runs of $0811 in its one screen",
                    .title = 4239,
                    .map = TitleMap::Mapping21,
                    .code = {{0xDA2B74, {0xE2, 0x00}}},
                    .before = {.pc = 0xDA2B74},
                    .vram = vram,
                    .prepare = narrowBg2,
                    .expect = {.pc = 0xDA2B76},
                    .expectVram = after}});
}

TEST(Family4239, VariantsActAsTheDefaultAwayFromTheirTriggers) { expectVariantsDefaultEquivalent({4239}); }

}  // namespace family4239_tests
}  // namespace KMRD::testing
