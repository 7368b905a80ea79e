// The real game on a damaged install, damaged as a disk, a download or a hand
// damages one: the pictures under textures/ui and textures/frontend overwritten
// with noise, the string table cut off, an entry whose header claims 640 MB,
// the level file cut off or holding a garbage record, the main fonts cut off,
// a picture whose header claims 16384 x 16384 pixels, one whose data unpacks
// to a gigabyte behind its one pixel (which costs no more memory than an intact
// start), the store settings nested 100,000 levels deep.
// The archives are unpacked and packed again with kelvo-pack, as a player would.
// Every start ends in order: the player is told in a message box which file is
// damaged and how (the log has the same text), tear-down runs first, so the
// save it queues reaches the disk with the progress of the player's own save,
// and the exit code is 1, not a signal. A font whole but for the line end of
// its last line is no damage. While
// the box is open, SIGTERM ends the game and its box; after SIGKILL no box is
// left on the screen. A picture loaded later (a stage's painting) that is
// damaged is told once and left out, and the game goes on.
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <ostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "childproc.h"
#include "damagedarchive.h"
#include "savefolder.h"
#include "testsupport.h"
#include "xsession.h"
#include "zerospng.h"

namespace {

namespace fs = std::filesystem;

// Bounds for waits that end as soon as what they wait for happens; they only
// bound a failing run (a sanitizer build on a busy machine starts slowly).
const double TOOL_WAIT_SECONDS = 300;
const double BOX_WAIT_SECONDS = 240;
const double EXIT_WAIT_SECONDS = 90;

bool g_xvfbFailed = false;

bool waitFor(const std::function<bool()>& done, double seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < end) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return done();
}

// kelvo-pack with these arguments; its exit code, -1 when it hung.
int runPackTool(const std::vector<std::string>& args, const std::string& output) {
  std::vector<std::string> argv = {testBinaryPath("tools/kelvo-pack")};
  argv.insert(argv.end(), args.begin(), args.end());
  childOptions options;
  options.outputFile = output;
  options.env.push_back({"ASAN_OPTIONS", "detect_leaks=0"});
  const pid_t pid = childStart(argv, options);
  if (pid <= 0) return -1;
  const int code = childWait(pid, TOOL_WAIT_SECONDS);
  if (code < 0) childKill(pid);
  return code;
}

// The same bytes every run: the damage is the same whatever the machine.
std::string noise(size_t size, uint32_t seed) {
  std::string bytes(size, '\0');
  for (char& c : bytes) c = (char)((seed = seed * 1664525u + 1013904223u) >> 24);
  return bytes;
}

// Lines broken for the box read as the log's one line.
std::string unwrapped(std::string text) {
  for (char& c : text)
    if (c == '\n') c = ' ';
  return text;
}

const char* const WINDOWED_SETTINGS =
    "<settings fullscreen=\"false\" width=\"1280\" height=\"720\" aspectRatioWidth=\"16\" aspectRatioHeight=\"9\" />\n";

// Every file under the folders of the unpacked tree overwritten with noise of its own size.
void overwriteWithNoise(const std::string& tree, std::initializer_list<const char*> folders) {
  uint32_t seed = 1;
  for (const char* folder : folders) {
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(tree + folder)) {
      if (!entry.is_regular_file()) continue;
      ASSERT_TRUE(testWriteFile(entry.path().string(), noise((size_t)entry.file_size(), seed++)));
    }
  }
}

struct damageCase {
  const char* name;
  // Damages the unpacked tree (its assets/ folder), or, once packed, the archive.
  std::function<void(const std::string& tree)> damageTree;
  std::function<void(std::string* archive)> damageArchive;
  const char* fault;   // the start of the log line that names the file and the damage
  const char* detail;  // further on that line
  // The start ends in the engine's set-up, before the game reads a save: a
  // save there is kept as it was.
  bool endsInEngineSetUp = false;
  // Last, given the archive's path: what else stands in its place.
  std::function<void(const std::string& archivePath)> replaceArchive = nullptr;
};

void PrintTo(const damageCase& c, std::ostream* out) { *out << c.name; }

