// The kelvo-save tool: a text encoded and decoded again comes back in the game's
// own printing, files it writes are those the game writes, and bad input is
// refused with a non-zero exit.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <tinyxml.h>

#include "engine/engine.h"
#include "online/storage.h"
#include "puzzle/rules/kelvoMap.h"
#include "puzzle/rules/kelvoQueries.h"
#include "puzzle/app/kelvoLoading.h"
#include "puzzle/app/kelvoSave.h"
#include "puzzle/app/kelvoSaveNotice.h"
#include "puzzle/rules/kelvoState.h"
#include "savefolder.h"
#include "testsupport.h"
#include "ui/ui.h"
#include "ui/uipopup.h"
#include "util/lang.h"
#include "util/str_util.h"
#include "util/serialise.h"

namespace {

std::string toolPath() { return testBinaryPath("tools/kelvo-save"); }

int runTool(const std::string& args) {
  std::string cmd = "'" + toolPath() + "' " + args + " >tool_out.txt 2>tool_err.txt";
  int status = system(cmd.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class KelvoSaveTool : public ::testing::Test {
 protected:
  void SetUp() override {
    struct stat st;
    ASSERT_EQ(stat(toolPath().c_str(), &st), 0) << "kelvo-save is missing: build the whole tree";
    dir = testMakeTempDir("kelvo_save");
  }
  std::string dir;
};

TEST_F(KelvoSaveTool, EncodeDecodeRoundTrip) {
  const std::string canonical =
      "<serialise version=\"18\" name=\"a &amp; b\">\n"
      "    <profile hintTokens=\"3\">\n"
      "        <levelScore array_size=\"3\" array_ints=\"1 0 7 \" />\n"
      "    </profile>\n"
      "</serialise>\n";
  // The same document with other line ends and indentation.
  const std::string edited =
      "<serialise version=\"18\"   name=\"a &amp; b\">\r\n<profile hintTokens=\"3\">"
      "<levelScore array_size=\"3\" array_ints=\"1 0 7 \"/></profile></serialise>";
  ASSERT_TRUE(testWriteFile(dir + "/in.txt", edited));
  ASSERT_EQ(runTool("encode " + dir + "/in.txt " + dir + "/a.sav"), 0);
  ASSERT_EQ(runTool("decode " + dir + "/a.sav"), 0);
  std::string text;
  ASSERT_TRUE(testReadFile("tool_out.txt", &text));
  EXPECT_EQ(text, canonical);

  // The engine reads the file as a game save, checksum included.
  localStorageGetManager()->setup(4);
  serialiseBuffer* b = g_serialiseBufferPool.createBuffer(
      SERIALISE_FLAG_KEYS | SERIALISE_FLAG_CHECKSUM | SERIALISE_FLAG_COMPRESSED, 716800);
  ASSERT_TRUE(b->loadFromFile((dir + "/a.sav").c_str()));
  ASSERT_TRUE(b->begin(SERIALISE_ACTION_LOAD));
  int version = 0;
  EXPECT_TRUE(b->serialiseInt(&version, "version"));
  EXPECT_EQ(version, 18);
  b->end();
  g_serialiseBufferPool.freeBuffer(b);
  localStorageGetManager()->unSetup();

  // Encoding the decoded text gives the same file byte for byte.
  ASSERT_TRUE(testWriteFile(dir + "/back.txt", text));
  ASSERT_EQ(runTool("encode " + dir + "/back.txt " + dir + "/b.sav"), 0);
  std::string first, second;
  ASSERT_TRUE(testReadFile(dir + "/a.sav", &first));
  ASSERT_TRUE(testReadFile(dir + "/b.sav", &second));
  EXPECT_EQ(first, second);
}

TEST_F(KelvoSaveTool, BadInputIsRefused) {
  ASSERT_TRUE(testWriteFile(dir + "/plain.txt", "<serialise a=\"1\" />\n"));
  ASSERT_TRUE(testWriteFile(dir + "/other.txt", "<other />"));
  ASSERT_TRUE(testWriteFile(dir + "/broken.txt", "<serialise a=\"1\""));
  ASSERT_TRUE(testWriteFile(dir + "/two.txt", "<serialise /><serialise />"));
  ASSERT_TRUE(testWriteFile(dir + "/huge.txt", "<serialise a=\"" + std::string(716800, 'x') + "\" />"));
  const std::string cases[] = {
      "",
      "decode",
      "frobnicate " + dir + "/plain.txt",
      "decode " + dir + "/missing.sav",
      "decode " + dir + "/plain.txt",  // text, not a save: no checksum
      "encode " + dir + "/missing.txt " + dir + "/x.sav",
      "encode " + dir + "/other.txt " + dir + "/x.sav",
      "encode " + dir + "/broken.txt " + dir + "/x.sav",
      "encode " + dir + "/two.txt " + dir + "/x.sav",
      "encode " + dir + "/huge.txt " + dir + "/x.sav",
      "encode " + dir + "/plain.txt " + dir + "/no/such/dir/x.sav",
  };
  for (const std::string& args : cases) {
    EXPECT_NE(runTool(args), 0) << args;
    std::string err;
    ASSERT_TRUE(testReadFile("tool_err.txt", &err));
    EXPECT_FALSE(err.empty()) << args;
  }
  struct stat st;
  EXPECT_NE(stat((dir + "/x.sav").c_str(), &st), 0);
}

// A save's text nested far past what the XML parser can take, stored as the
// game stores its saves (checksummed, compressed): a few kilobytes.
std::string deepSaveText() {
  std::string text = "<serialise saveVersion=\"18\" saveGeneration=\"90\">";
  for (int i = 0; i < 100000; i++) text += "<x>";
  return text;
}

std::string storedSave(std::string text) {
  const unsigned char sum = serialiseChecksum(text.data(), (int)text.size());
  if (sum) text += (char)sum;
  const int capacity = 716800;
  std::vector<char> area((size_t)capacity + 1, 0), stored((size_t)capacity + 1, 0);
  memcpy(area.data(), text.data(), std::min(text.size(), (size_t)capacity));
  if (!strCompress(stored.data(), area.data(), capacity)) return "";
  return stored.data();
}

// Both ways the tool reads a text refuse one nested too deep, and say why.
TEST_F(KelvoSaveTool, ATextNestedTooDeepIsRefusedWithItsReason) {
  const std::string stored = storedSave(deepSaveText());
  ASSERT_FALSE(stored.empty());
  EXPECT_LT(stored.size(), 4096u);
  ASSERT_TRUE(testWriteFile(dir + "/deep.sav", stored));
  ASSERT_TRUE(testWriteFile(dir + "/deep.txt", deepSaveText()));
  for (const std::string& args : {"decode " + dir + "/deep.sav", "encode " + dir + "/deep.txt " + dir + "/x.sav"}) {
    EXPECT_EQ(runTool(args), 1) << args;
    std::string err;
    ASSERT_TRUE(testReadFile("tool_err.txt", &err));
    EXPECT_NE(err.find("elements nested more than 64 levels deep"), std::string::npos) << args << ": " << err;
  }
  struct stat st;
  EXPECT_NE(stat((dir + "/x.sav").c_str(), &st), 0);
}

// ===========================================================================
// The game's save files
// ===========================================================================

const int SAVE_TEST_NUM_PAGES = 64;
uiPageDef s_savePages[SAVE_TEST_NUM_PAGES];

const char* const SAVE_SLOT_FILE = "./savegame/vedevIzaro.slot";

// A save as the game makes it, waited for until it and the slot file are on disk.
bool savedToDisk() { return kelvoSaveState() && kelvoWaitForSave(); }

// Nothing still on its way may land in the folder after it has gone. A disk
// made full for its files has room again.
void removeSaveFolder() {
  localStorageGetManager()->finishPending();
  std::filesystem::remove_all("savegame");
  testDiskHasRoomAgain();
}

// A new run's two saves, in a folder of their own: slot 1 with 60 token
// additions, then slot 0, the newest, with 70.
::testing::AssertionResult twoSavesOfANewRun() {
  removeSaveFolder();
  g_kelvoState.unreadLocalSaves = 0;
  kelvoInitState();
  g_currentProfile->hintTokensAdditions = 60;
  if (!savedToDisk()) return ::testing::AssertionFailure() << "slot 1 was not saved";
  g_currentProfile->hintTokensAdditions = 70;
  if (!savedToDisk()) return ::testing::AssertionFailure() << "slot 0 was not saved";
  return ::testing::AssertionSuccess();
}

std::string slotPath(int slot) { return "./savegame/vedevIzaro18_" + std::to_string(slot) + ".sav"; }

// The game's texts, in English, for the notices the player reads.
void loadStrings() {
  if (g_stringTableNum == 0) {
    ASSERT_TRUE(strLoadTable(testSourcePath("data/strings/strings.xml").c_str()));
  }
  strSetLanguage(langGetFromName("english"));
}

// A process id that no process has any more.
pid_t deadProcessId() {
  pid_t pid = fork();
  if (pid == 0) _exit(0);
  waitpid(pid, nullptr, 0);
  return pid;
}

class KelvoSaveGame : public ::testing::Test {
 protected:
  void SetUp() override {
    loadStrings();
    removeSaveFolder();
    m_shortName = g_engine.shortName;
    g_engine.shortName = "vedevIzaro";
    localStorageGetManager()->setup(4);
    uiInit();
    uiSetup();
    uiRegisterPages(s_savePages, SAVE_TEST_NUM_PAGES);
    uiEnterPage(7, false);
    kelvoInitState();
    // Each test is a run of its own; a newer save or one out of reach met by
    // an earlier one is not in this one's folder.
    g_kelvoState.newerLocalSaves = 0;
    g_kelvoState.unreadLocalSaves = 0;
    kelvoSaveNoticeReset();
  }
  void TearDown() override {
    localStorageGetManager()->unSetup();
    g_engine.shortName = m_shortName;
    for (kelvoMap& map : g_levelMaps) map.par = 0;
  }

  // A state with every saved kind of value away from its default, kept to
  // what a load keeps as it is (results agree with scores, tokens with their
  // counts), so that saving what was loaded gives the same text.
  static void fillState(unsigned seed) {
    unsigned x = seed;
    auto next = [&x](int range) {
      x = x * 214013u + 2531011u;
      return (int)((x >> 16) & 0x7fff) % range;
    };
    kelvoState& s = g_kelvoState;
    for (int i = 0; i < KELVO_NUM_PROFILES; ++i) {
      kelvoProfile& p = s.profiles[i];
      p.currentTier = next(KELVO_NUM_TIERS);
      p.currentStage = next(KELVO_NUM_STAGES);
      p.currentLevel = next(KELVO_NUM_LEVELS);
      p.currentPane = next(4);
      p.tierScrolledTo = next(20);
      p.complete = next(2);
      p.playTime = (float)next(10000) / 4.0f;
      for (int l = 0; l < KELVO_NUM_LEVELS; ++l) {
        p.levelPlayTime[l] = (float)next(1000) / 8.0f;
        p.levelRetries[l] = next(50);
        p.levelScore[l] = next(3) ? next(90) : 0;
        p.levelsCompleted[l] = p.levelScore[l] ? 1 + next(2) : 0;
        p.levelDrops[l] = next(5);
        p.hintsUnlocked[l] = next(5) - 1;
        p.jewelCollected[l] = next(2);
        p.levelUnlocked[l] = next(2);
        p.showJewelUnlocked[l] = next(2);
        p.showPortalUnlocked[l] = next(2);
        p.clueRevealed[l] = next(2);
      }
      p.levelScore[1] = 0;
      p.levelsCompleted[1] = 0;
      p.hintTokensAdditions = 100 + next(500);
      p.hintTokensSubtractions = next(100);
      p.hintTokens = p.hintTokensAdditions - p.hintTokensSubtractions;
      p.hintTokensShown = p.hintTokens;
      for (int& d : p.overallDrops) d = next(100);
      p.tutorialOn = next(2);
      p.hintsOn = next(2);
      p.narrativeOn = next(2);
      p.subtitlesOn = next(2);
      p.profileFlags = next(0x7fff) << 4;
      for (awardState& a : p.awards) {
        a.complete = next(2);
        a.counterInt = next(300);
        a.counterFloat = (float)next(400) / 2.0f;
        a.counterSet = next(2);
      }
      for (int& v : p.stageUnlocked) v = next(2);
      for (int& v : p.tierUnlocked) v = next(2);
      for (int& v : p.sceneryUncovered) v = next(2);
      for (int& v : p.tierRubbed) v = next(2);
      for (int& v : p.tierImproved) v = next(2);
      for (int l = 0; l < 40; ++l) {
        kelvoMoveList& r = p.replays[next(KELVO_NUM_LEVELS)];
        int n = 1 + next(30);
        r.allocate(n);
        for (int m = 0; m < n; ++m) r.set(m, next(4), next(4), (float)next(100) / 4.0f);
        r.setNumMoves(n);
      }
    }
    s.contentFlags = KELVO_EDITION_CONTENT_MASK;
    // The current profile stays in this edition's pack, whose awards are not
    // derived before a save, so both saves see the same award states.
    s.profiles[2].currentTier = kelvoGetContentPackInfo(KELVO_EDITION_PACK)->firstTier;
    kelvoSetCurrentProfile(2);
    s.musicOn = false;
    s.musicVolume = 0.25f;
    s.soundVolume = 0.75f;
    s.voiceOn = false;
    s.voiceVolume = 0.125f;
    s.currentLevelTime = 12.5f;
    s.reviewDone = true;
    s.cloudPreferred = false;
    s.achievementsCompensated = true;
    s.skipZelvioAdvertNextTime = true;
    s.timesZelvioAdvertDisplayed = 4;
    s.timesHeroSwitchedViaKeys = 9;
    for (int i = 0; i < KELVO_NUM_STORE_ITEMS; ++i) s.purchases[i] = next(2);
  }

  // The keyed text of a save file, without its checksum; "" when unreadable.
  static std::string decode(const std::string& path) {
    serialiseBuffer* b = g_serialiseBufferPool.createBuffer(KELVO_SAVE_FLAGS, KELVO_SAVE_CAPACITY);
    std::string text;
    if (b->loadFromFile(path.c_str())) text = b->data;
    g_serialiseBufferPool.freeBuffer(b);
    size_t end = text.rfind('\n');
    return end == std::string::npos ? "" : text.substr(0, end + 1);
  }

  // The text with the values that change from one save to the next taken out.
  static std::string withoutTimeStamp(std::string text) {
    for (const char* key : {" timeStampWin=\"", " saveGeneration=\""}) {
      size_t at = text.find(key);
      if (at != std::string::npos) text.erase(at, text.find('"', at + strlen(key)) + 1 - at);
    }
    return text;
  }

  static std::string readSlotFile() {
    std::string text;
    return testReadFile(SAVE_SLOT_FILE, &text) ? text : "<none>";
  }

  // Writes a save file the way the game does, with the given writer.
  static void writeSave(const std::string& path, const std::function<void(serialiseBuffer*)>& write) {
    std::filesystem::create_directories("savegame");
    serialiseBuffer* b = g_serialiseBufferPool.createBuffer(KELVO_SAVE_FLAGS, KELVO_SAVE_CAPACITY);
    ASSERT_TRUE(b->begin(SERIALISE_ACTION_SAVE));
    write(b);
    ASSERT_TRUE(b->end());
    ASSERT_TRUE(b->saveToFile(path.c_str()));
    localStorageGetManager()->finishPending();
    g_serialiseBufferPool.freeBuffer(b);
  }

  const char* m_shortName = nullptr;
};

TEST_F(KelvoSaveGame, FullStateRoundTripsToTheSameText) {
  fillState(7);
  ASSERT_TRUE(savedToDisk());
  std::string first = decode(slotPath(1));
  ASSERT_FALSE(first.empty());

  kelvoInitState();
  ASSERT_TRUE(kelvoLoadState());
  EXPECT_EQ(g_kelvoState.currentProfile, 2);
  EXPECT_EQ(g_currentProfile, &g_kelvoState.profiles[2]);
  EXPECT_FLOAT_EQ(g_kelvoState.voiceVolume, 0.125f);
  EXPECT_EQ(g_kelvoState.timesZelvioAdvertDisplayed, 4);

  ASSERT_TRUE(savedToDisk());
  EXPECT_EQ(withoutTimeStamp(decode(slotPath(0))), withoutTimeStamp(first));
}

TEST_F(KelvoSaveGame, KeysComeInTheStoredOrder) {
  g_currentProfile->replays[5].allocate(2);
  g_currentProfile->replays[5].set(0, 1, 0, 0.5f);
  g_currentProfile->replays[5].set(1, 2, 1, 1.0f);
  g_currentProfile->replays[5].setNumMoves(2);
  ASSERT_TRUE(savedToDisk());
  TiXmlDocument doc;
  doc.Parse(decode(slotPath(1)).c_str());
  ASSERT_FALSE(doc.Error());
  TiXmlElement* root = doc.RootElement();
  ASSERT_NE(root, nullptr);
  EXPECT_STREQ(root->Value(), "serialise");

  auto attributes = [](TiXmlElement* e) {
    std::vector<std::string> names;
    for (TiXmlAttribute* a = e->FirstAttribute(); a; a = a->Next()) names.push_back(a->Name());
    return names;
  };
  auto children = [](TiXmlElement* e) {
    std::vector<std::string> names;
    for (TiXmlElement* c = e->FirstChildElement(); c; c = c->NextSiblingElement()) names.push_back(c->Value());
    return names;
  };

  const std::vector<std::string> rootKeys = {
      "saveVersion", "numProfiles", "contentFlags", "info", "language", "sparei1", "sparef1", "sparef2",
      "sparef3", "sparef4", "timeStampWin", "currentProfile", "musicOn", "musicVolume", "soundOn", "soundVolume",
      "voiceOn", "voiceVolume", "currentLevelTime", "reviewDone", "unlock", "cloudPreferred",
      "enableRearTouchpad", "achievementsCompensated", "disableZelvioAdvert", "skipZelvioAdvertNextTime",
      "timesZelvioAdvertDisplayed", "timesHeroSwitchedViaKeys", "saveGeneration"};
  EXPECT_EQ(attributes(root), rootKeys);
  EXPECT_EQ(children(root), (std::vector<std::string>{"profile", "profile", "profile", "purchases"}));
  EXPECT_STREQ(root->Attribute("saveVersion"), "18");

  TiXmlElement* profile = root->FirstChildElement("profile");
  const std::vector<std::string> profileKeys = {
      "currentTier", "currentStage", "currentLevel", "currentPane", "tierScrolledTo", "complete", "playTime",
      "numLevels", "hintTokens", "hintTokensCount", "hintTokensAdditions", "hintTokensSubtractions",
      "numContentPacks", "overallDrops0", "overallDrops1", "overallDrops2", "overallDrops3", "overallDrops4",
      "overallDrops5", "tutorialOn", "hintsOn", "narrativeOn", "profileFlags", "sparef1", "numAwards",
      "subtitlesOn", "numStages", "numTiers", "numScenery"};
  EXPECT_EQ(attributes(profile), profileKeys);
  std::vector<std::string> profileChildren = {"levelPlayTime", "levelRetries", "levelsCompleted", "levelScore",
                                              "levelDrops", "hintsUnlocked", "jewelCollected"};
  for (int i = 0; i < KELVO_NUM_AWARDS; ++i) profileChildren.push_back("award" + std::to_string(i));
  for (const char* key : {"stageUnlocked", "levelUnlocked", "tierUnlocked", "showJewelUnlocked",
                          "showPortalUnlocked", "clueRevealed", "sceneryUncovered", "tierRubbed", "tierImproved"}) {
    profileChildren.push_back(key);
  }
  profileChildren.push_back("replay5");
  EXPECT_EQ(children(profile), profileChildren);
  EXPECT_EQ(attributes(profile->FirstChildElement("award0")),
            (std::vector<std::string>{"complete", "counterInt", "counterFloat", "displayTime", "counterSet"}));
  EXPECT_STREQ(profile->FirstChildElement("levelScore")->Attribute("array_size"), "411");

  TiXmlElement* purchases = root->FirstChildElement("purchases");
  std::vector<std::string> items = attributes(purchases);
  ASSERT_EQ(items.size(), 17u);
  EXPECT_EQ(items[0], "org.kelvo.jubix.coin_50");
  EXPECT_EQ(items[16], "org.kelvo.jubix.chapterpack_9");
}

TEST_F(KelvoSaveGame, SlotsAlternateFromTheStoredSlot) {
  struct Case {
    const char* slotFile;  // nullptr: none
    int firstSlot;
  };
  const Case cases[] = {{nullptr, 1}, {"0 ", 1}, {"1 ", 0}, {"2 ", 1}, {"-1 ", 1}, {"junk", 1}};
  for (const Case& c : cases) {
    removeSaveFolder();
    if (c.slotFile) {
      std::filesystem::create_directories("savegame");
      ASSERT_TRUE(testWriteFile(SAVE_SLOT_FILE, c.slotFile));
    }
    EXPECT_EQ(kelvoReadSaveSlot(), c.firstSlot == 1 ? 0 : 1) << (c.slotFile ? c.slotFile : "none");
    ASSERT_TRUE(savedToDisk());
    EXPECT_TRUE(std::filesystem::exists(slotPath(c.firstSlot)));
    EXPECT_EQ(readSlotFile(), std::to_string(c.firstSlot) + " ");
    ASSERT_TRUE(savedToDisk());
    EXPECT_TRUE(std::filesystem::exists(slotPath(1 - c.firstSlot)));
    EXPECT_EQ(readSlotFile(), std::to_string(1 - c.firstSlot) + " ");
  }
}

TEST_F(KelvoSaveGame, SavesMadeBeforeTheLastOneLandedStillAlternate) {
  // No tick between them: each is still on its way when the next is made.
  removeSaveFolder();
  for (int tokens : {30, 40, 50}) {
    g_currentProfile->hintTokensAdditions = tokens;
    ASSERT_TRUE(kelvoSaveState()) << tokens;
  }
  ASSERT_TRUE(kelvoWaitForSave());
  EXPECT_EQ(readSlotFile(), "1 ");
  EXPECT_NE(decode(slotPath(1)).find("hintTokensAdditions=\"50\""), std::string::npos);
  EXPECT_NE(decode(slotPath(0)).find("hintTokensAdditions=\"40\""), std::string::npos);
  kelvoInitState();
  ASSERT_TRUE(kelvoLoadState());
  EXPECT_EQ(g_currentProfile->hintTokens, 50);
}

TEST_F(KelvoSaveGame, FailedSaveLeavesTheSlotFile) {
  ASSERT_TRUE(savedToDisk());  // slot 1
  ASSERT_EQ(readSlotFile(), "1 ");
  // Slot 0 cannot be written: the disk is full for it.
  ASSERT_TRUE(testFillDiskFor(std::filesystem::current_path().string() + "/" + slotPath(0)));
  g_currentProfile->hintTokens = 55;
  EXPECT_FALSE(savedToDisk());
  EXPECT_EQ(readSlotFile(), "1 ");
  EXPECT_FALSE(g_kelvoState.saveRequested);

  // Nothing written before initialisation; it is not a failure.
  g_kelvoState.initialised = false;
  removeSaveFolder();
  EXPECT_TRUE(kelvoSaveState());
  EXPECT_FALSE(std::filesystem::exists("savegame"));
}

TEST_F(KelvoSaveGame, DamagedNewestSaveFallsBackToTheOtherSlot) {
  struct Case {
    const char* name;
    std::function<void(std::string*)> damage;
  };
  const Case cases[] = {
      {"truncated", [](std::string* t) { t->resize(t->size() / 2); }},
      {"empty", [](std::string* t) { t->clear(); }},
      {"one character changed", [](std::string* t) { (*t)[t->size() / 3] = (*t)[t->size() / 3] == 'A' ? 'B' : 'A'; }},
      {"not base64", [](std::string* t) { *t = "<serialise saveVersion=\"18\" />"; }},
  };
  for (const Case& c : cases) {
    removeSaveFolder();
    kelvoInitState();
    g_currentProfile->hintTokens = 30;
    g_currentProfile->hintTokensAdditions = 30;
    ASSERT_TRUE(savedToDisk());  // slot 1: 30 tokens
    g_currentProfile->hintTokensAdditions = 40;
    ASSERT_TRUE(savedToDisk());  // slot 0, the newest: 40 tokens
    std::string text;
    ASSERT_TRUE(testReadFile(slotPath(0), &text));
    c.damage(&text);
    ASSERT_TRUE(testWriteFile(slotPath(0), text));

    kelvoInitState();
    EXPECT_TRUE(kelvoLoadState()) << c.name;
    EXPECT_EQ(g_currentProfile->hintTokens, 30) << c.name;
  }
}

// The newest save nested far past what the XML parser can take (it would
// overflow the stack, at every start) is unreadable like any damaged save:
// the depth check refuses it before the parser runs, and the other slot is read.
TEST_F(KelvoSaveGame, ASaveNestedTooDeepIsUnreadableAndTheOtherSlotIsRead) {
  removeSaveFolder();
  g_currentProfile->hintTokens = 30;
  g_currentProfile->hintTokensAdditions = 30;
  ASSERT_TRUE(savedToDisk());  // slot 1: 30 tokens
  g_currentProfile->hintTokensAdditions = 40;
  ASSERT_TRUE(savedToDisk());  // slot 0, the newest
  const std::string deep = storedSave(deepSaveText());
  ASSERT_FALSE(deep.empty());
  ASSERT_TRUE(testWriteFile(slotPath(0), deep));

  kelvoInitState();
  testDeadline deadline(30);
  logCapture log;
  EXPECT_TRUE(kelvoLoadState());
  EXPECT_FALSE(deadline.passed());
  EXPECT_EQ(g_currentProfile->hintTokens, 30);
  EXPECT_TRUE(log.contains("XML text not parsed: elements nested more than 64 levels deep\n")) << log.text();
}

TEST_F(KelvoSaveGame, BothSlotsBadReadsTheOlderFileThenDefaults) {
  std::filesystem::create_directories("savegame");
  ASSERT_TRUE(testWriteFile(slotPath(0), "garbage"));
  ASSERT_TRUE(testWriteFile(slotPath(1), ""));
  EXPECT_FALSE(kelvoLoadState());
  EXPECT_EQ(g_currentProfile->hintTokens, KELVO_NEW_PROFILE_TOKENS);
  EXPECT_TRUE(g_kelvoState.musicOn);

  // A version-16 file of the older unkeyed form: empty level arrays, no awards.
  auto profileTokens = [](int tokens) {
    std::string t = "0 0 0 0 0 1 10.00000 411 ";
    for (int i = 0; i < 7; ++i) t += "0 ";  // level arrays, counts of 0
    t += std::to_string(tokens) + " 6 1 2 3 4 5 6 0 1 1 256 0.00000 0 ";
    return t;
  };
  std::string legacy = "16 3 128 0 0 0.00000 0.00000 0.00000 0.00000 123 " + profileTokens(7) +
                       profileTokens(8) + profileTokens(9) + "1 0 0.25000 1 0.50000 3.00000 1 0 0 7 1 4 ";
  ASSERT_TRUE(testWriteFile("./savegame/kelvuSave.txt", legacy));
  EXPECT_TRUE(kelvoLoadState());
  EXPECT_EQ(g_kelvoState.currentProfile, 1);
  EXPECT_EQ(g_currentProfile->hintTokens, 8);
  EXPECT_EQ(g_currentProfile->hintTokensAdditions, 8);
  EXPECT_EQ(g_currentProfile->hintTokensSubtractions, 0);
  EXPECT_EQ(g_currentProfile->profileFlags, 256);
  EXPECT_EQ(g_currentProfile->overallDrops[5], 6);
  EXPECT_FALSE(g_kelvoState.musicOn);
  EXPECT_FLOAT_EQ(g_kelvoState.musicVolume, 0.25f);
  EXPECT_TRUE(g_kelvoState.voiceOn);  // not in this version: the default stays
  EXPECT_EQ(g_kelvoState.timesHeroSwitchedViaKeys, 4);
  EXPECT_FALSE(g_kelvoState.submenuFromGame);

  // An unkeyed file claiming a keyed version is refused, not half read.
  kelvoInitState();
  ASSERT_TRUE(testWriteFile("./savegame/kelvuSave.txt", "18 3 128 0 0 "));
  EXPECT_FALSE(kelvoLoadState());
}

TEST_F(KelvoSaveGame, HostileCountsAndIndicesAreHeldToTheTables) {
  writeSave(slotPath(0), [](serialiseBuffer* b) {
    int v = 18, profiles = 3, current = 5, tier = 999, stage = -4, level = 5000, pane = 9;
    b->serialiseInt(&v, "saveVersion");
    b->serialiseInt(&profiles, "numProfiles");
    b->serialisePushChild("profile");
    b->serialiseInt(&tier, "currentTier");
    b->serialiseInt(&stage, "currentStage");
    b->serialiseInt(&level, "currentLevel");
    b->serialiseInt(&pane, "currentPane");
    int numLevels = 100000, states[3] = {7, -3, 2}, hints[3] = {99, -9, 1}, scores[3] = {5, -2, 0}, n = 3;
    b->serialiseInt(&numLevels, "numLevels");
    b->serialiseIntArray(&n, states, 3, "levelsCompleted");
    b->serialiseIntArray(&n, scores, 3, "levelScore");
    b->serialiseIntArray(&n, hints, 3, "hintsUnlocked");
    bool counted = true;
    int additions = INT32_MIN + 5, subtractions = INT32_MAX;
    b->serialiseBool(&counted, "hintTokensCount");
    b->serialiseInt(&additions, "hintTokensAdditions");
    b->serialiseInt(&subtractions, "hintTokensSubtractions");
    int packs = 100, drops = 7, awards = 5000;
    b->serialiseInt(&packs, "numContentPacks");
    for (int i = 0; i < 100; ++i) b->serialiseInt(&drops, engineFormat("overallDrops%d", i));
    b->serialiseInt(&awards, "numAwards");
    int stages = 100000, tiers = -7;
    b->serialiseInt(&stages, "numStages");
    b->serialiseInt(&tiers, "numTiers");
    b->serialisePushChild("replay0");
    int moves = 200;
    b->serialiseInt(&moves, "numMoves");
    b->serialisePopChild();
    b->serialisePopChild();
    b->serialiseInt(&current, "currentProfile");
    float volume = 40.0f;
    b->serialiseFloat(&volume, "musicVolume");
  });
  ASSERT_TRUE(kelvoLoadState());
  EXPECT_EQ(g_kelvoState.currentProfile, 0);
  kelvoProfile& p = g_kelvoState.profiles[0];
  EXPECT_GE(p.currentTier, 0);
  EXPECT_LT(p.currentTier, KELVO_NUM_TIERS);
  EXPECT_GE(p.currentStage, 0);
  EXPECT_LT(p.currentStage, KELVO_NUM_STAGES);
  EXPECT_EQ(p.currentLevel, 0);
  EXPECT_EQ(p.currentPane, 3);
  EXPECT_EQ(p.levelsCompleted[0], 2);
  EXPECT_EQ(p.levelsCompleted[1], 0);  // score below 0 is none
  EXPECT_EQ(p.hintsUnlocked[0], 3);
  EXPECT_EQ(p.hintsUnlocked[1], -1);
  EXPECT_EQ(p.hintTokens, 0);
  for (int d : p.overallDrops) EXPECT_EQ(d, 7);
  EXPECT_EQ(p.replays[0].getNumMoves(), 0);
  EXPECT_FLOAT_EQ(g_kelvoState.musicVolume, 1.0f);
}

TEST_F(KelvoSaveGame, ReadTimeRepairs) {
  // (stored state, score, par) -> state after reading
  struct Case {
    int state, score, par, expected;
  };
  const Case cases[] = {
      {2, 12, 10, 1},  // perfect above par
      {2, 0, 10, 0},   // no score, no result
      {1, 10, 10, 2},  // at par is perfect
      {1, 11, 10, 1},
      {2, 9, 10, 2},
      {2, 15, 0, 2},   // par unknown: left as stored
      {1, 0, 0, 0},
  };
  kelvoProfile& p = *g_currentProfile;
  const int first = 100;
  for (int i = 0; i < (int)(sizeof(cases) / sizeof(cases[0])); ++i) {
    p.levelsCompleted[first + i] = cases[i].state;
    p.levelScore[first + i] = cases[i].score;
    g_levelMaps[first + i].par = cases[i].par;
  }
  kelvoFixLevelCompletion(&p);
  for (int i = 0; i < (int)(sizeof(cases) / sizeof(cases[0])); ++i) {
    EXPECT_EQ(p.levelsCompleted[first + i], cases[i].expected) << "case " << i;
  }

  // Level 1 gains its par as a score only once it has a result.
  g_levelMaps[1].par = 6;
  p.levelsCompleted[1] = 0;
  p.levelScore[1] = 0;
  ASSERT_TRUE(savedToDisk());
  kelvoInitState();
  ASSERT_TRUE(kelvoLoadState());
  EXPECT_EQ(g_currentProfile->levelScore[1], 0);
  EXPECT_EQ(g_currentProfile->levelsCompleted[first], 1);
  EXPECT_EQ(g_currentProfile->levelsCompleted[first + 2], 2);
}

TEST_F(KelvoSaveGame, MissingOrNewerVersionIsNotRead) {
  // No version: unreadable, so the other slot is read.
  writeSave(slotPath(0), [](serialiseBuffer* b) {
    int current = 2;
    b->serialiseInt(&current, "currentProfile");
  });
  g_currentProfile->hintTokensAdditions = 21;
  writeSave(slotPath(1), [](serialiseBuffer* b) { kelvoSerialiseState(b, nullptr, nullptr); });
  kelvoInitState();
  EXPECT_TRUE(kelvoLoadState());
  EXPECT_EQ(g_currentProfile->hintTokens, 21);
  EXPECT_EQ(g_kelvoState.currentProfile, 0);

  // A newer program's save: nothing of it is read, and it is never written
  // over; this program's own save in the other slot is read and saved to.
  writeSave(slotPath(0), [](serialiseBuffer* b) {
    int v = 19, current = 2;
    b->serialiseInt(&v, "saveVersion");
    b->serialiseInt(&current, "currentProfile");
  });
  std::string before;
  ASSERT_TRUE(testReadFile(slotPath(0), &before));
  kelvoInitState();
  EXPECT_TRUE(kelvoLoadState());
  EXPECT_EQ(g_kelvoState.currentProfile, 0);
  EXPECT_EQ(g_currentProfile->hintTokens, 21);
  g_currentProfile->hintTokensAdditions = 22;
  EXPECT_TRUE(savedToDisk());
  EXPECT_TRUE(savedToDisk());
  std::string after;
  ASSERT_TRUE(testReadFile(slotPath(0), &after));
  EXPECT_EQ(after, before);
  EXPECT_NE(decode(slotPath(1)).find("hintTokensAdditions=\"22\""), std::string::npos);
}

TEST_F(KelvoSaveGame, AutosaveWaitsForACalmFrame) {
  struct Case {
    int page;
    bool now;
    bool writes;
  };
  const Case cases[] = {{1, false, false}, {12, false, false}, {7, false, true}, {1, true, true}};
  for (const Case& c : cases) {
    removeSaveFolder();
    uiEnterPage(c.page, false);
    kelvoRequestSave(c.now);
    kelvoAutosaveTick();
    kelvoWaitForSave();
    EXPECT_EQ(std::filesystem::exists(slotPath(1)), c.writes) << "page " << c.page;
    EXPECT_EQ(g_kelvoState.saveRequested, !c.writes) << "page " << c.page;
    g_kelvoState.saveRequested = g_kelvoState.saveNow = false;
  }
  // Nothing requested, nothing written.
  removeSaveFolder();
  uiEnterPage(7, false);
  kelvoAutosaveTick();
  EXPECT_FALSE(std::filesystem::exists("savegame"));
}

TEST_F(KelvoSaveGame, CloudCopyMergesKeyByKey) {
  // The cloud copy: more tokens earned, level 3 solved in 12, level 4 in 20,
  // item 2 owned, flag 0x10.
  kelvoProfile& p = *g_currentProfile;
  p.hintTokensAdditions = 50;
  p.levelScore[3] = 12;
  p.levelsCompleted[3] = 1;
  p.levelScore[4] = 20;
  p.levelsCompleted[4] = 1;
  p.profileFlags = 0x10;
  g_kelvoState.purchases[2] = true;
  ASSERT_TRUE(savedToDisk());
  std::string cloud;
  ASSERT_TRUE(testReadFile(slotPath(1), &cloud));

  // The local state: fewer tokens, level 3 unsolved, level 4 in 15, flag 0x1.
  kelvoInitState();
  g_currentProfile->hintTokensAdditions = 30;
  g_currentProfile->levelScore[4] = 15;
  g_currentProfile->levelsCompleted[4] = 1;
  g_currentProfile->profileFlags = 0x1;
  g_kelvoState.purchases[5] = true;
  int result = 0;
  EXPECT_TRUE(kelvoMergeCloudBuffer(cloud.c_str(), &result));
  EXPECT_EQ(g_currentProfile->hintTokens, 50);
  EXPECT_EQ(g_currentProfile->levelScore[3], 12);  // a score beats none
  EXPECT_EQ(g_currentProfile->levelScore[4], 15);  // fewer moves win
  EXPECT_EQ(g_currentProfile->profileFlags, 0x11);
  EXPECT_TRUE(g_kelvoState.purchases[2]);
  EXPECT_TRUE(g_kelvoState.purchases[5]);
  EXPECT_NE(result & SERIALISE_MERGED_OTHER, 0);

  // A copy from a newer program is not merged and blocks further cloud use.
  writeSave(slotPath(0), [](serialiseBuffer* b) {
    int v = 19, tokens = 999;
    b->serialiseInt(&v, "saveVersion");
    b->serialisePushChild("profile");
    b->serialiseInt(&tokens, "hintTokensAdditions");
    b->serialisePopChild();
  });
  ASSERT_TRUE(testReadFile(slotPath(0), &cloud));
  EXPECT_TRUE(kelvoMergeCloudBuffer(cloud.c_str(), &result));
  EXPECT_TRUE(g_kelvoState.newerVersionSeen);
  EXPECT_EQ(g_currentProfile->hintTokens, 50);
}

TEST_F(KelvoSaveGame, NewestCopyLoadsWhateverTheSlotFileSays) {
  // The slot file found at the next start, after saves of 30 (slot 1) and then
  // 40 tokens (slot 0).
  struct Case {
    const char* name;
    const char* slotFile;  // nullptr: none
  };
  const Case cases[] = {
      {"names the older copy (the run ended before it moved)", "1 "},
      {"names the newest copy", "0 "},
      {"missing", nullptr},
      {"damaged", "junk"},
  };
  for (const Case& c : cases) {
    removeSaveFolder();
    kelvoInitState();
    g_currentProfile->hintTokensAdditions = 30;
    ASSERT_TRUE(savedToDisk());
    g_currentProfile->hintTokensAdditions = 40;
    ASSERT_TRUE(savedToDisk());
    ASSERT_EQ(readSlotFile(), "0 ");
    std::filesystem::remove(SAVE_SLOT_FILE);
    if (c.slotFile) {
      ASSERT_TRUE(testWriteFile(SAVE_SLOT_FILE, c.slotFile));
    }

    kelvoInitState();
    ASSERT_TRUE(kelvoLoadState()) << c.name;
    EXPECT_EQ(g_currentProfile->hintTokens, 40) << c.name;
    // The next save goes beside the copy just read, never over it.
    g_currentProfile->hintTokensAdditions = 50;
    ASSERT_TRUE(savedToDisk());
    EXPECT_EQ(readSlotFile(), "1 ") << c.name;
    EXPECT_NE(decode(slotPath(0)).find("hintTokensAdditions=\"40\""), std::string::npos) << c.name;
    kelvoInitState();
    ASSERT_TRUE(kelvoLoadState()) << c.name;
    EXPECT_EQ(g_currentProfile->hintTokens, 50) << c.name;
  }

  // Copies from before the numbering rank equal: the slot file decides.
  for (int named : {0, 1}) {
    removeSaveFolder();
    for (int slot : {0, 1}) {
      kelvoInitState();
      g_currentProfile->hintTokensAdditions = 60 + slot;
      writeSave(slotPath(slot), [](serialiseBuffer* b) {
        kelvoSerialiseState(b, nullptr, nullptr);
        int none = 0;
        b->serialiseInt(&none, "saveGeneration");
      });
    }
    ASSERT_TRUE(testWriteFile(SAVE_SLOT_FILE, std::to_string(named) + " "));
    kelvoInitState();
    ASSERT_TRUE(kelvoLoadState());
    EXPECT_EQ(g_currentProfile->hintTokens, 60 + named) << "slot file " << named;
    EXPECT_EQ(kelvoGetLastReadSaveGeneration(), 0);
  }
}

TEST_F(KelvoSaveGame, UnreadableSlotsAreKeptAsideBeforeTheyAreWrittenOver) {
  ASSERT_TRUE(savedToDisk());
  std::string good;
  ASSERT_TRUE(testReadFile(slotPath(1), &good));
  writeSave(slotPath(0), [](serialiseBuffer* b) {
    int current = 2;
    b->serialiseInt(&current, "currentProfile");
  });
  std::string noVersion;
  ASSERT_TRUE(testReadFile(slotPath(0), &noVersion));

  // What each slot holds at the start; neither can be read and there is no
  // older file, so the start is a first start.
  struct Case {
    const char* name;
    std::string slot0, slot1;
  };
  std::string changed = good;
  changed[changed.size() / 3] = changed[changed.size() / 3] == 'A' ? 'B' : 'A';
  const Case cases[] = {
      {"truncated", good.substr(0, good.size() / 2), good.substr(0, good.size() / 3)},
      {"one character changed", changed, changed.substr(1)},
      {"empty", "", ""},
      {"not a save", "not a save\n", std::string(100, '\x01')},
      {"a keyed text without a version", noVersion, noVersion + "\n"},
  };
  const std::string earlier = slotPath(0) + ".bad";
  for (const Case& c : cases) {
    removeSaveFolder();
    std::filesystem::create_directories("savegame");
    ASSERT_TRUE(testWriteFile(slotPath(0), c.slot0));
    ASSERT_TRUE(testWriteFile(slotPath(1), c.slot1));
    ASSERT_TRUE(testWriteFile(SAVE_SLOT_FILE, "1 "));
    // Kept from an earlier damage; it must not be replaced.
    ASSERT_TRUE(testWriteFile(earlier, "kept before"));
    logCapture log;
    kelvoSaveNoticeReset();
    kelvoInitState();
    EXPECT_FALSE(kelvoLoadState()) << c.name;
    EXPECT_EQ(g_currentProfile->hintTokens, KELVO_NEW_PROFILE_TOKENS) << c.name;
    // The game starts over: the player is told, and what the notice says is
    // already so.
    EXPECT_TRUE(kelvoSaveNoticePending(KELVO_NOTICE_SAVES_UNREADABLE)) << c.name;
    EXPECT_STREQ(kelvoSaveNoticeText(KELVO_NOTICE_SAVES_UNREADABLE), strGet(KELVO_TEXT_SAVES_UNREADABLE)) << c.name;
    std::string text;
    EXPECT_TRUE(testReadFile(slotPath(0) + ".bad.1", &text) && text == c.slot0) << c.name;
    EXPECT_TRUE(testReadFile(slotPath(1) + ".bad", &text) && text == c.slot1) << c.name;

    ASSERT_TRUE(savedToDisk()) << c.name;  // slot 0
    ASSERT_TRUE(savedToDisk()) << c.name;  // slot 1
    EXPECT_TRUE(testReadFile(earlier, &text) && text == "kept before") << c.name;
    EXPECT_TRUE(testReadFile(slotPath(0) + ".bad.1", &text) && text == c.slot0) << c.name;
    EXPECT_TRUE(testReadFile(slotPath(1) + ".bad", &text) && text == c.slot1) << c.name;
    EXPECT_TRUE(log.contains("Unreadable save file " + slotPath(0) + " kept as " + slotPath(0) + ".bad.1\n"))
        << c.name;
    EXPECT_TRUE(log.contains("Unreadable save file " + slotPath(1) + " kept as " + slotPath(1) + ".bad\n"))
        << c.name;

    // Both slots read again, and later saves keep nothing more aside.
    ASSERT_TRUE(savedToDisk());
    kelvoInitState();
    EXPECT_TRUE(kelvoLoadState()) << c.name;
    ASSERT_TRUE(savedToDisk());
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator("savegame")) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"vedevIzaro.slot", "vedevIzaro18_0.sav", "vedevIzaro18_0.sav.bad",
                                               "vedevIzaro18_0.sav.bad.1", "vedevIzaro18_1.sav",
                                               "vedevIzaro18_1.sav.bad"}))
        << c.name;
  }
}

