// Platform services on the headless back end: the window icon reader, links, the
// cursor, the clock and the crash handler.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "allocationpeak.h"
#include "engine/engine.h"
#include "platform/platform.h"
#include "testsupport.h"
#include "zerospng.h"

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <stb_image_write.h>
#pragma GCC diagnostic pop

namespace {

std::string makePng(int width, int height) {
  std::vector<uint8_t> pixels((size_t)width * height * 4, 0x80);
  std::string out;
  stbi_write_png_to_func(
      [](void* context, void* data, int size) { static_cast<std::string*>(context)->append((char*)data, size); },
      &out, width, height, 4, pixels.data(), width * 4);
  return out;
}

void put16(std::string* s, int v) {
  s->push_back((char)(v & 0xff));
  s->push_back((char)((v >> 8) & 0xff));
}
void put32(std::string* s, uint32_t v) {
  put16(s, (int)(v & 0xffff));
  put16(s, (int)(v >> 16));
}

// An icon file with one entry: its size byte, and the image bytes at the offset given.
std::string makeIco(int sizeByte, const std::string& image, uint32_t offset = 22, uint32_t length = 0) {
  std::string ico;
  put16(&ico, 0);
  put16(&ico, 1);
  put16(&ico, 1);
  ico.push_back((char)sizeByte);
  ico.push_back((char)sizeByte);
  ico.push_back(0);
  ico.push_back(0);
  put16(&ico, 1);
  put16(&ico, 32);
  put32(&ico, length ? length : (uint32_t)image.size());
  put32(&ico, offset);
  return ico + image;
}

// The PNG with its header claiming another size, its checksum left as it was:
// the claim is refused before the decoder reads the chunk.
std::string claimingSize(std::string png, uint32_t width, uint32_t height) {
  for (int i = 0; i < 4; ++i) {
    png[16 + i] = (char)((width >> (24 - 8 * i)) & 0xff);
    png[20 + i] = (char)((height >> (24 - 8 * i)) & 0xff);
  }
  return png;
}

TEST(PlatformIcon, ReadsThePngInsideAnIconAndRefusesBrokenFiles) {
  const std::string png = makePng(16, 8);
  const size_t MIB = 1u << 20;
  const std::string icon = makeIco(0, png);
  struct {
    const char* name;
    std::string bytes;
    int width;  // 0: refused
    const char* why = "Window icon";  // in the log line of a refusal
  } cases[] = {
      {"256 entry holding a PNG", makeIco(0, png), 16},
      {"not an icon", png, 0},
      {"empty", "", 0},
      {"header only", makeIco(0, "").substr(0, 6), 0},
      {"image past the end", makeIco(0, png, 22, (uint32_t)png.size() + 100), 0},
      {"offset past the end", makeIco(0, png, 0x7fffffff), 0},
      {"huge length wrapping around", makeIco(0, png, 22, 0xffffffffu), 0},
      {"bitmap instead of PNG", makeIco(0, std::string(64, '\x28')), 0},
      {"corrupt PNG", makeIco(0, png.substr(0, 40)), 0},
      {"PNG claiming 16384 x 16384", makeIco(0, claimingSize(png, 16384, 16384)), 0,
       "the image claims 16384 x 16384 pixels, more than an icon's 256 x 256"},
      // An icon file is read no further than 1 MiB, ours being about 27 KB.
      {"an icon file of 1 MiB", icon + std::string(MIB - icon.size(), '\0'), 16},
      {"an icon file a byte over 1 MiB", icon + std::string(MIB + 1 - icon.size(), '\0'), 0,
       "is larger than an icon file (more than 1048576 bytes)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(testWriteFile("icon.ico", c.bytes));
    int width = -1, height = -1;
    logCapture log;
    uint8_t* pixels = enginePlatformLoadIcon("icon.ico", &width, &height);
    if (c.width) {
      ASSERT_NE(pixels, nullptr);
      EXPECT_EQ(width, c.width);
      EXPECT_EQ(height, 8);
      EXPECT_EQ(pixels[0], 0x80);
    } else {
      EXPECT_EQ(pixels, nullptr);
      EXPECT_TRUE(log.contains(c.why)) << log.text();
    }
    free(pixels);
  }
  EXPECT_EQ(enginePlatformLoadIcon("no-such-icon.ico", nullptr, nullptr), nullptr);
}

// The window takes RGBA: the picture of an icon whose PNG has no alpha is
// widened to it, opaque, each pixel's colour where it was.
TEST(PlatformIcon, AnRgbIconIsWidenedToOpaqueRgba) {
  const int WIDTH = 5, HEIGHT = 3;
  std::vector<uint8_t> rgb;
  for (int y = 0; y < HEIGHT; ++y)
    for (int x = 0; x < WIDTH; ++x) rgb.insert(rgb.end(), {(uint8_t)(x * 50), (uint8_t)(y * 100), (uint8_t)(200 - x * 7)});
  std::string png;
  stbi_write_png_to_func(
      [](void* context, void* data, int size) { static_cast<std::string*>(context)->append((char*)data, size); },
      &png, WIDTH, HEIGHT, 3, rgb.data(), WIDTH * 3);
  ASSERT_TRUE(testWriteFile("icon.ico", makeIco(0, png)));
  int width = -1, height = -1;
  uint8_t* pixels = enginePlatformLoadIcon("icon.ico", &width, &height);
  ASSERT_NE(pixels, nullptr);
  ASSERT_EQ(width, WIDTH);
  ASSERT_EQ(height, HEIGHT);
  std::vector<uint8_t> expected;
  for (size_t i = 0; i < rgb.size(); i += 3) expected.insert(expected.end(), {rgb[i], rgb[i + 1], rgb[i + 2], 255});
  EXPECT_EQ(std::vector<uint8_t>(pixels, pixels + expected.size()), expected);
  free(pixels);
}

// The icon's PNG is decoded as the game's pictures are: a 79-byte icon whose
// picture data claims a gigabyte is refused before anything of that size is
// asked for, and one whose data unpacks far past its 1 x 1 pixel holds no
// more than a few rows of the decoder's own.
TEST(PlatformIcon, AnIconHoldsNoMoreThanTheImageItClaims) {
  const std::string header = makePng(1, 1).substr(0, 33);  // signature and header chunk
  std::string claiming = header;
  for (int shift = 24; shift >= 0; shift -= 8) claiming += (char)(((1u << 30) >> shift) & 0xff);
  claiming += "IDAT" + std::string(16, '\x11');
  struct {
    const char* name;
    std::string icon;
  } cases[] = {
      {"picture data claiming a gigabyte", makeIco(0, claiming)},
      {"1 x 1 over 16 MiB of zeros", makeIco(0, pngOverZeros(1, 1, 16u << 20))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(testWriteFile("icon.ico", c.icon));
    logCapture log;
    int width = -1, height = -1;
    uint8_t* pixels = nullptr;
    bool measured = false;
    size_t held = 0;
    {
      allocationPeak peak;
      pixels = enginePlatformLoadIcon("icon.ico", &width, &height);
      measured = peak.measured();
      held = peak.bytes();
    }
    EXPECT_EQ(pixels, nullptr);
    EXPECT_TRUE(log.contains("Window icon icon.ico: the PNG does not decode")) << log.text();
    if (measured) {
      EXPECT_LT(held, 2 * c.icon.size() + (256u << 10));
    }
    free(pixels);
  }
}

class Platform : public ::testing::Test {
 protected:
  void SetUp() override {
    platformHeadlessReset();
    enginePlatformUseBackend(platformGetHeadlessBackend());
    engineInit(nullptr);
    engineInit_setShortName("platformtest");
    ASSERT_TRUE(engineSetup());
  }
  void TearDown() override { engineUnSetup(); }
};

TEST_F(Platform, OpensOnlyWebLinks) {
  struct {
    const char* url;
    bool opened;
  } cases[] = {
      {"https://example.org/store", true},
      {"http://example.org", true},
      {"file:///etc/passwd", false},
      {"wyUpdate.exe", false},
      {"javascript:alert(1)", false},
      {"HTTPS://example.org", false},
      {"https://example.org/a b", false},
      {"https://example.org/\n--flag", false},
      {"", false},
  };
  for (const auto& c : cases) {
    platformHeadlessReset();
    EXPECT_EQ(enginePlatformOpenUrl(c.url), c.opened) << c.url;
    EXPECT_EQ(std::string(platformHeadlessGetLastUrl()), c.opened ? c.url : "") << c.url;
  }
  EXPECT_FALSE(enginePlatformOpenUrl(nullptr));
  EXPECT_FALSE(enginePlatformCheckForUpdates());
}

TEST_F(Platform, OnlyCursorChangesCountAndLosingFocusFreesIt) {
  engineShowCursor(false);
  engineShowCursor(false);
  EXPECT_FALSE(platformHeadlessIsCursorShown());
  EXPECT_TRUE(g_engine.cursorHidden);
  engineShowCursor(true);
  EXPECT_TRUE(platformHeadlessIsCursorShown());

  engineShowCursor(false);
  engineClipCursor(true);
  EXPECT_TRUE(platformHeadlessIsCursorClipped());
  enginePlatformWindowProc(PLATFORM_MSG_KILLFOCUS, 0, 0);
  EXPECT_FALSE(platformHeadlessIsCursorClipped());
  EXPECT_TRUE(platformHeadlessIsCursorShown());
  EXPECT_FALSE(g_engine.cursorHidden);
}

TEST_F(Platform, FrameTimeSurvivesTheClockWrapping) {
  platformHeadlessSetTimeMs(0xFFFFFFF0u);
  engineResetTimers();
  platformHeadlessAdvanceMs(0x20);  // wraps past zero
  enginePlatformAdvanceTime();
  EXPECT_FLOAT_EQ(g_engine.frameDelta, 0.032f);
}

// Both back ends count time stamps in seconds, so that days since a stamp
// mean the same on each.
TEST_F(Platform, TimeStampsCountDaysAlikeOnBothBackEnds) {
  engineTimeStamp stamp;
  engineGetCurrentTimeStamp(&stamp);
  platformHeadlessAdvanceMs(12u * 3600u * 1000u);
  EXPECT_NEAR(engineGetDaysSinceTimeStamp(&stamp), 0.5f, 1e-4f);
  const uint32_t before = platformGetHeadlessBackend()->getTickCount();
  platformHeadlessAdvanceMs(5000);
  EXPECT_EQ(platformGetHeadlessBackend()->getTickCount() - before, 5u);
  // The SDL back end's count is the wall clock's seconds.
  const double now = (double)time(nullptr);
  EXPECT_NEAR((double)platformGetSdlBackend()->getTickCount(), now, 2.0);
}

TEST_F(Platform, DirectoriesAndAssetPaths) {
  EXPECT_TRUE(engineCreateDirectory("savegame"));
  EXPECT_TRUE(engineCreateDirectory("savegame"));  // already there: still fine
  // A folder that cannot be had is reported, so nothing is written into thin air.
  ASSERT_TRUE(testWriteFile("taken", "a file, not a folder"));
  struct Case {
    const char* path;
    const char* reason;
  } refused[] = {{"taken", "Not a directory"}, {"no/such/parent", "No such file or directory"},
                 {"taken/inside", "Not a directory"}, {"", nullptr}};
  for (const Case& c : refused) {
    SCOPED_TRACE(c.path);
    logCapture log;
    EXPECT_FALSE(engineCreateDirectory(c.path));
    if (c.reason) {
      EXPECT_TRUE(log.contains(std::string("Could not create directory ") + c.path + " (" + c.reason + ")\n"))
          << log.text();
    }
  }
  // The game's tables write folders as "textures//ui", or leave them empty:
  // the path a player is shown has one slash between names.
  const struct {
    const char* folder;
    const char* file;
    const char* path;
  } paths[] = {{"textures", "hero.png", "assets/textures/hero.png"},
               {"textures//game", "opaque.png", "assets/textures/game/opaque.png"},
               {"", "levels_jubix.txt", "assets/levels_jubix.txt"},
               {"font/", "/main_90.fnt", "assets/font/main_90.fnt"}};
  for (const auto& p : paths) EXPECT_STREQ(engineMakeAssetPath(p.folder, p.file), p.path);
  EXPECT_STREQ(engineMakeAssetPathExt("audio", "drop", ".ogg"), "assets/audio/drop.ogg");
  EXPECT_STREQ(engineMakeAssetPathExt("textures//ui", "button", ".png"), "assets/textures/ui/button.png");
  EXPECT_STREQ(engineMakeSavePath("vedevIzaro0_0.sav"), "vedevIzaro0_0.sav");
}

// ---- crash handler ------------------------------------------------------------------

using PlatformDeathTest = Platform;

std::string readLog() {
  std::string text;
  testReadFile("platformtest.log", &text);
  return text;
}

TEST_F(PlatformDeathTest, AFatalSignalLeavesACompleteLog) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        engineLog("last words\n");
        raise(SIGABRT);
      },
      ::testing::KilledBySignal(SIGABRT), "");
  std::string log = readLog();
  EXPECT_NE(log.find("last words\nFatal signal SIGABRT, the program stops\n"), std::string::npos) << log;
}

TEST_F(PlatformDeathTest, AFailedAssertionEndsTheLogWithItsReport) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(ENGINE_ASSERT_MSG(1 + 1 == 3, "arithmetic is broken"), ::testing::KilledBySignal(SIGTRAP), "");
  std::string log = readLog();
  EXPECT_NE(log.find("ASSERT FAILED: assert(1 + 1 == 3)\narithmetic is broken\n"), std::string::npos) << log;
  EXPECT_NE(log.find("*\nFatal signal SIGTRAP, the program stops\n"), std::string::npos) << log;
}

TEST_F(Platform, TearDownPutsTheSignalHandlersBack) {
  struct sigaction before;
  engineUnSetup();
  sigaction(SIGSEGV, nullptr, &before);
  enginePlatformSetupCrashReport();
  enginePlatformUnSetupCrashReport();
  struct sigaction after;
  sigaction(SIGSEGV, nullptr, &after);
  EXPECT_EQ(before.sa_handler, after.sa_handler);
}

}  // namespace
