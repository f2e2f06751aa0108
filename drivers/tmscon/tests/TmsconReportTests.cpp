// Reports to events, the mode button's hold rule, the register traffic of a poll and of a setup, and the
// growing waits after a failure, on one pad that is always there (bus 1, no detection GPIO).
#include <map>
#include <optional>
#include <set>

#include "drivers/tmscon/tests/TmsconFixture.h"

namespace tmscon_test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The buttons in the order the module reports them, with their report bits.
struct ButtonBit {
    // The event code the button is reported with.
    unsigned code;
    // Index of the report byte that holds the button.
    int byte;
    // Bit within that byte; the bit is 0 while the button is pressed.
    int bit;
};

// Same order and bits as the driver's button table, so reportEvents lists key events in the order
// a poll emits them. Bit 0 of byte 6 carries no button.
const ButtonBit reportedButtons[] = {
    {BTN_TR, 6, 1},
    {BTN_START, 6, 2},
    {BTN_MODE, 6, 3},
    {BTN_SELECT, 6, 4},
    {BTN_TL, 6, 5},
    {BTN_TRIGGER_HAPPY4, 6, 6},
    {BTN_TRIGGER_HAPPY2, 6, 7},
    {BTN_TRIGGER_HAPPY3, 7, 0},
    {BTN_TRIGGER_HAPPY1, 7, 1},
    {BTN_TR2, 7, 2},
    {BTN_X, 7, 3},
    {BTN_A, 7, 4},
    {BTN_Y, 7, 5},
    {BTN_B, 7, 6},
    {BTN_TL2, 7, 7},
};

// One accepted report: the six axes (X, Y, RX, RY, Z, RZ), every button in order, then the sync.
std::vector<InputEvent> reportEvents(const std::array<int, 6>& axes, const std::set<unsigned>& pressed) {
    // Axis events come before keys, in this order, as the driver reports them.
    const unsigned axisCodes[] = {ABS_X, ABS_Y, ABS_RX, ABS_RY, ABS_Z, ABS_RZ};
    std::vector<InputEvent> events;
    for (std::size_t index = 0; index < axes.size(); ++index)
        events.push_back({EV_ABS, axisCodes[index], axes[index]});
    for (const ButtonBit& button : reportedButtons) {
        // Every button is reported on each accepted report, so released buttons appear with value
        // 0.
        events.push_back({EV_KEY, button.code, pressed.count(button.code) != 0 ? 1 : 0});
    }
    events.push_back({EV_SYN, SYN_REPORT, 0});
    return events;
}

// Returns the value of the first BTN_MODE event, or nullopt when the poll emitted none, as for a
// dropped report.
std::optional<int> modeValue(const std::vector<InputEvent>& events) {
    for (const InputEvent& event : events) {
        if (event.type == EV_KEY && event.code == BTN_MODE) return event.value;
    }
    return std::nullopt;
}

class TmsconReports : public TmsconTest {
protected:
    // Each test starts with the pad on bus 1 loaded, opened and set up, and with an empty journal.
    void SetUp() override {
        TmsconTest::SetUp();
        startConnected();
    }

    // A fresh load with the pad set up and its device open.
    void startConnected() {
        // Tests that need a fresh pad call this again. Unloading first removes the old device, so
        // the load binds a new one with a fresh link state and mode count.
        if (kernel::moduleLoaded()) unloadCleanly();
        pad = &addPad(1);
        setReport(*pad, neutralReport());
        ASSERT_EQ(load("1,-1"), 0);
        ASSERT_TRUE(kernel::openInputDevice(controller(1)));
        // Drops the load and setup traffic so a test sees only what its own polls do.
        kernel::clearJournal();
    }

    // Maps byte index to value on top of a neutral report, so unnamed bytes keep idle sticks and
    // released buttons.
    void sendReport(const std::map<int, std::uint8_t>& bytes) {
        Report report = neutralReport();
        for (const auto& [index, value] : bytes)
            report[static_cast<std::size_t>(index)] = value;
        setReport(*pad, report);
    }

    kernel::I2cRegisterDevice* pad = nullptr;
};

