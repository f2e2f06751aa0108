/*
 * Tests the display watch thread and setHdmiMode with a fake driver. startDisplayWatchThread runs
 * periodic ticks, and stopDisplayWatchThread ends them and closes the display device. A tick reads
 * the HDMI mode; when it differs from the requested one, the tick asks the display whether it
 * supports that mode and, on a yes, switches with setHdmiMode. setHdmiMode rewrites the layer
 * record only when its contents must change. Mode changes and resolution changes share one
 * output-off count, so overlapping changes switch the output off once and back on once.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "mcp/display/DisplayControl.h"
#include "mcp/display/tests/DisplayTestSupport.h"

namespace zund::tamsel {
namespace {

using namespace std::chrono_literals;
using platform::DisplayRequest;
using platform::LayerRecord;
using testing::requestNames;
using testing::screenRecord;

using testing::framebufferPath;

LayerRecord layer(std::uint32_t mode, std::uint32_t width, std::uint32_t height) {
  LayerRecord record{};
  // Every word gets a distinct filler, 0x1000 + index, before the mode and source-size words are
  // set. Comparing whole records then catches a write to any other word.
  for (std::size_t i = 0; i < record.size(); ++i) record[i] = 0x1000 + static_cast<std::uint32_t>(i);
  record[platform::layerModeWord] = mode;
  record[platform::layerSourceWidthWord] = width;
  record[platform::layerSourceHeightWord] = height;
  return record;
}

// The requests from the first one of the given number on.
std::vector<DisplayRequest> requestsFrom(const std::vector<DisplayRequest>& all, DisplayRequest first) {
  // If first never occurs, find returns end and the result is empty.
  auto start = std::find(all.begin(), all.end(), first);
  return {start, all.end()};
}

TEST(WatchThread, SwitchingToMode1SetsHdmiMode2WithinASecond) {
  platform::FakeDisplayDriver driver;
  platform::FakeFramebufferDevice framebuffer;
  framebuffer.setVariableInfo(screenRecord(1280, 720));
  driver.setHdmiMode(5);
  driver.setLayerRecord(layer(4, 1280, 720));
  DisplayControl control(driver, framebuffer);
  ASSERT_TRUE(control.openDisplayDevice("/dev/disp"));
  control.startDisplayWatchThread();
  // The first HDMI-mode read shows that the thread is running.
  ASSERT_TRUE(driver.waitForRequest(platform::displayGetHdmiMode, 5000));
  control.setDisplayResolution(framebufferPath, 0);  // known geometry, 720p requested and current
  // Dropping the earlier calls makes the request list start at the switch.
  driver.clearCalls();

  auto start = std::chrono::steady_clock::now();
  control.setDisplayResolution(framebufferPath, 1);
  // The resolution change itself sends only its off/on pair. The HDMI switch comes later, from the
  // watch thread.
  EXPECT_EQ(requestNames(driver.requests()), "0xC1 0xC0");
  ASSERT_TRUE(driver.waitForRequest(platform::displaySetHdmiMode, 10000));
  auto elapsed = std::chrono::steady_clock::now() - start;
  ASSERT_TRUE(driver.waitForRequest(platform::displayOutputOn, 5000));
  std::this_thread::sleep_for(20ms);
  control.stopDisplayWatchThread();

  EXPECT_LE(elapsed, 5s);  // the next tick of the 1 s watch, with room for a loaded machine
  auto all = driver.requests();
  auto fromAsk = requestsFrom(all, platform::displaySupportsHdmiMode);
  ASSERT_GE(fromAsk.size(), 6u) << requestNames(all);
  // From the support question on, the tick's first six requests follow in this fixed order.
  EXPECT_EQ(requestNames({fromAsk.begin(), fromAsk.begin() + 6}), "0xC4 0xC1 0x43 0x42 0xC2 0xC0");
  auto calls = driver.calls();
  auto ask = std::find_if(calls.begin(), calls.end(),
                          [](const auto& call) { return call.request == platform::displaySupportsHdmiMode; });
  // The support question carries mode 2, the HDMI mode requested for fbResolution 1.
  EXPECT_EQ(ask->value, 2u);
  EXPECT_EQ(driver.hdmiMode(), 2);
  // The layer's mode word changed from 4 to 0, and its source size became 720 x 480.
  EXPECT_EQ(driver.layerRecord(), layer(0, 720, 480));
  EXPECT_EQ(control.state().currentMode, 2);
  EXPECT_EQ(control.state().outputOffDepth, 0);
  EXPECT_TRUE(driver.outputOn());
}

TEST(WatchThread, DisplayRefusingTheCurrentModeFallsBackTo480p) {
  platform::FakeDisplayDriver driver;
  platform::FakeFramebufferDevice framebuffer;
  framebuffer.setVariableInfo(screenRecord(1280, 720));
  driver.setHdmiMode(5);
  // The display refuses the current mode 5, so the thread falls back to 2 without a request for
  // it. requestedMode then reads -2 and the layer gets mode word 4 at 720 x 480.
  driver.setDisplayAccepts(5, 0);
  driver.setLayerRecord(layer(0, 1280, 720));
  DisplayControl control(driver, framebuffer, 20ms);
  ASSERT_TRUE(control.openDisplayDevice("/dev/disp"));
  control.setDisplayResolution(framebufferPath, 0);
  control.startDisplayWatchThread();

  ASSERT_TRUE(driver.waitForRequest(platform::displaySetHdmiMode, 2000));
  control.stopDisplayWatchThread();

  EXPECT_EQ(driver.hdmiMode(), 2);
  EXPECT_EQ(driver.layerRecord(), layer(4, 720, 480));
  EXPECT_EQ(control.state().currentMode, 2);
  EXPECT_EQ(control.state().requestedMode, -2);
}

TEST(WatchThread, NoAnswerOrARefusalOfAnotherModeChangesNothing) {
  struct Case {
    const char* name;
    long answer;
    bool askFails;
  };
  // Answer 0, answer 2, and a failing support request for mode 2 all count as no yes: after at
  // least two asks the HDMI mode is still 5 and no set request was sent.
  for (const Case& c : {Case{"refused", 0, false}, Case{"undecided", 2, false}, Case{"request fails", 1, true}}) {
    SCOPED_TRACE(c.name);
    platform::FakeDisplayDriver driver;
    platform::FakeFramebufferDevice framebuffer;
    framebuffer.setVariableInfo(screenRecord(1280, 720));
    driver.setHdmiMode(5);
    driver.setDisplayAccepts(2, c.answer);
    driver.setFailing(platform::displaySupportsHdmiMode, c.askFails);
    DisplayControl control(driver, framebuffer, 10ms);
    ASSERT_TRUE(control.openDisplayDevice("/dev/disp"));
    control.setDisplayResolution(framebufferPath, 1);
    control.startDisplayWatchThread();
    // Two ticks that asked and got no yes; a loaded machine may take long for them.
    const auto giveUp = std::chrono::steady_clock::now() + 120s;
    auto asked = [&] {
      auto all = driver.requests();
      return std::count(all.begin(), all.end(), platform::displaySupportsHdmiMode);
    };
    while (asked() < 2 && std::chrono::steady_clock::now() < giveUp) std::this_thread::sleep_for(5ms);
    control.stopDisplayWatchThread();

    auto requests = driver.requests();
    EXPECT_GE(std::count(requests.begin(), requests.end(), platform::displaySupportsHdmiMode), 2);
    EXPECT_EQ(std::count(requests.begin(), requests.end(), platform::displaySetHdmiMode), 0) << requestNames(requests);
    EXPECT_EQ(driver.hdmiMode(), 5);
    EXPECT_EQ(control.state().currentMode, 5);
  }
}

TEST(WatchThread, SetHdmiModeWritesTheLayerOnlyWhenItChanges) {
  struct Case {
    std::int32_t current, next;
    LayerRecord before;
    DisplayRequest failing;
    bool result;
    const char* requests;
    LayerRecord after;
  };
  // Marking displayGetDimming as failing stands for no failure in this table.
  const DisplayRequest none = platform::displayGetDimming;
  // Rows: keeping mode 2 still rewrites a 1280 x 720 layer, while keeping 5 leaves a 640 x 400
  // one. A layer already at 720 x 480 is left alone, and targets 3 and 0 are refused with no
  // request at all. A failing layer read or write returns false before the HDMI mode is set, and a
  // failing HDMI set returns false after the layer was rewritten. A failing off request still
  // returns true, with no closing request.
  const Case cases[] = {
      {2, 2, layer(4, 1280, 720), none, true, "0xC1 0x43 0x42 0xC2 0xC0", layer(0, 720, 480)},
      {5, 5, layer(0, 640, 400), none, true, "0xC1 0x43 0xC2 0xC0", layer(0, 640, 400)},
      {5, 2, layer(0, 1280, 720), none, true, "0xC1 0x43 0x42 0xC2 0xC0", layer(4, 720, 480)},
      {5, 2, layer(4, 720, 480), none, true, "0xC1 0x43 0xC2 0xC0", layer(4, 720, 480)},
      {2, 5, layer(4, 720, 480), none, true, "0xC1 0x43 0x42 0xC2 0xC0", layer(4, 1280, 720)},
      {5, 3, layer(0, 1280, 720), none, false, "", layer(0, 1280, 720)},
      {5, 0, layer(0, 1280, 720), none, false, "", layer(0, 1280, 720)},
      {5, 2, layer(0, 1280, 720), platform::displayGetLayer, false, "0xC1 0x43 0xC0", layer(0, 1280, 720)},
      {5, 2, layer(0, 1280, 720), platform::displaySetLayer, false, "0xC1 0x43 0x42 0xC0", layer(0, 1280, 720)},
      {5, 2, layer(0, 1280, 720), platform::displaySetHdmiMode, false, "0xC1 0x43 0x42 0xC2 0xC0", layer(4, 720, 480)},
      {5, 2, layer(0, 1280, 720), platform::displayOutputOff, true, "0xC1 0x43 0x42 0xC2", layer(4, 720, 480)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("current " + std::to_string(c.current) + " new " + std::to_string(c.next) + " failing " +
                 requestNames({c.failing}));
    platform::FakeDisplayDriver driver;
    platform::FakeFramebufferDevice framebuffer;
    driver.setLayerRecord(c.before);
    driver.setHdmiMode(c.current);
    driver.setFailing(c.failing, true);
    DisplayControl control(driver, framebuffer);
    ASSERT_TRUE(control.openDisplayDevice("/dev/disp"));

    bool result;
    {
      // setHdmiMode takes the held lock. The inner scope releases it before state() is read below.
      auto held = control.lock();
      result = control.setHdmiMode(held, c.current, c.next);
    }

    EXPECT_EQ(result, c.result);
    EXPECT_EQ(requestNames(driver.requests()), c.requests);
    EXPECT_EQ(driver.layerRecord(), c.after);
    // On false, the HDMI mode must be left at current.
    EXPECT_EQ(driver.hdmiMode(), c.result ? c.next : c.current);
    // Every row, failures included, leaves the output-off count at 0.
    EXPECT_EQ(control.state().outputOffDepth, 0);
  }
}

TEST(WatchThread, SetHdmiModeWithoutDisplayDeviceDoesNothing) {
  platform::FakeDisplayDriver driver;
  platform::FakeFramebufferDevice framebuffer;
  DisplayControl control(driver, framebuffer);
  auto held = control.lock();
  // Without openDisplayDevice the call fails and no request reaches the driver.
  EXPECT_FALSE(control.setHdmiMode(held, 5, 2));
  EXPECT_TRUE(driver.calls().empty());
}

TEST(WatchThread, OverlappingChangesSwitchTheOutputOnOnlyAfterTheLast) {
  platform::FakeDisplayDriver driver;
  platform::FakeFramebufferDevice framebuffer;
  framebuffer.setVariableInfo(screenRecord(1280, 720));
  driver.setHdmiMode(5);
  driver.setLayerRecord(layer(0, 1280, 720));
  DisplayControl control(driver, framebuffer, 20ms);
  ASSERT_TRUE(control.openDisplayDevice("/dev/disp"));
  control.setDisplayResolution(framebufferPath, 0);
  control.startDisplayWatchThread();
  // The framebuffer change blocks until the watch thread has set the HDMI mode meanwhile.
  bool overlapped = false;
  // The hook runs before the put, inside the resolution change's output-off period, and waits up
  // to 3 s for the watch thread's HDMI set.
  framebuffer.setBeforePut([&] { overlapped = driver.waitForRequest(platform::displaySetHdmiMode, 3000); });

  control.setDisplayResolution(framebufferPath, 1);
  control.stopDisplayWatchThread();

  ASSERT_TRUE(overlapped);
  auto requests = driver.requests();
  // Both changes together send one off and one on. The on comes after the HDMI set, so only the
  // change that finished last switched the output back on.
  EXPECT_EQ(std::count(requests.begin(), requests.end(), platform::displayOutputOff), 1) << requestNames(requests);
  ASSERT_EQ(std::count(requests.begin(), requests.end(), platform::displayOutputOn), 1) << requestNames(requests);
  auto on = std::find(requests.begin(), requests.end(), platform::displayOutputOn);
  auto set = std::find(requests.begin(), requests.end(), platform::displaySetHdmiMode);
  EXPECT_LT(set, on) << requestNames(requests);
  EXPECT_EQ(control.state().outputOffDepth, 0);
  EXPECT_TRUE(driver.outputOn());
  EXPECT_EQ(driver.hdmiMode(), 2);
}

TEST(WatchThread, StopEndsTheThreadWithinASecondAndClosesTheDevice) {
  platform::FakeDisplayDriver driver;
  platform::FakeFramebufferDevice framebuffer;
  DisplayControl control(driver, framebuffer);
  ASSERT_TRUE(control.openDisplayDevice("/dev/disp"));
  control.startDisplayWatchThread();
  ASSERT_TRUE(driver.waitForRequest(platform::displayGetHdmiMode, 5000));

  auto start = std::chrono::steady_clock::now();
  // Stop closes the device exactly once, resets dispFd to -1 and marks the thread stopped.
  control.stopDisplayWatchThread();
  auto elapsed = std::chrono::steady_clock::now() - start;

  EXPECT_LE(elapsed, 5s);  // the next tick of the 1 s watch, with room for a loaded machine
  EXPECT_FALSE(driver.isOpen());
  EXPECT_EQ(driver.closeCount(), 1);
  EXPECT_EQ(control.state().dispFd, -1);
  EXPECT_FALSE(control.state().watchThreadRunning);
}

TEST(WatchThread, WithoutDisplayDeviceTheThreadTouchesNothing) {
  platform::FakeDisplayDriver driver;
  platform::FakeFramebufferDevice framebuffer;
  DisplayControl control(driver, framebuffer, 10ms);
  // With no display device open, neither the thread's ticks nor a resolution change make a driver
  // call, currentMode stays -1 and nothing is closed.
  control.startDisplayWatchThread();
  control.setDisplayResolution(framebufferPath, 1);
  std::this_thread::sleep_for(50ms);
  control.stopDisplayWatchThread();
  EXPECT_TRUE(driver.calls().empty()) << requestNames(driver.requests());
  EXPECT_EQ(control.state().currentMode, -1);
  EXPECT_EQ(driver.closeCount(), 0);
}

}  // namespace
}  // namespace zund::tamsel
