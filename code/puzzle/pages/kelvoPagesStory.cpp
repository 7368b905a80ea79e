/*
 * Runs the story's three sequences (title and intro, midpoint and ending) as a state machine over
 * the scene state, timed by g_storyClock. setScene and kelvoStoryAdvance reset that clock on each
 * change, so every threshold counts from the start of the current state. Each page has an Enter
 * function that saves the player's position and picks the first state, and a Tick function that
 * moves between states as the clock passes fixed times. Tick also plays a story level on the stage
 * play slot and fires voice-over, music, glass-shatter and orb effects. A Draw function renders
 * logos, glass, orb and a white veil whose strength comes from the state and clock. Story content
 * is used only when its stage's content pack is available; otherwise the level and voices are
 * skipped and the sequence still moves on.
 */
#include "puzzle/pages/kelvoPagesStory.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "audio/audio.h"
#include "engine/engine.h"
#include "fx/particle.h"
#include "input/input.h"
#include "input/touch.h"
#include "puzzle/app/kelvo.h"
#include "puzzle/app/kelvoFonts.h"
#include "puzzle/app/kelvoLoading.h"
#include "puzzle/app/kelvoSound.h"
#include "puzzle/pages/kelvoPages.h"
#include "puzzle/rules/kelvoContent.h"
#include "puzzle/rules/kelvoGame.h"
#include "puzzle/rules/kelvoMap.h"
#include "puzzle/rules/kelvoQueries.h"
#include "puzzle/rules/kelvoServices.h"
#include "puzzle/rules/kelvoSoundIds_gen.h"
#include "puzzle/rules/kelvoState.h"
#include "puzzle/rules/kelvoTextureIds_gen.h"
#include "puzzle/view/kelvoBackdrop.h"
#include "puzzle/view/kelvoCamera.h"
#include "puzzle/view/kelvoHeader.h"
#include "puzzle/view/kelvoKeyPrompt.h"
#include "puzzle/view/kelvoMenuDraw.h"
#include "puzzle/view/kelvoShatter.h"
#include "puzzle/view/kelvoStage.h"
#include "render/rl.h"
#include "render/rltexture.h"
#include "ui/font.h"
#include "ui/glyph.h"
#include "ui/ui.h"
#include "ui/uidraw.h"
#include "util/str_util.h"

// Start values in the header's field order. kelvoStoryReset later rebuilds the state from a
// default-constructed one, then sets the saved level, stage and tier to -1 and musicFirstStart to
// true.
kelvoStoryState g_kelvoStory = {0.0f, 0.0f, -1, -1, -1, 0, false, false, false, 0.0f, true, vec2(0.0f, 0.0f)};

