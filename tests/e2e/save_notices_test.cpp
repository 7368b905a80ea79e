// The whole game, headless, when its progress cannot be kept as usual: a save
// folder that is full, read-only or a file, saves that cannot be read, and
// saves of a newer version. Each case ends with the player told, in a popup
// over a settled menu page, and with no file lost: the last good save, the
// damaged files kept aside, the newer version's saves untouched.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "e2edriver.h"
#include "puzzle/app/kelvoSave.h"
#include "puzzle/rules/kelvoPageIds.h"
#include "puzzle/rules/kelvoState.h"
#include "puzzle/view/kelvoHeader.h"
#include "savefolder.h"
#include "testsupport.h"
#include "ui/ui.h"
#include "ui/uipopup.h"
#include "util/lang.h"
#include "util/str_util.h"

namespace {

namespace fs = std::filesystem;

const char* const SLOT0 = "vedevIzaro18_0.sav";
const char* const SLOT1 = "vedevIzaro18_1.sav";
const char* const SLOT_FILE = "vedevIzaro.slot";
const int OK_BUTTON = 1;

// What a newer version of the game would write: this version reads no further
// than its number.
std::string newerSave() { return testEncodedSave("<serialise saveVersion=\"19\" saveGeneration=\"500\" />"); }

std::string fileText(const std::string& path) {
  std::string text;
  return testReadFile(path, &text) ? text : "<none>";
}

bool noticeUp() { return uiPopupIsOpen() && uiPopupCurrentPage() == UI_POPUP_PAGE_ID; }

// Runs until a notice is up over the main menu; its text, or why not. A
// notice may follow a save that the storage worker writes in real time: the
// wait is bounded by the wall clock, not by a number of frames.
std::string waitNotice(e2eDriver& d) {
  if (!d.waitForBackground(noticeUp, "a notice")) return "<no notice>";
  if (!d.waitPage(UI_POPUP_PAGE_ID, 2.0f)) return "<a notice that takes no input>";
  if (uiGetCurrentPage() != KELVO_PAGE_MAINMENU) return "<over page " + std::to_string(uiGetCurrentPage()) + ">";
  return g_uiPopup.text;
}

// Runs until the save the game was asked for has been written or has failed
// (and that told): the storage worker writes in real time, so what is waited
// for is the work itself.
::testing::AssertionResult saveLanded(e2eDriver& d) {
  ::testing::AssertionResult begun = d.waitUntil([] { return !g_kelvoState.saveRequested; }, 10, "the save to begin");
  if (!begun) return begun;
  d.inFrame([] { kelvoWaitForSave(); });
  return ::testing::AssertionSuccess();
}

// Closes the notice with its button and checks that nothing follows it.
::testing::AssertionResult dismiss(e2eDriver& d) {
  ::testing::AssertionResult clicked = d.click(OK_BUTTON);
  if (!clicked) return clicked;
  d.stepSeconds(2.0f);
  if (noticeUp()) return ::testing::AssertionFailure() << "another popup: " << g_uiPopup.text;
  return ::testing::AssertionSuccess();
}

class SaveNotices : public ::testing::Test {
 protected:
  e2eDriver d;
  std::string save(const char* name) const { return d.folder() + "/savegame/" + name; }

  // A run on the main menu whose player has earned `tokens` coins, saved.
  ::testing::AssertionResult startAndSave(const e2eOptions& options, int tokens) {
    ::testing::AssertionResult started = d.start(options);
    if (!started) return started;
    ::testing::AssertionResult loaded = d.waitLoaded();
    if (!loaded) return loaded;
    ::testing::AssertionResult menu = d.waitPage(KELVO_PAGE_MAINMENU, 10);
    if (!menu) return menu;
    d.inFrame([tokens] {
      g_currentProfile->hintTokensAdditions = tokens;
      kelvoRequestSave(true);
    });
    bool saved = false;
    d.inFrame([&saved] { saved = kelvoWaitForSave(); });
    if (!saved) return ::testing::AssertionFailure() << "the save did not land";
    return ::testing::AssertionSuccess();
  }