// Every name under a folder with its bytes ("<folder>" for a folder), read
// with the test's own rights, whatever the modes.
std::map<std::string, std::string> folderContents(const std::string& root) {
  std::map<std::string, std::string> contents;
  std::error_code error;
  for (auto it = std::filesystem::recursive_directory_iterator(root, error);
       !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
    std::string bytes = "<folder>";
    if (!it->is_directory()) testReadFile(it->path().string(), &bytes);
    contents[it->path().lexically_relative(root).string()] = bytes;
  }
  return contents;
}

// Saves that are there but cannot be read (a folder copied from another
// account, files at mode 000) are not damaged saves: nothing is kept aside, nothing of the run is written over them (nor
// after starting over from the menu), and the player is told which folder
// cannot be read. Once they can be read again they are the progress read.
TEST_F(KelvoSaveGame, SavesOutOfReachAreNeitherKeptAsideNorWrittenOver) {
  uid_t uid = 0;
  gid_t gid = 0;
  std::string why;
  if (!testOrdinaryUser(&uid, &gid, &why)) GTEST_SKIP() << why;
  testSharedTempDir shared("saves");
  ASSERT_FALSE(shared.path().empty());
  // Where an ordinary user can reach the folder: the test's own may not be.
  const std::filesystem::path home = std::filesystem::current_path();
  std::filesystem::current_path(shared.path());
  struct backHome {
    std::filesystem::path to;
    ~backHome() { std::filesystem::current_path(to); }
  } back{home};

  const auto chmodTo = [](const std::string& path, mode_t mode) { ASSERT_EQ(chmod(path.c_str(), mode), 0) << path; };
  const std::string legacy = "./savegame/kelvuSave.txt";
  enum { HELD_ALL = -1 };
  struct Case {
    const char* name;
    std::function<void()> lock;    // after the saves: out of reach from here on
    std::function<void()> unlock;  // null: they stay so
    int notice;
    int tokens;        // after the start
    int writtenSlot;   // where this run's saves go, HELD_ALL: nowhere
  };
  const Case cases[] = {
      {"the save folder at mode 000", [&] { chmodTo("savegame", 0); }, [&] { chmodTo("savegame", 0755); },
       KELVO_NOTICE_SAVES_OUT_OF_REACH, KELVO_NEW_PROFILE_TOKENS, HELD_ALL},
      {"both saves at mode 000",
       [&] {
         chmodTo(slotPath(0), 0);
         chmodTo(slotPath(1), 0);
       },
       [&] {
         chmodTo(slotPath(0), 0644);
         chmodTo(slotPath(1), 0644);
       },
       KELVO_NOTICE_SAVES_OUT_OF_REACH, KELVO_NEW_PROFILE_TOKENS, HELD_ALL},
      {"the newest save at mode 000", [&] { chmodTo(slotPath(0), 0); }, nullptr, KELVO_NOTICE_SAVE_OUT_OF_REACH, 60,
       1},
      {"only the older file, at mode 000",
       [&] {
         std::filesystem::remove(slotPath(0));
         std::filesystem::remove(slotPath(1));
         ASSERT_TRUE(testWriteFile(legacy, "16 3 128 0 0 "));
         chmodTo(legacy, 0);
       },
       nullptr, KELVO_NOTICE_SAVES_OUT_OF_REACH, KELVO_NEW_PROFILE_TOKENS, HELD_ALL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testRestorePermissions("savegame");
    ASSERT_TRUE(twoSavesOfANewRun());
    c.lock();
    // The player's own files, which the player may still not read.
    for (const auto& entry : std::filesystem::recursive_directory_iterator("savegame")) {
      ASSERT_EQ(lchown(entry.path().c_str(), uid, gid), 0);
    }
    ASSERT_EQ(lchown("savegame", uid, gid), 0);
    const auto before = folderContents("savegame");

    kelvoSaveNoticeReset();
    kelvoInitState();
    bool read = false;
    {
      testActAsUser user;
      if (!user.ready()) GTEST_SKIP() << user.why();
      read = kelvoLoadState();
      localStorageGetManager()->finishPending();  // the slot file, as the player writes it
    }
    EXPECT_EQ(read, c.notice == KELVO_NOTICE_SAVE_OUT_OF_REACH);
    EXPECT_EQ(g_currentProfile->hintTokens, c.tokens);
    EXPECT_TRUE(kelvoSaveNoticePending(c.notice));
    EXPECT_STREQ(kelvoSaveNoticeText(c.notice), strGet(c.notice == KELVO_NOTICE_SAVES_OUT_OF_REACH
                                                           ? KELVO_TEXT_SAVES_OUT_OF_REACH
                                                           : KELVO_TEXT_SAVE_OUT_OF_REACH));
    EXPECT_FALSE(kelvoSaveNoticePending(KELVO_NOTICE_SAVES_UNREADABLE));

    // The run goes on and saves, as root from here on, whom no mode stops:
    // only this code holds the saves back.
    g_currentProfile->hintTokensAdditions = 90;
    EXPECT_EQ(savedToDisk(), c.writtenSlot != HELD_ALL);
    EXPECT_EQ(savedToDisk(), c.writtenSlot != HELD_ALL);
    kelvoInitState();
    g_currentProfile->hintTokensAdditions = 90;
    EXPECT_EQ(savedToDisk(), c.writtenSlot != HELD_ALL);
    EXPECT_FALSE(kelvoSaveNoticePending(KELVO_NOTICE_SAVE_FAILED));

    auto after = folderContents("savegame");
    if (c.writtenSlot != HELD_ALL) {
      const std::string written = std::filesystem::path(slotPath(c.writtenSlot)).filename().string();
      EXPECT_NE(decode(slotPath(c.writtenSlot)).find("hintTokensAdditions=\"90\""), std::string::npos);
      EXPECT_EQ(after["vedevIzaro.slot"], std::to_string(c.writtenSlot) + " ");
      after[written] = before.at(written);
      after["vedevIzaro.slot"] = before.at("vedevIzaro.slot");
    }
    EXPECT_EQ(after, before);

    if (!c.unlock) continue;
    c.unlock();
    kelvoInitState();
    EXPECT_TRUE(kelvoLoadState());
    EXPECT_EQ(g_currentProfile->hintTokens, 70);
  }
  testRestorePermissions("savegame");
  removeSaveFolder();
}

// A folder that takes a save file's name holds no save: that slot alone is
// of no use while the folder is there. The other slot is read and written as
// ever (a damaged file there kept aside first, as always), the folder is
// neither read nor written into nor moved, and nothing is told as a
// permissions problem. With both names taken nothing can be saved, and the
// player is told so at once; folders that take both names during a run, after
// its own saves, are told at the next save, in one popup, each later save on
// the message line, and the run keeps its progress and leaves every file as
// it is.
TEST_F(KelvoSaveGame, AFolderInASavesPlaceLeavesThatSlotAloneAndSavesGoOn) {
  const std::string legacy = "./savegame/kelvuSave.txt";
  const auto folderAt = [](const std::string& path) {
    std::filesystem::remove(path);
    std::filesystem::create_directories(path);
    ASSERT_TRUE(testWriteFile(path + "/notes.txt", "the player's notes"));
  };
  enum { NOTHING = -1, BOTH = 2 };
  struct Case {
    const char* name;
    std::function<void()> lay;
    bool read;
    int tokens;       // after the start
    int notice;       // -1 none
    int writtenSlot;  // where this run's saves go, NOTHING: nowhere, BOTH: by turns
    const char* keptAside;  // the damaged file kept aside as .bad, or null
    bool duringRun = false;  // laid after the run's own two saves, not before its start
  };
  const Case cases[] = {
      {"a folder in the newest save's place", [&] { folderAt(slotPath(0)); }, true, 60, -1, 1, nullptr},
      {"a folder in the older save's place", [&] { folderAt(slotPath(1)); }, true, 70, -1, 0, nullptr},
      {"a folder in the newest save's place, the other damaged",
       [&] {
         folderAt(slotPath(0));
         ASSERT_TRUE(testWriteFile(slotPath(1), "damaged"));
       },
       false, KELVO_NEW_PROFILE_TOKENS, KELVO_NOTICE_SAVES_UNREADABLE, 1, "vedevIzaro18_1.sav"},
      {"a folder in the older file's place, no save",
       [&] {
         std::filesystem::remove(slotPath(0));
         std::filesystem::remove(slotPath(1));
         folderAt(legacy);
       },
       false, KELVO_NEW_PROFILE_TOKENS, -1, BOTH, nullptr},
      {"folders in both saves' places",
       [&] {
         folderAt(slotPath(0));
         folderAt(slotPath(1));
       },
       false, KELVO_NEW_PROFILE_TOKENS, KELVO_NOTICE_SAVE_FAILED, NOTHING, nullptr},
      {"a newer version's save in one place, a folder in the other",
       [&] {
         writeSave(slotPath(0), [](serialiseBuffer* b) {
           int v = 19, generation = 1000;
           b->serialiseInt(&v, "saveVersion");
           b->serialiseInt(&generation, "saveGeneration");
         });
         folderAt(slotPath(1));
       },
       true, KELVO_NEW_PROFILE_TOKENS, KELVO_NOTICE_NEWER_SAVES_ONLY, NOTHING, nullptr},
      {"folders in both saves' places, laid after the run's two saves",
       [&] {
         folderAt(slotPath(0));
         folderAt(slotPath(1));
       },
       true, 70, KELVO_NOTICE_SAVE_FAILED, NOTHING, nullptr, true},
  };
  const int others[] = {KELVO_NOTICE_SAVES_OUT_OF_REACH, KELVO_NOTICE_SAVE_OUT_OF_REACH,
                        KELVO_NOTICE_SAVES_UNREADABLE,   KELVO_NOTICE_SAVE_FAILED,
                        KELVO_NOTICE_NEWER_SAVE,         KELVO_NOTICE_NEWER_SAVES_ONLY};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(twoSavesOfANewRun());
    if (!c.duringRun) c.lay();
    auto before = folderContents("savegame");

    kelvoSaveNoticeReset();
    kelvoInitState();
    EXPECT_EQ(kelvoLoadState(), c.read);
    localStorageGetManager()->finishPending();
    EXPECT_EQ(g_currentProfile->hintTokens, c.tokens);
    if (c.duringRun) {
      // The run's own saves, one in each slot; then the folders come.
      for (int additions : {80, 85}) {
        g_currentProfile->hintTokensAdditions = additions;
        ASSERT_TRUE(savedToDisk());
      }
      c.lay();
      before = folderContents("savegame");
    }
    const int toldAtStart = c.duringRun ? -1 : c.notice;
    for (int kind : others) EXPECT_EQ(kelvoSaveNoticePending(kind), kind == toldAtStart) << "notice " << kind;

    // Saves go on, also after starting over from the menu, and never to a folder.
    logCapture log;
    g_currentProfile->hintTokensAdditions = 90;
    EXPECT_EQ(savedToDisk(), c.writtenSlot != NOTHING);
    for (int kind : others) EXPECT_EQ(kelvoSaveNoticePending(kind), kind == c.notice) << "notice " << kind;
    if (c.notice == KELVO_NOTICE_SAVES_UNREADABLE) {
      EXPECT_STREQ(kelvoSaveNoticeText(c.notice), strGet(KELVO_TEXT_SAVES_UNREADABLE));
    } else if (c.notice == KELVO_NOTICE_SAVE_FAILED) {
      const std::string told = kelvoSaveNoticeText(c.notice);
      EXPECT_EQ(told, "Progress cannot be saved: the savegame folder holds folders named vedevIzaro18_0.sav and "
                      "vedevIzaro18_1.sav where the save files should be.");
      EXPECT_TRUE(log.contains("Save skipped: no save file can be written in ./savegame/; a folder takes the name of "
                               "both, and it is left as it is\n"));
    }
    if (c.duringRun) {
      // The player reads it over a menu page at rest: one that has come in
      // by its transition and takes input.
      g_kelvoState.loadingStage = KELVO_LOADING_DONE;
      s_savePages[7].transitionSecs = 0.5f;
      uiEnterWithoutTransition(7, false);
      s_savePages[7].transitionSecs = 0.0f;
      kelvoSaveNoticeTick();
      EXPECT_TRUE(uiPopupIsOpen() && g_uiPopup.text == std::string(kelvoSaveNoticeText(c.notice)));
      uiPopupClose();
    }
    EXPECT_EQ(savedToDisk(), c.writtenSlot != NOTHING);
    EXPECT_EQ(g_currentProfile->hintTokensAdditions, 90) << "the run's progress, kept in memory";
    kelvoInitState();
    g_currentProfile->hintTokensAdditions = 90;
    EXPECT_EQ(savedToDisk(), c.writtenSlot != NOTHING);
    // Told once: no later save of the run asks for the popup again. Those
    // after a popup the player read are told on the message line instead.
    EXPECT_EQ(kelvoSaveNoticePending(KELVO_NOTICE_SAVE_FAILED), toldAtStart == KELVO_NOTICE_SAVE_FAILED);
    if (c.duringRun) {
      EXPECT_TRUE(log.contains(std::string("Notice line: ") + kelvoSaveNoticeText(c.notice) + "\n"));
    }

    auto after = folderContents("savegame");
    for (int slot : {0, 1}) {
      if (c.writtenSlot != slot && c.writtenSlot != BOTH) continue;
      const std::string written = std::filesystem::path(slotPath(slot)).filename().string();
      EXPECT_NE(decode(slotPath(slot)).find("hintTokensAdditions=\"90\""), std::string::npos) << written;
      if (c.writtenSlot != BOTH) {
        EXPECT_EQ(after["vedevIzaro.slot"], std::to_string(slot) + " ");
      }
      after[written] = before.count(written) ? before.at(written) : "";
      after["vedevIzaro.slot"] = before.at("vedevIzaro.slot");
      if (!before.count(written)) after.erase(written);
    }
    if (c.keptAside) {
      const std::string aside = std::string(c.keptAside) + ".bad";
      EXPECT_EQ(after[aside], before.at(c.keptAside));
      after.erase(aside);
    }
    EXPECT_EQ(after, before) << "the folder and every other file as they were";
  }
  removeSaveFolder();
}

