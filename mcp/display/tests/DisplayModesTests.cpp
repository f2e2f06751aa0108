/*
 * Checks the mode table: each display mode's framebuffer geometry, and which HDMI mode numbers map
 * to which sizes.
 */
#include <gtest/gtest.h>

#include "mcp/display/DisplayModes.h"
#include "mcp/display/tests/DisplayTestSupport.h"

namespace zund::tamsel {
namespace {

TEST(DisplayModes, GeometryOfEachModeKeepsTheReservedWords) {
  for (int mode : {0, 1}) {
    fb_var_screeninfo record{};
    // Filling every byte with 0xA5 lets the loop below see any reserved word that the fill
    // touched.
    std::memset(&record, 0xA5, sizeof record);
    fillFramebufferGeometry(record, mode);
    testing::expectModeGeometry(record, mode);
    for (auto word : record.reserved) EXPECT_EQ(word, 0xA5A5A5A5u) << "mode " << mode;
  }
}

TEST(DisplayModes, HdmiModesMapToTheirSizes) {
  struct Case {
    std::int32_t hdmiMode;
    bool known;
    std::uint32_t width, height;
  };
  // HDMI 2 and 5 are the only numbers the table knows; 0, 3 and -1 must give nothing.
  for (const Case& c : {Case{2, true, 720, 480}, Case{5, true, 1280, 720}, Case{0, false, 0, 0},
                        Case{3, false, 0, 0}, Case{-1, false, 0, 0}}) {
    auto timing = hdmiTiming(c.hdmiMode);
    ASSERT_EQ(timing.has_value(), c.known) << "hdmi mode " << c.hdmiMode;
    if (timing) {
      EXPECT_EQ(timing->width, c.width) << "hdmi mode " << c.hdmiMode;
      EXPECT_EQ(timing->height, c.height) << "hdmi mode " << c.hdmiMode;
    }
  }
  EXPECT_EQ(displayTiming(0).hdmiMode, 5);
  EXPECT_EQ(displayTiming(1).hdmiMode, 2);
}

}  // namespace
}  // namespace zund::tamsel