  // A new run on the same folder, its loading done.
  ::testing::AssertionResult restart(const e2eOptions& options) {
    e2eOptions again = options;
    again.folder = d.folder();
    again.keepFolder = true;
    again.saveFiles.clear();
    again.prepare = nullptr;
    ::testing::AssertionResult started = d.start(again);
    if (!started) return started;
    return d.waitLoaded();
  }
};

TEST_F(SaveNotices, SavesFailingDuringPlayAreToldAndTheLastGoodSaveStays) {
  std::unique_ptr<testReadOnlyFolder> readOnly;
  struct Case {
    const char* name;
    std::function<std::string(const std::string& folder)> breakFolder;  // "" or why it cannot be done
    const char* told;
  };
  const Case cases[] = {
      {"full disk",
       [](const std::string& folder) {
         return testFillDiskFor(folder + "/./savegame/" + SLOT1) ? "" : "no temporary name to fill";
       },
       "Progress cannot be saved: the disk is full."},
      {"read-only folder",
       [&readOnly](const std::string& folder) {
         readOnly.reset(new testReadOnlyFolder(folder + "/savegame"));
         return readOnly->ready() ? "" : readOnly->why();
       },
       "Progress cannot be saved: the save folder is read-only."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    e2eOptions options;
    options.folder = std::string("e2e_failing_") + (c.name[0] == 'f' ? "full" : "readonly");
    // Progress the player made, saved well: slot 0.
    ASSERT_TRUE(startAndSave(options, 77));
    ASSERT_EQ(fileText(save(SLOT_FILE)), "0 ");
    const std::string good = fileText(save(SLOT0));
    EXPECT_FALSE(noticeUp()) << g_uiPopup.text;

    const std::string why = c.breakFolder(d.folder());
    ASSERT_EQ(why, "");
    d.inFrame([] {
      g_currentProfile->hintTokensAdditions = 80;
      kelvoRequestSave(false);
    });
    EXPECT_EQ(waitNotice(d), c.told);
    ASSERT_TRUE(dismiss(d));
    // Told once: the next failing save says nothing more.
    d.inFrame([] { kelvoRequestSave(false); });
    ASSERT_TRUE(saveLanded(d));
    d.stepSeconds(3.0f);
    EXPECT_FALSE(noticeUp()) << g_uiPopup.text;
    EXPECT_EQ(d.stop(), 0);
    // The disk has room again.
    readOnly.reset();
    testDiskHasRoomAgain();

    // Nothing lost: the good save is whole and named, and the next run plays on from it.
    EXPECT_EQ(fileText(save(SLOT0)), good);
    EXPECT_EQ(fileText(save(SLOT_FILE)), "0 ");
    ASSERT_TRUE(restart(options));
    ASSERT_TRUE(d.waitPage(KELVO_PAGE_MAINMENU, 10));
    EXPECT_EQ(g_currentProfile->hintTokens, 77);
    d.stepSeconds(3.0f);
    EXPECT_FALSE(noticeUp()) << g_uiPopup.text;
    EXPECT_EQ(d.stop(), 0);
  }
}

// One popup a run explains what is wrong; every later save that fails is told
// too, on the header's message line, over a level in play and on the
// level-complete page, and play goes on.
TEST_F(SaveNotices, LaterFailedSavesAreToldOnTheMessageLineWithoutStoppingPlay) {
  const std::string told = "Progress cannot be saved: the disk is full.";
  e2eOptions options;
  ASSERT_TRUE(startAndSave(options, 77));
  ASSERT_TRUE(testFillDiskFor(d.folder() + "/./savegame/" + SLOT1, 12)) << "no temporary name to fill";
  d.inFrame([] {
    g_currentProfile->hintTokensAdditions = 80;
    kelvoRequestSave(false);
  });
  EXPECT_EQ(waitNotice(d), told);
  ASSERT_TRUE(dismiss(d));

  const auto lines = [this] {
    const std::string log = d.log();
    int n = 0;
    for (size_t at = log.find("Notice line: "); at != std::string::npos; at = log.find("Notice line: ", at + 1)) ++n;
    return n;
  };
  const auto lineShown = [&told] {
    const char* text = g_kelvoHud.messageId == KELVO_HUD_MESSAGE_CUSTOM ? kelvoHudGetMessageText() : nullptr;
    return text && told == text && g_kelvoHud.barFade > 0.5f;
  };
  ASSERT_TRUE(d.playFirstLevel());
  // A save made at once during play fails: told on the line, the level
  // still in play.
  const int before = lines();
  d.inFrame([] { kelvoRequestSave(true); });
  EXPECT_TRUE(d.waitUntil(lineShown, 15, "the message line"));
  EXPECT_EQ(lines(), before + 1);
  EXPECT_FALSE(noticeUp()) << g_uiPopup.text;
  EXPECT_EQ(uiGetCurrentPage(), KELVO_PAGE_GAME);
  EXPECT_TRUE(d.topPageTakesInput());
  // The level is solved; its result fails to save on the level-complete page
  // and is told there as well.
  ASSERT_TRUE(d.playSolution());
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_LEVELCOMPLETE, 30));
  const int solved = lines();
  EXPECT_TRUE(d.waitUntil([&] { return lines() > solved && lineShown(); }, 15, "the line on the result page"));
  EXPECT_FALSE(noticeUp()) << g_uiPopup.text;
  EXPECT_EQ(uiGetCurrentPage(), KELVO_PAGE_LEVELCOMPLETE);
  EXPECT_EQ(d.stop(), 0);
  testDiskHasRoomAgain();
}

TEST_F(SaveNotices, SaveFolderThatIsAFileIsToldAndTheFileKept) {
  e2eOptions options;
  options.prepare = [](const std::string& folder) { testWriteFile(folder + "/savegame", "the player's own notes"); };
  ASSERT_TRUE(d.start(options));
  ASSERT_TRUE(d.waitLoaded());
  EXPECT_EQ(waitNotice(d), "Progress cannot be saved: \"savegame\" is a file, not a folder.");
  ASSERT_TRUE(dismiss(d));
  EXPECT_EQ(d.stop(), 0);
  EXPECT_EQ(fileText(d.folder() + "/savegame"), "the player's own notes");
}