class DamagedInstall : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!xsessionAvailable()) return;
    g_xvfbFailed = !xsessionStart(1280, 720);
  }
  static void TearDownTestSuite() { xsessionStop(); }

  void SetUp() override {
    ASSERT_FALSE(g_xvfbFailed) << "Xvfb is installed but would not start";
    if (xsessionDisplayName().empty()) GTEST_SKIP() << "needs Xvfb and libX11";
    ASSERT_TRUE(fs::exists(testBinaryPath("tools/kelvo-pack"))) << "kelvo-pack is built with the game";
    unpacked = fs::absolute("unpacked").string();
    if (!fs::exists(unpacked + "/assets")) {
      fs::remove_all(unpacked);
      ASSERT_EQ(runPackTool({"--extract", testBinaryPath("game/resources/vedevizaro.dat"), unpacked},
                            fs::absolute("extract_output.txt").string()),
                0);
    }
  }

  void TearDown() override {
    childKill(game);
    game = -1;
  }

  // A run directory with the game and the archive the case damaged.
  void prepare(const damageCase& c, const std::string& settings = WINDOWED_SETTINGS) {
    dir = fs::absolute(testMakeTempDir(c.name)).string();
    output = dir + "/output.txt";
    const std::string tree = dir + "/tree";
    ASSERT_TRUE(testCopyTree(unpacked, tree));
    if (c.damageTree) c.damageTree(tree);
    fs::create_directories(dir + "/game/resources");
    const std::string dat = dir + "/game/resources/vedevizaro.dat";
    ASSERT_EQ(runPackTool({tree, dat}, dir + "/pack_output.txt"), 0);
    fs::remove_all(tree);
    if (c.damageArchive) {
      std::string bytes;
      ASSERT_TRUE(testReadFile(dat, &bytes));
      c.damageArchive(&bytes);
      ASSERT_TRUE(testWriteFile(dat, bytes));
    }
    if (c.replaceArchive) c.replaceArchive(dat);
    fs::copy_file(testBinaryPath("game/jubix-kelvo"), dir + "/game/jubix-kelvo");
    fs::create_symlink(testBinaryPath("game/resources/vedevizaro.ico"), dir + "/game/resources/vedevizaro.ico");
    ASSERT_TRUE(testWriteFile(dir + "/game/config.txt", settings));
  }

  void start() {
    childOptions options;
    options.workDir = dir + "/game";
    options.outputFile = output;
    options.env = {{"DISPLAY", xsessionDisplayName()}, {"SDL_AUDIODRIVER", "dummy"}, {"ASAN_OPTIONS", "detect_leaks=0"},
                   {"LANGUAGE", "en_US"}, {"LC_ALL", "en_US.UTF-8"}, {"LANG", "en_US.UTF-8"},
                   // No session bus started for the game (dbus-launch): it would be
                   // one more client of the X server, coming and going.
                   {"DBUS_SESSION_BUS_ADDRESS", "disabled:"}};
    options.env.insert(options.env.end(), extraEnv.begin(), extraEnv.end());
    options.unsetEnv = {"WAYLAND_DISPLAY", "LC_MESSAGES"};
    exitCode = -1;
    game = childStart({dir + "/game/jubix-kelvo"}, options);
    ASSERT_GT(game, 0);
  }

  // The game has ended: its exit code is kept.
  bool ended() {
    if (game <= 0) return true;
    exitCode = childWait(game, 0);
    if (exitCode < 0) return false;
    game = -1;
    return true;
  }

  std::string file(const std::string& name) const {
    std::string text;
    testReadFile(dir + "/game/" + name, &text);
    return text;
  }

  std::string printed() const {
    std::string text;
    testReadFile(output, &text);
    return text;
  }

  std::string report() const { return "log:\n" + file("vedevIzaro.log").substr(0, 6000) + "\ngame output:\n" + printed(); }

  // Waits for the game's box while the game runs; true when it is on screen.
  bool waitForBox() {
    waitFor([&] { return xsessionFindWindow("Error").viewable || ended(); }, BOX_WAIT_SECONDS);
    return game > 0 && xsessionFindWindow("Error").viewable;
  }

  static bool boxGone() { return !xsessionFindWindow("Error").viewable; }

  // Waits (real time) for a line in the log after *from, and moves *from past it.
  bool waitLog(const std::string& line, size_t* from, double seconds) {
    return waitFor([&] { return logged(line, from); }, seconds);
  }

  // A key pressed on the game's window until `done`: a press during a page's
  // transition is not taken, and the game says when one was.
  bool pressUntil(unsigned long keysym, const std::function<bool()>& done) {
    for (int attempt = 0; attempt < 10; attempt++) {
      xsessionFocus(xsessionFindWindow("Jubix Kelvo"));
      const unsigned int code = xsessionKeycode(keysym);
      xsessionFakeKey(code, true);
      xsessionSync();
      std::this_thread::sleep_for(std::chrono::milliseconds(60));
      xsessionFakeKey(code, false);
      xsessionSync();
      if (waitFor(done, 20)) return true;
    }
    return false;
  }

  // The line in the log after *from; *from moves past it.
  bool logged(const std::string& line, size_t* from) const {
    const size_t at = file("vedevIzaro.log").find(line, *from);
    if (at == std::string::npos) return false;
    *from = at + line.size();
    return true;
  }

  // Once the game says `onPage` takes input, a key pressed until the page it
  // leads to is logged.
  bool pressUntilPage(int onPage, unsigned long keysym, int page, size_t* from) {
    if (!waitLog("Input opens on page " + std::to_string(onPage) + "\n", from, BOX_WAIT_SECONDS)) return false;
    const std::string line = "Page " + std::to_string(page) + "\n";
    return pressUntil(keysym, [&] { return logged(line, from); });
  }

  // The whole screen, to look at, under the test build.
  void screenshot(const std::string& name) {
    const std::string folder = testBinaryPath("tests/screenshots");
    fs::create_directories(folder);
    EXPECT_TRUE(xsessionSaveScreenshot(folder + "/damaged_install_" + name + ".png"));
  }

  static void answerBox() {
    const xsessionWindow box = xsessionFindWindow("Error");
    xsessionFocus(box);
    const unsigned int enter = xsessionKeycode(XK_Return);
    xsessionFakeKey(enter, true);
    xsessionFakeKey(enter, false);
    xsessionSync();
  }

  int waitExit() {
    if (game <= 0) return exitCode;
    exitCode = childWait(game, EXIT_WAIT_SECONDS);
    if (exitCode >= 0) game = -1;
    return exitCode;
  }

  void checkStartEndsInOrder(const damageCase& c);

  // The most memory the running game has held (its resident peak), in kB; -1
  // when it cannot be read.
  long gamePeakKb() const {
    std::string status;
    if (game <= 0 || !testReadFile("/proc/" + std::to_string(game) + "/status", &status)) return -1;
    const size_t at = status.find("VmHWM:");
    return at == std::string::npos ? -1 : std::atol(status.c_str() + at + 6);
  }

  std::string unpacked, dir, output;
  std::vector<std::pair<std::string, std::string>> extraEnv;  // for the game, besides the above
  pid_t game = -1;
  int exitCode = -1;  // once the game ended: its code, or 128 + the signal
  long boxPeakKb = -1;  // the game's resident peak while its box was up
};