namespace {

const float PI = 3.14159265358979f;

// Action ids for inputIsNewActionPressed and the prompt and glyph helpers: ACCEPT starts the intro
// from the title and skips the short intro; SUBTITLES toggles subtitles on the title.
const int ACTION_ACCEPT = 15;
const int ACTION_SUBTITLES = 19;

const int SOUND_COLLECT_DROP = KELVOSND_COLLECT_DROP;
const int SOUND_MENU_FORWARD = KELVOSND_MENU_FORWARD;
// Each voice-over id is prepared ahead of time and played later with the matching SUBTITLES_
// script index from below.
const int SOUND_VO_INTRO = KELVOSND_KT_VO_INTROA;
const int SOUND_VO_MIDPOINT = KELVOSND_KT_VO_MID;
const int SOUND_VO_ENDING = KELVOSND_KT_VO_END;
const int SOUND_GLASS_CRACKSMASH = KELVOSND_GLASS_CRACKSMASH;
const int SOUND_GLASS_SMASH_REVERSE = KELVOSND_GLASS_SMASH_REVERSE;
// drawNeonLogo plays this id or the next one, picked by engineRandom() % 2.
const int SOUND_NEON_BUZZ = KELVOSND_NEONLOGO_BUZZ;
const int SOUND_NEON_FLICKER = KELVOSND_NEONLOGO_FLICKER;  // and 57
// tickChords picks one of four consecutive ids starting here, by engineRandom() % 4.
const int SOUND_CHORD = KELVOSND_ENDSCENE_SPIRIT_CHORD1;   // to 67

// Used as the fade target of audioFadeToMusic when no track should follow.
const int MUSIC_NONE = -1;
const int MUSIC_INTRO_LEVEL = 9;
const int MUSIC_END_SCENE = 11;
const int MUSIC_TITLE = 12;

// Subtitle script indices passed to kelvoStartSubtitles alongside each voice-over.
const int SUBTITLES_INTRO = 0;
const int SUBTITLES_MIDPOINT = 7;
const int SUBTITLES_ENDING = 12;

const int TEX_OPAQUE = KELVOTEX_OPAQUE;
const int TEX_TITLE_LOGO = KELVOTEX_LOGO_GAME_KELVO3;
const int TEX_NEON_LOGO = KELVOTEX_LOGO_GAME_KELVO3_ALT;
const int TEX_MIDPOINT_PICTURE = KELVOTEX_FRONTEND_MIDSCENE_C_KT;
const int TEX_CIRCLE = KELVOTEX_CIRCLE;
const int TEX_GLOW = KELVOTEX_GLOW;
const int TEX_ORB_GLOW = KELVOTEX_ORB_GLOW;
const int TEX_CHECK_OFF = KELVOTEX_CHECK_BOX_UNCHECKED;
const int TEX_CHECK_ON = KELVOTEX_CHECK_BOX_CHECKED;

const int STRING_START = 967;
const int STRING_START_GLYPH = 703;
const int STRING_START_MOUSE = 970;
const int STRING_SUBTITLES = 990;
const int STRING_LEVEL_HINT = 282;

// Button id added on the title page and compared with uiGetPressedID; the flags are passed
// unchanged to uiAddButtonCustom.
const int BUTTON_SUBTITLES = 0;
const uint32_t SUBTITLES_BUTTON_FLAGS = 0x11000;

// Written to the profile's current tier when a normal (non-replay) midpoint finishes with its pack
// present, just before the chapter-reveal page.
const int TIER_AFTER_MIDPOINT = 25;

// Seconds before each story level starts.
const float INTRO_START_DELAY = 2.0f;
// Each delay is also how long tickStoryLevel waits before it treats an absent level as solved.
const float MIDPOINT_START_DELAY = 2.0f;
const float ENDING_START_DELAY = 4.0f;

float screenW() { return uiGetScreenWidth(); }
float screenH() { return uiGetScreenHeight(); }
// Every fade and timer in this file steps by this base delta, so their rates are per second rather
// than per frame.
float dt() { return engineGetBaseDeltaSecs(); }
int scene() { return kelvoGetSceneState(); }

// Resets the clock along with the state, so each time a Tick function checks is measured from
// entering the current state.
void setScene(int state) {
  kelvoSetSceneState(state);
  g_storyClock = 0.0f;
}

// The clock went past t during this frame's step.
bool clockPassed(float t) { return g_storyClock >= t && g_storyClock - dt() < t; }

// When set, the host options decide kelvoStoryIsPlaying and kelvoStoryPlayFullIntro instead of the
// profile flags.
bool hostOverride() { return g_kelvoState.hostOptions[KELVO_HOST_OPTION_STORY_OVERRIDE] != 0; }

// With no profile this reads as no flags set, so every flag test is false.
int profileFlags() { return g_currentProfile ? g_currentProfile->profileFlags : 0; }

// A no-op without a profile; otherwise sets or clears the given bits only.
void setProfileFlag(int flag, bool on) {
  if (!g_currentProfile) return;
  if (on)
    g_currentProfile->profileFlags |= flag;
  else
    g_currentProfile->profileFlags &= ~flag;
}

// Whether this run holds the pack a story stage belongs to. Its art, voices
// and music ship only with that pack.
bool stageHeld(int stage) {
  // Goes from stage to tier to content pack; an invalid stage is never held.
  if (!kelvoIsValidStage(stage)) return false;
  return kelvoIsContentPackAvailable(kelvoGetTierContentPack(kelvoGetStageTier(stage)));
}

// True the first time a key is asked for: each missing piece is logged once.
bool firstTime(int key) {
  // One set is shared by every caller. Textures use their id as the key, and playStoryStage adds
  // 1000 or 2000 to the stage to keep its two messages apart per stage.
  static std::set<int> logged;
  return logged.insert(key).second;
}

bool levelPlayable(int stage) {
  if (!kelvoIsValidStage(stage)) return false;
  // Only the stage's level 0 is checked. It counts only when that level id is valid and its map
  // reports loaded.
  const int level = kelvoGetStageLevel(stage, 0);
  return kelvoIsValidLevel(level) && g_levelMaps[level].isLoaded();
}

void prepareVoiceOver(int stage, int sound) {
  // Voice-over is prepared only when the stage's pack is present; otherwise nothing happens.
  if (stageHeld(stage)) kelvoPrepareVoiceOver(sound);
}

void playVoiceOver(int stage, int sound, int script) {
  // Voice and subtitles start together or not at all, so subtitles never run without their audio.
  if (!stageHeld(stage)) return;
  kelvoPlayVoiceOver(sound);
  kelvoStartSubtitles(script);
}

void playStageMusic(int stage) {
  if (!stageHeld(stage)) return;
  // The track comes from the stage table rather than from the MUSIC_ constants.
  audioMusicStart(g_stages[stage].musicTrack, true, true, true);
}

// Sets the story level up on game object 4 and starts it after the delay.
// Without the story's pack nothing of its stage is set up: making it current
// would switch the run to a pack whose art and levels this build lacks.
void playStoryStage(int stage, float delay) {
  if (!stageHeld(stage)) {
    if (firstTime(1000 + stage)) engineLog("Story stage %d is not part of this edition: it is not played\n", stage);
    return;
  }
  // Resources load before the stage becomes current. The playable check comes after, because it
  // reads whether the level's map is loaded. When it fails, the stage stays current but no game is
  // started.
  kelvoLoadStageResources(stage);
  kelvoSetCurrentStage(stage);
  if (!levelPlayable(stage)) {
    if (firstTime(2000 + stage)) engineLog("Story stage %d has no level in this run: nothing is played\n", stage);
    return;
  }
  // One pane, then the play slot is selected and its level starts after the delay in seconds.
  kelvoSetupSinglePane(0);
  kelvoSelectGame(KELVO_STAGE_PLAY_SLOT);
  if (kelvoGame* game = kelvoGetGame(KELVO_STAGE_PLAY_SLOT)) game->startLevel(delay);
}

kelvoGame* storyGame() {
  // Only the three story stages count; any other current stage, or no profile, gives null. Callers
  // read null as "no level", not as an error.
  const int stage = g_currentProfile ? g_currentProfile->currentStage : -1;
  if (stage != KELVO_STORY_STAGE_INTRO && stage != KELVO_STORY_STAGE_MIDPOINT && stage != KELVO_STORY_STAGE_ENDING)
    return nullptr;
  if (!levelPlayable(stage)) return nullptr;
  return kelvoGetGame(KELVO_STAGE_PLAY_SLOT);
}

// The playing states keep the board opaque; after the level was solved it
// fades out over a second. A run without the story's level counts it as
// solved once its start delay is over, so the sequence never waits for a
// level that is not there.
void tickStoryLevel(bool done, float startDelay) {
  kelvoGame* game = storyGame();
  // With no game, the first frame at or past the start delay calls kelvoStoryAdvance. That moves a
  // play state to its done state and zeroes the clock. In the done state (done is true) nothing
  // more happens here.
  if (!game) {
    if (!done && g_storyClock >= startDelay) kelvoStoryAdvance();
    return;
  }
  // Once solved, alpha drops by the frame delta, so it goes from 1 to 0 in one second at any frame
  // rate. For example, after 0.5 s it is 0.5, and it then holds at 0. Before that, every frame
  // forces it back to 1.
  if (done)
    game->setBoardAlpha(std::max(0.0f, game->getBoardAlpha() - dt()));
  else
    game->setBoardAlpha(1.0f);
  // The slot is pushed as current only around its tick and then popped, so whichever game was
  // current before is current again afterwards.
  kelvoPushAndSelectGame(KELVO_STAGE_PLAY_SLOT);
  game->tick(true, false, false);
  kelvoPopCurrentGame();
}

void savePosition() {
  kelvoStoryState& s = g_kelvoStory;
  // savedValid is cleared when there is no profile, so a later restorePosition does nothing
  // instead of writing stale values.
  s.savedValid = g_currentProfile != nullptr;
  if (!g_currentProfile) return;
  s.savedLevel = g_currentProfile->currentLevel;
  s.savedStage = g_currentProfile->currentStage;
  s.savedTier = g_currentProfile->currentTier;
  s.savedPane = g_currentProfile->currentPane;
}

// Writes back all four fields, pane included, only when a save was taken and a profile still
// exists.
void restorePosition() {
  kelvoStoryState& s = g_kelvoStory;
  if (!s.savedValid || !g_currentProfile) return;
  g_currentProfile->currentLevel = s.savedLevel;
  g_currentProfile->currentStage = s.savedStage;
  g_currentProfile->currentTier = s.savedTier;
  g_currentProfile->currentPane = s.savedPane;
}

void drawVeil(const vec4& rect, float alpha) {
  // !(alpha > 0) also rejects NaN. The white texture is drawn additively with alpha clamped to 1,
  // so a value of 1.5 draws the same as 1: fully white.
  if (!(alpha > 0.0f)) return;
  rlTexture* t = rlGetTexture(TEX_OPAQUE);
  if (!t) return;
  rlSetBlendMode(KELVO_BLEND_ADD);
  rlRenderRectFull(t, rect, vec4(1.0f, 1.0f, 1.0f, std::min(1.0f, alpha)));
}

void drawTextureCentred(int texture, float x, float y, float w, float h, const vec4& colour) {
  rlTexture* t = kelvoLoadedTextureOrLog(texture);
  if (!t) return;
  // Rectangle centred on (x, y): for x = 100 and w = 40 it spans 80 to 120.
  rlRenderRectFull(t, vec4(x - w * 0.5f, y - h * 0.5f, x + w * 0.5f, y + h * 0.5f), colour);
}

// The glass over a picture, when the picture is there to break.
void renderGlass(int picture, float brightness) {
  // No shards means kelvoShatterBuild has not run since the last kelvoShatterReset, so nothing is
  // drawn.
  if (g_kelvoShards.count <= 0) return;
  if (!kelvoLoadedTextureOrLog(picture)) return;
  kelvoShatterRender(picture, brightness);
}

vec4 screenRect() { return vec4(0.0f, 0.0f, screenW(), screenH()); }

// Starts at the header's current height, so the veil never covers the header.
vec4 belowHeaderRect() { return vec4(0.0f, g_kelvoHud.headerCurrent, screenW(), screenH()); }

// ---- the title and intro ----------------------------------------------------------

void startIntro() {
  // The full intro plays the story level. The short one goes straight to the neon logo and can be
  // skipped.
  const bool full = kelvoStoryPlayFullIntro();
  setScene(full ? KELVO_SCENE_STORY_INTRO_PLAY : KELVO_SCENE_STORY_INTRO_SHORT);
  // The shatter starts at the screen centre unless a touch this frame gives its position.
  vec2 hit(screenW() * 0.5f, screenH() * 0.5f);
  if (touchWasPressed()) {
    if (const vec2* p = touchGetPosition()) hit = *p;
  }
  // Shards cover the whole screen; this intro passes 1.0 as the last argument where the midpoint
  // passes 1.3.
  kelvoShatterBuild(hit.x, hit.y, screenRect(), 1.0f);
  // Title music is stopped outright before the crack sound and intro-level music start.
  audioStopMusic();
  audioPlaySound(SOUND_GLASS_CRACKSMASH, AUDIO_CHANNEL_EFFECTS, false);
  audioMusicStart(MUSIC_INTRO_LEVEL, true, false, true);
  // The short intro lights the neon at once. It records the flicker state so drawNeonLogo plays a
  // flicker sound only when that state changes.
  if (!full) {
    audioPlaySoundVolume(SOUND_NEON_BUZZ, AUDIO_CHANNEL_EFFECTS, false, 0.5f);
    g_kelvoStory.neonLit = kelvoFlickerIsOn();
  }
}

void endIntro(bool skipped) {
  kelvoStoryState& s = g_kelvoStory;
  // The clock is zeroed and the replay flag is read and then cleared before leaving, so the next
  // entry starts as a normal run.
  g_storyClock = 0.0f;
  const bool replay = s.fromCutscenes;
  s.fromCutscenes = false;
  restorePosition();
  // Only a skip stops every sound, cutting the neon buzz and glass effects that a run to the end
  // lets finish.
  if (skipped) audioStopAllSounds();
  // A replay returns to the list it was started from.
  uiEnterPage(replay ? KELVO_PAGE_CUTSCENES : KELVO_PAGE_MAINMENU, false);
}

void tickTitleInput() {
  // Does nothing while the UI is not taking input, for example during a page transition.
  if (!uiTakesInput()) return;
  kelvoStoryState& s = g_kelvoStory;
  const int pressed = uiGetPressedID();
  // The button and the action both flip the profile setting. Without a profile only the sound
  // plays.
  if (pressed == BUTTON_SUBTITLES || inputIsNewActionPressed(ACTION_SUBTITLES, 0.0f)) {
    if (g_currentProfile) g_currentProfile->subtitlesOn = !g_currentProfile->subtitlesOn;
    kelvoPlayMenuSound(SOUND_MENU_FORWARD);
  } else if (uiBackPressed()) {
    // The back flag is cleared so the same press is not handled again elsewhere this frame.
    engineClearFlag(ENGINE_FLAG_BACK);
    if (s.fromCutscenes) {
      // A replayed title has no quit prompt; back returns to the list.
      s.fromCutscenes = false;
      restorePosition();
      kelvoPlayMenuSound(KELVO_SOUND_MENU_BACK);
      uiEnterPage(KELVO_PAGE_CUTSCENES, false);
    } else if (kelvoIsCurrentPackAvailable()) {
      kelvoShowQuitPopup();
    }
  } else if (uiIsPressedOutside() || (inputIsNewActionPressed(ACTION_ACCEPT, 0.0f) && !touchWasPressed())) {
    startIntro();
  }
}

void tickIntroGlass(int state) {
  float p = 0.0f;
  const float c = g_storyClock;
  // Glass progress per state. In INTRO_DONE it holds 0.6 for a second, then falls linearly to 0 at
  // 7.5 s, the time the intro ends. For example, at 4.25 s it is 0.6 × (1 − 3.25 / 6.5) = 0.3.
  if (state == KELVO_SCENE_STORY_INTRO_PLAY)
    p = kelvoShatterProgress(c, false, false);
  else if (state == KELVO_SCENE_STORY_INTRO_DONE)
    p = c < 1.0f ? 0.6f : 0.6f * (1.0f - (c - 1.0f) / 6.5f);
  else if (state == KELVO_SCENE_STORY_INTRO_SHORT)
    p = kelvoShatterProgress(c, true, false);
  // A progress of 0 or less leaves the shards where they were.
  if (p > 0.0f) kelvoShatterUpdate(p);
}

void drawStartPrompt(float alpha) {
  CFont* font = uiGetFont(KELVO_FONT_STYLE_TEXT);
  if (!font || !(alpha > 0.0f)) return;
  const float s = uiGetScale();
  const vec4 effect = uiGetButtonStyleEffect(0);
  fontSetHeight(font, 27.0f * s);
  fontSetAlign(font, 1, 1);
  fontMirrorOn(font, effect);
  // Touch and any other device keep the plain start string. Keyboard and gamepad get the accept
  // glyph prompt, and mouse gets its own string.
  const int device = inputGetLastDevice();
  const char* text = strGet(STRING_START);
  if (device == INPUT_DEVICE_KEYBOARD || device == INPUT_DEVICE_GAMEPAD)
    text = kelvoActionPrompt(ACTION_ACCEPT, strGet(STRING_START_GLYPH));
  else if (device == INPUT_DEVICE_MOUSE)
    text = strGet(STRING_START_MOUSE);
  rlSetBlendMode(KELVO_BLEND_ALPHA);
  // Centred horizontally at 80% of the screen height, with the shadow fading together with the
  // text.
  fontPrintShadowed(font, screenW() * 0.5f, 0.8f * screenH(), text, vec4(1.0f, 1.0f, 1.0f, alpha),
                    vec4(0.0f, 0.0f, 0.0f, alpha));
  fontMirrorOff(font);
}

void drawSubtitlesSwitch(float alpha) {
  uiButton* b = uiFindButton(BUTTON_SUBTITLES);
  CFont* font = uiGetFont(KELVO_FONT_STYLE_TEXT);
  if (!b || !font || !(alpha > 0.0f)) return;
  const float s = uiGetScale();
  const vec4 r = uiButtonGetRect(b);
  // The label is right-aligned 5 × scale left of the checkbox and vertically centred on it.
  const float mid = (r.y + r.w) * 0.5f;
  const char* text = strGet(STRING_SUBTITLES);
  fontSetHeight(font, 24.0f * s);
  fontSetAlign(font, 2, 1);
  rlSetBlendMode(KELVO_BLEND_ALPHA);
  const float right = r.x - 5.0f * s;
  fontPrintShadowed(font, right, mid, text, vec4(1.0f, 1.0f, 1.0f, alpha), vec4(0.0f, 0.0f, 0.0f, alpha));
  const int device = inputGetLastDevice();
  // For keyboard and gamepad, the action glyph sits one label width plus 5 × scale further left,
  // as a square of 20.4 × scale.
  if (device == INPUT_DEVICE_KEYBOARD || device == INPUT_DEVICE_GAMEPAD) {
    float w = 0.0f, h = 0.0f;
    fontMeasure(font, 0.0f, text, &w, &h);
    const float size = 20.4f * s;
    glyphDrawAction(ACTION_SUBTITLES, right - w - 5.0f * s - size, mid - size * 0.5f, size, alpha);
  }
  const bool on = g_currentProfile && g_currentProfile->subtitlesOn;
  // The checkbox image fills the button's rectangle and shows the profile's setting; no profile
  // shows it unchecked.
  if (rlTexture* t = kelvoLoadedTextureOrLog(on ? TEX_CHECK_ON : TEX_CHECK_OFF)) {
    rlSetBlendMode(KELVO_BLEND_ALPHA);
    rlRenderRectFull(t, r, vec4(1.0f, 1.0f, 1.0f, alpha));
  }
}

void drawNeonLogo(int state) {
  const float c = g_storyClock;
  // Nothing for the first half second; after that alpha rises to 1 over one more second.
  if (c <= 0.5f) return;
  // E matches the end time of each state (7.5 s for INTRO_DONE, 6 s for the short intro), so the
  // logo finishes growing as the intro ends. For example, in the short intro at 3.25 s, t = 2.75 /
  // 5.5 = 0.5 and the size factor is 0.8 × menu scale + 0.25.
  const float E = state == KELVO_SCENE_STORY_INTRO_DONE ? 7.5f : 6.0f;
  const float t = std::min(1.0f, (c - 0.5f) / (E - 0.5f));
  const float f = 0.8f * kelvoGetMenuScale() + 0.5f * t;
  const float a = std::min(1.0f, c - 0.5f);
  const bool on = kelvoFlickerIsOn();
  // A sound plays only on a change of flicker state, not on every frame the neon is lit.
  if (on != g_kelvoStory.neonLit) {
    g_kelvoStory.neonLit = on;
    audioPlaySoundVolume(SOUND_NEON_FLICKER + engineRandom() % 2, AUDIO_CHANNEL_EFFECTS, false, 1.0f);
  }
  // Off draws at half brightness. On adds a second, additive pass of the same rectangle for the
  // glow.
  const float b = on ? 1.0f : 0.5f;
  const float x = screenW() * 0.5f, y = 0.4f * screenH();
  rlSetBlendMode(KELVO_BLEND_ALPHA);
  drawTextureCentred(TEX_NEON_LOGO, x, y, 312.0f * f, 156.0f * f, vec4(b, b, b, a));
  if (on) {
    rlSetBlendMode(KELVO_BLEND_ADD);
    drawTextureCentred(TEX_NEON_LOGO, x, y, 312.0f * f, 156.0f * f, vec4(b, b, b, a));
  }
}

void drawLevelHint() {
  kelvoStoryState& s = g_kelvoStory;
  kelvoGame* game = storyGame();
  const int moves = game ? game->getNumMoves() : 0;
  // The hint fades in at one unit per second after 3 s while the player has made at most two
  // moves, and fades out otherwise. Without a game, moves count as 0.
  if (g_storyClock < 3.0f || moves > 2)
    s.hintFade = std::max(0.0f, s.hintFade - dt());
  else
    s.hintFade = std::min(1.0f, s.hintFade + dt());
  CFont* font = uiGetFont(KELVO_FONT_STYLE_TEXT);
  if (!(s.hintFade > 0.0f) || !font) return;
  const float sc = uiGetScale();
  const float a = s.hintFade;
  fontSetHeight(font, 27.0f * sc);
  fontSetAlign(font, 1, 1);
  fontMirrorOn(font, uiGetButtonStyleEffect(0));
  rlSetBlendMode(KELVO_BLEND_ALPHA);
  // Wrapped to 90% of the screen width at 7.5% of its height. The string id is first mapped for
  // the input device.
  fontPrintWrappedShadowed(font, screenW() * 0.5f, 0.075f * screenH(), 0.9f * screenW(),
                           strGet(kelvoDeviceStringId(STRING_LEVEL_HINT)), vec4(1.0f, 1.0f, 1.0f, a),
                           vec4(0.0f, 0.0f, 0.0f, a));
  fontMirrorOff(font);
}

// ---- the ending ---------------------------------------------------------------------

float storyScreenRatio() {
  // Falls back to the backdrop's reference height when the engine's is not positive. For example,
  // a 1080-pixel screen over a 720 reference gives 1.5.
  const float ref = g_engine.referenceHeight > 0.0f ? g_engine.referenceHeight : KELVO_BACKDROP_REF_H;
  return screenH() / ref;
}

vec3 endSceneCamera(float c) {
  float e;
  if (c < 28.0f) {
    // u rises from 0 to 1 over the first 14 s and falls back to 0 by 28 s. The two eases flatten
    // both ends, keeping e between 0.05 and 0.95: at u = 0, kelvoEaseInBelow(0, 0, 0.1) gives
    // 0.05.
    const float u = c < 14.0f ? c / 14.0f : 1.0f - (c - 14.0f) / 14.0f;
    e = kelvoEaseInBelow(kelvoEaseOutAbove(u, 0.9f, 1.0f), 0.0f, 0.1f);
  } else {
    // After 28 s, e stays at the same 0.05 that u = 0 gave, so the camera does not jump.
    e = kelvoEaseInBelow(0.0f, 0.0f, 0.1f);
  }
  // From 28 s a half-sine ease takes g from 0 to 1 over 5 s, moving the camera from the p0–p1
  // blend to p2. At 30.5 s g is 0.5.
  const float g =
      c < 28.0f ? 0.0f : 0.5f + 0.5f * std::sin(PI * std::min(1.0f, (c - 28.0f) / 5.0f) - PI * 0.5f);
  const vec3& p0 = KELVO_STORY_CAMERA_POINTS[0];
  const vec3& p1 = KELVO_STORY_CAMERA_POINTS[1];
  const vec3& p2 = KELVO_STORY_CAMERA_POINTS[2];
  const vec3 a = p1 + (p0 - p1) * e;
  return a + (p2 - a) * g;
}

void tickChords(int state) {
  kelvoStoryState& s = g_kelvoStory;
  // Chords run through all of END_DONE and the first 31 s of the end scene.
  const bool running = state == KELVO_SCENE_STORY_END_DONE ||
                       (state == KELVO_SCENE_STORY_END_SCENE && g_storyClock < 31.0f);
  if (!running) return;
  s.chordTimer -= dt();
  // kelvoStoryAdvance sets the timer to 0, so the first chord plays on the next step. Adding 4
  // instead of setting it keeps a four-second beat even when a frame overshoots.
  if (s.chordTimer < 0.0f) {
    audioPlaySound(SOUND_CHORD + engineRandom() % 4, AUDIO_CHANNEL_EFFECTS, false);
    s.chordTimer += 4.0f;
  }
}

void tickEndScene() {
  const float c = g_storyClock;
  const float r = storyScreenRatio();
  const vec3 camera = endSceneCamera(c);
  // All three camera points are set to the same value, so the camera follows this path exactly
  // with no smoothing of its own.
  g_kelvoCamera.current = g_kelvoCamera.start = g_kelvoCamera.target = camera;
  // m swings between 0.5 and 1 and scales only the sideways motion. The vertical offset reaches at
  // most 130 × ratio pixels from the two cosines.
  const float m = 0.5f + 0.5f * (0.5f + 0.5f * std::sin(0.17f * PI * c));
  g_orbPosition = vec2(camera.x, camera.y) +
                  vec2(std::sin(0.2f * PI * c) * 50.0f * r * m,
                       std::cos(0.3f * PI * c) * 100.0f * r + 0.3f * std::cos(0.7f * PI * c) * 100.0f * r);
  // Sparkles go to layer 1 until the orb is released. The reverse smash fires once, on the frame
  // the clock passes 30 s.
  if (c < KELVO_STORY_ORB_RELEASE) {
    kelvoEmitOrbSparkles(1);
    if (clockPassed(30.0f)) audioPlaySound(SOUND_GLASS_SMASH_REVERSE, AUDIO_CHANNEL_EFFECTS, false);
  }
  // Exactly one frame passes the release time. It leaves a single expanding ring and a drop sound
  // at twice volume.
  if (clockPassed(KELVO_STORY_ORB_RELEASE)) {
    const float s = uiGetScale();
    const vec4 colour(0.1f, 0.5f, 1.0f, 0.8f);
    particleNewSpriteRotating(TEX_CIRCLE, &g_orbPosition, 1.0f, 25.0f * s, 100.0f * s, &colour, 1u, 0.0f, 0.0f);
    audioPlaySoundVolume(SOUND_COLLECT_DROP, AUDIO_CHANNEL_EFFECTS, false, 2.0f);
  }
}

void finishEnding() {
  // The ending counts as seen even on a replay, which also turns kelvoStoryIsPlaying's profile
  // test false from then on.
  setProfileFlag(KELVO_PROFILE_ENDING_SEEN, true);
  g_storyClock = 0.0f;
  g_kelvoStory.fromCutscenes = false;
  uiEnterPage(KELVO_PAGE_CREDITS, false);
  // current and start are snapped to the target the end scene last wrote, so the credits start
  // from where the camera stopped.
  g_kelvoCamera.current = g_kelvoCamera.start = g_kelvoCamera.target;
  // Set directly, not through setScene; the clock was already zeroed above, which
  // kelvoDrawStoryEnding's one-second FINISHED fade relies on.
  kelvoSetSceneState(KELVO_SCENE_STORY_END_FINISHED);
  g_kelvoBackdrop.fade = 0.5f;
}

void drawOrb(int state) {
  const float c = g_storyClock;
  float k = 1.0f;
  if (state == KELVO_SCENE_STORY_END_SCENE) {
    // Hidden once released. From 35 s it shrinks linearly and is gone at 36 s; at 35.5 s, k is
    // 0.5.
    if (c >= KELVO_STORY_ORB_RELEASE) return;
    if (c > 35.0f) k = 1.0f - (c - 35.0f);
  } else if (state != KELVO_SCENE_STORY_END_DONE) {
    return;
  }
  if (!(k > 0.0f)) return;
  vec2 centre = g_orbPosition;
  // In the end scene the orb position is relative to the camera, so it is moved by the camera
  // offset plus the screen centre. In END_DONE it is used as it is.
  if (state == KELVO_SCENE_STORY_END_SCENE) {
    const vec3& camera = g_kelvoCamera.current;
    centre = centre - vec2(camera.x, camera.y) + vec2(screenW() * 0.5f, screenH() * 0.5f);
  }
  const float H = screenH();
  rlSetScissor(screenRect());
  rlSetBlendMode(KELVO_BLEND_ADD);
  // The inner glow is a square of half the screen height. Its two copies turn in opposite
  // directions at 45 degrees per second.
  const float q = k * H / 4.0f;
  const vec4 inner(centre.x - q, centre.y - q, centre.x + q, centre.y + q);
  if (rlTexture* t = kelvoLoadedTextureOrLog(TEX_ORB_GLOW)) {
    rlRenderRotated(t, inner, vec4(0, 0, 1, 1), vec4(1.0f, 1.0f, 1.0f, 0.3f), 45.0f * c);
    rlRenderRotated(t, inner, vec4(0, 0, 1, 1), vec4(1.0f, 1.0f, 1.0f, 0.3f), 180.0f - 45.0f * c);
  }
  // The outer glow is a square one screen height across, tinted the same blue as the sparkles.
  const float hh = k * H / 2.0f;
  if (rlTexture* t = kelvoLoadedTextureOrLog(TEX_GLOW))
    rlRenderRectFull(t, vec4(centre.x - hh, centre.y - hh, centre.x + hh, centre.y + hh),
                     vec4(0.1f, 0.5f, 1.0f, 0.8f));
}

}  // namespace