TEST_F(SaveNotices, UnreadableSavesAreKeptAsideAndTold) {
  const char* const told =
      "Saved progress could not be read, so the game starts anew. The damaged files are kept in the savegame "
      "folder as .bad files.";
  e2eOptions options;
  options.saveFiles = {{SLOT0, "not a save at all"}, {SLOT1, std::string(300, '\x07')}, {SLOT_FILE, "1 "}};
  ASSERT_TRUE(d.start(options));
  ASSERT_TRUE(d.waitLoaded());
  EXPECT_EQ(waitNotice(d), told);
  ASSERT_TRUE(dismiss(d));
  EXPECT_EQ(fileText(save(SLOT0) + ".bad"), "not a save at all");
  EXPECT_EQ(fileText(save(SLOT1) + ".bad"), std::string(300, '\x07'));
  EXPECT_EQ(d.stop(), 0);
  // The game's own saves read again: nothing more to tell.
  ASSERT_TRUE(restart(options));
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_MAINMENU, 10));
  d.stepSeconds(3.0f);
  EXPECT_FALSE(noticeUp()) << g_uiPopup.text;
  EXPECT_EQ(d.stop(), 0);
  EXPECT_EQ(fileText(save(SLOT0) + ".bad"), "not a save at all");
}

TEST_F(SaveNotices, NoticeOfAFirstStartWaitsForTheLanguageThePlayerChooses) {
  e2eOptions options;
  options.locale = "sv_SE";
  options.storeXml = E2E_EUROPEAN_STORE_XML;
  options.saveFiles = {{SLOT0, "damaged"}};
  ASSERT_TRUE(d.start(options));
  ASSERT_TRUE(d.waitLoaded());
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_LANGUAGE, 10));
  d.stepSeconds(3.0f);
  EXPECT_FALSE(noticeUp()) << g_uiPopup.text;
  ASSERT_TRUE(d.click(3));  // Deutsch
  EXPECT_EQ(waitNotice(d),
            "Der gespeicherte Fortschritt konnte nicht gelesen werden, daher beginnt das Spiel von vorn. Die "
            "beschädigten Dateien liegen als .bad-Dateien im Ordner savegame.");
  ASSERT_TRUE(dismiss(d));
  EXPECT_EQ(d.stop(), 0);
}

TEST_F(SaveNotices, NewerVersionsSaveIsLeftAloneAndThisVersionsOwnIsPlayed) {
  const std::string newer = newerSave();
  ASSERT_FALSE(newer.empty()) << "the save tool made nothing";
  // A first run leaves progress in both slots; then a newer version of the
  // game saves once, over the newest.
  e2eOptions options;
  ASSERT_TRUE(startAndSave(options, 77));
  EXPECT_EQ(d.stop(), 0);
  const std::string newest = fileText(save(SLOT_FILE)) == "0 " ? SLOT0 : SLOT1;
  const std::string own = newest == SLOT0 ? SLOT1 : SLOT0;
  ASSERT_TRUE(testWriteFile(save(newest.c_str()), newer));

  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    ASSERT_TRUE(restart(options));
    EXPECT_EQ(g_currentProfile->hintTokens, 77 + run);
    EXPECT_EQ(waitNotice(d),
              "A save from a newer version of the game was found. It is kept as it is, and this version keeps its "
              "progress in a save of its own.");
    ASSERT_TRUE(dismiss(d));
    d.inFrame([] {
      g_currentProfile->hintTokensAdditions += 1;
      kelvoRequestSave(true);
    });
    EXPECT_EQ(d.stop(), 0);
    EXPECT_EQ(fileText(save(newest.c_str())), newer);
    EXPECT_NE(fileText(save(own.c_str())), "<none>");
  }
  ASSERT_TRUE(restart(options));
  EXPECT_EQ(g_currentProfile->hintTokens, 79);
  EXPECT_EQ(d.stop(), 0);
}

TEST_F(SaveNotices, OnlyNewerSavesMeanNothingIsSavedAndBothStay) {
  const std::string newer = newerSave();
  ASSERT_FALSE(newer.empty()) << "the save tool made nothing";
  e2eOptions options;
  options.saveFiles = {{SLOT0, newer}, {SLOT1, newer}, {SLOT_FILE, "1 "}};
  ASSERT_TRUE(d.start(options));
  ASSERT_TRUE(d.waitLoaded());
  EXPECT_EQ(waitNotice(d),
            "Only saves from a newer version of the game were found. They are kept as they are, so progress in this "
            "version cannot be saved.");
  ASSERT_TRUE(dismiss(d));
  d.inFrame([] { kelvoRequestSave(true); });
  d.stepSeconds(2.0f);
  EXPECT_FALSE(noticeUp()) << g_uiPopup.text;
  EXPECT_EQ(d.stop(), 0);
  EXPECT_EQ(fileText(save(SLOT0)), newer);
  EXPECT_EQ(fileText(save(SLOT1)), newer);
  EXPECT_EQ(fileText(save(SLOT_FILE)), "1 ");
}

}  // namespace