TEST_F(KelvoSaveGame, NewerSaveIsNeverWrittenOverAlsoAfterStartingOver) {
  // Where a newer program's saves lie; the other slot holds this program's
  // own save, an unreadable file, or nothing.
  enum { OWN, DAMAGED, NOTHING };
  struct Case {
    int newerSlots;  // bit s: slot s
    int other;
    int loadedTokens;  // after the start
    int notice;
  };
  const Case cases[] = {
      {1, OWN, 33, KELVO_NOTICE_NEWER_SAVE},
      {2, OWN, 33, KELVO_NOTICE_NEWER_SAVE},
      {1, NOTHING, KELVO_NEW_PROFILE_TOKENS, KELVO_NOTICE_NEWER_SAVE},
      {2, DAMAGED, KELVO_NEW_PROFILE_TOKENS, KELVO_NOTICE_NEWER_SAVE},
      {3, NOTHING, KELVO_NEW_PROFILE_TOKENS, KELVO_NOTICE_NEWER_SAVES_ONLY},
  };
  for (const Case& c : cases) {
    const std::string name = "newer saves in " + std::to_string(c.newerSlots) + ", other " + std::to_string(c.other);
    removeSaveFolder();
    g_kelvoState.newerLocalSaves = 0;
    kelvoSaveNoticeReset();
    kelvoInitState();
    std::filesystem::create_directories("savegame");
    std::string files[2];
    for (int slot = 0; slot < 2; ++slot) {
      if (c.newerSlots & (1 << slot)) {
        writeSave(slotPath(slot), [](serialiseBuffer* b) {
          int v = 19, generation = 1000;
          b->serialiseInt(&v, "saveVersion");
          b->serialiseInt(&generation, "saveGeneration");
        });
      } else if (c.other == OWN) {
        g_currentProfile->hintTokensAdditions = 33;
        writeSave(slotPath(slot), [](serialiseBuffer* b) { kelvoSerialiseState(b, nullptr, nullptr); });
      } else if (c.other == DAMAGED) {
        ASSERT_TRUE(testWriteFile(slotPath(slot), "damaged"));
      }
      testReadFile(slotPath(slot), &files[slot]);
    }
    // The slot file names the newer save, as the newer program left it.
    ASSERT_TRUE(testWriteFile(SAVE_SLOT_FILE, c.newerSlots == 2 ? "1 " : "0 "));

    kelvoInitState();
    EXPECT_TRUE(kelvoLoadState()) << name;  // not a first start
    EXPECT_EQ(g_currentProfile->hintTokens, c.loadedTokens) << name;
    EXPECT_TRUE(kelvoSaveNoticePending(c.notice)) << name;
    const bool canSave = c.newerSlots != 3;
    g_currentProfile->hintTokensAdditions = 60;
    EXPECT_EQ(savedToDisk(), canSave) << name;
    // Starting over from the menu builds the whole state anew without reading.
    kelvoInitState();
    g_currentProfile->hintTokensAdditions = 70;
    EXPECT_EQ(savedToDisk(), canSave) << name;
    EXPECT_EQ(savedToDisk(), canSave) << name;
    EXPECT_FALSE(kelvoSaveNoticePending(KELVO_NOTICE_SAVE_FAILED)) << name;
    for (int slot = 0; slot < 2; ++slot) {
      std::string text;
      if (c.newerSlots & (1 << slot)) {
        EXPECT_TRUE(testReadFile(slotPath(slot), &text) && text == files[slot]) << name << ", slot " << slot;
      } else {
        EXPECT_NE(decode(slotPath(slot)).find("hintTokensAdditions=\"70\""), std::string::npos) << name;
        if (c.other == DAMAGED) {
          EXPECT_TRUE(testReadFile(slotPath(slot) + ".bad", &text) && text == files[slot]) << name;
        }
      }
    }
    // The next start reads what this run saved, and the newer saves stay.
    if (canSave) {
      kelvoInitState();
      EXPECT_TRUE(kelvoLoadState()) << name;
      EXPECT_EQ(g_currentProfile->hintTokens, 70) << name;
    }
  }
}

