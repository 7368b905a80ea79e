// The real game, run by an ordinary user, on saves that user cannot read: a
// save folder copied from another account (mode 000) and save files at mode
// 000 in a folder the user owns. The player is told that the savegame folder
// cannot be read, never that damaged files were kept aside; no .bad file
// appears, and every save that could not be read is byte for byte what it was
// after the run and its tear-down, which save as they always do. The settings
// file is written as usual.
//
// Beside them, a folder where the newest save should be, which is no save
// out of reach: that slot alone is of no use, the folder is left as it is,
// and the game goes on with the other slot (here a damaged file, kept aside
// as every damaged save is, and the player told so) and saves there.
//
// The tests run as root, whom no mode stops, so the game runs as an ordinary
// user (childproc switches to it) in a run directory of that user's under the
// system's temporary folder, with its own copy of the executable and the
// generated resources.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <thread>

#include "childproc.h"
#include "savefolder.h"
#include "testsupport.h"
#include "xsession.h"

namespace {

namespace fs = std::filesystem;

// Bounds for waits that end as soon as what they wait for happens; they only
// bound a failing run (a sanitizer build on a busy machine starts slowly).
const double NOTICE_WAIT_SECONDS = 400;
const double STOP_WAIT_SECONDS = 90;

const char* const SLOT0 = "vedevIzaro18_0.sav";
const char* const SLOT1 = "vedevIzaro18_1.sav";
const char* const SLOTS[] = {SLOT0, SLOT1};
const char* const SLOT_FILE = "vedevIzaro.slot";

const char* const TOLD_NOTHING_SAVED =
    "The saves in the savegame folder cannot be read, so the game starts anew and saves nothing in this run, leaving "
    "them as they are. Check the permissions of the folder and its files.";
const char* const TOLD_DAMAGED_KEPT =
    "Saved progress could not be read, so the game starts anew. The damaged files are kept in the savegame folder as "
    ".bad files.";
const char* const TOLD_GOES_ON =
    "One save in the savegame folder cannot be read. The game goes on from the other, which may be older, and leaves "
    "the unreadable one as it is. Check the permissions of the folder and its files.";

// Every name under a folder with its bytes ("<folder>" for a folder), read
// with the test's own rights, whatever the modes.
std::map<std::string, std::string> folderContents(const std::string& root) {
  std::map<std::string, std::string> contents;
  std::error_code error;
  for (auto it = fs::recursive_directory_iterator(root, error); !error && it != fs::recursive_directory_iterator();
       it.increment(error)) {
    std::string bytes = "<folder>";
    if (!it->is_directory()) testReadFile(it->path().string(), &bytes);
    contents[it->path().lexically_relative(root).string()] = bytes;
  }
  return contents;
}

bool chownAll(const std::string& root, uid_t uid, gid_t gid) {
  if (lchown(root.c_str(), uid, gid) != 0) return false;
  std::error_code error;
  if (!fs::is_directory(root, error)) return true;
  for (const auto& entry : fs::recursive_directory_iterator(root, error)) {
    if (lchown(entry.path().c_str(), uid, gid) != 0) return false;
  }
  return !error;
}

bool copyTree(const std::string& from, const std::string& to) {
  std::error_code error;
  fs::copy(from, to, fs::copy_options::recursive, error);
  return !error;
}

struct Case {
  const char* name;
  // Makes the player's saves (in the folder given, owned by the player) out
  // of the player's reach.
  std::function<bool(const std::string& saves)> lock;
  const char* told;
  // The slot whose save is read and played on; -1: nothing is read.
  int playedOn;
  // The slot this run saves to; -1: nothing is saved.
  int savedTo;
  // The damaged save kept aside (as <name>.bad) before it is saved over, or null.
  const char* keptAside;
};

const Case CASES[] = {
    {"FolderCopiedFromAnotherAccount",
     [](const std::string& saves) { return chownAll(saves, 0, 0) && chmod(saves.c_str(), 0) == 0; },
     TOLD_NOTHING_SAVED, -1, -1, nullptr},
    {"SaveFilesAtMode000",
     [](const std::string& saves) {
       return chmod((saves + "/" + SLOT0).c_str(), 0) == 0 && chmod((saves + "/" + SLOT1).c_str(), 0) == 0;
     },
     TOLD_NOTHING_SAVED, -1, -1, nullptr},
    {"NewestSaveAtMode000", [](const std::string& saves) { return chmod((saves + "/" + SLOT1).c_str(), 0) == 0; },
     TOLD_GOES_ON, 0, 0, nullptr},
    // A folder in the newest save's place holds no save: that slot is not
    // used. The other save is damaged: kept aside, and the game starts anew
    // and saves in its place.
    {"FolderInTheNewestSavesPlace",
     [](const std::string& saves) {
       std::error_code error;
       fs::remove(saves + "/" + SLOT1, error);
       fs::create_directory(saves + "/" + SLOT1, error);
       return !error && testWriteFile(saves + "/" + SLOT1 + "/notes.txt", "the player's notes") &&
              testWriteFile(saves + "/" + SLOT0, "damaged");
     },
     TOLD_DAMAGED_KEPT, -1, 0, SLOT0},
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class UnreadableSaves : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    std::string why;
    if (!testOrdinaryUser(&uid, &gid, &why)) GTEST_SKIP() << why;
    if (!xsessionAvailable()) GTEST_SKIP() << "needs Xvfb and libX11";
    // The switch to that user may be refused (no right to change user).
    childOptions options;
    options.uid = uid;
    options.gid = gid;
    const pid_t probe = childStart({"/bin/sh", "-c", "exit 0"}, options);
    ASSERT_GT(probe, 0);
    const int code = childWait(probe, 60);
    if (code == 124) GTEST_SKIP() << "this system refuses to run a program as user " << uid;
    ASSERT_EQ(code, 0);
    ASSERT_TRUE(xsessionStart(1280, 720)) << "Xvfb would not start";
  }
  void TearDown() override {
    childKill(game);
    game = -1;
    shared.reset();  // only once the game is gone
    xsessionStop();
  }