// The archive as kelvo-pack packs it, with the strings entry claiming 640 MB.
void claim640Mb(std::string* archive) {
  ASSERT_TRUE(damagedArchiveClaimSize(archive, "assets/data/strings/strings.xml", 640u << 20));
}

// Damages PhysicsFS reads past, and the game's own directory reader does not:
// the archive is refused whole at the mount, so that nothing in it is read
// unchecked, and the first file the start cannot read names it.
const char* const STRINGS_ENTRY = "assets/data/strings/strings.xml";
const char* const MENU_PICTURE_ENTRY = "assets/textures/frontend/logo_game_jubix_HD.png";

void lastEntryRunsPast(std::string* archive, damagedArchiveField field) {
  ASSERT_TRUE(damagedArchiveLastEntryRunsPast(archive, field));
}

// The strings file packed as "strings.xmlZ", and in the archive named
// "strings.xml" and a NUL byte: PhysicsFS ends the name at the NUL.
void renameStringsForANul(const std::string& tree) {
  const std::string path = tree + "/" + STRINGS_ENTRY;
  fs::rename(path, path + "Z");
}

void nameStringsWithANul(std::string* archive) {
  const std::string nulName = std::string(STRINGS_ENTRY) + '\0';
  ASSERT_TRUE(damagedArchiveRename(archive, std::string(STRINGS_ENTRY) + "Z", nulName));
  ASSERT_TRUE(damagedArchiveClaimSize(archive, nulName, 640u << 20));
}

// The first file of the start is a shader.
const char* const ARCHIVE_REFUSED =
    "A shader cannot be loaded: the data archive resources/vedevizaro.dat is damaged or unreadable (";

// A file of the unpacked tree replaced by what `cut` leaves of it.
void cutFile(const std::string& path, const std::function<std::string(const std::string&)>& cut) {
  std::string text;
  ASSERT_TRUE(testReadFile(path, &text));
  const std::string left = cut(text);
  ASSERT_LT(left.size(), text.size());
  ASSERT_TRUE(testWriteFile(path, left));
}

// The game's table names this picture's folder "textures//game".
const char* const OPAQUE_PICTURE = "/assets/textures/game/opaque.png";

// The picture's own start (signature and header) and then a chunk named by a
// letter and three NUL bytes, which the decoder tells by its name.
void nameAChunkWithNuls(const std::string& tree) {
  cutFile(tree + OPAQUE_PICTURE, [](const std::string& png) {
    const std::string chunk = std::string("\0\0\0\x05" "A\0\0\0", 8) + "noise" + std::string(4, '\0');
    return png.substr(0, 33) + chunk + std::string("\0\0\0\0IEND\0\0\0\0", 12);
  });
}

// The picture's header claims 16384 x 16384 pixels, a gigabyte decoded, over
// its own picture data (its checksum left as it was: the claim is refused
// before the decoder reads the chunk).
void claimAHugePicture(const std::string& tree) {
  std::string png;
  ASSERT_TRUE(testReadFile(tree + OPAQUE_PICTURE, &png));
  ASSERT_GT(png.size(), 24u);
  for (int at : {16, 20}) png.replace((size_t)at, 4, std::string("\0\0\x40\0", 4));
  ASSERT_TRUE(testWriteFile(tree + OPAQUE_PICTURE, png));
}

