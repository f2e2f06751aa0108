/*
 * Tests showSplashImage and decodeSplashPicture. An LZ4 picture file is decoded and checked
 * against the byte size of the screen geometry the control last read, then written into the
 * framebuffer. On a framebuffer device the picture is written to both pages, the hidden one first,
 * with one pan to each page, so the pages end identical. On a plain file the bytes replace the
 * file's contents with no query or panning. Failures come back as SplashResult values, and bad or
 * mismatched pictures leave the framebuffer unopened.
 */
#include <gtest/gtest.h>

#include <random>

#include "mcp/display/Display.h"
#include "mcp/display/DisplayControl.h"
#include "mcp/display/tests/DisplayTestSupport.h"

namespace zund::tamsel {
namespace {

using testing::compressBlock;
using testing::makePicture;
using testing::readFile;
using testing::screenRecord;
using testing::writeFile;

using testing::framebufferPath;

// Members are built in declaration order, so driver and framebuffer exist before control takes
// them, and folder outlives everything written into it.
class SplashImage : public ::testing::Test {
 protected:
  // A control whose framebuffer record holds the fake's geometry.
  void useScreen(std::uint32_t width, std::uint32_t height, std::uint32_t yoffset = 0) {
    framebuffer.setVariableInfo(screenRecord(width, height, yoffset));
    // The query loads the fake's geometry into the control and is expected to return true only for
    // 720 x 480.
    ASSERT_EQ(control.queryFramebufferMode(framebufferPath), width == 720 && height == 480);
  }

  std::string writePicture(std::uint32_t width, std::uint32_t height) {
    // The raw pixels stay in picture for comparison. Each call overwrites the same picture.lz4.
    picture = makePicture(width, height);
    std::string path = folder.file("picture.lz4");
    writeFile(path, compressBlock(picture));
    return path;
  }

