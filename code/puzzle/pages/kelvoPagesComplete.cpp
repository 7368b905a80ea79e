#include "puzzle/pages/kelvoPagesComplete.h"

#include <algorithm>

#include "audio/audio.h"
#include "engine/engine.h"
#include "input/input.h"
#include "input/touch.h"
#include "puzzle/view/kelvoCamera.h"
#include "puzzle/rules/kelvoContent.h"
#include "puzzle/rules/kelvoGame.h"
#include "puzzle/view/kelvoHeader.h"
#include "puzzle/rules/kelvoMap.h"
#include "puzzle/view/kelvoMenuDraw.h"
#include "puzzle/rules/kelvoProgress.h"
#include "puzzle/rules/kelvoQueries.h"
#include "puzzle/app/kelvoSave.h"
#include "puzzle/view/kelvoStage.h"
#include "puzzle/rules/kelvoSoundIds_gen.h"
#include "puzzle/rules/kelvoState.h"
#include "puzzle/rules/kelvoTextureIds_gen.h"
#include "puzzle/pages/kelvoPages.h"
#include "puzzle/pages/kelvoPagesGame.h"
#include "render/rl.h"
#include "ui/font.h"
#include "ui/ui.h"
#include "ui/uibutton.h"
#include "ui/uidraw.h"
#include "ui/uifocus.h"
#include "ui/uipopup.h"
#include "util/str_util.h"

namespace {

// Pack flag: the stage-complete page plays the summary sound and has no rays.
const int PACK_FLAG_QUIET_STAGE_COMPLETE = 0x40;
const int PACK_FLAG_CHAPTERS = 0x8;
const int TIER_FLAG_BONUS = 0x8;

}  // namespace

// Page 3 has written, on this visit, what was asked to be saved after it
// opened (the win itself is written as the page opens).
static bool s_levelCompleteSaved = false;

namespace {

// Whether page 3 has itself seen the pointer go down: a release counts only
// then, so the release that ended the winning move never skips the page.
bool s_pressSeen = false;
// Page 4's summary sound plays once per visit.
bool s_summaryPlayed = false;

int currentPack() { return kelvoGetCurrentContentPack(); }

int packFlags() { return kelvoGetCurrentPackFlags(); }

kelvoGame* paneGame() {
  if (g_currentProfile) kelvoSelectGame(g_currentProfile->currentPane & 3);
  return kelvoGetCurrentGame();
}

void addBlankBelowHeader() {
  uiButton* b = uiAddButtonCustom(KELVO_COMPLETE_BUTTON_CONTINUE, 0);
  if (b) uiButtonSetRectEdges(b, 0, kelvoHudHeaderHeight(), g_engine.logicalWidth, g_engine.logicalHeight);
}

// The pearls and tokens shown in the header reach their real values.
void finishCounters() {
  if (!g_currentProfile) return;
  kelvoProfile& p = *g_currentProfile;
  const int pack = currentPack();
  if (pack >= 0 && pack < KELVO_NUM_CONTENT_PACKS) {
    const int pearls = kelvoGetPackPearls(&p, pack, false);
    if (p.pearls[pack] < pearls) {
      p.pearls[pack] = pearls;
      g_kelvoHud.pearlPulse = 0.5f;
    }
  }
  if (p.hintTokensShown != p.hintTokens) {
    p.hintTokensShown = p.hintTokens;
    g_kelvoHud.tokenPulse = 0.5f;
  }
  kelvoSaveIfRequested();
}

bool isEnglish() { return strGetLanguage() == 0; }

// The room the result lines leave at each side of their panel, in units before the scale.
const float LEVEL_COMPLETE_PANEL_MARGIN = 12.0f;

// Seconds into page 4 at which its title comes in: the picture hung over the
// frame, the title drawn over the stage and, in quiet packs, the summary sound
// start together.
const float STAGE_COMPLETE_TITLE_AT = 1.5f;

}  // namespace

// =============================================================================
// Page 3: level complete
// =============================================================================

void kelvo_levelCompleteEnter() {
  s_levelCompleteSaved = false;
  s_pressSeen = false;
  kelvoHudEndMessage();
  g_pageTimer = 0;
  addBlankBelowHeader();
  if (uiButton* retry = uiAddButton(KELVO_COMPLETE_BUTTON_RETRY, 0x11000, 0)) {
    uiButtonMakeImage(retry, rlGetTexture(KELVOTEX_RETRY), rlGetTexture(KELVOTEX_RETRY_ON));
    uiButtonSetCallback(retry, 1, kelvoDrawRestartGlyph);
  }
  uiMoveFocus(uiFindButton(KELVO_COMPLETE_BUTTON_CONTINUE));
  // The win goes to the disk now, not once the count-up is over: the storage
  // writes on its own thread, and a game killed or a power cut in the seconds
  // the page is shown would otherwise lose the level just won.
  kelvoSaveIfRequested();
}

