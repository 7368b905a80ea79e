// The rarely shown pages in the whole game, headless: the map of a map pack
// and the saved row it scrolls to, the developer tool that plays a named
// level, the stage prompts that go on like the level complete page, the
// edition pages and their links, the vignette under the header, the main
// menu's neon logo while the story plays, and the mode book's count.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "audio/audio.h"
#include "e2edriver.h"
#include "platform/platform.h"
#include "puzzle/app/kelvoStoreSettings.h"
#include "puzzle/pages/kelvoPages.h"
#include "puzzle/pages/kelvoPagesDebug.h"
#include "puzzle/pages/kelvoPagesLevelSelect.h"
#include "puzzle/pages/kelvoPagesPackModes.h"
#include "puzzle/pages/kelvoPagesPrompts.h"
#include "puzzle/pages/kelvoPagesStory.h"
#include "puzzle/rules/kelvoContent.h"
#include "puzzle/rules/kelvoGame.h"
#include "puzzle/rules/kelvoQueries.h"
#include "puzzle/rules/kelvoState.h"
#include "puzzle/view/kelvoHeader.h"
#include "puzzle/view/kelvoMenuDraw.h"
#include "puzzle/view/kelvoStage.h"
#include "render/rlrecord.h"
#include "ui/ui.h"

namespace {

const int STAGE = 88;
const int TIER = 29;

class MiscPages : public ::testing::Test {
 protected:
  void start(const e2eOptions& options = e2eOptions()) {
    ASSERT_TRUE(d.start(options));
    ASSERT_TRUE(d.waitLoaded());
    ASSERT_TRUE(d.waitPage(KELVO_PAGE_MAINMENU, 10));
  }

  // The first level of the first stage in play, as the developer tool starts it.
  void playFirstLevel() {
    d.inFrame([] {
      g_currentProfile->currentTier = TIER;
      g_currentProfile->currentStage = STAGE;
      g_currentProfile->currentPane = 0;
      kelvoDebugPlayLevel(kelvoGetStageLevel(STAGE, 0), true);
    });
    ASSERT_TRUE(d.waitPage(KELVO_PAGE_GAME, 10));
  }

  void enter(int page) {
    d.inFrame([page] { uiEnterPage(page, false); });
    ASSERT_TRUE(d.waitPage(page, 8));
  }

