// The real game on a private X server: it starts, runs its loading stages to the
// end while drawing, and ends with exit code 0 on SIGTERM, saving as it goes.
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "childproc.h"
#include "testsupport.h"
#include "xsession.h"

namespace {

namespace fs = std::filesystem;

const int LOAD_WAIT_SECONDS = 240;
const int EXIT_WAIT_SECONDS = 90;

class GameStart : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!xsessionAvailable()) GTEST_SKIP() << "needs Xvfb and libX11";
    ASSERT_TRUE(xsessionStart(1280, 720)) << "Xvfb would not start";
  }

  void TearDown() override {
    childKill(game);
    game = -1;
    xsessionStop();
  }

  pid_t game = -1;
};

TEST_F(GameStart, LoadsToTheEndAndStopsOnSigtermWithASave) {
  // A private run directory: the executable and links to the generated resources.
  const std::string dir = fs::absolute(testMakeTempDir("game")).string();
  fs::copy_file(testBinaryPath("game/jubix-kelvo"), dir + "/jubix-kelvo");
  fs::create_directory_symlink(testBinaryPath("game/resources"), dir + "/resources");
  const std::string outputPath = fs::absolute("game_output.txt").string();

  childOptions options;
  options.workDir = dir;
  options.outputFile = outputPath;
  options.env = {{"DISPLAY", xsessionDisplayName()}, {"SDL_AUDIODRIVER", "dummy"}, {"ASAN_OPTIONS", "detect_leaks=0"}};
  options.unsetEnv = {"WAYLAND_DISPLAY"};
  game = childStart({dir + "/jubix-kelvo"}, options);
  ASSERT_GT(game, 0);

  // The wait ends as soon as loading does; its limit only bounds a failing
  // run (a sanitizer build with every core busy needs well over a minute).
  std::string log;
  bool loaded = false;
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(LOAD_WAIT_SECONDS);
  while (!loaded && std::chrono::steady_clock::now() < giveUp) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (childWait(game, 0) >= 0) {
      game = -1;
      break;
    }
    testReadFile(dir + "/vedevIzaro.log", &log);
    loaded = log.find("Loading stage 6\n") != std::string::npos;
  }
  if (loaded) {
    // The game started itself once more asking for huge pages; the process
    // id stayed, so its environment shows the tunable.
    std::string environment;
    testReadFile("/proc/" + std::to_string(game) + "/environ", &environment);
    EXPECT_NE(environment.find(std::string("GLIBC_TUNABLES=glibc.malloc.hugetlb=1") + '\0'), std::string::npos);
    // A few frames of the finished loading screen, to look at.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const std::string folder = testBinaryPath("tests/screenshots");
    fs::create_directories(folder);
    EXPECT_TRUE(xsessionSaveScreenshot(folder + "/game_start_loaded.png"));
  }
  const int code = game > 0 ? childStop(game, EXIT_WAIT_SECONDS) : -1;
  game = -1;

  std::string output;
  testReadFile(outputPath, &output);
  testReadFile(dir + "/vedevIzaro.log", &log);
  EXPECT_TRUE(loaded) << log.substr(0, 3000) << "\ngame output:\n" << output.substr(0, 3000);
  EXPECT_EQ(code, 0) << "game output:\n" << output.substr(0, 3000);
  // The stages in their order, after the game was initialised.
  size_t at = log.find("Game initialised\n");
  ASSERT_NE(at, std::string::npos);
  for (int stage = 2; stage <= 6; ++stage) {
    std::string line = "Loading stage " + std::to_string(stage) + "\n";
    size_t found = log.find(line, at);
    ASSERT_NE(found, std::string::npos) << line;
    at = found;
  }
  // Quitting saved the game: the state file of the slot it names.
  EXPECT_NE(log.find("Saving state to ", at), std::string::npos) << log.substr(at);
  EXPECT_NE(log.find("Saving slot as 1\n", at), std::string::npos) << log.substr(at);
  EXPECT_TRUE(fs::is_regular_file(dir + "/savegame/vedevIzaro18_1.sav"));
  EXPECT_TRUE(fs::is_regular_file(dir + "/savegame/vedevIzaro.slot"));
  if (fs::is_regular_file(dir + "/savegame/vedevIzaro18_1.sav")) {
    EXPECT_GT(fs::file_size(dir + "/savegame/vedevIzaro18_1.sav"), 0u);
  }
}

}  // namespace