// ---- predicates and steps ------------------------------------------------------------

void kelvoStoryReset() {
  // The default-constructed state zeroes everything. The saved position is marked as -1 and the
  // first title entry will start music directly rather than fade.
  g_kelvoStory = kelvoStoryState();
  g_kelvoStory.savedLevel = g_kelvoStory.savedStage = g_kelvoStory.savedTier = -1;
  g_kelvoStory.musicFirstStart = true;
}

bool kelvoStoryLevelActive() {
  const int s = scene();
  return s == KELVO_SCENE_STORY_INTRO_PLAY || s == KELVO_SCENE_STORY_MID_PLAY || s == KELVO_SCENE_STORY_END_PLAY;
}

// Only the three play states move on. Every other state only has its clock zeroed, so repeated
// calls in a done state restart its timers.
void kelvoStoryAdvance() {
  switch (scene()) {
    case KELVO_SCENE_STORY_INTRO_PLAY:
      kelvoSetSceneState(KELVO_SCENE_STORY_INTRO_DONE);
      // Matches the short intro's neon start: buzz at half volume and the current flicker state
      // recorded.
      audioPlaySoundVolume(SOUND_NEON_BUZZ, AUDIO_CHANNEL_EFFECTS, false, 0.5f);
      g_kelvoStory.neonLit = kelvoFlickerIsOn();
      break;
    case KELVO_SCENE_STORY_MID_PLAY:
      kelvoSetSceneState(KELVO_SCENE_STORY_MID_DONE);
      break;
    case KELVO_SCENE_STORY_END_PLAY:
      kelvoSetSceneState(KELVO_SCENE_STORY_END_DONE);
      // Zeroing the chord timer makes the first chord play at once, while the stage music fades
      // out.
      g_kelvoStory.chordTimer = 0.0f;
      audioFadeToMusic(MUSIC_NONE, false, 9.0f, 1.0f, 6.0f);
      break;
    default:
      break;
  }
  g_storyClock = 0.0f;
}

