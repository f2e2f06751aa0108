/*
 * Exercises DisplayControl's resolution logic against fake display and framebuffer devices, and
 * against the device framebuffer code on plain files. Each test builds a control over the devices
 * and may open the display device. It then calls setDisplayResolution, queryFramebufferMode or
 * prepareDisplay. Afterwards it checks what reached the devices (driver requests, geometry puts,
 * reads, open descriptors) together with control.state() and the framebuffer record. Across the
 * cases, fbResolution 1 goes with a 720 x 480 geometry and requested HDMI mode 2, while 0 and
 * every other number tried go with 1280 x 720 and mode 5.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "mcp/display/Display.h"
#include "mcp/display/DisplayControl.h"
#include "mcp/display/tests/DisplayTestSupport.h"

namespace zund::tamsel {
namespace {

using namespace std::chrono_literals;
using platform::DisplayRequest;
using testing::requestNames;
using testing::screenRecord;

using testing::framebufferPath;

// Shared fakes. SetUp gives the framebuffer a 1280 x 720 geometry, so a control built on them
// finds mode 0 already in place unless a test sets another geometry first.
class DisplayResolution : public ::testing::Test {
 protected:
  void SetUp() override { framebuffer.setVariableInfo(screenRecord(1280, 720)); }

  platform::FakeDisplayDriver driver;
  platform::FakeFramebufferDevice framebuffer;
};

TEST_F(DisplayResolution, ChangingModeSwitchesTheOutputOffAroundTheFullGeometry) {
  struct Case {
    std::uint32_t width, height;
    std::int32_t mode;
    std::int32_t hdmiMode;
  };
  // The two cases are 1280 x 720 to mode 1 and 720 x 480 to mode 0. Each crosses to the other
  // geometry, so a put must happen. Fresh fakes per case keep the request and put lists from
  // mixing between cases.
  for (const Case& c : {Case{1280, 720, 1, 2}, Case{720, 480, 0, 5}}) {
    SCOPED_TRACE("from " + std::to_string(c.width) + "x" + std::to_string(c.height) + " to mode " +
                 std::to_string(c.mode));
    platform::FakeDisplayDriver modeDriver;
    platform::FakeFramebufferDevice modeFramebuffer;
    modeFramebuffer.setVariableInfo(screenRecord(c.width, c.height));
    DisplayControl control(modeDriver, modeFramebuffer);
    ASSERT_TRUE(control.openDisplayDevice("/dev/disp"));

    control.setDisplayResolution(framebufferPath, c.mode);

    // Exactly two driver requests bracket the geometry write. outputOffDepth back at 0 and
    // outputOn true show that they balanced.
    EXPECT_EQ(requestNames(modeDriver.requests()), "0xC1 0xC0");
    ASSERT_EQ(modeFramebuffer.puts().size(), 1u);
    testing::expectModeGeometry(modeFramebuffer.puts()[0], c.mode);
    auto state = control.state();
    EXPECT_EQ(state.fbResolution, c.mode);
    EXPECT_EQ(state.requestedMode, c.hdmiMode);
    EXPECT_EQ(state.outputOffDepth, 0);
    EXPECT_TRUE(modeDriver.outputOn());
    // Zero open descriptors means the framebuffer was closed again after the change.
    EXPECT_EQ(modeFramebuffer.openDescriptors(), 0);
  }
}

// The framebuffer already holds the wanted geometry, so only requestedMode moves, from -1 after
// opening to 2. The output is not touched, and the second call does not query again because the
// first read left the geometry known.
TEST_F(DisplayResolution, ModeAlreadySetOnlyChangesTheRequestedMode) {
  framebuffer.setVariableInfo(screenRecord(720, 480));
  DisplayControl control(driver, framebuffer);
  ASSERT_TRUE(control.openDisplayDevice("/dev/disp"));
  EXPECT_EQ(control.state().requestedMode, -1);

  control.setDisplayResolution(framebufferPath, 1);
  control.setDisplayResolution(framebufferPath, 1);

  EXPECT_TRUE(driver.requests().empty()) << requestNames(driver.requests());
  EXPECT_TRUE(framebuffer.puts().empty());
  EXPECT_EQ(framebuffer.getCount(), 1);  // queried once, then known
  EXPECT_EQ(control.state().requestedMode, 2);
  EXPECT_EQ(control.state().fbResolution, 1);
}

// There is no openDisplayDevice here, and the fixture's geometry is 1280 x 720. Mode numbers 7 and
// -1 both behave as 0, so nothing is written and the requested HDMI mode becomes 5.
TEST_F(DisplayResolution, UnknownModeNumberMeans1280x720) {
  DisplayControl control(driver, framebuffer);
  control.setDisplayResolution(framebufferPath, 7);
  control.setDisplayResolution(framebufferPath, -1);
  EXPECT_TRUE(framebuffer.puts().empty());
  EXPECT_EQ(control.state().fbResolution, 0);
  EXPECT_EQ(control.state().requestedMode, 5);
}

TEST_F(DisplayResolution, QueryTellsTheTwoModesAndResetsAnyOtherGeometry) {
  struct Case {
    std::uint32_t width, height;
    bool is720x480;
    bool resetToMode0;
  };
  // Only 1280 x 720 and 720 x 480 count as known modes. 1280 x 1024, 720 x 576, 800 x 600 and an
  // all-zero geometry are each reset to mode 0.
  for (const Case& c : {Case{1280, 720, false, false}, Case{720, 480, true, false}, Case{1280, 1024, false, true},
                        Case{720, 576, false, true}, Case{800, 600, false, true}, Case{0, 0, false, true}}) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    platform::FakeDisplayDriver caseDriver;
    platform::FakeFramebufferDevice caseFramebuffer;
    caseFramebuffer.setVariableInfo(screenRecord(c.width, c.height));
    DisplayControl control(caseDriver, caseFramebuffer);
    ASSERT_TRUE(control.openDisplayDevice("/dev/disp"));

    // The query answers true only for 720 x 480.
    EXPECT_EQ(control.queryFramebufferMode(framebufferPath), c.is720x480);

    ASSERT_EQ(caseFramebuffer.puts().size(), c.resetToMode0 ? 1u : 0u);
    EXPECT_EQ(caseFramebuffer.getCount(), 1);  // the nested mode change does not query again
    // The reset runs as a full mode change: the mode-0 geometry is written, the output is switched
    // off and back on, and HDMI mode 5 is requested.
    if (c.resetToMode0) {
      testing::expectModeGeometry(caseFramebuffer.puts()[0], 0);
      EXPECT_EQ(requestNames(caseDriver.requests()), "0xC1 0xC0");
      EXPECT_EQ(control.state().requestedMode, 5);
    }
  }
}

// Even without an open display device, an 800 x 600 geometry with mode 0 wanted gets the mode-0
// geometry written once.
TEST_F(DisplayResolution, UnknownGeometryIsSetOnceWhenModeZeroIsWanted) {
  framebuffer.setVariableInfo(screenRecord(800, 600));
  DisplayControl control(driver, framebuffer);
  control.setDisplayResolution(framebufferPath, 0);
  EXPECT_EQ(framebuffer.puts().size(), 1u);
  EXPECT_EQ(control.state().fbResolution, 0);
}

// When the framebuffer cannot be opened, the query reports false and the switch to mode 1 writes
// no geometry. Still, requestedMode becomes 2 and the off depth ends at 0.
TEST_F(DisplayResolution, FramebufferThatCannotBeOpenedKeepsTheMode) {
  framebuffer.setOpenFails(true);
  DisplayControl control(driver, framebuffer);
  ASSERT_TRUE(control.openDisplayDevice("/dev/disp"));

  EXPECT_FALSE(control.queryFramebufferMode(framebufferPath));
  control.setDisplayResolution(framebufferPath, 1);

  EXPECT_EQ(control.state().fbResolution, 0);
  EXPECT_TRUE(framebuffer.puts().empty());
  EXPECT_EQ(requestNames(driver.requests()), "0xC1 0xC0");  // the output comes back on regardless
  EXPECT_EQ(control.state().outputOffDepth, 0);
  EXPECT_EQ(control.state().requestedMode, 2);
}

// The record and fbResolution describe the same geometry, so a picture of the mode is shown.
void expectRecordMatchesMode(DisplayControl& control, std::int32_t displayMode) {
  // fbResolution 1 must go with a 720 x 480 record, and anything else with 1280 x 720.
  const std::int32_t mode = control.state().fbResolution;
  EXPECT_EQ(mode, displayMode);
  const fb_var_screeninfo& record = control.framebufferRecord();
  EXPECT_EQ(record.xres, mode == 1 ? 720u : 1280u);
  EXPECT_EQ(record.yres, mode == 1 ? 480u : 720u);

  // A picture sized from the mode is then offered. The shown result confirms that the control
  // accepts a picture of exactly that size, so record and mode also agree in use.
  testing::TemporaryFolder folder;
  const std::uint32_t width = mode == 1 ? 720 : 1280, height = mode == 1 ? 480 : 720;
  const std::string picture = folder.file("picture.lz4");
  testing::writeFile(picture, testing::compressBlock(testing::makePicture(width, height)));
  EXPECT_EQ(control.showSplashImage(picture, folder.file("screen")), SplashResult::shown);
}

// A failed first geometry read counts as mode 0. Whether or not the mode-0 geometry can then be
// written, fbResolution ends at 0 with a 1280 x 720 record, even though the fake holds 720 x 480.
TEST_F(DisplayResolution, FailedFirstReadIsModeZero) {
  for (bool putFails : {false, true}) {
    SCOPED_TRACE(putFails ? "and the geometry cannot be written" : "and the geometry is written");
    platform::FakeDisplayDriver caseDriver;
    platform::FakeFramebufferDevice caseFramebuffer;
    caseFramebuffer.setVariableInfo(screenRecord(720, 480));
    caseFramebuffer.setGetFails(true);
    caseFramebuffer.setPutFails(putFails);
    DisplayControl control(caseDriver, caseFramebuffer);

    control.setDisplayResolution(framebufferPath, 0);

    // The fake does not list a refused put, so no put appears when putFails is set.
    ASSERT_EQ(caseFramebuffer.puts().size(), putFails ? 0u : 1u);
    if (!putFails) testing::expectModeGeometry(caseFramebuffer.puts()[0], 0);
    expectRecordMatchesMode(control, 0);
  }
}

// The steps are: mode 0 (already set, nothing written), a refused switch to 1, then 0 again and 1
// again with writes allowed.
TEST_F(DisplayResolution, RefusedWriteThenTheOldModeKeepsRecordAndModeTogether) {
  DisplayControl control(driver, framebuffer);
  control.setDisplayResolution(framebufferPath, 0);
  framebuffer.setPutFails(true);
  control.setDisplayResolution(framebufferPath, 1);
  expectRecordMatchesMode(control, 0);

  framebuffer.setPutFails(false);
  // Asking for the mode already held writes nothing, even after a failed attempt at another mode.
  control.setDisplayResolution(framebufferPath, 0);
  EXPECT_TRUE(framebuffer.puts().empty()) << "the framebuffer is still in mode 0";
  expectRecordMatchesMode(control, 0);

  // This time the switch succeeds: one put, and record and mode both at 1.
  control.setDisplayResolution(framebufferPath, 1);
  ASSERT_EQ(framebuffer.puts().size(), 1u);
  expectRecordMatchesMode(control, 1);
}

TEST_F(DisplayResolution, RefusedGeometryKeepsTheMode) {
  DisplayControl control(driver, framebuffer);
  control.setDisplayResolution(framebufferPath, 0);
  framebuffer.setPutFails(true);
  control.setDisplayResolution(framebufferPath, 1);
  EXPECT_EQ(control.state().fbResolution, 0);
  // The framebuffer descriptor is closed even after a refused put.
  EXPECT_EQ(framebuffer.openDescriptors(), 0);
}

TEST_F(DisplayResolution, FailedOutputRequestsLeaveTheCountAsItWas) {
  struct Case {
    DisplayRequest failing;
    const char* requests;
    std::int32_t depthAfter;
  };
  // When the off request fails, it is recorded but no on request follows, and the depth stays 0.
  // When the on request fails, both are sent but the depth is left at 1.
  for (const Case& c : {Case{platform::displayOutputOff, "0xC1", 0}, Case{platform::displayOutputOn, "0xC1 0xC0", 1}}) {
    SCOPED_TRACE("failing " + requestNames({c.failing}));
    platform::FakeDisplayDriver caseDriver;
    platform::FakeFramebufferDevice caseFramebuffer;
    caseFramebuffer.setVariableInfo(screenRecord(1280, 720));
    caseDriver.setFailing(c.failing, true);
    DisplayControl control(caseDriver, caseFramebuffer);
    ASSERT_TRUE(control.openDisplayDevice("/dev/disp"));

    control.setDisplayResolution(framebufferPath, 1);

    EXPECT_EQ(requestNames(caseDriver.requests()), c.requests);
    EXPECT_EQ(control.state().outputOffDepth, c.depthAfter);
    EXPECT_EQ(caseFramebuffer.puts().size(), 1u);  // the geometry is written either way
    EXPECT_EQ(control.state().fbResolution, 1);
  }
}

// The framebuffer path here is a plain file. prepareDisplay opens no display device and starts no
// watch thread, and setDimmed sends nothing to the driver.
TEST_F(DisplayResolution, PlainFileTakesTheGeometryWithoutRequests) {
  testing::TemporaryFolder folder;
  std::string plainFile = folder.file("fb.raw");
  testing::writeFile(plainFile, {});
  DisplayControl control(driver, framebuffer);

  ASSERT_TRUE(control.prepareDisplay("/dev/disp", plainFile, displayMode720x480));
  control.setDimmed(Dimming::on);

  EXPECT_TRUE(driver.openedPath().empty());
  EXPECT_TRUE(driver.calls().empty()) << requestNames(driver.requests());
  EXPECT_FALSE(control.state().watchThreadRunning);
  EXPECT_EQ(framebuffer.getCount(), 0);  // the plain file is taken as 1280 x 720, not queried
  EXPECT_TRUE(framebuffer.puts().empty());  // and the splash mode's geometry as set once it opens
  // The file is opened once, for the switch to the splash mode, and closed again.
  EXPECT_EQ(framebuffer.openCount(), 1);
  EXPECT_EQ(framebuffer.openDescriptors(), 0);
  // The splash mode 1 is adopted: fbResolution is 1 and the record holds mode 1's geometry.
  EXPECT_EQ(control.state().fbResolution, 1);
  testing::expectModeGeometry(control.framebufferRecord(), 1);
}

// A plain file that cannot be opened is not switched: fbResolution and the record keep the mode they had,
// so pictures of that mode are still the ones shown. Once the file opens again, the switch is made.
TEST_F(DisplayResolution, PlainFileThatCannotBeOpenedKeepsTheMode) {
  struct Case {
    const char* name;
    DisplayMode splashMode;  // set by the start while the file opens
    DisplayMode wanted;      // asked while it does not
  };
  // Each direction is tried twice: once with the open refused by the fake, and once with the plain
  // file removed under the device code.
  for (const Case& c : {Case{"720 x 480 asked in 1280 x 720", displayMode1280x720, displayMode720x480},
                        Case{"1280 x 720 asked in 720 x 480", displayMode720x480, displayMode1280x720}}) {
    for (bool fakeRefuses : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (fakeRefuses ? ", the open refused" : ", the file removed"));
      testing::TemporaryFolder folder;
      const std::string plainFile = folder.file("fb.raw");
      testing::writeFile(plainFile, {});
      platform::FakeDisplayDriver caseDriver;
      platform::FakeFramebufferDevice fake;
      platform::DeviceFramebufferDevice device;
      // Only one of the two devices is used per run. The static_cast gives both branches of the
      // conditional the same base type.
      platform::FramebufferDevice& files = fakeRefuses ? static_cast<platform::FramebufferDevice&>(fake) : device;
      DisplayControl control(caseDriver, files);
      ASSERT_TRUE(control.prepareDisplay("/dev/disp", plainFile, c.splashMode));
      expectRecordMatchesMode(control, c.splashMode);

      if (fakeRefuses) {
        fake.setOpenFails(true);
      } else {
        std::filesystem::remove(plainFile);
      }
      // This request comes while the file cannot be opened, so the switch must not happen.
      control.setDisplayResolution(plainFile, c.wanted);
      // Clearing the fake's flag has no effect on runs that use the device code.
      fake.setOpenFails(false);
      expectRecordMatchesMode(control, c.splashMode);
      // requestedMode follows the asked mode even though the framebuffer stayed as it was: 2 for
      // 720 x 480 and 5 for 1280 x 720.
      EXPECT_EQ(control.state().requestedMode, c.wanted == displayMode720x480 ? 2 : 5);
      if (!fakeRefuses) {
        EXPECT_FALSE(std::filesystem::exists(plainFile)) << "the open creates no file";
      }

      testing::writeFile(plainFile, {});
      // With the file back, the same request now switches both record and mode.
      control.setDisplayResolution(plainFile, c.wanted);
      expectRecordMatchesMode(control, c.wanted);
      // A plain file never causes a display driver call.
      EXPECT_TRUE(caseDriver.calls().empty()) << requestNames(caseDriver.requests());
    }
  }
}

// At the start a plain file is taken as 1280 x 720; when it cannot be opened, a 720 x 480 splash mode is not
// switched to.
TEST_F(DisplayResolution, PlainFileMissingAtTheStartStaysIn1280x720) {
  testing::TemporaryFolder folder;
  platform::DeviceFramebufferDevice device;
  DisplayControl control(driver, device);
  // The file is never created, so the switch to the 720 x 480 splash mode fails and the 1280 x 720
  // assumption stays, while requestedMode still becomes 2.
  ASSERT_TRUE(control.prepareDisplay("/dev/disp", folder.file("fb.raw"), displayMode720x480));
  expectRecordMatchesMode(control, displayMode1280x720);
  EXPECT_EQ(control.state().requestedMode, 2);
  EXPECT_FALSE(std::filesystem::exists(folder.file("fb.raw")));
}

TEST_F(DisplayResolution, PrepareOpensTheDeviceStartsTheWatchAndSetsBothModes) {
  framebuffer.setVariableInfo(screenRecord(800, 600));
  DisplayControl control(driver, framebuffer, 20ms);

  // The 800 x 600 geometry is unknown. prepareDisplay therefore first resets to mode 0, then
  // switches to the 720 x 480 splash mode, giving two puts in that order.
  ASSERT_TRUE(control.prepareDisplay("/dev/disp", framebufferPath, displayMode720x480));

  EXPECT_EQ(driver.openedPath(), "/dev/disp");
  EXPECT_TRUE(control.state().watchThreadRunning);
  ASSERT_EQ(framebuffer.puts().size(), 2u);
  testing::expectModeGeometry(framebuffer.puts()[0], 0);
  testing::expectModeGeometry(framebuffer.puts()[1], 1);
  EXPECT_EQ(control.state().requestedMode, 2);
  control.stopDisplayWatchThread();
  // stopDisplayWatchThread also closes the display device that prepareDisplay opened.
  EXPECT_FALSE(driver.isOpen());
}

TEST_F(DisplayResolution, PrepareFailsWhenTheDisplayDeviceCannotBeOpened) {
  driver.setOpenFails(true);
  DisplayControl control(driver, framebuffer);
  // A display device that cannot be opened makes prepareDisplay fail before any thread starts or
  // geometry changes.
  EXPECT_FALSE(control.prepareDisplay("/dev/disp", framebufferPath, displayMode1280x720));
  EXPECT_FALSE(control.state().watchThreadRunning);
  EXPECT_TRUE(framebuffer.puts().empty());
}

TEST_F(DisplayResolution, InstalledControlServesTheProcessOperations) {
  DisplayControl control(driver, framebuffer);
  // The process functions below act on the control installed here. After nullptr is installed,
  // displayControl() hands out a different control, yet the effects on these fakes remain.
  installDisplayControlForTesting(&control);
  ASSERT_TRUE(prepareDisplay("/dev/disp", framebufferPath, displayMode720x480));
  // This is true because prepareDisplay already switched to 720 x 480.
  EXPECT_TRUE(queryFramebufferMode(framebufferPath));
  setDimmed(Dimming::on);
  stopDisplayWatchThread();
  installDisplayControlForTesting(nullptr);

  EXPECT_NE(&displayControl(), &control);
  EXPECT_EQ(driver.dimming(), 1);
  // A single put, for the switch from the fixture's 1280 x 720 to the 720 x 480 splash mode.
  EXPECT_EQ(framebuffer.puts().size(), 1u);
  EXPECT_FALSE(driver.isOpen());
}

}  // namespace
}  // namespace zund::tamsel