TEST_F(KelvoSaveGame, ContentFlagsAreHeldToTheEdition) {
  // Stored content flags -> content flags after reading.
  struct Case {
    int stored, loaded;
  };
  const Case cases[] = {
      {0xff, KELVO_EDITION_CONTENT_MASK}, {0x3, KELVO_EDITION_CONTENT_MASK}, {0, KELVO_EDITION_CONTENT_MASK},
      {-1, KELVO_EDITION_CONTENT_MASK},   {0x80, 0x80},
  };
  for (const Case& c : cases) {
    removeSaveFolder();
    kelvoInitState();
    writeSave(slotPath(0), [&c](serialiseBuffer* b) {
      kelvoSerialiseState(b, nullptr, nullptr);
      int flags = c.stored;
      b->serialiseInt(&flags, "contentFlags");
    });
    kelvoInitState();
    ASSERT_TRUE(kelvoLoadState());
    EXPECT_EQ(g_kelvoState.contentFlags, c.loaded) << std::hex << c.stored;
    for (int pack = 0; pack < KELVO_NUM_CONTENT_PACKS; ++pack) {
      EXPECT_EQ(kelvoIsContentPackAvailable(pack), pack == KELVO_EDITION_PACK) << std::hex << c.stored;
    }
  }
}

// ===========================================================================
// Telling the player
// ===========================================================================