// A whole 4096 x 4096 picture (64 MB decoded) in a file of 70 kB, in place of
// the 16 x 16 the game draws there.
void replaceWithAHugePicture(const std::string& tree) {
  const uint64_t side = 4096;
  ASSERT_TRUE(testWriteFile(tree + OPAQUE_PICTURE, pngOverZeros(side, side, side * (1 + side * 4))));
}

// One pixel, over picture data that unpacks to a gigabyte of zeros.
void unpackToAGigabyte(const std::string& tree) {
  ASSERT_TRUE(testWriteFile(tree + OPAQUE_PICTURE, pngOverZeros(1, 1, 1u << 30)));
}

const char* const LEVEL_FILE = "/assets/levels_jubix.txt";
const char* const MAIN_FONTS[] = {"/assets/font/main_30.fnt", "/assets/font/main_60.fnt", "/assets/font/main_90.fnt"};

// Nested far past what the XML parser can take: it overflowed the stack.
void nestStoreSettingsTooDeep(const std::string& tree) {
  std::string text = "<store storeLinks=\"true\">";
  for (int i = 0; i < 100000; i++) text += "<x>";
  ASSERT_TRUE(testWriteFile(tree + "/assets/data/store/store.xml", text));
}

const damageCase DAMAGES[] = {
    {"pictures_are_noise",
     [](const std::string& tree) { overwriteWithNoise(tree, {"/assets/textures/ui", "/assets/textures/frontend"}); },
     nullptr, "A picture cannot be loaded: assets/textures/", " is not a picture the game can read ("},
    {"strings_cut_off",
     [](const std::string& tree) {
       const std::string path = tree + "/assets/data/strings/strings.xml";
       std::string text;
       ASSERT_TRUE(testReadFile(path, &text));
       ASSERT_TRUE(testWriteFile(path, text.substr(0, text.size() / 2)));
     },
     nullptr, "The game's texts cannot be loaded: assets/data/strings/strings.xml is not valid XML (",
     ". Reinstalling the game mends this."},
    {"store_settings_nested_too_deep", nestStoreSettingsTooDeep, nullptr,
     "The game's store settings cannot be loaded: assets/data/store/store.xml is not valid XML (elements nested "
     "more than 64 levels deep)",
     ". Reinstalling the game mends this."},
    {"entry_claims_640_mb", nullptr, claim640Mb,
     "assets/data/strings/strings.xml is damaged in resources/vedevizaro.dat (claims 671088640 bytes, more than its ",
     " packed bytes can hold). Reinstalling the game mends this."},
    {"directory_runs_past_and_entry_claims_640_mb", nullptr,
     [](std::string* archive) {
       claim640Mb(archive);
       lastEntryRunsPast(archive, DAMAGED_LAST_EXTRA_LENGTH);
     },
     ARCHIVE_REFUSED, " runs past the directory), so assets/data/shaders/", true},
    {"name_holds_nul_and_claims_640_mb", renameStringsForANul, nameStringsWithANul, ARCHIVE_REFUSED,
     "(the entry name \"assets/data/strings/strings.xml\\0\" holds a NUL byte), so assets/data/shaders/", true},
    // PhysicsFS would read the link's target into a block of the size it claims.
    {"strings_entry_is_a_link_claiming_4_gb", nullptr,
     [](std::string* archive) {
       ASSERT_TRUE(damagedArchiveClaimSize(archive, STRINGS_ENTRY, 0xfffffff0u));
       ASSERT_TRUE(damagedArchiveSetHeader(archive, STRINGS_ENTRY, DAMAGED_UNIX_MODE, 0120777));
     },
     ARCHIVE_REFUSED,
     "(the entry \"assets/data/strings/strings.xml\" is a symbolic link, not a plain file), so assets/data/shaders/",
     true},
    // Within deflate's ratio for the packed bytes it claims, which take in the entries after it.
    {"strings_entry_runs_over_the_next_and_claims_2_gb", nullptr,
     [](std::string* archive) {
       ASSERT_TRUE(damagedArchiveSetHeader(archive, STRINGS_ENTRY, DAMAGED_PACKED_SIZE, 2000000));
       ASSERT_TRUE(damagedArchiveClaimSize(archive, STRINGS_ENTRY, 2000000000));
     },
     "assets/data/strings/strings.xml is damaged in resources/vedevizaro.dat (claims 2000000 packed bytes, which run "
     "over the next entry). Reinstalling the game mends this.",
     ""},
    // Each of the two would read, and hold, the one body.
    {"levels_entry_shares_the_strings_body", nullptr,
     [](std::string* archive) { ASSERT_TRUE(damagedArchiveShareBody(archive, LEVEL_FILE + 1, STRINGS_ENTRY)); },
     ARCHIVE_REFUSED,
     "(the entries \"assets/data/strings/strings.xml\" and \"assets/levels_jubix.txt\" start at one local header), "
     "so assets/data/shaders/",
     true},
    {"archive_is_a_folder", nullptr, nullptr,
     "A shader cannot be loaded: the data archive resources/vedevizaro.dat is a folder, not the game's data file, so "
     "assets/data/shaders/",
     " cannot be read. Reinstalling the game mends this.", true,
     [](const std::string& archivePath) {
       fs::remove(archivePath);
       fs::create_directories(archivePath + "/assets");
     }},
    {"menu_picture_checksum_with_directory_damaged", nullptr,
     [](std::string* archive) {
       ASSERT_TRUE(damagedArchiveWrongChecksum(archive, MENU_PICTURE_ENTRY));
       lastEntryRunsPast(archive, DAMAGED_LAST_COMMENT_LENGTH);
     },
     ARCHIVE_REFUSED, " runs past the directory), so assets/data/shaders/", true},
    {"opaque_picture_missing", [](const std::string& tree) { fs::remove(tree + OPAQUE_PICTURE); }, nullptr,
     "A picture cannot be loaded: assets/textures/game/opaque.png is missing from resources/vedevizaro.dat",
     ". Reinstalling the game mends this."},
    {"picture_chunk_named_with_nuls", nameAChunkWithNuls, nullptr,
     "A picture cannot be loaded: assets/textures/game/opaque.png is not a picture the game can read (",
     "(the picture data is damaged). Reinstalling the game mends this."},
    {"picture_claims_16384_pixels_square", claimAHugePicture, nullptr,
     "A picture cannot be loaded: assets/textures/game/opaque.png is not a picture the game can read (",
     "(the picture is larger than the game can decode). Reinstalling the game mends this."},
    {"picture_of_4096_pixels_square_for_16", replaceWithAHugePicture, nullptr,
     "A picture cannot be loaded: assets/textures/game/opaque.png is not a picture the game can read (",
     "(the picture is far larger than the game draws it). Reinstalling the game mends this."},
    // Cut inside a row of cells (a row starts with spaces; a record's first line does not).
    {"level_file_cut_in_half",
     [](const std::string& tree) {
       cutFile(tree + LEVEL_FILE,
               [](const std::string& text) { return text.substr(0, text.rfind("\n ", text.size() / 2) + 5); });
     },
     nullptr, "The game's levels cannot be loaded: record ",
     " of the 32 in assets/levels_jubix.txt cannot be read (cell missing: the record ends early). Reinstalling the "
     "game mends this."},
    // Before the eleventh record (each starts on a line of its own with its format, 5).
    {"level_file_with_a_garbage_record",
     [](const std::string& tree) {
       std::string text;
       ASSERT_TRUE(testReadFile(tree + LEVEL_FILE, &text));
       size_t at = 0;
       for (int record = 1; record <= 10; ++record) ASSERT_NE(at = text.find("\n5 ", at + 1), std::string::npos);
       ASSERT_TRUE(testWriteFile(tree + LEVEL_FILE, text.insert(at + 1, "this is no level\n")));
     },
     nullptr, "The game's levels cannot be loaded: record 11 of the 32 in assets/levels_jubix.txt cannot be read (",
     "mapFormat is not a number). Reinstalling the game mends this."},
    // The 1280 x 720 window uses main_90.
    {"main_fonts_cut_to_15_percent",
     [](const std::string& tree) {
       for (const char* font : MAIN_FONTS)
         cutFile(tree + font, [](const std::string& text) { return text.substr(0, text.size() * 15 / 100); });
     },
     nullptr, "A font cannot be loaded: assets/font/main_90.fnt ends in the middle of a line, after ",
     " characters it declares. Reinstalling the game mends this."},
    // Cut at a line's end: every line left is whole, the accented letters are gone.
    {"main_font_cut_in_half",
     [](const std::string& tree) {
       cutFile(tree + MAIN_FONTS[2],
               [](const std::string& text) { return text.substr(0, text.rfind('\n', text.size() / 2) + 1); });
     },
     nullptr, "A font cannot be loaded: assets/font/main_90.fnt holds ",
     " characters it declares. Reinstalling the game mends this."},
};