  testing::TemporaryFolder folder;
  platform::FakeDisplayDriver driver;
  platform::FakeFramebufferDevice framebuffer;
  DisplayControl control{driver, framebuffer};
  std::vector<std::uint8_t> picture;
};

TEST_F(SplashImage, PictureLandsOnBothPagesWithTwoPans) {
  std::string backing = folder.file("fb0");
  // The fake backs framebuffer memory with this file, so the written bytes can be read back.
  framebuffer.setBackingFile(backing);
  useScreen(1280, 720);
  std::string path = writePicture(1280, 720);
  // 1280 x 720 x 4 bytes, one page.
  ASSERT_EQ(picture.size(), 3686400u);

  ASSERT_EQ(control.showSplashImage(path, framebufferPath), SplashResult::shown);

  auto pans = framebuffer.pans();
  ASSERT_EQ(pans.size(), 2u);
  // Page 0 is shown, so the first pan goes to the second page at yoffset 720 and the second pan
  // returns to 0.
  EXPECT_EQ(pans[0].yoffset, 720u);
  EXPECT_EQ(pans[1].yoffset, 0u);
  EXPECT_EQ(pans[0].activate, 16u);
  EXPECT_EQ(pans[1].activate, 16u);
  EXPECT_EQ(framebuffer.vsyncCount(), 2);
  // The second page, at byte 3686400, is written before the first.
  EXPECT_EQ(framebuffer.writeOffsets(), (std::vector<off_t>{3686400, 0}));
  auto memory = readFile(backing);
  ASSERT_EQ(memory.size(), 2 * picture.size());
  EXPECT_TRUE(std::equal(picture.begin(), picture.end(), memory.begin()));
  EXPECT_TRUE(std::equal(picture.begin(), picture.end(), memory.begin() + static_cast<long>(picture.size())));
  EXPECT_EQ(framebuffer.openDescriptors(), 0);
}

TEST_F(SplashImage, PanningStartsFromTheShownPage) {
  framebuffer.setBackingFile(folder.file("fb0"));
  // yoffset 480 means the second page is shown, so the order flips: page 0 is written first at
  // offset 0, then page 1 at 720 x 480 x 4 = 1382400.
  useScreen(720, 480, 480);
  std::string path = writePicture(720, 480);
  ASSERT_EQ(control.showSplashImage(path, framebufferPath), SplashResult::shown);
  auto pans = framebuffer.pans();
  ASSERT_EQ(pans.size(), 2u);
  EXPECT_EQ(pans[0].yoffset, 0u);
  EXPECT_EQ(pans[1].yoffset, 480u);
  EXPECT_EQ(framebuffer.writeOffsets(), (std::vector<off_t>{0, 1382400}));
}

TEST_F(SplashImage, PictureOfAnotherSizeShowsNothing) {
  struct Case {
    std::uint32_t screenWidth, screenHeight, pictureWidth, pictureHeight;
    SplashResult expected;
  };
  // A picture larger than the screen is reported as corrupt, and a smaller one as the wrong size.
  for (const Case& c : {Case{720, 480, 1280, 720, SplashResult::pictureCorrupt},
                        Case{1280, 720, 720, 480, SplashResult::pictureWrongSize}}) {
    SCOPED_TRACE(std::to_string(c.pictureWidth) + "x" + std::to_string(c.pictureHeight) + " picture on " +
                 std::to_string(c.screenWidth) + "x" + std::to_string(c.screenHeight));
    platform::FakeFramebufferDevice caseFramebuffer;
    DisplayControl caseControl(driver, caseFramebuffer);
    caseFramebuffer.setBackingFile(folder.file("fb0"));
    caseFramebuffer.setVariableInfo(screenRecord(c.screenWidth, c.screenHeight));
    caseControl.queryFramebufferMode(framebufferPath);
    std::string path = writePicture(c.pictureWidth, c.pictureHeight);

    EXPECT_EQ(caseControl.showSplashImage(path, framebufferPath), c.expected);

    EXPECT_EQ(caseFramebuffer.openCount(), 1);  // only the query
    EXPECT_TRUE(caseFramebuffer.pans().empty());
    EXPECT_TRUE(caseFramebuffer.writeOffsets().empty());
  }
}

TEST_F(SplashImage, BadPictureFilesShowNothing) {
  useScreen(720, 480);
  auto good = compressBlock(makePicture(720, 480));
  std::vector<std::uint8_t> truncated(good.begin(), good.begin() + static_cast<long>(good.size() / 2));
  std::vector<std::uint8_t> garbage(300, 0xFF);
  // One byte longer than LZ4_compressBound of a 720 x 480 screen, so no block for this screen can
  // be that long.
  std::vector<std::uint8_t> oversized(static_cast<std::size_t>(LZ4_compressBound(720 * 480 * 4)) + 1, 0);
  struct Case {
    const char* name;
    const std::vector<std::uint8_t>* contents;  // nullptr: no file at all
    SplashResult expected;
  };
  const std::vector<std::uint8_t> empty;
  const Case cases[] = {
      {"missing", nullptr, SplashResult::pictureUnreadable},
      {"empty", &empty, SplashResult::pictureCorrupt},
      {"truncated", &truncated, SplashResult::pictureCorrupt},
      {"garbage", &garbage, SplashResult::pictureCorrupt},
      {"larger than any block of the screen", &oversized, SplashResult::pictureCorrupt},
  };
  // The framebuffer must not be opened for any of these files.
  int openBefore = framebuffer.openCount();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = folder.file(std::string("bad-") + c.name);
    if (c.contents != nullptr) writeFile(path, *c.contents);
    SplashResult result = control.showSplashImage(path, framebufferPath);
    EXPECT_EQ(result, c.expected) << describe(result);
  }
  // folder.file("") is the folder itself, which cannot be read as a picture.
  EXPECT_EQ(control.showSplashImage(folder.file(""), framebufferPath), SplashResult::pictureUnreadable)
      << "a directory";
  EXPECT_EQ(framebuffer.openCount(), openBefore);
  EXPECT_TRUE(framebuffer.writeOffsets().empty());
}

TEST_F(SplashImage, UnknownScreenShowsNothing) {
  std::string path = writePicture(720, 480);
  // No geometry has been queried yet, so the result is screenUnknown even for a well-formed
  // picture.
  EXPECT_EQ(control.showSplashImage(path, framebufferPath), SplashResult::screenUnknown);
}

TEST_F(SplashImage, FramebufferThatCannotBeOpenedShowsNothing) {
  useScreen(720, 480);
  std::string path = writePicture(720, 480);
  framebuffer.setOpenFails(true);
  // Two cases both end as framebufferUnavailable: an open refused by the fake, and a path inside a
  // missing folder.
  EXPECT_EQ(control.showSplashImage(path, framebufferPath), SplashResult::framebufferUnavailable);
  EXPECT_EQ(control.showSplashImage(path, folder.file("missing-folder/fb.raw")),
            SplashResult::framebufferUnavailable);
}

TEST_F(SplashImage, FailedQueryIsReportedAndThePicturePannedAnyway) {
  framebuffer.setBackingFile(folder.file("fb0"));
  useScreen(720, 480);
  std::string path = writePicture(720, 480);
  // useScreen already read the geometry, so only the queries made inside showSplashImage fail.
  framebuffer.setGetFails(true);

  ::testing::internal::CaptureStdout();
  SplashResult result = control.showSplashImage(path, framebufferPath);
  std::string printed = ::testing::internal::GetCapturedStdout();

  EXPECT_EQ(result, SplashResult::shown);
  // The message appears twice, with no newline between the two.
  EXPECT_EQ(printed, "could not query current framebuffer mode" "could not query current framebuffer mode");
  ASSERT_EQ(framebuffer.pans().size(), 2u);
  // The pans match a shown first page: the second page at 480, then back to 0.
  EXPECT_EQ(framebuffer.pans()[0].yoffset, 480u);
  EXPECT_EQ(framebuffer.pans()[1].yoffset, 0u);
}

TEST_F(SplashImage, PlainFileReceivesTheDecompressedBytes) {
  // Fake devices: no framebuffer request reaches a plain file.
  useScreen(720, 480);
  std::string path = writePicture(720, 480);
  std::string plainFile = folder.file("fb.raw");
  // The file starts three pictures long and filled with 0x11. Afterwards it equals the picture
  // exactly, so it is truncated, not just overwritten.
  writeFile(plainFile, std::vector<std::uint8_t>(3 * picture.size(), 0x11));
  int getsBefore = framebuffer.getCount();

  ASSERT_EQ(control.showSplashImage(path, plainFile), SplashResult::shown);

  EXPECT_EQ(readFile(plainFile), picture);
  // A plain file gets no geometry read, pan or vsync.
  EXPECT_EQ(framebuffer.getCount(), getsBefore);
  EXPECT_TRUE(framebuffer.pans().empty());
  EXPECT_EQ(framebuffer.vsyncCount(), 0);
}

// What the error screen does with FramebufferPath set to a plain file, on the real device code.
TEST(SplashImageOnDevices, ErrorScreenLeavesAPlainFramebufferFileIdenticalToThePicture) {
  testing::TemporaryFolder folder;
  std::string framebufferFile = folder.file("fb.raw");
  std::string errorPicture = folder.file("error.lz4");
  auto picture = makePicture(1280, 720);
  writeFile(errorPicture, compressBlock(picture));
  writeFile(framebufferFile, {1, 2, 3});

  // The process functions run with a display path that does not exist. prepareDisplay still
  // succeeds with a plain framebuffer file, and the three stale bytes are replaced entirely by the
  // picture.
  ASSERT_TRUE(prepareDisplay(folder.file("disp"), framebufferFile, displayMode1280x720));
  setDisplayResolution(framebufferFile, displayMode1280x720);
  ASSERT_EQ(showSplashImage(errorPicture, framebufferFile), SplashResult::shown);
  setDimmed(Dimming::on);
  stopDisplayWatchThread();

  EXPECT_EQ(readFile(framebufferFile), picture);
}

// Start-up, error and shutdown pictures in the 720 x 480 splash mode, on the real device code: a plain file
// takes each mode's geometry as set, so the picture of the mode is written into it.
TEST(SplashImageOnDevices, PlainFramebufferFileTakesThePictureOfEachMode) {
  struct Case {
    const char* name;
    bool prepared;  // the title-database step ran with splash mode 1
  };
  for (const Case& c : {Case{"after the display start", true}, Case{"without the display start", false}}) {
    SCOPED_TRACE(c.name);
    testing::TemporaryFolder folder;
    const std::string framebufferFile = folder.file("fb.raw");
    writeFile(framebufferFile, {1, 2, 3});
    const auto small = makePicture(720, 480), large = makePicture(1280, 720);
    const std::string smallPath = folder.file("small.lz4"), largePath = folder.file("large.lz4");
    writeFile(smallPath, compressBlock(small));
    writeFile(largePath, compressBlock(large));
    platform::DeviceDisplayDriver driver;
    platform::DeviceFramebufferDevice framebuffer;
    DisplayControl control(driver, framebuffer);

    if (c.prepared) {
      ASSERT_TRUE(control.prepareDisplay(folder.file("disp"), framebufferFile, displayMode720x480));
    }
    // In both cases 720 x 480 is selected first. The small picture is written and the large one is
    // refused without touching the file. Then 1280 x 720 accepts the large one.
    control.setDisplayResolution(framebufferFile, displayMode720x480);
    EXPECT_EQ(control.state().fbResolution, displayMode720x480);
    EXPECT_EQ(control.showSplashImage(smallPath, framebufferFile), SplashResult::shown);
    EXPECT_EQ(readFile(framebufferFile), small);
    EXPECT_NE(control.showSplashImage(largePath, framebufferFile), SplashResult::shown);
    EXPECT_EQ(readFile(framebufferFile), small) << "a picture of the other size leaves the file as it was";

    control.setDisplayResolution(framebufferFile, displayMode1280x720);
    EXPECT_EQ(control.showSplashImage(largePath, framebufferFile), SplashResult::shown);
    EXPECT_EQ(readFile(framebufferFile), large);
    // The display device is never opened for a plain file.
    EXPECT_EQ(control.state().dispFd, -1);
    control.stopDisplayWatchThread();
  }
}

TEST(SplashPicture, MutatedBlocksNeverDecodeWrongly) {
  // 96 x 40 x 4 = 15360 bytes, the size every successful decode must produce.
  constexpr std::size_t screenBytes = 96 * 40 * 4;
  auto picture = makePicture(96, 40);
  auto block = compressBlock(picture);
  // The fixed seed makes the 1000 rounds repeatable. round % 4 cycles through four mutations:
  // flipped bytes, a cut end (possibly to nothing), a replaced plus an appended byte, and 1 to 8
  // inserted bytes.
  std::mt19937 random(1234);
  std::vector<std::uint8_t> pixels;
  for (int round = 0; round < 1000; ++round) {
    auto mutated = block;
    switch (round % 4) {
      case 0:  // flip bytes
        for (int flips = 1 + static_cast<int>(random() % 4); flips > 0; --flips) {
          mutated[random() % mutated.size()] ^= static_cast<std::uint8_t>(1 + random() % 255);
        }
        break;
      case 1:  // cut the end
        mutated.resize(random() % mutated.size());
        break;
      case 2:  // random token bytes
        mutated[random() % mutated.size()] = static_cast<std::uint8_t>(random());
        mutated.push_back(static_cast<std::uint8_t>(random()));
        break;
      case 3:  // insert bytes
        mutated.insert(mutated.begin() + static_cast<long>(random() % mutated.size()), 1 + random() % 8,
                       static_cast<std::uint8_t>(random()));
        break;
    }
    // pixels is reused across rounds, so each failure must leave it empty rather than holding an
    // earlier result.
    SplashResult result = decodeSplashPicture(mutated, screenBytes, pixels);
    if (result == SplashResult::shown) {
      ASSERT_EQ(pixels.size(), screenBytes) << "round " << round;
    } else {
      ASSERT_TRUE(pixels.empty()) << "round " << round << ": " << describe(result);
      // Only the two picture results are allowed. A mutated block never reports a screen or
      // framebuffer problem.
      ASSERT_TRUE(result == SplashResult::pictureCorrupt || result == SplashResult::pictureWrongSize)
          << "round " << round << ": " << describe(result);
    }
  }
  // The unmutated block still decodes to exactly the original pixels.
  EXPECT_EQ(decodeSplashPicture(block, screenBytes, pixels), SplashResult::shown);
  EXPECT_EQ(pixels, picture);
}

}  // namespace
}  // namespace zund::tamsel
