// The model's command lists (tools/command_model.py, a plain model of the commands) through the port
// of a fresh unit: every result word as the model computed it.
#include <gtest/gtest.h>

#include <vector>

#include "emulator/coprocessors/CommandCoprocessor.h"
#include "emulator/coprocessors/command/tests/CommandTestSupport.h"
#include "emulator/coprocessors/command/tests/ModelCases.h"

namespace cmdcop_test {
namespace {

TEST(CmdCopModel, ListMatchesTheModel) {
    KMRD::CommandCoprocessor unit = poweredUnit();
    for (size_t i = 0; i < std::size(kModelCases); ++i) {
        const ModelCase& c = kModelCases[i];
        send(unit, c.command, c.params, c.paramWords);
        EXPECT_EQ(unit.awaitingCommand, 1) << "case " << i;
        const std::vector<int16_t> expected(c.results, c.results + c.resultWords);
        EXPECT_EQ(receive(unit, c.resultWords), expected)
            << "case " << i << ", command 0x" << std::hex << int(c.command);
    }
}

// Setups, projections, screen-to-ground coordinates and the first lines of raster streams.
TEST(CmdCopModel, ProjectionListMatchesTheModel) {
    KMRD::CommandCoprocessor unit = poweredUnit();
    for (size_t i = 0; i < std::size(kProjectionCases); ++i) {
        const ProjectionCase& c = kProjectionCases[i];
        send(unit, c.command, c.params, c.paramWords);
        const std::vector<int16_t> expected(c.results, c.results + c.resultWords);
        EXPECT_EQ(receive(unit, c.resultWords), expected)
            << "case " << i << ", command 0x" << std::hex << int(c.command);
        if (isStream(c.command)) leaveStream(unit);
        EXPECT_EQ(unit.awaitingCommand, 1) << "case " << i;
        EXPECT_EQ(unit.resultsRemaining, 0) << "case " << i;
    }
}

} // namespace
} // namespace cmdcop_test