  e2eDriver d;
};

// ---- the map --------------------------------------------------------------------

TEST_F(MiscPages, MapRowIsHeldToTheTiersOnLoadAndToThePackOnTheMap) {
  ASSERT_NO_FATAL_FAILURE(start());
  d.inFrame([] { g_currentProfile->tierScrolledTo = 1000000; });
  ASSERT_EQ(d.stop(), 0);  // the tear-down save keeps the edited row

  e2eOptions again;
  again.folder = d.folder();
  again.keepFolder = true;
  e2eDriver second;
  ASSERT_TRUE(second.start(again));
  ASSERT_TRUE(second.waitLoaded());
  ASSERT_TRUE(second.waitPage(KELVO_PAGE_MAINMENU, 10));
  EXPECT_GE(g_currentProfile->tierScrolledTo, 0);
  EXPECT_LT(g_currentProfile->tierScrolledTo, KELVO_NUM_TIERS);

  second.inFrame([] { uiEnterPage(KELVO_PAGE_LEVELSELECT, false); });
  ASSERT_TRUE(second.waitPage(KELVO_PAGE_LEVELSELECT, 8));
  const kelvoLevelSelectRows rows = kelvoGetLevelSelectRows(2);
  EXPECT_GT(rows.rowHeight, 0.0f);
  EXPECT_GE(g_currentProfile->tierScrolledTo, rows.minRow);
  EXPECT_LE(g_currentProfile->tierScrolledTo, rows.maxRow);
  EXPECT_TRUE(std::isfinite(uiGetScrollPos()));
  EXPECT_NEAR(uiGetScrollPos(), g_currentProfile->tierScrolledTo * rows.rowHeight, 1.0f);

  // Rows beyond either end of the pack's map are held to it.
  for (int row : {-1000, 1000000}) {
    SCOPED_TRACE(row);
    second.inFrame([row] {
      g_currentProfile->tierScrolledTo = row;
      kelvoSetupLevelSelectScroll();
    });
    EXPECT_EQ(g_currentProfile->tierScrolledTo, row < 0 ? rows.minRow : rows.maxRow);
  }
  second.tapKey(E2E_KEY_ESCAPE);
  EXPECT_TRUE(second.waitPage(KELVO_PAGE_MAINMENU, 5));

  // The map after a stage that is not the last of its tier moves on by itself
  // once its delay has run, and not before.
  second.inFrame([] {
    g_currentProfile->currentTier = TIER;
    g_currentProfile->currentStage = STAGE;
    uiEnterPage(KELVO_PAGE_LEVELSELECTNEXT, false);
  });
  ASSERT_FALSE(kelvoIsLastStageOfTier(STAGE));
  second.stepSeconds(KELVO_LEVELSELECT_NEXT_DELAY - 0.2f);
  EXPECT_EQ(uiGetCurrentPage(), KELVO_PAGE_LEVELSELECTNEXT);
  EXPECT_EQ(g_currentProfile->currentTier, kelvoGetStageTier(STAGE));
  EXPECT_TRUE(second.waitUntil([] { return uiGetCurrentPage() != KELVO_PAGE_LEVELSELECTNEXT; }, 1.0f, "the map to move on"));
  EXPECT_EQ(second.stop(), 0);
}

// ---- the developer tool ------------------------------------------------------------

TEST_F(MiscPages, DebugPlayLevelStartsTheNamedLevelOnTheLevelPage) {
  ASSERT_NO_FATAL_FAILURE(start());
  // A level of another stage slot, played in the current pane of stage 88.
  const int level = kelvoGetStageLevel(STAGE + 1, 2);
  bool started = false;
  d.inFrame([&] {
    g_currentProfile->currentTier = TIER;
    g_currentProfile->currentStage = STAGE;
    g_currentProfile->currentPane = 1;
    started = kelvoDebugPlayLevel(level, true);
  });
  EXPECT_TRUE(started);
  // At once: no transition to wait for.
  EXPECT_EQ(uiGetCurrentPage(), KELVO_PAGE_GAME);
  EXPECT_EQ(g_currentProfile->currentLevel, level);
  ASSERT_NE(e2eCurrentGame(), nullptr);
  EXPECT_EQ(e2eCurrentGame()->getLevelId(), level);
  EXPECT_FLOAT_EQ(e2eCurrentGame()->getBoardAlpha(), 1.0f);
  EXPECT_TRUE(d.waitUntil([] { return e2eCurrentGame()->getState() == KELVOGAME_STATE_PLAYING; }, 10, "play"));
  // The level is played for real: its stored solution finishes it.
  EXPECT_TRUE(d.playSolution());
  EXPECT_TRUE(d.waitPage(KELVO_PAGE_LEVELCOMPLETE, 10));

  // A level outside the table changes nothing.
  d.inFrame([&] { started = kelvoDebugPlayLevel(KELVO_NUM_LEVELS, true); });
  EXPECT_FALSE(started);
  EXPECT_EQ(g_currentProfile->currentLevel, level);
}

// ---- stage prompts ------------------------------------------------------------------

TEST_F(MiscPages, StagePromptsGoOnLikeTheLevelCompletePage) {
  ASSERT_NO_FATAL_FAILURE(start());
  struct promptCase {
    int page;
    int button;  // the press that goes on
  };
  const promptCase cases[] = {
      {KELVO_PAGE_LINKPROMPT, KELVO_PROMPT_BUTTON_CONTINUE},
      {KELVO_PAGE_SOCIALPROMPT, KELVO_PROMPT_BUTTON_CONTINUE},
      {KELVO_PAGE_RATE, KELVO_RATE_BUTTON_LATER},
      {KELVO_PAGE_ADVERT, KELVO_PROMPT_BUTTON_CONTINUE},
  };
  for (const promptCase& c : cases) {
    SCOPED_TRACE(c.page);
    ASSERT_NO_FATAL_FAILURE(playFirstLevel());
    ASSERT_NO_FATAL_FAILURE(enter(c.page));
    // No store link for the second title: the purchase prompt has only the
    // button over the screen.
    if (c.page == KELVO_PAGE_LINKPROMPT) {
      EXPECT_EQ(uiFindButton(KELVO_PROMPT_BUTTON_LINK), nullptr);
    }
    const bool reviewBefore = g_kelvoState.reviewDone;
    d.clearSoundCounts();
    ASSERT_TRUE(d.click(c.button));
    // The next pane's level.
    EXPECT_TRUE(d.waitPage(KELVO_PAGE_GAME, 8));
    EXPECT_EQ(g_currentProfile->currentPane, 1);
    EXPECT_EQ(g_currentProfile->currentLevel, kelvoGetStageLevel(STAGE, 1));
    EXPECT_EQ(g_kelvoState.reviewDone, reviewBefore);
    EXPECT_FALSE(g_kelvoState.submenuFromGame);
  }

  // Nothing shows in the first half of a prompt's transition.
  ASSERT_NO_FATAL_FAILURE(playFirstLevel());
  d.inFrame([] { uiEnterPage(KELVO_PAGE_RATE, false); });
  d.step(3);
  EXPECT_LE(kelvoPromptAlpha(), 0.0f);
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_RATE, 8));
  d.stepSeconds(1.0f);
  EXPECT_FLOAT_EQ(kelvoPromptAlpha(), 1.0f);

  // Rating now marks the review done and saves at once.
  g_kelvoState.reviewDone = false;
  const size_t logAt = d.log().size();
  ASSERT_TRUE(d.click(KELVO_RATE_BUTTON_RATE));
  EXPECT_TRUE(g_kelvoState.reviewDone);
  EXPECT_NE(d.log().find("Saving state to", logAt), std::string::npos);
  EXPECT_TRUE(d.waitPage(KELVO_PAGE_GAME, 8));
}

