/*
 * Checks that setDimmed reads the dimming state first and writes it only when it differs from the
 * wanted one, on a fake driver that records each request and can be made to fail. Each case names
 * the requests expected: one name is the read alone, two are the read and then the write.
 */
#include <gtest/gtest.h>

#include "mcp/display/DisplayControl.h"
#include "mcp/display/tests/DisplayTestSupport.h"

namespace zund::tamsel {
namespace {

using testing::requestNames;

TEST(Dimming, WritesTheStateOnlyWhenItDiffers) {
  struct Case {
    long state;  // answer of the read; -1 makes it fail
    Dimming argument;
    const char* requests;
    long stateAfter;
  };
  // Any state other than 1 counts as off: with 2, off sends nothing more and on writes 1.
  const Case cases[] = {
      {1, Dimming::on, "0x112", 1},        {0, Dimming::on, "0x112 0x111", 1},
      {0, Dimming::off, "0x112", 0},       {1, Dimming::off, "0x112 0x111", 0},
      {2, Dimming::off, "0x112", 2},       {2, Dimming::on, "0x112 0x111", 1},
      {-1, Dimming::on, "0x112 0x111", 1}, {-1, Dimming::off, "0x112 0x111", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("state " + std::to_string(c.state) + (c.argument == Dimming::on ? " on" : " off"));
    platform::FakeDisplayDriver driver;
    platform::FakeFramebufferDevice framebuffer;
    DisplayControl control(driver, framebuffer);
    ASSERT_TRUE(control.openDisplayDevice("/dev/disp"));
    // A failed read never returns early, so the write always replaces the starting value, whatever
    // it is.
    driver.setDimming(c.state < 0 ? 7 : c.state);
    driver.setFailing(platform::displayGetDimming, c.state < 0);

    control.setDimmed(c.argument);

    EXPECT_EQ(requestNames(driver.requests()), c.requests);
    EXPECT_EQ(driver.dimming(), c.state < 0 ? (c.argument == Dimming::on ? 1 : 0) : c.stateAfter);
  }
}

TEST(Dimming, SecondCallOnlyReadsTheState) {
  platform::FakeDisplayDriver driver;
  platform::FakeFramebufferDevice framebuffer;
  DisplayControl control(driver, framebuffer);
  ASSERT_TRUE(control.openDisplayDevice("/dev/disp"));
  control.setDimmed(Dimming::on);
  control.setDimmed(Dimming::on);
  EXPECT_EQ(requestNames(driver.requests()), "0x112 0x111 0x112");
  auto calls = driver.calls();
  // The second recorded call is the write, carrying 1 for on.
  EXPECT_EQ(calls[1].value, 1u);
}

TEST(Dimming, WithoutDisplayDeviceNothingIsSent) {
  platform::FakeDisplayDriver driver;
  platform::FakeFramebufferDevice framebuffer;
  DisplayControl control(driver, framebuffer);
  control.setDimmed(Dimming::on);
  control.setDimmed(Dimming::off);
  EXPECT_TRUE(driver.calls().empty());
}

}  // namespace
}  // namespace zund::tamsel