void kelvoStorySetOrbTarget(vec2 point) {
  const int s = scene();
  // Only during the ending's level. A point is taken only when its y is not greater than the orb's
  // current y. The orb enters at y = screen height, so the first point at or above that is taken.
  if (s != KELVO_SCENE_STORY_END_PLAY && s != KELVO_SCENE_STORY_END_DONE) return;
  if (g_orbPosition.y < point.y) return;
  g_orbPosition = point;
  g_kelvoStory.orbBase = point;
}

bool kelvoStoryLevelShown() {
  const int s = scene();
  return kelvoStoryLevelActive() || s == KELVO_SCENE_STORY_INTRO_DONE || s == KELVO_SCENE_STORY_MID_DONE ||
         s == KELVO_SCENE_STORY_END_DONE;
}

bool kelvoStoryIsPlaying() {
  // Story states return true at once. The end scene counts only until KELVO_STORY_PLAYING_PART,
  // and the title never counts. Every other state falls through to the seen flags below.
  switch (scene()) {
    case KELVO_SCENE_STORY_INTRO_PLAY:
    case KELVO_SCENE_STORY_INTRO_DONE:
    case KELVO_SCENE_STORY_INTRO_SHORT:
    case KELVO_SCENE_STORY_MID_PLAY:
    case KELVO_SCENE_STORY_MID_DONE:
    case KELVO_SCENE_STORY_END_PLAY:
    case KELVO_SCENE_STORY_END_DONE:
      return true;
    case KELVO_SCENE_STORY_END_SCENE:
      if (g_storyClock < KELVO_STORY_PLAYING_PART) return true;
      break;
    case KELVO_SCENE_STORY_TITLE:
      return false;
    default:
      break;
  }
  bool midpoint, ending;
  if (hostOverride()) {
    midpoint = g_kelvoState.hostOptions[KELVO_HOST_OPTION_STORY_MIDPOINT_SEEN] != 0;
    ending = g_kelvoState.hostOptions[KELVO_HOST_OPTION_STORY_ENDING_SEEN] != 0;
  } else {
    midpoint = (profileFlags() & KELVO_PROFILE_MIDPOINT_SEEN) != 0;
    ending = (profileFlags() & KELVO_PROFILE_ENDING_SEEN) != 0;
  }
  // True only between the midpoint and the ending: midpoint seen, ending not yet seen.
  return midpoint && !ending;
}