  std::string log() const {
    std::string text;
    testReadFile(dir + "/vedevIzaro.log", &text);
    return text;
  }

  // Waits (real time) for the first line in the game's log that starts
  // with `start`, and gives the rest of it; "" on time-out or when the game
  // ended first.
  std::string waitLogLine(const std::string& start, double seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
      const std::string text = log();
      const size_t at = text.find(start);
      const size_t close = at == std::string::npos ? at : text.find('\n', at);
      if (close != std::string::npos) return text.substr(at + start.size(), close - at - start.size());
      if (std::chrono::steady_clock::now() >= end) return "";
      if (childWait(game, 0) >= 0) {
        game = -1;
        return "";
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  }

  uid_t uid = 0;
  gid_t gid = 0;
  std::unique_ptr<testSharedTempDir> shared;
  std::string dir;
  pid_t game = -1;
};

TEST_P(UnreadableSaves, AreToldTrulyAndLeftAsTheyWere) {
  const Case& c = GetParam();
  const std::string slot0 = testEncodedSave("<serialise saveVersion=\"18\" saveGeneration=\"7\" info=\"slot 0\" />");
  const std::string slot1 = testEncodedSave("<serialise saveVersion=\"18\" saveGeneration=\"8\" info=\"slot 1\" />");
  ASSERT_FALSE(slot0.empty() || slot1.empty()) << "the save tool made nothing";

  // The player's run directory: the game and everything it reads, and the
  // player's saves, the newest in slot 1.
  shared.reset(new testSharedTempDir("unreadable"));
  ASSERT_FALSE(shared->path().empty());
  dir = shared->path() + "/game";
  const std::string saves = dir + "/savegame";
  ASSERT_TRUE(fs::create_directories(saves));
  std::error_code error;
  fs::copy_file(testBinaryPath("game/jubix-kelvo"), dir + "/jubix-kelvo", error);
  ASSERT_FALSE(error) << error.message();
  ASSERT_TRUE(copyTree(testBinaryPath("game/resources"), dir + "/resources"));
  std::string levels;
  ASSERT_TRUE(testReadFile(testSourcePath("data/levels/levels_jubix.txt"), &levels));
  ASSERT_TRUE(fs::create_directories(dir + "/assets"));
  ASSERT_TRUE(testWriteFile(dir + "/assets/levels_jubix.txt", levels));
  ASSERT_TRUE(testWriteFile(dir + "/config.txt", "<settings fullscreen=\"false\" width=\"1280\" height=\"720\"/>\n"));
  ASSERT_TRUE(testWriteFile(saves + "/" + SLOT0, slot0));
  ASSERT_TRUE(testWriteFile(saves + "/" + SLOT1, slot1));
  ASSERT_TRUE(testWriteFile(saves + "/" + SLOT_FILE, "1 "));
  ASSERT_TRUE(chownAll(dir, uid, gid));
  ASSERT_TRUE(c.lock(saves));
  const auto before = folderContents(saves);

  childOptions options;
  options.workDir = dir;
  options.uid = uid;
  options.gid = gid;
  options.outputFile = fs::absolute("game_output.txt").string();
  options.env = {{"DISPLAY", xsessionDisplayName()}, {"SDL_AUDIODRIVER", "dummy"}, {"ASAN_OPTIONS", "detect_leaks=0"},
                 {"HOME", dir}, {"LANGUAGE", "en_US"}, {"LC_ALL", "en_US.UTF-8"}, {"LANG", "en_US.UTF-8"}};
  options.unsetEnv = {"WAYLAND_DISPLAY", "LC_MESSAGES", "XDG_RUNTIME_DIR", "XDG_CACHE_HOME", "XDG_DATA_HOME",
                      "XDG_CONFIG_HOME"};
  game = childStart({dir + "/jubix-kelvo"}, options);
  ASSERT_GT(game, 0);

  // Told once the main menu has settled, in the popup the player reads.
  const std::string told = waitLogLine("Notice: ", NOTICE_WAIT_SECONDS);
  std::string text = log();
  EXPECT_EQ(told, c.told) << "the log:\n" << text.substr(text.size() > 6000 ? text.size() - 6000 : 0);
  // The tear-down saves the run's progress as every tear-down does.
  const int code = game > 0 ? childStop(game, STOP_WAIT_SECONDS) : -1;
  game = -1;
  EXPECT_EQ(code, 0);
  text = log();
  EXPECT_EQ(text.find(".bad") != std::string::npos, c.keptAside != nullptr);
  if (c.told != TOLD_DAMAGED_KEPT) {
    EXPECT_EQ(text.find("Notice: Saved progress could not be read"), std::string::npos);
  }
  if (c.playedOn >= 0) {
    EXPECT_NE(text.find("Serialise info: slot " + std::to_string(c.playedOn) + "\n"), std::string::npos);
  }
  if (c.savedTo >= 0) {
    EXPECT_NE(text.find(std::string("Saving state to ./savegame/") + SLOTS[c.savedTo] + "\n"), std::string::npos);
  } else {
    EXPECT_NE(text.find("Save skipped: the saves in ./savegame/ could not be read at start"), std::string::npos);
  }
  EXPECT_EQ(text.find("Could not write the settings file"), std::string::npos);
  std::string config;
  EXPECT_TRUE(testReadFile(dir + "/config.txt", &config) && config.find("<settings") != std::string::npos) << config;

  // What could not be read is as it was; the only saves written are those
  // of the slot the run saved to, and its slot file; a damaged save is kept
  // aside whole.
  testRestorePermissions(saves);
  auto after = folderContents(saves);
  if (c.keptAside) {
    const std::string aside = std::string(c.keptAside) + ".bad";
    EXPECT_EQ(after[aside], before.at(c.keptAside));
    after.erase(aside);
  }
  for (const auto& entry : after) EXPECT_EQ(entry.first.find(".bad"), std::string::npos) << entry.first;
  if (c.savedTo >= 0) {
    const std::string saved = SLOTS[c.savedTo];
    EXPECT_NE(after[saved], before.at(saved));
    EXPECT_EQ(after[SLOT_FILE], std::to_string(c.savedTo) + " ");
    after[saved] = before.at(saved);
    after[SLOT_FILE] = before.at(SLOT_FILE);
  }
  EXPECT_EQ(after, before);
}

INSTANTIATE_TEST_SUITE_P(Saves, UnreadableSaves, ::testing::ValuesIn(CASES),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