void kelvo_levelCompleteTick(bool live) {
  if (!live || !g_currentProfile) return;
  kelvoProfile& p = *g_currentProfile;
  const int pack = currentPack();
  const int pressed = uiGetPressedID();
  kelvoHudTickLevelMessages(g_pageTimer < KELVO_LEVEL_COMPLETE_PROMPT_AT ? 0 : 34, false, 4.0f);
  kelvoGame* game = paneGame();
  g_pageTimer += engineGetBaseDeltaSecs();
  const float t = g_pageTimer;

  if (pack >= 0 && pack < KELVO_NUM_CONTENT_PACKS && p.pearls[pack] < kelvoGetPackPearls(&p, pack, false) &&
      t > KELVO_LEVEL_COMPLETE_COUNT_START +
              KELVO_LEVEL_COMPLETE_COUNT_STEP * (float)(p.pearls[pack] + 1 - g_kelvoState.resultPearlsBefore)) {
    ++p.pearls[pack];
    audioPlaySound(KELVOSND_COUNT_UP, AUDIO_CHANNEL_EFFECTS, false);
    g_kelvoHud.pearlPulse = 0.5f;
  }
  if (t > KELVO_LEVEL_COMPLETE_TOKENS_AT && p.hintTokensShown != p.hintTokens) {
    p.hintTokensShown = p.hintTokens;
    g_kelvoHud.tokenPulse = 0.5f;
    audioPlaySound(KELVOSND_HINT_UP, AUDIO_CHANNEL_EFFECTS, false);
  }
  if (t > KELVO_LEVEL_COMPLETE_SAVE_AT && !s_levelCompleteSaved) {
    s_levelCompleteSaved = true;
    kelvoSaveIfRequested();
  }
  if (!game) return;
  game->tick(false, false, false);
  game->setBoardAlpha(1.0f - std::min(1.0f, 0.33f * t));

  if (touchWasPressed()) s_pressSeen = true;
  const bool released = s_pressSeen && touchIsReleased();
  bool acted = true;
  if (uiTakesInput() && uiBackPressed()) {
    audioPlaySound(KELVO_SOUND_MENU_BACK, AUDIO_CHANNEL_EFFECTS, false);
    kelvoLeaveLevelPage();
  } else if (pressed == KELVO_COMPLETE_BUTTON_RETRY || inputIsNewActionPressed(KELVO_ACTION_RESTART, 0.0f)) {
    // Read during the page's fade-in as well, like continue below.
    audioPlaySound(KELVO_SOUND_MENU_FORWARD, AUDIO_CHANNEL_EFFECTS, false);
    uiEnterPage(KELVO_PAGE_GAME, false);
    if (game->getHintMode() == KELVOGAME_HINT_SOLUTION) game->clearHintMode();
    game->restartLevel();
    kelvoAddLevelRetry();
    kelvoSendLevelEvent("GAME_LEVEL_RESTART");
    g_kelvoState.levelResetTimer = 0.45f;
    game->setBoardAlpha(1.0f);
  } else if (pressed == KELVO_COMPLETE_BUTTON_CONTINUE || inputIsNewActionPressed(KELVO_ACTION_ACCEPT, 0.0f) ||
             released) {
    audioPlaySound(KELVO_SOUND_MENU_FORWARD, AUDIO_CHANNEL_EFFECTS, false);
    if (game->isSecretLevel()) {
      uiEnterPage(KELVO_PAGE_GAME, false);
      game->startExitTransition();
    } else {
      const int prompt = kelvoGetStagePrompt();
      const kelvoStagePrompt* row = prompt >= 0 ? kelvoGetStagePromptRow(prompt) : nullptr;
      if (row) {
        p.profileFlags |= row->bit;
        game->setBoardAlpha(0.0f);
        uiEnterPage(row->page, false);
      } else {
        kelvoGoToNextPane();
      }
    }
  } else {
    acted = false;
  }
  if (acted) finishCounters();
}