bool kelvoStoryPlayFullIntro() {
  if (hostOverride()) return g_kelvoState.hostOptions[KELVO_HOST_OPTION_STORY_FULL_INTRO] != 0;
  // Replays always get the full intro. A normal run gets it unless the box-uncovered flag is set;
  // kelvo_storyIntroEnter clears that flag whenever it plays the full intro outside a replay.
  return !((profileFlags() & KELVO_PROFILE_BOX_UNCOVERED) && !g_kelvoStory.fromCutscenes);
}

// Brightness between 0.5 and 0.6 with a 3-second period: at 0.75 s the sine is 1, giving 0.6.
float kelvoStoryTitlePulse() { return 0.55f + 0.05f * std::sin(2.0f * PI * g_storyClock / 3.0f); }

void kelvoShatterReset() {
  // A count of 0 makes renderGlass draw nothing until the next build.
  g_kelvoShards.count = 0;
  g_kelvoShards.progress = 0.0f;
}

// Leaves values below lo unchanged and maps lo..hi onto lo..(lo + hi) / 2 with a slowing curve:
// for (1.0, 0.9, 1.0) it gives 0.95.
float kelvoEaseOutAbove(float a, float lo, float hi) {
  if (a < lo) return a;
  const float x = (a - lo) / (hi - lo);
  return lo + (hi - lo) * (x - x * x * 0.5f);
}