TEST_F(TmsconReports, EachReportGivesItsAxesAndButtons) {
    struct Case {
        std::string what;
        std::map<int, std::uint8_t> bytes;
        std::array<int, 6> axes;
        std::set<unsigned> pressed;
    };
    // Twenty from centre is all dead zone, and 21 leaves 1. Ninety-one leaves 71, and h = 2840
    // stays under 2880. Full left and down gives a = b = 108, h = 7776, and 2880 * 108 / 7776 = 40
    // each. Y is 127 minus the byte, so byte 0 is up.
    std::vector<Case> cases = {
        {"centred", {}, {0, 0, 0, 0, 0, 0}, {}},
        {"20 from centre on every axis", {{0, 148}, {1, 108}, {2, 147}, {3, 107}}, {0, 0, 0, 0, 0, 0}, {}},
        {"21 from centre", {{0, 149}, {2, 106}}, {1, 1, 0, 0, 0, 0}, {}},
        {"91 from centre: 71, not scaled", {{0, 219}}, {71, 0, 0, 0, 0, 0}, {}},
        {"left stick full left", {{0, 0}}, {-72, 0, 0, 0, 0, 0}, {}},
        {"left stick full right", {{0, 255}}, {72, 0, 0, 0, 0, 0}, {}},
        {"left stick full up (Y inverted)", {{2, 0}}, {0, 72, 0, 0, 0, 0}, {}},
        {"left stick full down", {{2, 255}}, {0, -72, 0, 0, 0, 0}, {}},
        {"left stick full left and down", {{0, 0}, {2, 255}}, {-40, -40, 0, 0, 0, 0}, {}},
        {"left stick full right and up", {{0, 255}, {2, 0}}, {40, 40, 0, 0, 0, 0}, {}},
        // a = 108, b = 107: h = 7744, 2880 * 107 / 7744 = 39.8, truncated.
        {"left stick full left and up", {{0, 0}, {2, 0}}, {-40, 39, 0, 0, 0, 0}, {}},
        {"right stick full right and down", {{1, 255}, {3, 255}}, {0, 0, 39, -40, 0, 0}, {}},
        {"triggers as read", {{4, 0x80}, {5, 0xff}}, {0, 0, 0, 0, 128, 255}, {}},
        {"bit 0 of byte 6 is no button", {{6, 0xfe}}, {0, 0, 0, 0, 0, 0}, {}},
        {"every button but mode",
         {{6, 0x09}, {7, 0x00}},
         {0, 0, 0, 0, 0, 0},
         {BTN_TR, BTN_START, BTN_SELECT, BTN_TL, BTN_TRIGGER_HAPPY4, BTN_TRIGGER_HAPPY2, BTN_TRIGGER_HAPPY3,
          BTN_TRIGGER_HAPPY1, BTN_TR2, BTN_X, BTN_A, BTN_Y, BTN_B, BTN_TL2}},
    };
    // Adds one row per button except mode, with only its bit of its byte cleared: BTN_X at byte 7
    // bit 3 gives 0xff & ~0x08 = 0xf7.
    for (const ButtonBit& button : reportedButtons) {
        if (button.code == BTN_MODE) continue; // its hold rule has a test of its own
        const std::uint8_t byte = static_cast<std::uint8_t>(0xff & ~(1u << button.bit));
        cases.push_back({"button " + kernel::describe({EV_KEY, button.code, 1}),
                         {{button.byte, byte}},
                         {},
                         {button.code}});
    }
    // Rows run in turn on the same pad. Each report stands alone because every axis and button is
    // sent again, and mode stays released, so its count stays 0.
    for (const Case& row : cases) {
        SCOPED_TRACE(row.what);
        sendReport(row.bytes);
        EXPECT_EQ(poll(controller(1)), reportEvents(row.axes, row.pressed));
    }
}

// Byte 0 full left and byte 6 with buttons pressed would give events, but a nonzero byte among 8
// to 20 drops the whole report.
TEST_F(TmsconReports, AReportWithAnyOfBytes8To20SetGivesNoEvent) {
    for (int index = 8; index <= 20; ++index) {
        SCOPED_TRACE("byte " + std::to_string(index));
        sendReport({{0, 0}, {6, 0x00}, {index, 1}});
        EXPECT_THAT(poll(controller(1)), IsEmpty());
    }
}