// ---- edition pages ------------------------------------------------------------------

TEST_F(MiscPages, EditionPagesOpenOnlyWebLinksAndLeaveClearingTheLevelReturn) {
  struct linkCase {
    const char* format;
    const char* opened;  // null: refused
  };
  ASSERT_NO_FATAL_FAILURE(start());
  const linkCase cases[] = {
      {"https://store.example/%s", "https://store.example/tavrin"},
      {"file:///tmp/%s", nullptr},
  };
  for (const linkCase& c : cases) {
    SCOPED_TRACE(c.format);
    // The edition links as store.xml gives them: the format with the product in it.
    d.inFrame([&c] {
      g_kelvoState.storeLinks = true;
      kelvoAddStoreLink(KELVO_PROMPT_SECOND_TITLE_EDITION, KELVO_STORE_SLOT_STORE, c.format, "tavrin");
    });
    for (int page : {KELVO_PAGE_PACKMODES, KELVO_PAGE_EDITIONLINK}) {
      d.inFrame([page] { uiEnterPage(page, false); });
      ASSERT_TRUE(d.waitPage(page, 8));
    }
    g_kelvoState.submenuFromGame = true;
    const std::string before = platformHeadlessGetLastUrl() ? platformHeadlessGetLastUrl() : "";
    const size_t logAt = d.log().size();
    ASSERT_TRUE(d.click(KELVO_EDITION_BUTTON_PROMO));
    const std::string after = platformHeadlessGetLastUrl() ? platformHeadlessGetLastUrl() : "";
    if (c.opened) {
      EXPECT_EQ(after, c.opened);
    } else {
      EXPECT_EQ(after, before);
      EXPECT_NE(d.log().find("Refused to open", logAt), std::string::npos);
    }
    EXPECT_FALSE(g_kelvoState.submenuFromGame);
    EXPECT_TRUE(d.waitPage(KELVO_PAGE_PACKMODES, 5));
  }

  // The cards of editions without a usable store link do nothing.
  d.inFrame([] { g_kelvoState.storeLinks = false; });
  ASSERT_NO_FATAL_FAILURE(enter(KELVO_PAGE_OTHEREDITIONS));
  for (int card = 0; card < KELVO_PROMPT_NUM_EDITION_CARDS; ++card) {
    ASSERT_TRUE(d.click(KELVO_EDITIONS_BUTTON_FIRST + card));
    d.stepSeconds(0.5f);
    EXPECT_EQ(d.topPage(), KELVO_PAGE_OTHEREDITIONS);
  }
  // A release outside the panel of cards leaves, as back does.
  g_kelvoState.submenuFromGame = true;
  ASSERT_TRUE(d.clickAt(0.01f * uiGetScreenWidth(), 0.98f * uiGetScreenHeight()));
  EXPECT_TRUE(d.waitPage(KELVO_PAGE_PACKMODES, 5));
  EXPECT_FALSE(g_kelvoState.submenuFromGame);
}

