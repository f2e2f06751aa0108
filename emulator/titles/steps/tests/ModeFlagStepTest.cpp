// Titles 4271-4275: the mode flags by the address of the instruction about to run.

#include <iterator>

#include "emulator/titles/steps/tests/StepRig.h"

namespace KMRD {
namespace {

// The eight bytes of the group: scene, filter, hold, two spares, data index, two spares.
struct ModeGroup {
    uint8_t scene, filter, hold, spareA0, spareA1, dataIndex, spareB0, spareB1;
    bool operator==(const ModeGroup&) const = default;
};

ModeGroup groupOf(const System& sys) {
    const TitleHookState& h = sys.titleHooks;
    return {h.t4271_flashScene, h.t4271_filterOn,   h.t4271_flashHold, h.t4271_spareA[0],
            h.t4271_spareA[1],  h.t4271_dataIndex, h.t4271_spareB[0], h.t4271_spareB[1]};
}

void setGroup(System& sys, const ModeGroup& g) {
    TitleHookState& h = sys.titleHooks;
    h.t4271_flashScene = g.scene;
    h.t4271_filterOn = g.filter;
    h.t4271_flashHold = g.hold;
    h.t4271_spareA[0] = g.spareA0;
    h.t4271_spareA[1] = g.spareA1;
    h.t4271_dataIndex = g.dataIndex;
    h.t4271_spareB[0] = g.spareB0;
    h.t4271_spareB[1] = g.spareB1;
}

std::ostream& operator<<(std::ostream& out, const ModeGroup& g) {
    return out << "scene " << int(g.scene) << " filter " << int(g.filter) << " hold " << int(g.hold) << " index "
               << int(g.dataIndex) << " spares " << int(g.spareA0) << ',' << int(g.spareA1) << ',' << int(g.spareB0)
               << ',' << int(g.spareB1);
}

struct ModeRow {
    uint32_t address;
    ModeGroup before;
    uint8_t workRamE694;
    ModeGroup after;
};

const ModeRow kModeRows[] = {
    // The whole group cleared at $C1:0010.
    {0xC10010, {1, 1, 1, 4, 5, 9, 6, 7}, 0, {0, 0, 0, 0, 0, 0, 0, 0}},
    // Scene on at $00:8988 or $C0:8988 while off; nothing when it is on already.
    {0x008988, {0, 1, 1, 0, 0, 9, 0, 0}, 0, {1, 0, 0, 0, 0, 9, 0, 0}},
    {0xC08988, {0, 1, 1, 0, 0, 9, 0, 0}, 0, {1, 0, 0, 0, 0, 9, 0, 0}},
    {0x008988, {1, 1, 1, 0, 0, 9, 0, 0}, 0, {1, 1, 1, 0, 0, 9, 0, 0}},
    {0x808988, {0, 1, 1, 0, 0, 9, 0, 0}, 0, {0, 1, 1, 0, 0, 9, 0, 0}},  // another bank
    // Scene off at its four addresses while on.
    {0xC089EE, {1, 1, 1, 0, 0, 9, 0, 0}, 0, {0, 0, 0, 0, 0, 9, 0, 0}},
    {0x0089EE, {1, 1, 1, 0, 0, 9, 0, 0}, 0, {0, 0, 0, 0, 0, 9, 0, 0}},
    {0x01FD54, {1, 0, 1, 0, 0, 9, 0, 0}, 0, {0, 0, 0, 0, 0, 9, 0, 0}},
    {0xC1FD54, {1, 1, 0, 0, 0, 9, 0, 0}, 0, {0, 0, 0, 0, 0, 9, 0, 0}},
    {0x01FD54, {0, 1, 1, 0, 0, 9, 0, 0}, 0, {0, 1, 1, 0, 0, 9, 0, 0}},
    // A restored scene flag of 2 is neither off nor on.
    {0x008988, {2, 1, 1, 0, 0, 9, 0, 0}, 0, {2, 1, 1, 0, 0, 9, 0, 0}},
    {0x0089EE, {2, 1, 1, 0, 0, 9, 0, 0}, 0, {2, 1, 1, 0, 0, 9, 0, 0}},
    // Filter on at $01:ED46 (the data index restarts), off at $01:ED5A.
    {0x01ED46, {1, 0, 1, 0, 0, 9, 0, 0}, 0, {0, 1, 0, 0, 0, 0, 0, 0}},
    {0x01ED46, {1, 1, 1, 0, 0, 9, 0, 0}, 0, {1, 1, 1, 0, 0, 9, 0, 0}},
    {0x01ED5A, {1, 1, 1, 0, 0, 9, 0, 0}, 0, {0, 0, 0, 0, 0, 9, 0, 0}},
    {0x01ED5A, {1, 0, 1, 0, 0, 9, 0, 0}, 0, {1, 0, 1, 0, 0, 9, 0, 0}},
    // Hold on at $C2:93A9 with $7E:E694 = 11, off at $C2:9575 with 15.
    {0xC293A9, {1, 1, 0, 0, 0, 9, 0, 0}, 11, {0, 0, 1, 0, 0, 9, 0, 0}},
    {0xC293A9, {1, 1, 0, 0, 0, 9, 0, 0}, 12, {1, 1, 0, 0, 0, 9, 0, 0}},
    {0xC29575, {1, 1, 1, 0, 0, 9, 0, 0}, 15, {0, 0, 0, 0, 0, 9, 0, 0}},
    {0xC29575, {1, 1, 1, 0, 0, 9, 0, 0}, 11, {1, 1, 1, 0, 0, 9, 0, 0}},
    {0xC29575, {1, 1, 0, 0, 0, 9, 0, 0}, 15, {1, 1, 0, 0, 0, 9, 0, 0}},
};

TEST(StepFunctions, Title4271ModeFlags) {
    for (const uint16_t title : {4271, 4272, 4273, 4274, 4275}) {
        auto rig = steptest::loadWatchedMap(title);
        ASSERT_TRUE(rig->loaded()) << rig->error();
        System& sys = rig->system();
        for (const ModeRow& row : kModeRows) steptest::placeAt(sys, row.address, {steptest::kNop});
        for (const ModeRow& row : kModeRows) {
            SCOPED_TRACE(::testing::Message() << "title " << title << std::hex << " at $" << row.address << std::dec
                                              << " from " << row.before << ", $7E:E694 = " << int(row.workRamE694));
            steptest::readyAt(sys, row.address);
            setGroup(sys, row.before);
            sys.workRam[0xE694] = row.workRamE694;
            sys.interruptHoldOff = 3;
            rig->runSteps(1);
            EXPECT_EQ(groupOf(sys), row.after);
            EXPECT_EQ(sys.programCounter, row.address + 1);
            EXPECT_EQ(sys.interruptHoldOff, 3) << "these titles count no hold-off";
        }
    }
}

// Steps in a row: each rule reads the flags that earlier steps left.
TEST(StepFunctions, Title4271RulesFollowEachOther) {
    auto rig = steptest::loadWatchedMap(4271);
    ASSERT_TRUE(rig->loaded()) << rig->error();
    System& sys = rig->system();
    const uint32_t path[] = {0x01ED46, 0x008988, 0x008988, 0xC293A9, 0x01ED5A, 0xC08988, 0xC1FD54};
    const ModeGroup after[] = {
        {0, 1, 0, 0, 0, 0, 0, 0},  // filter on
        {1, 0, 0, 0, 0, 0, 0, 0},  // scene on turns the filter off
        {1, 0, 0, 0, 0, 0, 0, 0},  // scene already on
        {0, 0, 1, 0, 0, 0, 0, 0},  // hold on turns the scene off
        {0, 0, 1, 0, 0, 0, 0, 0},  // filter already off
        {1, 0, 0, 0, 0, 0, 0, 0},  // scene on turns the hold off
        {0, 0, 0, 0, 0, 0, 0, 0},  // scene off
    };
    for (const uint32_t address : path) steptest::placeAt(sys, address, {steptest::kNop});
    setGroup(sys, {0, 0, 0, 0, 0, 3, 0, 0});
    sys.workRam[0xE694] = 11;
    for (size_t i = 0; i < std::size(path); ++i) {
        steptest::readyAt(sys, path[i]);
        rig->runSteps(1);
        EXPECT_EQ(groupOf(sys), after[i]) << "step " << i;
    }
}

}  // namespace
}  // namespace KMRD