// Leaves values above hi unchanged and maps lo..hi onto (lo + hi) / 2..hi, flat near lo: for (0,
// 0, 0.1) it gives 0.05.
float kelvoEaseInBelow(float a, float lo, float hi) {
  if (a > hi) return a;
  const float x = (a - lo) / (hi - lo);
  return lo + (hi - lo) * (1.0f + x * x) * 0.5f;
}

void kelvoEmitOrbSparkles(int layer) {
  const float s = uiGetScale();
  const float step = dt();
  const uint32_t flags = (uint32_t)layer;
  // Per-frame chances scale with the delta, giving about 30 blue and 8 white sparkles a second. At
  // 1/60 s the blue chance is 0.5; at 1/30 s or longer it spawns every frame.
  if (random01() < 30.0f * step) {
    const vec4 colour(0.1f, 0.5f, 1.0f, 0.8f);
    particleNewSpriteRotating(TEX_GLOW, &g_orbPosition, 0.8f, 25.0f * s, 10.0f * s, &colour, flags, 0.0f, 0.0f);
  }
  if (random01() < 8.0f * step) {
    const vec4 colour(1.0f, 1.0f, 1.0f, 0.8f);
    particleNewSpriteRotating(TEX_GLOW, &g_orbPosition, 1.0f, 25.0f * s, 20.0f * s, &colour, flags, 0.0f, 0.0f);
  }
}

void kelvoStoryResetGodRays() {}
void kelvoStoryTickGodRays(bool) {}
void kelvoStoryDrawGodRays() {}

rlTexture* kelvoLoadedTextureOrLog(int texture) {
  rlTexture* t = rlGetTexture(texture);
  // Null is returned both for an unknown id and for a texture that is not loaded. The log line
  // appears once per id.
  if (t && rlTextureIsLoaded(t)) return t;
  if (firstTime(texture)) engineLog("Texture %d is not loaded in this edition: drawn as nothing\n", texture);
  return nullptr;
}

// ---- page 51: title and intro ----------------------------------------------------------

void kelvo_storyIntroEnter() {
  kelvoStoryState& s = g_kelvoStory;
  // The shards are cleared and the title state set before the level starts, so no glass from an
  // earlier visit is drawn.
  kelvoShatterReset();
  setScene(KELVO_SCENE_STORY_TITLE);
  s.hintFade = 0.0f;
  savePosition();
  s.titleFade = 0.0f;
  // The intro level is set up here with its delay but is ticked only from INTRO_PLAY on.
  playStoryStage(KELVO_STORY_STAGE_INTRO, INTRO_START_DELAY);
  if (stageHeld(KELVO_STORY_STAGE_INTRO)) kelvoSelectMusicTrack(MUSIC_TITLE);
  // The first title entry starts the music directly. Later entries fade to it from whatever is
  // playing.
  if (s.musicFirstStart)
    audioMusicStart(MUSIC_TITLE, true, false, true);
  else
    audioFadeToMusic(MUSIC_TITLE, true, 2.0f, 0.0f, 6.0f);
  s.musicFirstStart = false;
  if (kelvoStoryPlayFullIntro()) {
    prepareVoiceOver(KELVO_STORY_STAGE_INTRO, SOUND_VO_INTRO);
    // Outside a replay this clears the box-uncovered flag, so later title entries also choose the
    // full intro.
    if (!s.fromCutscenes) setProfileFlag(KELVO_PROFILE_BOX_UNCOVERED, false);
  }
  const float sc = uiGetScale();
  const float W = screenW(), H = screenH();
  uiButton* b = uiAddButtonCustom(BUTTON_SUBTITLES, SUBTITLES_BUTTON_FLAGS);
  // The checkbox is 19.2 × scale square, 10 × scale in from the bottom-right corner. The larger
  // second rectangle covers 70 × 50 scaled pixels in that corner.
  uiButtonSetRects(b, vec4(W - 10.0f * sc - 19.2f * sc, H - 10.0f * sc - 19.2f * sc, W - 10.0f * sc, H - 10.0f * sc),
                   vec4(W - 70.0f * sc, H - 50.0f * sc, W, H));
  // The button draws nothing itself; drawSubtitlesSwitch draws its label and checkbox.
  uiButtonSetCallback(b, 0, kelvoDrawNothing);
}

