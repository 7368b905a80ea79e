/*
 * Runs the game executable as a child process in a directory of its own on the test X server, and
 * lets a test drive it and watch it. prepare() builds the directory: a copied executable, linked
 * resources, the level file and the config. start() launches the game there with a fixed
 * environment. The wait methods poll the log file or the captured output until a line appears, and
 * move a caller-held offset past it so that each line is matched only once. pid_ is the one piece
 * of shared state: every path that sees the child end, or ends it, sets it back to -1, so the
 * destructor kills only a child still running.
 */
#include "xgame.h"

#include <chrono>
#include <filesystem>
#include <thread>

#include "childproc.h"
#include "testsupport.h"

namespace fs = std::filesystem;

xgameRun::~xgameRun() {
  if (pid_ > 0) childKill(pid_);
  pid_ = -1;
}

bool xgameRun::prepare(const std::string& name, const std::string& config) {
  // Made absolute because the child runs with this as its working directory, and start() builds
  // the executable's path from dir_.
  dir_ = fs::absolute(testMakeTempDir(name)).string();
  std::error_code error;
  fs::copy_file(testBinaryPath("game/jubix-kelvo"), dir_ + "/jubix-kelvo", error);
  if (error) return false;
  // Resources are linked, not copied; a failure here or in the copy above makes prepare() return
  // false.
  fs::create_directory_symlink(testBinaryPath("game/resources"), dir_ + "/resources", error);
  if (error) return false;
  std::string levels;
  // The level file is optional: when it cannot be read, no assets directory is made, and only the
  // config write decides the result.
  if (testReadFile(testSourcePath("data/levels/levels_jubix.txt"), &levels)) {
    fs::create_directory(dir_ + "/assets");
    testWriteFile(dir_ + "/assets/levels_jubix.txt", levels);
  }
  return testWriteFile(dir_ + "/config.txt", config + "\n");
}

bool xgameRun::start(const std::string& locale) {
  childOptions options;
  options.workDir = dir_;
  // English unless a test says otherwise: a language the game does not offer
  // would open the language page.
  options.env = {{"DISPLAY", xsessionDisplayName()}, {"SDL_AUDIODRIVER", "dummy"}, {"ASAN_OPTIONS", "detect_leaks=0"},
                 {"LANGUAGE", locale}, {"LC_ALL", locale + ".UTF-8"}, {"LANG", locale + ".UTF-8"}};
  options.unsetEnv = {"WAYLAND_DISPLAY", "LC_MESSAGES"};
  // Beside the run directory, not in it: the game's own files are all there is
  // in it. An earlier run's is gone before this one starts, so that nothing it
  // said is read as this run's.
  options.outputFile = dir_ + ".output";
  std::error_code error;
  fs::remove(options.outputFile, error);
  pid_ = childStart({dir_ + "/jubix-kelvo"}, options);
  return pid_ > 0;
}

int xgameRun::stop(double graceSeconds) {
  if (pid_ <= 0) return -1;
  const int code = childStop(pid_, graceSeconds);
  pid_ = -1;
  return code;
}

int xgameRun::waitExit(double seconds) {
  if (pid_ <= 0) return -1;
  const int code = childWait(pid_, seconds);
  // On time-out the child is killed, so pid_ can be cleared without leaving it running; the -1 is
  // returned as it came.
  if (code < 0) childKill(pid_);
  pid_ = -1;
  return code;
}

std::string xgameRun::log() const {
  std::string text;
  testReadFile(dir_ + "/vedevIzaro.log", &text);
  return text;
}

std::string xgameRun::output() const {
  std::string text;
  testReadFile(dir_ + ".output", &text);
  return text;
}

bool xgameRun::waitLog(const std::string& line, size_t* from, double seconds) {
  return waitText(false, line, from, seconds);
}

bool xgameRun::waitOutput(const std::string& line, size_t* from, double seconds) {
  return waitText(true, line, from, seconds);
}

bool xgameRun::waitText(bool inOutput, const std::string& line, size_t* from, double seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < end) {
    // A zero-second wait returns a non-negative code once the game has exited, so a dead game ends
    // the wait at once instead of at the deadline.
    if (pid_ > 0 && childWait(pid_, 0) >= 0) {
      pid_ = -1;
      return false;
    }
    // The whole file is read again each round, so text written since the last round is always
    // seen.
    const std::string text = inOutput ? output() : log();
    // Worked example: *from 0 and "Ready\n" found at 100 gives *from 106, so the next wait
    // searches only after it.
    const size_t at = text.find(line, *from);
    if (at != std::string::npos) {
      *from = at + line.size();
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

bool xgameRun::waitInput(int page, size_t* from, double seconds) {
  return waitLog("Input opens on page " + std::to_string(page) + "\n", from, seconds);
}

std::string xgameRun::logNear(size_t from) const {
  const std::string text = log();
  // A window of up to 4000 bytes centred on from: 5000 gives 3000 to 7000, 500 gives 0 to 4000,
  // and a start past the end gives an empty string.
  const size_t start = from > 2000 ? from - 2000 : 0;
  return start < text.size() ? text.substr(start, 4000) : std::string();
}

xsessionWindow xgameRun::window() const { return xsessionFindWindow("Jubix Kelvo"); }

void xgameRun::key(unsigned long keysym, int holdMs) {
  const unsigned int code = xsessionKeycode(keysym);
  // Each event is synced before the sleep, so the press reaches the server before the hold time
  // starts counting.
  xsessionFakeKey(code, true);
  xsessionSync();
  std::this_thread::sleep_for(std::chrono::milliseconds(holdMs));
  xsessionFakeKey(code, false);
  xsessionSync();
}

void xgameRun::click(int x, int y, int holdMs) {
  xsessionFakeMotion(x, y);
  xsessionSync();
  // The move reaches the game in a frame of its own, as a hand comes to rest
  // before it clicks.
  pause(0.3);
  xsessionFakeButton(1, true);
  // With holdMs 0 there is no sync or sleep between press and release.
  if (holdMs > 0) {
    xsessionSync();
    std::this_thread::sleep_for(std::chrono::milliseconds(holdMs));
  }
  xsessionFakeButton(1, false);
  xsessionSync();
}

void xgameRun::pause(double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); }
