// The real game started in a run directory where a pipe with no one at its
// other end stands in the place of every file it opens by path: the settings
// file, the log, the save slot file, the saves, the old save and the window
// icon, and, once it runs, the temporary files that the settings and the saves
// are written to before they are renamed into place. Opening such a pipe to
// read waits for a writer, and to write waits for a reader, for ever. The
// game opens none of them: it reaches its first page with what it does when
// such a file cannot be read (the settings' defaults, the saves chosen by
// their generations, a new game, no icon, the log on the terminal only),
// tells why, and on SIGTERM ends with exit code 0. A temporary file is made
// anew, whatever stood at its name taken away first, so its last settings and
// save are written, in place of the pipes at their names.
//
// One start serves every place; each case is looked for in what the game
// wrote to its standard error, which every log line reaches (the log file is
// one of the pipes). The test never opens a pipe itself.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "testsupport.h"
#include "xgame.h"
#include "xsession.h"

namespace {

namespace fs = std::filesystem;

// Bounds that only end a run that is stuck (a sanitizer build on a machine
// with every core busy starts slowly); the waits end as soon as the line is there.
const double FIRST_PAGE_WAIT_SECONDS = 400;
const double EXIT_WAIT_SECONDS = 120;

const char* const REFUSED = "(it is a pipe, not a regular file)";

enum When {
  AT_START,  // told of before the first page
  AT_END,    // told of once the game was asked to end
};

struct Case {
  const char* name;
  When when;
  // Where the pipe stands in the run directory before the start; null: the
  // saves' temporary names, made once the game runs (saveTemporaryNames).
  const char* path;
  // Lines the game's output holds, in this order.
  std::vector<std::string> told;
  // A line it must not hold.
  const char* notTold;
};

const Case CASES[] = {
    {"SettingsFile", AT_START, "config.txt", {"FileOpen: could not open config.txt\n"}, nullptr},
    {"LogFile",
     AT_START,
     "vedevIzaro.log",
     {std::string("Log file vedevIzaro.log cannot be written ") + REFUSED + "; the log goes to the terminal only\n"},
     nullptr},
    // The saves then go by their generations.
    {"SlotFile",
     AT_START,
     "savegame/vedevIzaro.slot",
     {std::string("localStorageManager load ./savegame/vedevIzaro.slot failed ") + REFUSED + "\n",
      "No existing slot save\n"},
     nullptr},
    // A save's place holds no save, as when it is missing.
    {"SaveInSlot0", AT_START, "savegame/vedevIzaro18_0.sav", {}, "Attempting to load ./savegame/vedevIzaro18_0.sav"},
    {"SaveInSlot1", AT_START, "savegame/vedevIzaro18_1.sav", {}, "Attempting to load ./savegame/vedevIzaro18_1.sav"},
    // With no save read the old save is tried: none is in its place either,
    // and the run starts anew and saves as usual, not as when a save is there
    // that cannot be read.
    {"OldSave",
     AT_START,
     "savegame/kelvuSave.txt",
     {"Attempting to load ./savegame/kelvuSave.txt\n",
      std::string("localStorageManager load ./savegame/kelvuSave.txt failed ") + REFUSED + "\n"},
     "nothing is saved in this run"},
    {"WindowIcon",
     AT_START,
     "resources/vedevizaro.ico",
     {std::string("Window icon ./resources/vedevizaro.ico cannot be read ") + REFUSED + "\n"},
     nullptr},
    {"SettingsTemporaryFile", AT_END, "config.txt.tmp", {}, "Could not write the settings file"},
    {"SaveTemporaryFiles",
     AT_END,
     nullptr,
     {"Saving state to ./savegame/vedevIzaro18_", "localStorageManager save success\n"},
     ".tmp (it is a pipe, not a regular file)"},
};

// Every name the game's saves may be written to before they are renamed into
// place: "<target>.<pid>-<n>.tmp", n counting the saves of the process from 0.
// Far more than a run to its first page and its end writes. The names of the
// saves it is writing or has written are taken already.
std::vector<std::string> saveTemporaryNames(pid_t pid) {
  std::vector<std::string> names;
  for (const char* target : {"vedevIzaro18_0.sav", "vedevIzaro18_1.sav", "vedevIzaro.slot"}) {
    for (int n = 0; n < 32; ++n)
      names.push_back(std::string("savegame/") + target + "." + std::to_string(pid) + "-" + std::to_string(n) + ".tmp");
  }
  return names;
}

bool makePipe(const std::string& path) { return mkfifo(path.c_str(), 0644) == 0; }
bool makePipeUnlessTaken(const std::string& path) { return makePipe(path) || errno == EEXIST; }

class SpecialFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!xsessionAvailable()) GTEST_SKIP() << "needs Xvfb and libX11";
    ASSERT_TRUE(xsessionStart(1280, 720)) << "Xvfb would not start";
  }
  void TearDown() override {
    run.stop();
    xsessionStop();
  }

  xgameRun run;
};