TEST_F(KelvoSaveGame, FailedSavesTellThePlayerWhyAndLoseNothing) {
  // Each case breaks the folder after (or instead of) a good save in slot 1.
  struct Case {
    const char* name;
    bool goodSaveFirst;
    std::function<std::string()> breakFolder;  // "" or why the case cannot run here
    const char* told;
  };
  std::unique_ptr<testReadOnlyFolder> readOnly;
  const Case cases[] = {
      {"full disk", true,
       [] {
         // The next save goes to slot 0; every write of its temporary files
         // (the save's and its retry's) fails as on a full disk.
         const std::string target = std::filesystem::current_path().string() + "/" + slotPath(0);
         return testFillDiskFor(target) ? "" : "no temporary name to fill";
       },
       "Progress cannot be saved: the disk is full."},
      {"read-only folder", true,
       [&readOnly] {
         readOnly.reset(new testReadOnlyFolder("savegame"));
         return readOnly->ready() ? "" : readOnly->why();
       },
       "Progress cannot be saved: the save folder is read-only."},
      {"savegame is a file", false,
       [] {
         removeSaveFolder();
         return testWriteFile("savegame", "notes of the player") ? "" : "no file";
       },
       "Progress cannot be saved: \"savegame\" is a file, not a folder."},
  };
  for (const Case& c : cases) {
    removeSaveFolder();
    kelvoSaveNoticeReset();
    kelvoInitState();
    std::string good;
    if (c.goodSaveFirst) {
      g_currentProfile->hintTokensAdditions = 44;
      ASSERT_TRUE(savedToDisk()) << c.name;
      ASSERT_TRUE(testReadFile(slotPath(1), &good));
    }
    const std::string why = c.breakFolder();
    if (!why.empty()) {
      ADD_FAILURE() << c.name << ": cannot be set up here (" << why << ")";
      continue;
    }
    g_currentProfile->hintTokensAdditions = 55;
    EXPECT_FALSE(savedToDisk()) << c.name;
    EXPECT_TRUE(kelvoSaveNoticePending(KELVO_NOTICE_SAVE_FAILED)) << c.name;
    EXPECT_STREQ(kelvoSaveNoticeText(KELVO_NOTICE_SAVE_FAILED), c.told) << c.name;
    readOnly.reset();

    // Nothing lost: the good save is whole and still named, no temporary
    // file is left, and the next start reads it.
    if (c.goodSaveFirst) {
      std::string text;
      EXPECT_TRUE(testReadFile(slotPath(1), &text) && text == good) << c.name;
      EXPECT_EQ(readSlotFile(), "1 ") << c.name;
      for (const auto& entry : std::filesystem::directory_iterator("savegame")) {
        EXPECT_FALSE(entry.is_regular_file() && entry.path().extension() == ".tmp") << c.name << ": " << entry.path();
      }
      kelvoInitState();
      EXPECT_TRUE(kelvoLoadState()) << c.name;
      EXPECT_EQ(g_currentProfile->hintTokens, 44) << c.name;
    } else {
      std::string text;
      EXPECT_TRUE(testReadFile("savegame", &text) && text == "notes of the player") << c.name;
    }
  }
  std::filesystem::remove("savegame");
}