int kelvoLevelCompleteLines(const char* out[3]) {
  int n = 0;
  const kelvoGame* game = paneGame();
  const int level = g_currentProfile ? g_currentProfile->currentLevel : -1;
  const int moves = game ? game->getNumMoves() : 0;
  const int par = kelvoIsValidLevel(level) ? g_mapLibrary.getPar(level) : 0;
  out[n++] = strFormat(strGet(moves <= par ? 39 : 40), "d", moves);
  const int previous = g_kelvoState.resultPreviousScore;
  out[n++] = previous != 0 ? strFormat(strGet(41), "d", previous) : strFormat(strGet(42), "");
  if (g_kelvoState.resultTokensAwarded > 0) out[n++] = strFormat(strGet(43), "");
  return n;
}

namespace {

// Page 3's layout: the spacings of the three-line (wide) or two-line result.
struct levelCompleteLayout {
  float s, u, x;
  bool wide;
  float titleTop, panelTop;
};

levelCompleteLayout levelCompleteLayoutNow() {
  levelCompleteLayout l;
  const float H = g_engine.logicalHeight;
  l.s = uiGetScale();
  l.u = g_engine.referenceHeight > 0 ? H / g_engine.referenceHeight : H / 320.0f;
  l.x = g_engine.logicalWidth * 0.5f;
  const int level = g_currentProfile ? g_currentProfile->currentLevel : -1;
  l.wide = g_kelvoState.resultTokensAwarded > 0 && kelvoIsValidLevel(level) &&
           g_currentProfile->levelsCompleted[level] == 2;
  l.titleTop = 60.0f * l.u + (l.wide ? 0.0f : 10.0f * l.u);
  l.panelTop = l.titleTop + 100.0f * l.u + (l.wide ? 0.0f : 10.0f * l.u);
  return l;
}

// The plate leaves this much room around the widest line, in units before the scale.
const float LEVEL_COMPLETE_PLATE_PAD_X = 14.0f;
const float LEVEL_COMPLETE_PLATE_PAD_Y = 6.0f;
const float LEVEL_COMPLETE_PLATE_FEATHER = 10.0f;
// The plate's colour: the panel's own navy, dense enough that white text reads
// on it over the brightest scenery.
const vec4 LEVEL_COMPLETE_PLATE_COLOUR(0.04f, 0.12f, 0.18f, 0.85f);

}  // namespace

int kelvoLevelCompleteLineBoxes(vec4 boxes[3], vec4* plate) {
  const levelCompleteLayout l = levelCompleteLayoutNow();
  const float s = l.s;
  const char* lines[3];
  const int n = kelvoLevelCompleteLines(lines);
  const float x0 = l.x - (150.0f - LEVEL_COMPLETE_PANEL_MARGIN) * s, x1 = l.x + (150.0f - LEVEL_COMPLETE_PANEL_MARGIN) * s;
  const float step = l.wide ? 30.0f * s : 35.0f * s;
  float y = l.panelTop + (l.wide ? 20.0f * s : 25.0f * s);
  CFont* font = uiGetFont(0);
  float widest = 0.0f;
  for (int i = 0; i < n; ++i) {
    const float height = (i == 0 ? 35.0f : 25.0f) * s;
    boxes[i] = vec4(x0, y, x1, y + height);
    y += i == 0 ? step + 5.0f : step;
    float w = 0.0f, h = 0.0f;
    if (font) {
      fontSetHeight(font, height);
      fontMeasure(font, 0, lines[i], &w, &h);
    }
    widest = std::max(widest, std::min(w, x1 - x0));
  }
  if (plate) {
    const float padX = LEVEL_COMPLETE_PLATE_PAD_X * s, padY = LEVEL_COMPLETE_PLATE_PAD_Y * s;
    *plate = vec4(l.x - widest * 0.5f - padX, boxes[0].y - padY, l.x + widest * 0.5f + padX,
                  boxes[n > 0 ? n - 1 : 0].w + padY);
  }
  return n;
}

