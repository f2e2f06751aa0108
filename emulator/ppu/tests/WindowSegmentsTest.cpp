// Every window record against a per-pixel mask computed from the rule: masked = the enabled windows
// (each inverted as selected) combined by the logic; shape = its complement; layers are further
// limited by the colour window where their window-layer bit is set.
#include <vector>

#include <gtest/gtest.h>

#include "emulator/ppu/KPPU.h"
#include "emulator/ppu/tests/PpuTestSupport.h"

namespace KMRD::test {
namespace {

// Inclusive pixel edges of window 1 and window 2. A left edge above the right edge, such as 16 and
// 15, gives an empty window.
struct Edges {
    int left1, right1, left2, right2;
};

// Select bit 0 inverts window 1, bit 1 enables it, bit 2 inverts window 2 and bit 3 enables it.
// Logic 0 to 3 joins two enabled windows by OR, AND, XOR and XNOR. The result is true where the
// pixel is not masked, which is everywhere when neither window is on.
bool userShapeAt(const Edges& e, int select, int logic, int x) {
    const bool on1 = select & 2, on2 = select & 8;
    const bool w1 = (x >= e.left1 && x <= e.right1) != bool(select & 1);
    const bool w2 = (x >= e.left2 && x <= e.right2) != bool(select & 4);
    bool masked = false;
    if (on1 && on2) {
        switch (logic) {
        case 0: masked = w1 || w2; break;
        case 1: masked = w1 && w2; break;
        case 2: masked = w1 != w2; break;
        default: masked = w1 == w2; break;
        }
    } else if (on1) {
        masked = w1;
    } else if (on2) {
        masked = w2;
    }
    return !masked;
}

// The runs of a per-pixel mask as {first, last} pairs.
std::vector<std::pair<int, int>> runs(const bool (&mask)[256]) {
    // Collects each maximal run of true pixels as an inclusive {first, last} pair, then skips x to
    // the run's end.
    std::vector<std::pair<int, int>> out;
    for (int x = 0; x < 256; ++x) {
        if (!mask[x]) continue;
        int end = x;
        while (end + 1 < 256 && mask[end + 1]) ++end;
        out.emplace_back(x, end);
        x = end;
    }
    return out;
}

::testing::AssertionResult sameSegments(const uint8_t* record, const bool (&mask)[256]) {
    // A record keeps its run count in byte 1 and up to three {first, last} pairs from byte 2. A
    // rule that yields more than three runs fails at once, since the record cannot be compared
    // against it.
    const auto expected = runs(mask);
    if (expected.size() > 3) return ::testing::AssertionFailure() << "the rule gives " << expected.size() << " runs";
    if (record[1] != expected.size())
        return ::testing::AssertionFailure() << "count " << int(record[1]) << ", expected " << expected.size();
    for (size_t i = 0; i < expected.size(); ++i)
        if (record[2 + 2 * i] != expected[i].first || record[3 + 2 * i] != expected[i].second)
            return ::testing::AssertionFailure()
                   << "segment " << i << " [" << int(record[2 + 2 * i]) << ", " << int(record[3 + 2 * i])
                   << "], expected [" << expected[i].first << ", " << expected[i].second << "]";
    return ::testing::AssertionSuccess();
}

// Goes through 7^4 edge sets, 16 selects and 4 logics, 153,664 settings, each checked for both
// screens, the colour window and all five layer windows.
TEST(WindowSegmentsBruteforce, EveryRecordEqualsThePixelRule) {
    auto owner = makePoweredOn();
    KPPU& k = owner->ppu;
    // The values include 0 and 255 and neighbouring pairs, so windows of one pixel, full width,
    // crossed edges and adjacent runs all appear.
    const int values[] = {0, 1, 15, 16, 128, 254, 255};
    k.mainScreen.nWindowLayers = 0x1F;
    // 0x0B limits users 0, 1 and 3 on the sub screen, so unlimited layers are checked too. The
    // main screen limits all five.
    k.subScreen.nWindowLayers = 0x0B;
    int config = 0;
    for (int l1 : values)
        for (int r1 : values)
            for (int l2 : values)
                for (int r2 : values) {
                    const Edges e{l1, r1, l2, r2};
                    k.aWindowEdge[0] = uint8_t(l1), k.aWindowEdge[1] = uint8_t(r1);
                    k.aWindowEdge[2] = uint8_t(l2), k.aWindowEdge[3] = uint8_t(r2);
                    for (int select = 0; select < 16; ++select)
                        for (int logic = 0; logic < 4; ++logic, ++config) {
                            // Five users share one setting; the colour window takes another.
                            const int colourSelect = (select * 7 + 3) & 15, colourLogic = logic ^ 1;
                            // nWindowSel holds four bits per user at 4 x u and the colour window's
                            // at bit 20. nWindowLogic holds two bits per user at 2 x u and the
                            // colour window's at bit 10. For example, select 1 gives the colour
                            // window (7 + 3) & 15 = 10.
                            k.nWindowSel = 0;
                            k.nWindowLogic = 0;
                            for (int u = 0; u < 5; ++u) {
                                k.nWindowSel |= uint32_t(select) << (4 * u);
                                k.nWindowLogic |= uint16_t(logic << (2 * u));
                            }
                            k.nWindowSel |= uint32_t(colourSelect) << 20;
                            k.nWindowLogic |= uint16_t(colourLogic << 10);
                            // The low four bits of config run through all 16 pairs of main and sub
                            // colour-window modes as the settings go by.
                            k.mainScreen.nColourWindowMode = uint8_t(config & 3);
                            k.subScreen.nColourWindowMode = uint8_t((config >> 2) & 3);
                            KPPU::updateWindows(k);

                            for (KPPU::ScreenState* screen : {&k.subScreen, &k.mainScreen}) {
                                bool colour[256], layer[256];
                                for (int x = 0; x < 256; ++x) {
                                    const bool c = userShapeAt(e, colourSelect, colourLogic, x);
                                    const int mode = screen->nColourWindowMode;
                                    // Mode 0 allows every pixel, mode 1 only pixels outside the
                                    // colour shape, mode 2 only pixels inside it, and mode 3 none.
                                    colour[x] = mode == 0 ? true : mode == 1 ? !c : mode == 2 ? c : false;
                                }
                                ASSERT_TRUE(sameSegments(screen->aColourWindow, colour))
                                    << "edges " << l1 << "," << r1 << "," << l2 << "," << r2 << " colour select "
                                    << colourSelect << " logic " << colourLogic;
                                for (int u = 0; u < 5; ++u) {
                                    const bool limited = (screen->nWindowLayers >> u) & 1;
                                    for (int x = 0; x < 256; ++x)
                                        layer[x] = colour[x] && (!limited || userShapeAt(e, select, logic, x));
                                    ASSERT_TRUE(sameSegments(screen->aLayerWindow[u], layer))
                                        << "edges " << l1 << "," << r1 << "," << l2 << "," << r2 << " select "
                                        << select << " logic " << logic << " user " << u;
                                }
                            }
                        }
                }
}

} // namespace
} // namespace KMRD::test