// A case of the table by its name, for the tests that take one case further.
const damageCase& damageNamed(const std::string& name) {
  for (const damageCase& c : DAMAGES)
    if (name == c.name) return c;
  ADD_FAILURE() << "no damage named " << name;
  return DAMAGES[0];
}

// A profile played for a while, and what of it must come back in the save the
// game writes as it ends.
const int PLAYED_GENERATION = 40;
const std::string PLAYED_SAVE = "<serialise saveVersion=\"18\" saveGeneration=\"" +
                                std::to_string(PLAYED_GENERATION) +
                                "\" currentProfile=\"0\"><profile hintTokens=\"7\"><levelRetries array_size=\"4\" "
                                "array_ints=\"3 1 4 1 \" /></profile></serialise>\n";
const struct {
  const char* key;
  int index;
  const char* value;
} PLAYED_PROGRESS[] = {{"hintTokens", -1, "7"}, {"levelRetries", 0, "3"}, {"levelRetries", 2, "4"}};

// One damaged start, from the game's start to its exit: a case that fails
// leaves the next to run.
void DamagedInstall::checkStartEndsInOrder(const damageCase& c) {
  prepare(c);
  if (HasFatalFailure()) return;
  // The player's save: kept as it was when the start ends before reading it,
  // else written back with the progress it holds.
  std::string keptSave;
  const std::string save = dir + "/game/savegame/vedevIzaro18_1.sav";
  if (c.endsInEngineSetUp) {
    ASSERT_TRUE(testReadFile(testSourcePath("fuzz/corpus/save/default-state.bin"), &keptSave));
  } else {
    ASSERT_FALSE((keptSave = testEncodedSave(PLAYED_SAVE)).empty()) << "the save tool made nothing";
  }
  fs::create_directories(dir + "/game/savegame");
  ASSERT_TRUE(testWriteFile(save, keptSave));
  start();
  ASSERT_TRUE(waitForBox()) << "no message box\n" << report();
  boxPeakKb = gamePeakKb();
  screenshot(c.name);
  // The box comes last: everything before it, the save included, is done.
  std::string log = file("vedevIzaro.log");
  EXPECT_NE(log.find("EngineUnSetup\n"), std::string::npos) << report();
  answerBox();
  const int code = waitExit();
  EXPECT_EQ(code, 1) << report();

  log = file("vedevIzaro.log");
  const size_t fault = log.find(c.fault);
  ASSERT_NE(fault, std::string::npos) << report();
  const std::string line = log.substr(fault, log.find('\n', fault) - fault);
  EXPECT_NE(line.find(c.detail), std::string::npos) << line;
  if (std::string(c.name) == "pictures_are_noise") {
    const std::string folder = line.substr(std::string(c.fault).size());
    EXPECT_TRUE(folder.rfind("ui/", 0) == 0 || folder.rfind("frontend/", 0) == 0) << line;
  }
  // The box says what the log says, under the heading of a failed start.
  const std::string shown = unwrapped(printed());
  EXPECT_NE(shown.find("Error: Error initializing.  " + line), std::string::npos) << report();
  const std::string logged = unwrapped(log);
  EXPECT_NE(logged.find("Error initializing.  " + line), std::string::npos) << report();
  if (c.endsInEngineSetUp) {
    std::string after;
    EXPECT_TRUE(testReadFile(save, &after) && after == keptSave) << "the save was not kept\n" << report();
    EXPECT_TRUE(waitFor(boxGone, EXIT_WAIT_SECONDS));
    return;
  }
  // Tear-down saved the game: the save it queued is on the disk.
  const size_t saving = log.find("Saving state to ", fault);
  EXPECT_NE(saving, std::string::npos) << report();
  EXPECT_NE(log.find("localStorageManager save success\n", saving), std::string::npos) << report();
  const std::string written = testNewestSave(dir + "/game/savegame");
  EXPECT_GT(std::atoi(testSavedValue(written, -1, "saveGeneration").c_str()), PLAYED_GENERATION) << report();
  for (const auto& kept : PLAYED_PROGRESS)
    EXPECT_EQ(testSavedValue(written, 0, kept.key, kept.index), kept.value)
        << kept.key << ": a new game was written over the player's\n" << written;
  EXPECT_TRUE(waitFor(boxGone, EXIT_WAIT_SECONDS));
}