TEST_F(KelvoSaveGame, ReasonsAreTheOnesThePlayerUnderstands) {
  struct Case {
    int error;
    const char* english;
  };
  const Case cases[] = {
      {ENOSPC, "Progress cannot be saved: the disk is full."},
      {EDQUOT, "Progress cannot be saved: the disk is full."},
      {EROFS, "Progress cannot be saved: the save folder is read-only."},
      {EACCES, "Progress cannot be saved: the save folder is read-only."},
      {EPERM, "Progress cannot be saved: the save folder is read-only."},
      {ENOTDIR, "Progress cannot be saved: \"savegame\" is a file, not a folder."},
      {EIO, "Progress cannot be saved: the save file could not be written."},
      // Folders stand where both saves go: named, so that the player can move one away.
      {EISDIR,
       "Progress cannot be saved: the savegame folder holds folders named vedevIzaro18_0.sav and vedevIzaro18_1.sav "
       "where the save files should be."},
  };
  for (const Case& c : cases) {
    kelvoSaveNoticeReset();
    kelvoSaveNoticeRaise(KELVO_NOTICE_SAVE_FAILED, c.error);
    // Told once: a later failure for another reason does not change it.
    kelvoSaveNoticeRaise(KELVO_NOTICE_SAVE_FAILED, ENOSPC);
    EXPECT_STREQ(kelvoSaveNoticeText(KELVO_NOTICE_SAVE_FAILED), c.english) << strerror(c.error);
  }
  // In the player's language, the reason inside the sentence.
  kelvoSaveNoticeReset();
  kelvoSaveNoticeRaise(KELVO_NOTICE_SAVE_FAILED, ENOSPC);
  strSetLanguage(langGetFromName("japanese"));
  EXPECT_STREQ(kelvoSaveNoticeText(KELVO_NOTICE_SAVE_FAILED), "進行状況を保存できません：ディスクがいっぱいです。");
  // German writes the whole sentence after the colon with a capital.
  strSetLanguage(langGetFromName("german"));
  EXPECT_STREQ(kelvoSaveNoticeText(KELVO_NOTICE_SAVE_FAILED),
               "Der Fortschritt kann nicht gespeichert werden: Die Festplatte ist voll.");
  // The save files' names go into every language's sentence.
  kelvoSaveNoticeReset();
  kelvoSaveNoticeRaise(KELVO_NOTICE_SAVE_FAILED, EISDIR);
  strSetLanguage(langGetFromName("japanese"));
  EXPECT_STREQ(kelvoSaveNoticeText(KELVO_NOTICE_SAVE_FAILED),
               "進行状況を保存できません：savegame フォルダーに、セーブファイルと同じ名前のフォルダー（vedevIzaro18_0.sav と "
               "vedevIzaro18_1.sav）があります。");
  strSetLanguage(langGetFromName("english"));
}