void kelvo_storyIntroTick(bool live) {
  if (!live) return;
  kelvoStoryState& s = g_kelvoStory;
  kelvoStoryTickGodRays(live);
  // The title fade rises to 1 over a second, and only on frames the engine can advance.
  if (engineCanAdvance()) s.titleFade = std::min(1.0f, s.titleFade + dt());
  int state = scene();
  // The level tick can move INTRO_PLAY to INTRO_DONE and zero the clock, so the scene is read
  // again afterwards.
  if (state == KELVO_SCENE_STORY_INTRO_PLAY || state == KELVO_SCENE_STORY_INTRO_DONE)
    tickStoryLevel(state == KELVO_SCENE_STORY_INTRO_DONE, INTRO_START_DELAY);
  state = scene();
  if (state == KELVO_SCENE_STORY_INTRO_DONE) {
    // Each event fires once: for example, at 1.71 s with a 0.02 s delta, 1.71 − 0.02 is below 1.7,
    // and the next frame's 1.73 − 0.02 is not.
    if (clockPassed(1.7f)) playVoiceOver(KELVO_STORY_STAGE_INTRO, SOUND_VO_INTRO, SUBTITLES_INTRO);
    if (clockPassed(3.2f)) audioPlaySound(SOUND_GLASS_SMASH_REVERSE, AUDIO_CHANNEL_EFFECTS, false);
  }
  const bool skip = inputIsNewActionPressed(ACTION_ACCEPT, 0.0f) || touchWasPressed();
  if ((state == KELVO_SCENE_STORY_INTRO_DONE && g_storyClock >= 7.5f) ||
      (state == KELVO_SCENE_STORY_INTRO_SHORT && (g_storyClock >= 6.0f || skip))) {
    // Only a short intro ended before 6 s counts as skipped; the full intro cannot be skipped
    // here.
    endIntro(state == KELVO_SCENE_STORY_INTRO_SHORT && g_storyClock < 6.0f);
    return;
  }
  if (state == KELVO_SCENE_STORY_INTRO_SHORT && clockPassed(1.5f))
    audioPlaySound(SOUND_GLASS_SMASH_REVERSE, AUDIO_CHANNEL_EFFECTS, false);
  if (state == KELVO_SCENE_STORY_TITLE) tickTitleInput();
  // The scene is read again because tickTitleInput may have just started the intro and zeroed the
  // clock.
  tickIntroGlass(scene());
}

void kelvoDrawStoryIntro(bool live) {
  const float W = screenW(), H = screenH();
  const float c = g_storyClock;
  const int state = scene();
  if (live) {
    const kelvoEditionInfo* edition = kelvoGetEditionInfo();
    const int logo = edition ? edition->logoTexture : -1;
    const float pulse = kelvoStoryTitlePulse();
    // The edition logo fills the screen cover-fitted, with its brightness pulsing; no edition or a
    // negative id shows nothing.
    if (state == KELVO_SCENE_STORY_TITLE && logo >= 0) {
      if (rlTexture* t = kelvoLoadedTextureOrLog(logo)) {
        vec4 uv;
        kelvoCoverFitUV(0.5f, &uv, 1.0f);
        rlSetBlendMode(KELVO_BLEND_ALPHA);
        rlRenderRect(t, screenRect(), uv, vec4(pulse, pulse, pulse, 1.0f));
      }
    }
    if (state == KELVO_SCENE_STORY_INTRO_DONE || state == KELVO_SCENE_STORY_INTRO_SHORT) drawNeonLogo(state);
    // The glass is drawn over the same logo texture in every state once shards exist, using the
    // title's pulse as its brightness.
    if (logo >= 0) renderGlass(logo, pulse);
    if (state == KELVO_SCENE_STORY_TITLE) {
      const float f = 1.2f * kelvoGetMenuScale();
      rlSetBlendMode(KELVO_BLEND_ALPHA);
      drawTextureCentred(TEX_TITLE_LOGO, W * 0.5f, 0.4f * H, 260.0f * f, 130.0f * f,
                         vec4(1.0f, 1.0f, 1.0f, std::min(1.0f, c)));
      drawStartPrompt(g_kelvoStory.titleFade * std::min(1.0f, c));
      if (g_kelvoState.profileBadgeTimer > 0.0f) {
        const float s = uiGetScale();
        kelvoDrawProfileBadge(20.0f * s, 8.0f * s);
      }
      drawSubtitlesSwitch(g_kelvoStory.titleFade * std::min(1.0f, uiGetAlpha()));
    }
    if (state == KELVO_SCENE_STORY_INTRO_PLAY) drawLevelHint();
  }
  // Veil ramps: INTRO_DONE from 6.5 s to full at 7.5 s, and the short intro from 5 s to full at 6
  // s, both as the intro ends. In KELVO_SCENE_NONE it clears over half a second, giving 0.5 at
  // 0.25 s.
  float v = 0.0f;
  if (state == KELVO_SCENE_STORY_INTRO_DONE && c > 6.5f) v = c - 6.5f;
  if (state == KELVO_SCENE_NONE && c < 0.5f) v = 1.0f - c / 0.5f;
  if (state == KELVO_SCENE_STORY_INTRO_SHORT && c > 5.0f) v = c - 5.0f;
  drawVeil(vec4(0.0f, 0.0f, W, H), v);
}

// ---- page 52: midpoint ------------------------------------------------------------------

void kelvo_storyMidpointEnter() {
  kelvoShatterReset();
  // The midpoint waits 3.5 s while the veil brightens and the music fades, before anything is
  // loaded.
  setScene(KELVO_SCENE_STORY_MID_WAIT);
  savePosition();
  audioFadeToMusic(MUSIC_NONE, true, 3.25f, 0.0f, 6.0f);
}