void kelvo_levelCompleteDraw(bool live) {
  if (!live) return;
  const levelCompleteLayout l = levelCompleteLayoutNow();
  const float s = l.s, u = l.u, x = l.x;
  const float W = g_engine.logicalWidth, H = g_engine.logicalHeight;
  const float t = g_pageTimer;
  rlSetScissor(vec4(0, 0, W, H));
  const float y = l.titleTop;

  if (t > 1.5f) {
    const float a = std::min(1.0f, std::max(0.0f, 3.0f * (t - 1.5f)));
    const vec4 colour(1, 1, 1, a);
    if (isEnglish()) {
      kelvoDrawShineQuad(KELVOTEX_LEVEL_COMPLETE, KELVOTEX_MASK_LEVEL_COMPLETE, x - 128.0f * u, y, x + 128.0f * u,
                         y + 110.0f * u, colour, t - 1.5f);
    } else {
      kelvoDrawShineQuad(KELVOTEX_ICON_COMPLETE, KELVOTEX_ICON_COMPLETE_MASK, x - 45.0f * u, y, x + 45.0f * u,
                         y + 90.0f * u, colour, t - 1.5f);
    }
  }
  CFont* font = uiGetFont(0);
  if (t > KELVO_LEVEL_COMPLETE_PANEL_AT && font) {
    const float a = std::min(1.0f, std::max(0.0f, 3.0f * (t - KELVO_LEVEL_COMPLETE_PANEL_AT)));
    const char* lines[3];
    kelvoLevelCompleteLines(lines);
    vec4 boxes[3], plate;
    const int n = kelvoLevelCompleteLineBoxes(boxes, &plate);
    // The lines stand on a dark plate of their own, so that they read over
    // the brightest scenery (ice, a painted face) and over the lens drops.
    const vec4& c = LEVEL_COMPLETE_PLATE_COLOUR;
    kelvoDrawSoftPlate(plate, LEVEL_COMPLETE_PLATE_FEATHER * s, vec4(c.x, c.y, c.z, c.w * a));
    rlSetBlendMode(KELVO_BLEND_ALPHA);
    rlRenderRectFull(rlGetTexture(KELVOTEX_BOILERPLATE),
                     vec4(x - 150.0f * s, l.panelTop, x + 150.0f * s, l.panelTop + 125.0f * s), vec4(1, 1, 1, a));
    const vec4 white(1, 1, 1, a), black(0, 0, 0, a);
    // Each line keeps to the panel, inside its rounded edge; a longer one is
    // drawn smaller in its own band.
    for (int i = 0; i < n; ++i) {
      const float height = boxes[i].w - boxes[i].y;
      fontPrintInBox(font, boxes[i], height, 1, 4, false, lines[i], white, black);
    }
  }
  kelvoHudDrawLevelHeader(t > 1.5f);
}

// =============================================================================
// Page 4: stage complete
// =============================================================================

void kelvo_stageCompleteEnter() {
  g_pageTimer = 0;
  s_summaryPlayed = false;
  addBlankBelowHeader();
  if (!(packFlags() & PACK_FLAG_QUIET_STAGE_COMPLETE)) {
    kelvoResetRayPhases();
    audioPlaySound(KELVOSND_STAGE_COMPLETE, AUDIO_CHANNEL_EFFECTS, false);
  }
  kelvoPushCurrentGame();
  for (int pane = 0; pane < KELVO_STAGE_NUM_PANES; ++pane) {
    kelvoSelectGame(pane);
    if (kelvoGame* game = kelvoGetCurrentGame()) game->restartLevel();
  }
  kelvoPopCurrentGame();
}

void kelvo_stageCompleteTick(bool live) {
  if (!live) return;
  const int pressed = uiGetPressedID();
  kelvoHudTickLevelMessages(g_pageTimer < 2.5f ? 0 : 34, false, 4.0f);
  if (uiPopupShowNext()) return;
  const float before = g_pageTimer;
  g_pageTimer += engineGetBaseDeltaSecs();
  if (!(packFlags() & PACK_FLAG_QUIET_STAGE_COMPLETE)) {
    kelvoTickRayPhases();
  } else if (before <= STAGE_COMPLETE_TITLE_AT && g_pageTimer > STAGE_COMPLETE_TITLE_AT && !s_summaryPlayed) {
    s_summaryPlayed = true;
    audioPlaySound(KELVOSND_STAGE_SUMMARY, AUDIO_CHANNEL_EFFECTS, false);
  }
  kelvoPushCurrentGame();
  for (int pane = 0; pane < KELVO_STAGE_NUM_PANES; ++pane) {
    kelvoSelectGame(pane);
    kelvoGame* game = kelvoGetCurrentGame();
    if (!game) continue;
    game->setBoardAlpha(std::min(1.0f, std::max(game->getBoardAlpha(), g_pageTimer)));
    game->tick(false, true, true);
  }
  kelvoPopCurrentGame();

  if (!uiTakesInput()) return;
  if (pressed == KELVO_COMPLETE_BUTTON_CONTINUE || inputIsNewActionPressed(KELVO_ACTION_ACCEPT, 0.0f) ||
      uiBackPressed()) {
    kelvoFlushRequestedSave();
    audioPlaySound(KELVO_SOUND_MENU_FORWARD, AUDIO_CHANNEL_EFFECTS, false);
    const int tier = g_currentProfile ? g_currentProfile->currentTier : -1;
    if (tier >= 0 && tier < KELVO_NUM_TIERS && (g_tiers[tier].flags & TIER_FLAG_BONUS)) {
      uiEnterPage(KELVO_PAGE_CREDITS, false);
      uiSetTransitionTime(2.5f);
    } else if (packFlags() & PACK_FLAG_CHAPTERS) {
      uiEnterPage(KELVO_PAGE_CHAPTERTRAYNEXT, false);
      g_pageTimer = 0;
    } else {
      uiEnterPage(KELVO_PAGE_LEVELSELECTNEXT, false);
      kelvoSetSceneState(KELVO_SCENE_STAGE_DONE);
      g_pageTimer = 0;
    }
  }
}