TEST_F(KelvoSaveGame, UnreadableSavesThatCannotBeKeptAsideAreSaidToBeLeft) {
  std::filesystem::create_directories("savegame");
  ASSERT_TRUE(testWriteFile(slotPath(0), "damaged"));
  testReadOnlyFolder readOnly("savegame");
  ASSERT_TRUE(readOnly.ready()) << readOnly.why();
  kelvoInitState();
  EXPECT_FALSE(kelvoLoadState());
  EXPECT_STREQ(kelvoSaveNoticeText(KELVO_NOTICE_SAVES_UNREADABLE),
               "Saved progress could not be read, so the game starts anew. The damaged files are left as they were "
               "in the savegame folder.");
  std::string text;
  EXPECT_TRUE(testReadFile(slotPath(0), &text) && text == "damaged");
  // Nor is it written over by a save.
  EXPECT_FALSE(savedToDisk());
  EXPECT_TRUE(testReadFile(slotPath(0), &text) && text == "damaged");
}

TEST_F(KelvoSaveGame, StartRemovesTheTemporaryFilesOfInterruptedSavesOnly) {
  ASSERT_TRUE(savedToDisk());
  std::string good;
  ASSERT_TRUE(testReadFile(slotPath(1), &good));
  // Left by a copy of the game killed while saving, and one being written
  // now by a copy still running (this process stands in for it).
  const std::string stale = slotPath(0) + "." + std::to_string(deadProcessId()) + "-3.tmp";
  const std::string live = slotPath(1) + "." + std::to_string(getpid()) + "-900.tmp";
  ASSERT_TRUE(testWriteFile(stale, "half a save"));
  ASSERT_TRUE(testWriteFile(live, "a save on its way"));
  logCapture log;
  kelvoInitState();
  ASSERT_TRUE(kelvoLoadState());
  EXPECT_FALSE(std::filesystem::exists(stale));
  EXPECT_TRUE(std::filesystem::exists(live));
  EXPECT_TRUE(log.contains("Removed " + stale));
  std::string text;
  EXPECT_TRUE(testReadFile(slotPath(1), &text) && text == good);
  std::filesystem::remove(live);
}