void kelvo_storyMidpointTick(bool live) {
  if (!live) return;
  kelvoStoryState& s = g_kelvoStory;
  int state = scene();
  if (state == KELVO_SCENE_STORY_MID_PLAY || state == KELVO_SCENE_STORY_MID_DONE)
    tickStoryLevel(state == KELVO_SCENE_STORY_MID_DONE, MIDPOINT_START_DELAY);
  state = scene();
  const float c = g_storyClock;
  // At 3.5 s, with the veil at full, the stage, voice and music are set up and the picture state
  // begins.
  if (state == KELVO_SCENE_STORY_MID_WAIT && c >= 3.5f) {
    playStoryStage(KELVO_STORY_STAGE_MIDPOINT, MIDPOINT_START_DELAY);
    prepareVoiceOver(KELVO_STORY_STAGE_MIDPOINT, SOUND_VO_MIDPOINT);
    playStageMusic(KELVO_STORY_STAGE_MIDPOINT);
    setScene(KELVO_SCENE_STORY_MID_LOADED);
  } else if (state == KELVO_SCENE_STORY_MID_DONE && c >= 5.0f) {
    // The midpoint is marked seen on every exit, replays included.
    setProfileFlag(KELVO_PROFILE_MIDPOINT_SEEN, true);
    const bool replay = s.fromCutscenes;
    s.fromCutscenes = false;
    if (replay) {
      // A replay leaves the player's place as it was.
      restorePosition();
      uiEnterWithoutTransition(KELVO_PAGE_CUTSCENES, false);
    } else if (stageHeld(KELVO_STORY_STAGE_MIDPOINT)) {
      if (g_currentProfile) g_currentProfile->currentTier = TIER_AFTER_MIDPOINT;
      uiEnterWithoutTransition(KELVO_PAGE_CHAPTERREVEAL, false);
    } else {
      // Without the story's pack there is no box to uncover: the player's own
      // position comes back and the main menu follows. Nothing there would end
      // the midpoint's last state, so the menu's own (0) stays.
      restorePosition();
      uiEnterWithoutTransition(KELVO_PAGE_MAINMENU, false);
      g_storyClock = 0.0f;
      return;
    }
    // Reached only from the replay and normal branches; the branch without the pack has already
    // returned.
    setScene(KELVO_SCENE_STORY_MID_LEFT);
  } else if (state == KELVO_SCENE_STORY_MID_LOADED) {
    if (clockPassed(1.0f)) playVoiceOver(KELVO_STORY_STAGE_MIDPOINT, SOUND_VO_MIDPOINT, SUBTITLES_MIDPOINT);
    // After 5 s the picture breaks from the screen centre and the level takes over.
    if (c >= 5.0f) {
      setScene(KELVO_SCENE_STORY_MID_PLAY);
      kelvoShatterBuild(screenW() * 0.5f, screenH() * 0.5f, screenRect(), 1.3f);
      audioPlaySound(SOUND_GLASS_CRACKSMASH, AUDIO_CHANNEL_EFFECTS, false);
    }
  } else if (state == KELVO_SCENE_STORY_MID_PLAY) {
    kelvoShatterUpdate(kelvoShatterProgress(c, false, true));
  }
}

void kelvoDrawStoryMidpoint(bool live) {
  const int state = scene();
  const float c = g_storyClock;
  if (live && state == KELVO_SCENE_STORY_MID_LOADED) {
    // The picture fades up to 30% over 5 s on an eased curve: at 2.5 s it is 0.3 × 0.5^0.75, about
    // 0.18.
    if (kelvoLoadedTextureOrLog(TEX_MIDPOINT_PICTURE))
      kelvoDrawFullscreenPicture(TEX_MIDPOINT_PICTURE, 0.3f * std::pow(std::min(1.0f, c / 5.0f), 0.75f));
  }
  if (live) renderGlass(TEX_MIDPOINT_PICTURE, 1.0f);
  float v = 0.0f;
  // The veil rises to full at 3.5 s while waiting, clears over 2 s once loaded, and in MID_DONE
  // starts at 3 s. Because the page leaves at 5 s, it reaches only (5 − 3) / 3.5, about 0.57.
  if (state == KELVO_SCENE_STORY_MID_WAIT) v = c / 3.5f;
  if (state == KELVO_SCENE_STORY_MID_LOADED) v = 1.0f - std::min(1.0f, c / 2.0f);
  if (state == KELVO_SCENE_STORY_MID_DONE) v = std::max(0.0f, (c - 3.0f) / 3.5f);
  drawVeil(belowHeaderRect(), v);
}

// ---- page 53: ending ----------------------------------------------------------------------

void kelvo_storyEndingEnter() {
  // The orb starts at the left of the bottom edge, so kelvoStorySetOrbTarget takes the first point
  // at or above that height.
  g_orbPosition = vec2(0.0f, screenH());
  kelvoShatterReset();
  setScene(KELVO_SCENE_STORY_END_WAIT);
  savePosition();
  audioFadeToMusic(MUSIC_NONE, true, 3.25f, 0.0f, 6.0f);
}

void kelvo_storyEndingTick(bool live) {
  if (!live) return;
  kelvoStoryState& s = g_kelvoStory;
  int state = scene();
  if (state == KELVO_SCENE_STORY_END_PLAY || state == KELVO_SCENE_STORY_END_DONE) {
    tickStoryLevel(state == KELVO_SCENE_STORY_END_DONE, ENDING_START_DELAY);
    // The orb wander runs only while the state is still END_DONE after the level tick. Its
    // amplitude grows with c / 10: at 5 s the sideways reach is 125 × ratio.
    if (state == KELVO_SCENE_STORY_END_DONE && scene() == KELVO_SCENE_STORY_END_DONE) {
      const float c = g_storyClock;
      const float r = storyScreenRatio();
      const float k = c / 10.0f;
      g_orbPosition = s.orbBase + vec2(std::sin(0.35f * PI * c) * 250.0f * r * k,
                                       std::cos(0.45f * PI * c) * 150.0f * r * k);
      kelvoEmitOrbSparkles(2);
    }
  }
  state = scene();
  const float c = g_storyClock;
  if (state == KELVO_SCENE_STORY_END_WAIT && c >= 3.5f) {
    // Unlike the midpoint, the ending has no picture state. The board is shown at full alpha, and
    // the voice starts on the same frame as the level.
    playStoryStage(KELVO_STORY_STAGE_ENDING, ENDING_START_DELAY);
    if (kelvoGame* game = storyGame()) game->setBoardAlpha(1.0f);
    playStageMusic(KELVO_STORY_STAGE_ENDING);
    setScene(KELVO_SCENE_STORY_END_PLAY);
    playVoiceOver(KELVO_STORY_STAGE_ENDING, SOUND_VO_ENDING, SUBTITLES_ENDING);
  } else if (state == KELVO_SCENE_STORY_END_DONE && c >= 10.0f) {
    setScene(KELVO_SCENE_STORY_END_SCENE);
    if (stageHeld(KELVO_STORY_STAGE_ENDING)) {
      kelvoSelectMusicTrack(MUSIC_END_SCENE);
      audioMusicStart(MUSIC_END_SCENE, true, true, true);
    }
  }
  state = scene();
  tickChords(state);
  if (state == KELVO_SCENE_STORY_END_SCENE) {
    if (g_storyClock < KELVO_STORY_SCENE_LENGTH) {
      tickEndScene();
    } else {
      // A replay, or a run without the story's pack, keeps the player's place.
      if (s.fromCutscenes || !stageHeld(KELVO_STORY_STAGE_ENDING)) restorePosition();
      finishEnding();
    }
  }
}

void kelvoDrawStoryEnding(bool live) {
  const int state = scene();
  const float c = g_storyClock;
  if (live) drawOrb(state);
  float v = 0.0f;
  switch (state) {
    // The veil rises to full at 3.5 s in END_WAIT and clears over 2 s in END_PLAY. In END_DONE it
    // rises from 9 s to full at 10 s, as the end scene starts.
    case KELVO_SCENE_STORY_END_WAIT: v = c / 3.5f; break;
    case KELVO_SCENE_STORY_END_PLAY: v = 1.0f - std::min(1.0f, c / 2.0f); break;
    case KELVO_SCENE_STORY_END_DONE: v = std::max(0.0f, c - 9.0f); break;
    // The end scene clears from white over its first 2 s. From 40 s it whitens again over 3 s, and
    // FINISHED clears over one second.
    case KELVO_SCENE_STORY_END_SCENE:
      if (c < 2.0f) v = 1.0f - c / 2.0f;
      if (c >= 40.0f) v = (c - 40.0f) / 3.0f;
      break;
    case KELVO_SCENE_STORY_END_FINISHED: v = std::max(0.0f, 1.0f - c); break;
    default: break;
  }
  drawVeil(belowHeaderRect(), v);
}