// One start a case, so that the cases run side by side in shares of their own.
class DamagedStart : public DamagedInstall, public ::testing::WithParamInterface<damageCase> {};

TEST_P(DamagedStart, IsToldAndEndsInOrder) { checkStartEndsInOrder(GetParam()); }

INSTANTIATE_TEST_SUITE_P(EachDamage, DamagedStart, ::testing::ValuesIn(DAMAGES),
                         [](const ::testing::TestParamInfo<damageCase>& info) { return std::string(info.param.name); });

// Pictures loaded on demand are not part of the start: a damaged one is told
// once, left out of the picture, and the game goes on (here into a level, whose
// stage painting is loaded as it opens, and on to the pause page).
TEST_F(DamagedInstall, APaintingDamagedIsToldOnceAndTheGameGoesOn) {
  const damageCase paintings = {
      "paintings_are_noise",
      [](const std::string& tree) { overwriteWithNoise(tree, {"/assets/textures/paintings_jubix"}); }, nullptr,
      "A picture cannot be loaded: assets/textures/paintings_jubix/", " is not a picture the game can read ("};
  prepare(paintings, "<settings fullscreen=\"true\"/>\n");
  if (HasFatalFailure()) return;
  start();
  size_t at = 0;
  ASSERT_TRUE(waitLog("Page 7\n", &at, BOX_WAIT_SECONDS)) << report();
  // Play on the main menu, the first chapter, then the first stage.
  ASSERT_TRUE(pressUntilPage(7, XK_Return, 29, &at)) << report();
  ASSERT_TRUE(pressUntilPage(29, XK_Return, 30, &at)) << report();
  ASSERT_TRUE(waitLog("Input opens on page 30\n", &at, BOX_WAIT_SECONDS)) << report();
  // The painting loads as the level opens, beside the page's fade: its box may
  // come before the level's page is logged or after it, and while the box is
  // up the game takes no key.
  size_t level = at;
  ASSERT_TRUE(pressUntil(XK_Return, [&] { return !boxGone() || logged("Page 1\n", &level); }))
      << "neither the level nor a box\n" << report();
  ASSERT_TRUE(waitForBox()) << "no message box\n" << report();
  screenshot(paintings.name);
  answerBox();
  ASSERT_TRUE(waitFor(boxGone, EXIT_WAIT_SECONDS));
  ASSERT_TRUE(waitLog("Page 1\n", &at, BOX_WAIT_SECONDS)) << "the level did not open behind the box\n" << report();
  // Still playing: the pause page opens.
  ASSERT_TRUE(pressUntilPage(1, XK_Escape, 2, &at)) << report();
  EXPECT_TRUE(waitLog("Input opens on page 2\n", &at, BOX_WAIT_SECONDS)) << report();
  screenshot("paintings_are_noise_game_goes_on");
  EXPECT_EQ(kill(game, SIGTERM), 0);
  EXPECT_EQ(waitExit(), 0) << report();

  const std::string log = file("vedevIzaro.log");
  const size_t fault = log.find(paintings.fault);
  ASSERT_NE(fault, std::string::npos) << report();
  EXPECT_NE(log.substr(fault, log.find('\n', fault) - fault).find(paintings.detail), std::string::npos);
  // The first fault of the run was shown at once, on its own.
  EXPECT_NE(unwrapped(printed()).find("Error: " + log.substr(fault, log.find('\n', fault) - fault)),
            std::string::npos)
      << report();
  EXPECT_EQ(printed().find("Error initializing."), std::string::npos);
  EXPECT_EQ(log.find("Fatal signal"), std::string::npos) << report();
  EXPECT_NE(log.find("Saving state to ", fault), std::string::npos) << report();
}