// With mode held (byte 6 bit 3 clear), each accepted report raises the count by one, capped at 15.
// Polls 1 to 14 give 0, and 15 and 16 give 1; a release resets the count.
TEST_F(TmsconReports, ModeCountsFromTheFifteenthAcceptedReportHeld) {
    const std::map<int, std::uint8_t> held = {{6, 0xf7}};
    const std::map<int, std::uint8_t> heldGarbled = {{6, 0xf7}, {12, 1}};
    const std::map<int, std::uint8_t> released = {};
    struct Step {
        const std::map<int, std::uint8_t>* report;
        int times;
        std::optional<int> mode; // std::nullopt: no event at all
    };
    const Step steps[] = {
        {&held, 14, 0},
        {&held, 2, 1},
        {&released, 1, 0},
        // A dropped report leaves the count: the 15th accepted report still counts.
        {&held, 10, 0},
        {&heldGarbled, 1, std::nullopt},
        {&held, 4, 0},
        {&held, 1, 1},
    };
    // Counts polls across all steps so a failing expectation names its poll.
    int pollNumber = 0;
    for (const Step& step : steps) {
        for (int time = 0; time < step.times; ++time) {
            SCOPED_TRACE("poll " + std::to_string(++pollNumber));
            sendReport(*step.report);
            EXPECT_EQ(modeValue(poll(controller(1))), step.mode);
        }
    }
}

// Register 0 is written as one message, then the driver sleeps 150 to 200 µs and reads the 21-byte
// report. Each "= 1" is a transfer moving one message.
TEST_F(TmsconReports, APollIsOneRegisterWriteASettleAndOneRead) {
    poll(controller(1));
    EXPECT_THAT(kernel::journal(),
                ElementsAre("i2c_transfer 1: w 00 = 1", "usleep_range 150 200", "i2c_transfer 1: r 21 = 1"));
}

TEST_F(TmsconReports, AFailedTransferStopsReportsAndIsLoggedWithItsError) {
    struct Case {
        std::string what;
        std::vector<int> results; // of the poll's transfers, in order
        std::vector<std::string> journal;
        std::string error;
    };
    // A transfer moving any number of messages other than one becomes -EIO, logged as (-5); a
    // negative result is logged as it stands. A failed write skips the settle and the read.
    const Case cases[] = {
        {"write moves no message", {0}, {"i2c_transfer 1: w 00 = 0"}, "(-5)"},
        {"write moves two messages", {2}, {"i2c_transfer 1: w 00 = 2"}, "(-5)"},
        {"write times out", {-110}, {"i2c_transfer 1: w 00 = -110"}, "(-110)"},
        {"read moves no message",
         {1, 0},
         {"i2c_transfer 1: w 00 = 1", "usleep_range 150 200", "i2c_transfer 1: r 21 = 0"},
         "(-5)"},
        {"read fails",
         {1, -121},
         {"i2c_transfer 1: w 00 = 1", "usleep_range 150 200", "i2c_transfer 1: r 21 = -121"},
         "(-121)"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.what);
        // A fresh load per row, so each case starts connected with its own link state.
        startConnected();
        for (int result : row.results)
            kernel::injectTransferResult(1, result);
        EXPECT_THAT(poll(controller(1)), IsEmpty());
        EXPECT_EQ(kernel::journal(), row.journal);
        // The last log line is the driver's warning from the failed report read.
        EXPECT_THAT(kernel::kernelLog().back(), ::testing::HasSubstr("report read failed " + row.error));
        // Waiting now: the next poll touches no register.
        kernel::clearJournal();
        // The wait before the next setup is 128 polls, so this poll only counts.
        EXPECT_THAT(poll(controller(1)), IsEmpty());
        EXPECT_THAT(kernel::journal(), IsEmpty());
    }
}