TEST_F(SpecialFiles, APipeInPlaceOfAnyFileIsNeverWaitedOn) {
  ASSERT_TRUE(run.prepare("pipes", "<settings />"));
  const std::string dir = run.dir();
  ASSERT_TRUE(fs::remove(dir + "/config.txt"));
  ASSERT_TRUE(fs::create_directory(dir + "/savegame"));
  // The build's resources, but for the icon: a folder of the run's own.
  const fs::path resources = fs::read_symlink(dir + "/resources");
  ASSERT_TRUE(fs::remove(dir + "/resources"));
  ASSERT_TRUE(fs::create_directory(dir + "/resources"));
  for (const auto& entry : fs::directory_iterator(resources)) {
    const std::string name = entry.path().filename().string();
    if (name != "vedevizaro.ico") fs::create_symlink(entry.path(), dir + "/resources/" + name);
  }
  for (const Case& c : CASES) {
    if (c.path) {
      ASSERT_TRUE(makePipe(dir + "/" + c.path)) << c.path;
    }
  }

  ASSERT_TRUE(run.start());
  size_t at = 0;
  const bool firstPage = run.waitOutput("Input opens on page ", &at, FIRST_PAGE_WAIT_SECONDS);
  EXPECT_TRUE(firstPage) << "the game did not reach its first page";
  // What the game says from the moment it is asked to end.
  size_t stopAt = std::string::npos;
  if (firstPage) {
    for (const std::string& name : saveTemporaryNames(run.pid())) {
      ASSERT_TRUE(makePipeUnlessTaken(dir + "/" + name)) << name << ": " << strerror(errno);
    }
    stopAt = run.output().size();
    EXPECT_EQ(run.stop(EXIT_WAIT_SECONDS), 0) << "the game did not end by itself on SIGTERM";
  }

  const std::string output = run.output();
  const size_t firstPageAt = output.find("Input opens on page ");
  for (const Case& c : CASES) {
    SCOPED_TRACE(c.name);
    // Where what the case is told of must stand.
    const size_t begin = c.when == AT_START ? 0 : stopAt;
    const size_t end = c.when == AT_START ? firstPageAt : output.size();
    const std::string part = begin < output.size() ? output.substr(begin, end - begin) : std::string();
    size_t from = 0;
    for (const std::string& line : c.told) {
      const size_t found = part.find(line, from);
      EXPECT_NE(found, std::string::npos) << "not told " << (c.when == AT_START ? "before the first page" : "at the end")
                                          << ": " << line;
      if (found != std::string::npos) from = found + line.size();
    }
    if (c.notTold) {
      EXPECT_EQ(output.find(c.notTold), std::string::npos) << "told: " << c.notTold;
    }
  }
  // The last settings were written, in place of the pipe at the settings' name.
  std::string settings;
  EXPECT_TRUE(fs::is_regular_file(dir + "/config.txt") && testReadFile(dir + "/config.txt", &settings) &&
              settings.find("<settings ") != std::string::npos)
      << settings;
  if (HasFailure()) {
    ADD_FAILURE() << "the game said:\n" << output.substr(0, 20000);
  }
}

}  // namespace