// A picture whose data unpacks to a gigabyte behind a header that claims one
// pixel is damaged like any other: the start ends in order with the box, and
// the game has held no more memory than an intact start holds on its menu.
TEST_F(DamagedInstall, APictureUnpackingToAGigabyteCostsNoMoreThanAnIntactStart) {
  const long MARGIN_KB = 64 * 1024;
  prepare({"intact", nullptr, nullptr, "", ""});
  if (HasFatalFailure()) return;
  start();
  size_t at = 0;
  ASSERT_TRUE(waitLog("Input opens on page 7\n", &at, BOX_WAIT_SECONDS)) << report();
  const long intactKb = gamePeakKb();
  ASSERT_GT(intactKb, 0) << "no resident peak for the game";
  EXPECT_EQ(kill(game, SIGTERM), 0);
  EXPECT_EQ(waitExit(), 0) << report();

  checkStartEndsInOrder({"picture_unpacks_to_a_gigabyte", unpackToAGigabyte, nullptr,
                         "A picture cannot be loaded: assets/textures/game/opaque.png is not a picture the game can read (",
                         "(the picture data is damaged). Reinstalling the game mends this."});
  ASSERT_GT(boxPeakKb, 0) << "no resident peak for the game";
  EXPECT_LT(boxPeakKb, intactKb + MARGIN_KB) << "an intact start held " << intactKb << " kB";
}

// A font whose last line has no line end but which holds every character it
// declares is whole: the game starts on it.
TEST_F(DamagedInstall, AWholeFontWithoutItsLastLineEndStarts) {
  const damageCase unended = {"main_font_without_its_last_line_end",
                              [](const std::string& tree) {
                                cutFile(tree + MAIN_FONTS[2], [](const std::string& text) {
                                  return text.substr(0, text.find_last_not_of('\n') + 1);
                                });
                              },
                              nullptr, "", ""};
  prepare(unended);
  if (HasFatalFailure()) return;
  start();
  size_t at = 0;
  ASSERT_TRUE(waitFor([&] { return !boxGone() || logged("Page 7\n", &at); }, BOX_WAIT_SECONDS)) << report();
  EXPECT_TRUE(boxGone()) << report();
  EXPECT_EQ(file("vedevIzaro.log").find("A font cannot be loaded"), std::string::npos) << report();
  EXPECT_EQ(kill(game, SIGTERM), 0);
  EXPECT_EQ(waitExit(), 0) << report();
}