// ---- the vignette -----------------------------------------------------------------

// The darkened edges of the screen start at the header line, so the header
// itself is drawn clear.
TEST_F(MiscPages, TheVignetteStartsAtTheHeaderLine) {
  ASSERT_NO_FATAL_FAILURE(start());
  ASSERT_NO_FATAL_FAILURE(playFirstLevel());
  d.stepSeconds(1.0f);
  ASSERT_GT(g_kelvoHud.headerCurrent, 1.0f) << "a level shows its header";
  d.inFrame([] { rlRecordClear(); });
  float top = 1e9f;
  int draws = 0;
  for (const rlRecordedCall& c : rlRecordGetCalls()) {
    if (c.kind != RL_REC_DRAW || c.boundTextureIds[0] != KELVO_TEX_VIGNETTE || c.vertices.empty()) continue;
    ++draws;
    const size_t floats = (size_t)c.a[0] / sizeof(float);
    for (size_t v = 0; v < (size_t)c.numVertices; ++v) top = std::min(top, c.vertices[v * floats + 1]);
  }
  ASSERT_GT(draws, 0);
  EXPECT_NEAR(top, g_kelvoHud.headerCurrent, 0.5f);
  EXPECT_EQ(d.stop(), 0);
}

// ---- the main menu's neon logo ----------------------------------------------------

// While the story plays, the logo's neon buzzes at once and again within
// eleven seconds, and each dark flicker of the tube is heard as it goes off
// and on; without the story the menu is silent. The light is read inside each
// frame, on the clock that frame's tick saw: once a frame has run, the game's
// clock already stands at the next frame's time, where the light may change.
TEST_F(MiscPages, TheMenuNeonFlickersAndBuzzesOnlyWhileTheStoryPlays) {
  ASSERT_NO_FATAL_FAILURE(start());
  const int BUZZ = 55, FLICKER_A = 56, FLICKER_B = 57;
  // This edition ships no neon sounds: their slots get a sound of the
  // edition's, so that each play can be counted.
  d.inFrame([&] {
    const audioSoundDef stand = {"", "menu_forward", 1.0f, 1};
    for (int slot : {BUZZ, FLICKER_A, FLICKER_B}) ASSERT_TRUE(audioLoadSound(&stand, slot)) << slot;
  });
  for (bool story : {false, true}) {
    SCOPED_TRACE(story ? "story playing" : "no story");
    // The neon's clock is the game's: how long the start took decides whether
    // it is lit or in a dark flicker when the menu opens.
    bool litAtEntry = true;
    d.inFrame([story, &litAtEntry] {
      if (story)
        g_currentProfile->profileFlags |= KELVO_PROFILE_MIDPOINT_SEEN;
      else
        g_currentProfile->profileFlags &= ~KELVO_PROFILE_MIDPOINT_SEEN;
      uiEnterWithoutTransition(KELVO_PAGE_MAINMENU, false);
      litAtEntry = kelvoFlickerIsOn();
    });
    ASSERT_EQ(kelvoStoryIsPlaying(), story);
    d.clearSoundCounts();
    int changes = 0;
    bool lit = litAtEntry;
    for (int frame = 0; frame < 14000 / E2E_FRAME_MS; ++frame) {
      d.inFrame([&] {
        if (kelvoFlickerIsOn() != lit) ++changes;
        lit = kelvoFlickerIsOn();
      });
    }
    const int flickers = d.soundCount(FLICKER_A) + d.soundCount(FLICKER_B);
    if (story) {
      EXPECT_GE(d.soundCount(BUZZ), 2);
      EXPECT_GE(flickers, 2);
      EXPECT_EQ(flickers, changes) << "a flicker sound for every change of the light (lit at entry " << litAtEntry
                                   << ", now " << lit << ")";
    } else {
      EXPECT_EQ(d.soundCount(BUZZ), 0);
      EXPECT_EQ(flickers, 0);
    }
  }
  EXPECT_EQ(d.stop(), 0);
}