// The notices' moment: a settled menu page with nothing over it.
const int NOTICE_TEST_NUM_PAGES = 64;
uiPageDef s_noticePages[NOTICE_TEST_NUM_PAGES];

class KelvoSaveNotices : public ::testing::Test {
 protected:
  void SetUp() override {
    loadStrings();
    for (uiPageDef& page : s_noticePages) page.transitionSecs = 0.5f;
    uiInit();
    uiSetup();
    uiRegisterPages(s_noticePages, NOTICE_TEST_NUM_PAGES);
    kelvoInitState();
    g_kelvoState.loadingStage = KELVO_LOADING_DONE;
    kelvoSaveNoticeReset();
    settle(7);
  }
  void TearDown() override { uiPopupClose(); }
  static void settle(int page) { uiEnterWithoutTransition(page, false); }
  static bool noticeShown(const char* text) {
    return uiPopupIsOpen() && uiPopupCurrentPage() == UI_POPUP_PAGE_ID && std::string(g_uiPopup.text) == text;
  }
};

TEST_F(KelvoSaveNotices, OpenOnlyOverASettledMenuPage) {
  const char* told = "Progress cannot be saved: the disk is full.";
  struct Case {
    const char* name;
    std::function<void()> moment;
    bool shows;
  };
  const Case cases[] = {
      {"main menu at rest", [] { settle(7); }, true},
      {"level select at rest", [] { settle(9); }, true},
      {"main menu fading in", [] { uiEnterPage(7, false); }, false},
      {"a level in play", [] { settle(1); }, false},
      {"level complete", [] { settle(3); }, false},
      {"fade from loading", [] { settle(6); }, false},
      {"language page", [] { settle(28); }, false},
      {"story", [] { settle(51); }, false},
      {"another popup open", [] { uiPopup(0, "other", -1, 1, 655, 0, 0, nullptr); }, false},
      {"still loading", [] { g_kelvoState.loadingStage = KELVO_LOADING_DONE - 1; }, false},
  };
  for (const Case& c : cases) {
    kelvoSaveNoticeReset();
    uiPopupClose();
    g_kelvoState.loadingStage = KELVO_LOADING_DONE;
    settle(7);
    kelvoSaveNoticeRaise(KELVO_NOTICE_SAVE_FAILED, ENOSPC);
    c.moment();
    kelvoSaveNoticeTick();
    EXPECT_EQ(noticeShown(told), c.shows) << c.name;
    EXPECT_EQ(kelvoSaveNoticePending(KELVO_NOTICE_SAVE_FAILED), !c.shows) << c.name;
    if (c.shows) {
      EXPECT_EQ(g_uiPopup.numButtons, 1) << c.name;
      EXPECT_EQ(g_uiPopup.buttonStringIds[0], 655) << c.name;  // "OK"
      continue;
    }
    // It waits for the calm moment, and comes then.
    uiPopupClose();
    g_kelvoState.loadingStage = KELVO_LOADING_DONE;
    settle(7);
    kelvoSaveNoticeTick();
    EXPECT_TRUE(noticeShown(told)) << c.name;
  }
}

TEST_F(KelvoSaveNotices, EachKindIsToldOncePerRunOneAtATime) {
  kelvoSaveNoticeRaise(KELVO_NOTICE_SAVE_FAILED, EROFS);
  kelvoSaveNoticeRaise(KELVO_NOTICE_SAVES_UNREADABLE);
  kelvoSaveNoticeRaise(KELVO_NOTICE_NEWER_SAVE);
  const char* const order[] = {
      "A save from a newer version of the game was found. It is kept as it is, and this version keeps its "
      "progress in a save of its own.",
      "Saved progress could not be read, so the game starts anew. The damaged files are kept in the savegame "
      "folder as .bad files.",
      "Progress cannot be saved: the save folder is read-only.",
  };
  for (const char* text : order) {
    kelvoSaveNoticeTick();
    EXPECT_TRUE(noticeShown(text)) << text;
    // Nothing else over it while it is open.
    kelvoSaveNoticeTick();
    EXPECT_TRUE(noticeShown(text)) << text;
    uiPopupClose();
  }
  // The same troubles again later in the run: the player knows already.
  kelvoSaveNoticeRaise(KELVO_NOTICE_SAVE_FAILED, ENOSPC);
  kelvoSaveNoticeRaise(KELVO_NOTICE_SAVES_UNREADABLE);
  kelvoSaveNoticeRaise(KELVO_NOTICE_NEWER_SAVE);
  kelvoSaveNoticeTick();
  EXPECT_FALSE(uiPopupIsOpen());
}

}  // namespace