// A box must not hold the game: SIGTERM ends both, in order (exit code 1, as
// the start failed), and SIGKILL leaves no box behind on the screen.
TEST_F(DamagedInstall, ASignalThatEndsTheGameEndsItsBox) {
  const damageCase& c = damageNamed("entry_claims_640_mb");
  prepare(c);
  if (HasFatalFailure()) return;
  struct signalCase {
    int signal;
    int exitCode;  // -1: not its own to give
  } signals[] = {{SIGTERM, 1}, {SIGKILL, -1}};
  for (const signalCase& s : signals) {
    SCOPED_TRACE(s.signal == SIGTERM ? "SIGTERM" : "SIGKILL");
    fs::remove(dir + "/game/vedevIzaro.log");
    start();
    ASSERT_TRUE(waitForBox()) << "no message box\n" << report();
    if (s.signal == SIGTERM) screenshot("box_before_sigterm");
    ASSERT_EQ(kill(game, s.signal), 0);
    const int code = waitExit();
    EXPECT_EQ(code, s.exitCode >= 0 ? s.exitCode : 128 + s.signal) << report();
    EXPECT_TRUE(waitFor(boxGone, EXIT_WAIT_SECONDS)) << "the box outlived the game\n" << report();
    if (s.signal == SIGTERM) {
      EXPECT_NE(file("vedevIzaro.log").find("EngineUnSetup\n"), std::string::npos);
    }
  }
}

// An X server that loses its last client resets, or, when it was started for
// one program (as Xwayland started on demand is), ends. A failed start closes
// the game's connections in its tear-down, before the box opens its own: the
// box must still find the server, however the two are scheduled.
class DamagedStartAlone : public DamagedInstall {
 protected:
  static void SetUpTestSuite() {
    if (!xsessionAvailable()) return;
    g_xvfbFailed = !xsessionStartEndingWithLastClient(1280, 720);
  }
};

TEST_F(DamagedStartAlone, TheBoxComesOnAServerThatEndsWithItsLastClient) {
  const damageCase& c = damageNamed("level_file_cut_in_half");
  prepare(c);
  if (HasFatalFailure()) return;
  start();
  // No other client until the game is about to show its box (it prints the
  // box's text first): the game is the server's only one.
  ASSERT_TRUE(waitFor([&] { return printed().find("Error: Error initializing.") != std::string::npos || ended(); },
                      BOX_WAIT_SECONDS))
      << report();
  ASSERT_TRUE(xsessionConnect()) << "the X server ended before the box\n" << report();
  ASSERT_TRUE(waitForBox()) << "no message box\n" << report();
  screenshot("alone_on_its_server");
  answerBox();
  EXPECT_EQ(waitExit(), 1) << report();
  EXPECT_TRUE(waitFor(boxGone, EXIT_WAIT_SECONDS));
}

// A desktop without the X core fonts SDL draws its boxes in, and no other
// way to show one: the box of a failed start, which comes after tear-down,
// cannot be shown, and the log, not only stderr, says why.
class DamagedStartWithoutABox : public DamagedInstall {
 protected:
  static void SetUpTestSuite() {
    if (!xsessionAvailable()) return;
    g_xvfbFailed = !xsessionStartWithBuiltInFontsOnly(1280, 720);
  }
};

TEST_F(DamagedStartWithoutABox, TheLogSaysWhyTheBoxWasNotShown) {
  const damageCase& c = damageNamed("level_file_cut_in_half");
  prepare(c);
  if (HasFatalFailure()) return;
  // SDL's other way, zenity, is not to be found either.
  extraEnv = {{"PATH", dir + "/no-programs"}};
  start();
  ASSERT_TRUE(waitFor([&] { return ended(); }, BOX_WAIT_SECONDS)) << "the game did not end\n" << report();
  EXPECT_EQ(exitCode, 1) << report();
  const std::string log = file("vedevIzaro.log");
  const size_t fault = log.find(c.fault);
  ASSERT_NE(fault, std::string::npos) << report();
  const size_t tornDown = log.find("EngineUnSetup\n", fault);
  ASSERT_NE(tornDown, std::string::npos) << report();
  // Both tries, each with SDL's reason, as stderr has them.
  const std::string reason = "The message box could not be shown (";
  std::vector<std::string> told;
  for (size_t at = log.find(reason, tornDown); at != std::string::npos; at = log.find(reason, at + 1))
    told.push_back(log.substr(at, log.find('\n', at) - at));
  ASSERT_EQ(told.size(), 2u) << report();
  EXPECT_NE(told[0].find("); trying once more"), std::string::npos) << told[0];
  for (const std::string& line : told) {
    EXPECT_NE(line[reason.size()], ')') << line;
    EXPECT_NE(printed().find(line + "\n"), std::string::npos) << line << "\n" << report();
  }
  EXPECT_FALSE(xsessionFindWindow("Error").viewable);
}

}  // namespace