vec4 kelvoStageCompleteTitleRect() {
  const float W = g_engine.logicalWidth, H = g_engine.logicalHeight;
  const float u = g_engine.referenceHeight > 0 ? H / g_engine.referenceHeight : H / 320.0f;
  const bool english = isEnglish();
  const float w = (english ? 256.0f : 90.0f) * u, h = (english ? 110.0f : 90.0f) * u;
  vec4 window;
  if (!kelvoGetStageWindowRect(&window)) return vec4(W * 0.5f - w * 0.5f, 120.0f * u, W * 0.5f + w * 0.5f, 120.0f * u + h);
  // The panes fill the stage window: the title takes the band above it (a
  // title reads first) unless the band below is much the larger, as large as
  // that band lets it be (never larger than its own size), so that all four
  // replays stay in sight.
  const float top = g_kelvoHud.headerCurrent;
  const float above = window.y - top, below = H - window.w;
  const bool up = above >= 0.75f * below;
  const float y0 = up ? top : window.w, y1 = up ? window.y : H;
  const float room = 0.92f;
  const float k = std::max(0.0f, std::min(1.0f, std::min(room * (y1 - y0) / h, room * W / w)));
  const float cx = (window.x + window.z) * 0.5f, cy = (y0 + y1) * 0.5f;
  return vec4(cx - 0.5f * k * w, cy - 0.5f * k * h, cx + 0.5f * k * w, cy + 0.5f * k * h);
}

bool kelvoGetFrameHangingPicture(vec4* rect, int* mask) {
  // The title shows on the live page only.
  if (uiGetCurrentPage() != KELVO_PAGE_STAGECOMPLETE || !(g_pageTimer > STAGE_COMPLETE_TITLE_AT)) return false;
  *rect = kelvoStageCompleteTitleRect();
  *mask = isEnglish() ? KELVOTEX_MASK_STAGE_COMPLETE : KELVOTEX_ICON_COMPLETE_MASK;
  return true;
}

void kelvo_stageCompleteDraw(bool live) {
  const float W = g_engine.logicalWidth, H = g_engine.logicalHeight;
  if (!(packFlags() & PACK_FLAG_QUIET_STAGE_COMPLETE)) kelvoDrawStageGodRays(0.2f * std::min(1.0f, 2.0f * g_pageTimer));
  if (!live) return;
  const float t = g_pageTimer;
  rlSetScissor(vec4(0, g_kelvoHud.headerCurrent, W, H));
  if (t > STAGE_COMPLETE_TITLE_AT) {
    const float shown = t - STAGE_COMPLETE_TITLE_AT;
    const vec4 colour(1, 1, 1, std::min(1.0f, std::max(0.0f, 2.0f * shown)));
    const vec4 r = kelvoStageCompleteTitleRect();
    if (isEnglish()) {
      kelvoDrawShineQuad(KELVOTEX_STAGE_COMPLETE, KELVOTEX_MASK_STAGE_COMPLETE, r.x, r.y, r.z, r.w, colour, shown);
    } else {
      kelvoDrawShineQuad(KELVOTEX_ICON_COMPLETE, KELVOTEX_ICON_COMPLETE_MASK, r.x, r.y, r.z, r.w, colour, shown);
    }
  }
  rlSetScissor(vec4(0, 0, W, H));
  kelvoHudDrawHeader();
}