// The third title's logo is a neon sign while the story plays: the alternate
// picture at full brightness while the tube is lit and half while it is dark,
// with an additive glow over it that pulses while lit and stays faint while
// dark. Without the story it is the plain logo.
TEST_F(MiscPages, TheThirdTitlesLogoIsANeonSignWhileTheStoryPlays) {
  ASSERT_NO_FATAL_FAILURE(start());
  const int PLAIN = 9, NEON = 10;
  int tier = -1;
  for (int pack = 0; pack < KELVO_NUM_CONTENT_PACKS; ++pack)
    if (kelvoGetContentPackInfo(pack)->visualsIndex == 2) tier = kelvoGetContentPackInfo(pack)->firstTier;
  ASSERT_GE(tier, 0) << "no pack has the third title's visuals";
  struct drawn {
    int texture, blend;
    float rgb, alpha;
  };
  for (bool story : {true, false}) {
    SCOPED_TRACE(story ? "story playing" : "no story");
    d.inFrame([story, tier] {
      g_currentProfile->currentTier = tier;
      if (story)
        g_currentProfile->profileFlags |= KELVO_PROFILE_MIDPOINT_SEEN;
      else
        g_currentProfile->profileFlags &= ~KELVO_PROFILE_MIDPOINT_SEEN;
      uiEnterWithoutTransition(KELVO_PAGE_MAINMENU, false);
    });
    ASSERT_EQ(kelvoGetCurrentPackVisualsIndex(), 2);
    ASSERT_EQ(kelvoStoryIsPlaying(), story);
    d.stepSeconds(2.0f);
    d.inFrame([] { rlRecordClear(); });
    std::vector<drawn> logos;
    for (const rlRecordedCall& c : rlRecordGetCalls()) {
      if (c.kind != RL_REC_DRAW || c.vertices.empty()) continue;
      if (c.boundTextureIds[0] != PLAIN && c.boundTextureIds[0] != NEON) continue;
      const size_t floats = (size_t)c.a[0] / sizeof(float);
      const float* colour = &c.vertices[floats - 4];
      logos.push_back({c.boundTextureIds[0], c.blendMode, colour[0], colour[3]});
    }
    if (!story) {
      ASSERT_EQ(logos.size(), 1u);
      EXPECT_EQ(logos[0].texture, PLAIN);
      continue;
    }
    ASSERT_EQ(logos.size(), 2u) << "the sign and its glow";
    const drawn& sign = logos[0];
    const drawn& glow = logos[1];
    EXPECT_EQ(sign.texture, NEON);
    EXPECT_EQ(glow.texture, NEON);
    EXPECT_EQ(sign.blend, KELVO_BLEND_ALPHA);
    EXPECT_EQ(glow.blend, KELVO_BLEND_ADD);
    ASSERT_GT(sign.alpha, 0.0f);
    const bool lit = sign.rgb > 0.75f;
    EXPECT_NEAR(sign.rgb, lit ? 1.0f : 0.5f, 1e-3f);
    if (lit) {
      EXPECT_GE(glow.alpha, 0.5f * sign.alpha - 1e-3f);
      EXPECT_LE(glow.alpha, sign.alpha + 1e-3f);
    } else {
      EXPECT_NEAR(glow.alpha, 0.2f * sign.alpha, 1e-3f);
    }
  }
  EXPECT_EQ(d.stop(), 0);
}

// ---- the mode book ------------------------------------------------------------------

TEST(ModeBook, OffersTwoModesWhileCrossPromotionIsOff) {
  struct modeCase {
    int pack;
    bool promotionOff;
    int modes;
  };
  const modeCase cases[] = {
      {0, false, 4}, {0, true, 2}, {1, false, 3}, {1, true, 2}, {3, false, 2}, {5, false, 0}, {6, false, 0}, {-1, false, 0},
  };
  const bool saved = g_kelvoState.disableCrossPromotion;
  for (const modeCase& c : cases) {
    g_kelvoState.disableCrossPromotion = c.promotionOff;
    EXPECT_EQ(kelvoPackModeCount(c.pack), c.modes) << "pack " << c.pack << " promotion off " << c.promotionOff;
  }
  g_kelvoState.disableCrossPromotion = saved;
}

}  // namespace