TEST_F(TmsconReports, SetupWritesTheSequenceThenChecksTheId) {
    // The setup's three two-byte register writes come first, then the id read: write the id
    // register, settle, read 6 bytes.
    const std::vector<std::string> fullSetup = {
        "i2c_transfer 1: w f0 55 = 1", "i2c_transfer 1: w fb 00 = 1", "i2c_transfer 1: w fe 03 = 1",
        "i2c_transfer 1: w fa = 1",    "usleep_range 150 200",        "i2c_transfer 1: r 6 = 1",
    };
    struct Case {
        std::string what;
        Id id;
        std::vector<int> results;
        std::vector<std::string> journal;
        bool reports;
    };
    // The id passes only with byte 4 equal to 3 and byte 5 equal to 1; any other value fails with
    // -EIO. With results {1, -110}, the first write succeeds, the second fails and the setup
    // stops.
    const Case cases[] = {
        {"good id", goodId, {}, fullSetup, true},
        {"id byte 4 not 3", {0x00, 0x00, 0xa4, 0x20, 0x02, 0x01}, {}, fullSetup, false},
        {"id byte 5 not 1", {0x00, 0x00, 0xa4, 0x20, 0x03, 0x00}, {}, fullSetup, false},
        {"second write fails",
         goodId,
         {1, -110},
         {"i2c_transfer 1: w f0 55 = 1", "i2c_transfer 1: w fb 00 = -110"},
         false},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.what);
        if (kernel::moduleLoaded()) unloadCleanly();
        kernel::I2cRegisterDevice& pad = addPad(1);
        // The id as it stands: the setup's writes (0xfe = 3 sets id byte 4 on a pad that takes it) are
        // ignored.
        pad.writable = false;
        setId(pad, row.id);
        ASSERT_EQ(load("1,-1"), 0);
        kernel::clearJournal();
        for (int result : row.results)
            kernel::injectTransferResult(1, result);
        // Opening runs the setup, so the journal holds its traffic.
        ASSERT_TRUE(kernel::openInputDevice(controller(1)));
        EXPECT_EQ(kernel::journal(), row.journal);
        // A failed setup starts the wait, so the first poll reports nothing; a good one reports at
        // once.
        EXPECT_EQ(poll(controller(1)).empty(), !row.reports);
    }
}

// Each failed attempt moves to the next stage, 128 << (stage - 2), capped at 512. Attempts fall at
// 128, 128 + 256 = 384, 384 + 512 = 896 and 896 + 512 = 1408 polls.
TEST_F(TmsconReports, AFailedPadIsSetUpAgainAfter128Then256ThenEvery512Polls) {
    // A pad that does not acknowledge fails the first poll's read, which starts the wait.
    pad->acknowledges = false;
    EXPECT_THAT(poll(controller(1)), IsEmpty());
    std::vector<int> attempts;
    for (int polls = 1; polls <= 128 + 256 + 512 + 512; ++polls) {
        kernel::clearJournal();
        EXPECT_THAT(poll(controller(1)), IsEmpty());
        // While waiting only a setup attempt touches registers, so a nonempty journal marks an
        // attempt.
        if (!kernel::journal().empty()) attempts.push_back(polls);
    }
    EXPECT_THAT(attempts, ElementsAre(128, 384, 896, 1408));
    // Still there, silent; once the pad answers, the next attempt sets it up and the poll after it reports.
    EXPECT_TRUE(kernel::inputDevice(controller(1)).has_value());
    pad->acknowledges = true;
    // The attempt at poll 1408 reset the count, so the next one comes on the 512th poll from here.
    for (int polls = 1; polls < 512; ++polls)
        EXPECT_THAT(poll(controller(1)), IsEmpty());
    kernel::clearJournal();
    EXPECT_THAT(poll(controller(1)), IsEmpty());
    // This attempt succeeds and connects the pad, but the poll emits nothing; reports start on the
    // following poll.
    EXPECT_EQ(kernel::journal().front(), "i2c_transfer 1: w f0 55 = 1");
    EXPECT_EQ(poll(controller(1)), reportEvents({0, 0, 0, 0, 0, 0}, {}));
}

} // namespace
} // namespace tmscon_test
