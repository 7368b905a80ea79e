// The stage camera: per-page targets, easing timed by the page transition,
// the settled camera the stage renderer measures from, and the shake and
// zoom-pulse rings.
#include "puzzle/view/kelvoCamera.h"

#include <cmath>
#include <cstring>

#include "audio/audio.h"
#include "engine/engine.h"
#include "puzzle/rules/kelvoContent.h"
#include "puzzle/rules/kelvoPageIds.h"
#include "puzzle/rules/kelvoProgress.h"
#include "puzzle/rules/kelvoQueries.h"
#include "puzzle/rules/kelvoServices.h"
#include "puzzle/rules/kelvoSoundIds_gen.h"
#include "puzzle/rules/kelvoState.h"
#include "puzzle/view/kelvoDroplets.h"
#include "puzzle/view/kelvoHeader.h"
#include "puzzle/view/kelvoMenuDraw.h"
#include "puzzle/view/kelvoStage.h"
#include "puzzle/view/kelvoViewServices.h"
#include "ui/ui.h"

kelvoStageCamera g_kelvoCamera;

static const float CAMERA_PI = 3.14159265358979f;

static vec3 cameraAdd(const vec3& a, const vec3& b) { return vec3(a.x + b.x, a.y + b.y, a.z + b.z); }
static float cameraLerp(float a, float b, float t) { return a + (b - a) * t; }
static vec4 cameraLerp4(const vec4& a, const vec4& b, float t) {
  return vec4(cameraLerp(a.x, b.x, t), cameraLerp(a.y, b.y, t), cameraLerp(a.z, b.z, t), cameraLerp(a.w, b.w, t));
}
static vec3 cameraPackOffset() {
  vec3 o;
  kelvoGetPackWorldOffset(&o);
  return o;
}
static bool cameraIsPhone() { return engineGetPlatformDeviceType() == ENGINE_DEVICE_PHONE; }

void kelvoCameraReset() {
  // Default-constructs every field first, then overrides the few whose rest value is not the
  // default; all three view rects become the full 0..1 rect.
  g_kelvoCamera = kelvoStageCamera();
  g_kelvoCamera.sceneState = KELVO_SCENE_NONE;
  g_kelvoCamera.breathingAmount = 1.0f;
  g_kelvoCamera.viewCurrent = g_kelvoCamera.viewStart = g_kelvoCamera.viewTarget = vec4(0, 0, 1, 1);
}

int kelvoGetSceneState() { return g_kelvoCamera.sceneState; }
void kelvoSetSceneState(int state) { g_kelvoCamera.sceneState = state; }
float kelvoGetStageCameraClock() { return g_kelvoCamera.clock; }
void kelvoSetStageHeaderTarget(float target) { g_kelvoHud.headerTarget = target; }

// ---- presets -----------------------------------------------------------------

vec3* kelvoGetCameraPresets() { return g_kelvoCamera.presets; }

// With no current pack visuals the old presets stay as they were. Otherwise each preset slot
// copies one pack placement, and several slots pick a different placement on phones and again on
// square phone screens.
void kelvoSetupCameraPresets() {
  const kelvoPackVisuals* v = kelvoGetCurrentPackVisuals();
  if (!v) return;
  vec3* p = g_kelvoCamera.presets;
  const bool phone = cameraIsPhone();
  p[0] = v->placements[0];
  p[1] = v->placements[2];
  p[3] = v->placements[phone ? (engineIsSquareScreen() ? 8 : 6) : 7];
  // The chapter tray sits three placements before the level select's.
  p[2] = v->placements[phone ? (engineIsSquareScreen() ? 5 : 3) : 4];
  p[4] = v->placements[phone ? 9 : 10];
  p[5] = v->placements[11];
}

// ---- page hooks ----------------------------------------------------------------

static void cameraTargetPreset(int preset) { g_kelvoCamera.target = g_kelvoCamera.presets[preset]; }

void kelvoOnPageChange() {
  // One line per page that becomes current; popups (-1) and "no page" (0) are
  // not pages.
  if (uiThisPageID() > 0) engineLog("Page %d\n", uiThisPageID());
  kelvoStageCamera& c = g_kelvoCamera;
  // An overlay (popup) enter must not re-base a move still running on the
  // page beneath: the move's progress is that page's fade, which goes on.
  if (uiGetSlot() == UI_SLOT_OVERLAY) return;
  // Re-bases every move on where the camera is now, so a page change mid-move continues from the
  // current pose instead of jumping back to the old start.
  c.start = c.current;
  g_kelvoHud.headerStart = g_kelvoHud.headerCurrent;
  g_kelvoHud.headerTargetBefore = g_kelvoHud.headerTarget;
  c.viewStart = c.viewCurrent;
  // Each page change starts on the ease-out curve, whatever the previous move used.
  c.easeInOut = 0;
  const float header = kelvoHudHeaderHeight();
  const kelvoPageTraits& page = kelvoGetPageTraits(uiThisPageID());
  // The first-start page during language choice keeps the scene at none and only shows the header,
  // skipping the per-page camera switch.
  if (page.camera == KELVO_PAGE_CAMERA_FIRST_START && g_kelvoStage.firstStartLanguage) {
    c.sceneState = KELVO_SCENE_NONE;
    g_kelvoHud.headerTarget = header;
    return;
  }
  // A submenu opened from gameplay keeps the level framing instead of moving to the submenu's own
  // preset.
  if (page.submenu && g_kelvoState.submenuFromGame) {
    kelvoSetLevelCameraTarget();
    return;
  }
  switch (page.camera) {
    case KELVO_PAGE_CAMERA_CUT:
      cameraTargetPreset(page.preset);
      // A cut sets start, current and target equal, so the easing in kelvoCameraTick has nothing
      // to interpolate and the camera does not move.
      c.start = c.current = c.target;
      break;
    case KELVO_PAGE_CAMERA_MENU:
      c.sceneState = KELVO_SCENE_NONE;
      if (page.preset != KELVO_CAMERA_PRESET_NONE) cameraTargetPreset(page.preset);
      // The chapter camera centres the card of the tier being played.
      if (page.preset == KELVO_CAMERA_PRESET_CHAPTERS && g_currentProfile)
        c.chapterCardIndex = kelvoChapterCardOfTier(g_currentProfile->currentTier);
      break;
    case KELVO_PAGE_CAMERA_LEVEL:
      kelvoSetLevelCameraTarget();
      break;
    default:
      break;
  }
  // These header overrides run after the switch, so they win over the header height that
  // kelvoSetLevelCameraTarget sets.
  if (page.header == KELVO_PAGE_HEADER_HIDE) g_kelvoHud.headerTarget = 0;
  if (page.header == KELVO_PAGE_HEADER_SHOW) g_kelvoHud.headerTarget = header;
}

// Only plays the back sound and refreshes per-page profile or leaderboard state; the camera is not
// re-based or retargeted here.
void kelvoOnTabSwitch() {
  audioPlaySound(KELVOSND_MENU_BACK, 0, false);
  const int page = uiThisPageID();
  if (page == 29 && g_currentProfile) g_currentProfile->currentTier = kelvoFirstTierOfChapterPage(false);
  if (page == 45 && g_currentProfile) g_currentProfile->currentTier = kelvoFirstTierOfChapterPage(true);
  if (page >= 42 && page <= 44) kelvoLeaderboardShowMode(page);
  if (page == 48 || page == 49) kelvoRequestLeaderboardPage(page);
}

// ---- targets and moves -----------------------------------------------------------

vec4 kelvoGetStageViewRect() {
  // a is the width/height ratio, or 1 when the height is not yet known. The rect pads 0.1 beyond
  // 0..1 horizontally and 0.1*a vertically.
  const float a = g_engine.logicalHeight > 0 ? g_engine.logicalWidth / g_engine.logicalHeight : 1.0f;
  return vec4(-0.1f, -0.1f * a, 1.1f, 1.0f + 0.1f * a);
}

void kelvoSetLevelCameraTarget() {
  kelvoStageCamera& c = g_kelvoCamera;
  g_kelvoHud.headerTarget = kelvoHudHeaderHeight();
  // Masking with 3 keeps the pane index in 0..3 whatever the profile holds.
  const int pane = g_currentProfile ? g_currentProfile->currentPane & 3 : 0;
  const vec4 r = kelvoGetPaneRect(pane);
  const float W = g_engine.logicalWidth, H = g_engine.logicalHeight;
  float Rw = g_engine.referenceWidth, Rh = g_engine.referenceHeight;
  // Without a reference size, falls back to 480x320 in landscape or 320x480 in portrait.
  if (Rw <= 0 || Rh <= 0) {
    Rw = W >= H ? 480.0f : 320.0f;
    Rh = W >= H ? 320.0f : 480.0f;
  }
  const float aspect = (W > 0 && H > 0) ? H / W : 1.0f;
  // Example: a 480x320 landscape reference on a 1.5 screen gives Rh/Rw = 0.667 and aspect = H/W =
  // 0.667, so zoom is 480 / KELVO_STAGE_PANE_W.
  const float zoom = (480.0f / KELVO_STAGE_PANE_W) * (Rh / Rw) / aspect;
  c.target = cameraAdd(vec3((r.x + r.z) * 0.5f, (r.y + r.w) * 0.5f, zoom), cameraPackOffset());
  const vec2 s = kelvoGetPaneSign(pane);
  const float a = (W > 0 && H > 0) ? W / H : 1.0f;
  // Shifts the view rect toward the pane's side; for s.x = 1 the horizontal span runs 0.2 to 1.0,
  // for s.x = -1 it runs 0.0 to 0.8.
  c.viewTarget = vec4(0.1f * s.x + 0.1f, 0.1f * a + 0.1f * a * s.y, 0.9f + 0.1f * s.x, 1.0f - 0.1f * a + 0.1f * a * s.y);
}

static vec3 cameraStageHomeTarget() {
  vec3 t = cameraAdd(vec3(KELVO_STAGE_HOME_X, KELVO_STAGE_HOME_Y, KELVO_STAGE_HOME_ZOOM), cameraPackOffset());
  if (engineIsSquareScreen()) t.z -= 0.25f;
  return t;
}

void kelvoZoomOutToStage() {
  kelvoStageCamera& c = g_kelvoCamera;
  c.sceneState = KELVO_SCENE_STAGE_ENTER;
  uiSetTransitionTime(1.5f);
  c.target = cameraStageHomeTarget();
  c.viewTarget = c.viewStart = c.viewCurrent = kelvoGetStageViewRect();
  g_kelvoHud.headerTarget = kelvoHudHeaderHeight();
  // The settled camera is set at once to the home pose, so the renderer measures from the end of
  // the move, not its start.
  c.settled = cameraAdd(vec3(KELVO_STAGE_HOME_X, KELVO_STAGE_HOME_Y, KELVO_STAGE_HOME_ZOOM), cameraPackOffset());
  if (g_currentProfile) kelvoLoadStagePaintings(g_currentProfile->currentStage);
}

void kelvoLeaveLevel() {
  kelvoStageCamera& c = g_kelvoCamera;
  c.sceneState = KELVO_SCENE_LEVEL_LEAVE;
  uiSetTransitionTime(1.5f);
  c.target = cameraStageHomeTarget();
  c.viewTarget = kelvoGetStageViewRect();
  g_kelvoHud.headerTarget = kelvoHudHeaderHeight();
  g_kelvoStage.restartWipeTimer = KELVO_STAGE_WIPE_TIME;
  if (rubReveal* rub = kelvoGetRubSurface(1)) rub->prepare();
  kelvoSendLevelEvent("GAME_LEVEL_ABANDONED");
}

void kelvoZoomToStageOverview() {
  kelvoStageCamera& c = g_kelvoCamera;
  c.sceneState = KELVO_SCENE_STAGE_OVERVIEW;
  uiSetTransitionTime(1.0f);
  const float outerW = KELVO_STAGE_OUTER_X1 - KELVO_STAGE_OUTER_X0;
  const float outerH = KELVO_STAGE_OUTER_Y1 - KELVO_STAGE_OUTER_Y0;
  // Fits the outer stage width plus a 40-unit margin into the 480-unit reference width.
  float zoom = 480.0f / (outerW + 40.0f);
  // That zoom fills the width; under a header the frame would then reach
  // past the bottom of a 16:9 or 4:3 screen. It never grows taller than the
  // room below the header.
  const float H = g_engine.logicalHeight;
  const float Rh = g_engine.referenceHeight > 0 ? g_engine.referenceHeight : 320.0f;
  const float room = H - kelvoHudHeaderHeight();
  // In kelvoStageToScreen a stage unit spans H/Rh*zoom pixels, so outerH*H/Rh*zoom <= room gives
  // this bound on the zoom.
  if (H > 0 && room > 0) zoom = fminf(zoom, room * Rh / (H * outerH));
  c.target = cameraAdd(vec3(KELVO_STAGE_HOME_X, KELVO_STAGE_HOME_Y, zoom), cameraPackOffset());
  if (engineIsSquareScreen()) c.target.z -= 0.25f;
  c.viewTarget = vec4(0, 0, 1, 1);
  g_kelvoHud.headerTarget = kelvoHudHeaderHeight();
}

// ---- per frame ---------------------------------------------------------------------

static bool cameraSceneIn(int scene, std::initializer_list<int> list) {
  for (int s : list)
    if (s == scene) return true;
  return false;
}

// Zooming between a pane and the stage, a straight line from camera to camera
// swings the pane out past the screen's edge and under the header before it
// settles (its offset from the centre grows with the zoom faster than the
// camera closes in). Moving the pane's centre on screen in a straight line
// instead, while its size follows the zoom, keeps every edge of the pane
// between where it starts and where it ends: on screen below the header at
// both ends, so on screen below the header all the way.
static void cameraKeepPaneInView(float e) {
  kelvoStageCamera& c = g_kelvoCamera;
  // Needs positive zooms at both ends and now: the on-screen offsets scale by zoom and are divided
  // by current.z.
  if (!(c.start.z > 0 && c.target.z > 0 && c.current.z > 0)) return;
  const int pane = g_currentProfile ? g_currentProfile->currentPane & 3 : 0;
  const vec4 r = kelvoGetPaneRect(pane);
  const vec3 o = cameraPackOffset();
  const float px = (r.x + r.z) * 0.5f + o.x, py = (r.y + r.w) * 0.5f + o.y;
  // sx and sy are the pane centre's offset from screen centre in zoomed units, lerped between its
  // start and end values and then turned back into a camera position at the current zoom.
  const float sx = cameraLerp((px - c.start.x) * c.start.z, (px - c.target.x) * c.target.z, e);
  const float sy = cameraLerp((py - c.start.y) * c.start.z, (py - c.target.y) * c.target.z, e);
  c.current.x = px - sx / c.current.z;
  c.current.y = py - sy / c.current.z;
}

void kelvoCameraTick() {
  kelvoStageCamera& c = g_kelvoCamera;
  // The fade is clamped at 1 so the curves never overshoot the target.
  const float f = fminf(uiGetTransitionFade(), 1.0f);
  // Ease-in-out follows a half cosine; otherwise sin eases out. At f = 0.5 that gives 0.5 and
  // 0.707.
  const float e = c.easeInOut ? 0.5f + 0.5f * sinf(f * CAMERA_PI - CAMERA_PI * 0.5f) : sinf(f * CAMERA_PI * 0.5f);
  if (c.sceneState != KELVO_SCENE_STAGE_INTRO) {
    c.current.x = cameraLerp(c.start.x, c.target.x, e);
    c.current.y = cameraLerp(c.start.y, c.target.y, e);
    c.current.z = cameraLerp(c.start.z, c.target.z, e);
  } else {
    const uiPage* page = uiGetPageSlot(UI_SLOT_MAIN);
    const float T = page->transitionEnd;
    const float t = page->transitionTime;
    float w;
    if (T > 0) {
      // 97% of the move finishes on an ease-in-out over the first 65% of the transition; the last
      // 3% eases over the whole transition, so w reaches exactly 1 at t = T.
      const float u = fminf(t / (0.65f * T), 1.0f);
      w = 0.97f * (0.5f + 0.5f * sinf(u * CAMERA_PI - CAMERA_PI * 0.5f));
      if (t > 0) w += 0.03f * (0.5f + 0.5f * sinf(CAMERA_PI * t / T - CAMERA_PI * 0.5f));
    } else {
      w = 1.0f;  // no transition: the move is over at once
    }
    c.current.x = cameraLerp(c.start.x, c.target.x, w);
    c.current.y = cameraLerp(c.start.y, c.target.y, w);
    // Zoom lags position: 89% of it rides e^17, so at e = 0.9 that term is only about 0.167.
    c.current.z = cameraLerp(c.start.z, c.target.z, 0.11f * w + 0.89f * powf(e, 17.0f));
  }
  if (cameraSceneIn(c.sceneState, {KELVO_SCENE_LEVEL_ZOOMIN, KELVO_SCENE_LEVEL_LEAVE, KELVO_SCENE_STAGE_OVERVIEW}))
    cameraKeepPaneInView(e);
  c.viewCurrent = cameraLerp4(c.viewStart, c.viewTarget, e);
  g_kelvoHud.headerCurrent = g_kelvoState.hostOptions[KELVO_HOST_OPTION_FIXED_HEADER]
                                 ? 0.0f
                                 : cameraLerp(g_kelvoHud.headerStart, g_kelvoHud.headerTarget, e);
  const int scene = c.sceneState;
  // Settled is copied before shake and pulse are added, so those effects never reach the measured
  // camera.
  if (cameraSceneIn(scene, {2, 3, 4, 5, 6, 23})) c.settled = c.current;
  // These scenes hand over to the level scene only once the transition fade has fully reached 1.
  if (cameraSceneIn(scene, {2, 5, 23}) && f >= 1.0f) c.sceneState = KELVO_SCENE_LEVEL;
  // Dividing by zoom keeps the shake's screen size from growing with the zoom, and the check
  // avoids a division by zero.
  if (c.current.z != 0) {
    c.current.x += c.shakeOffset.x / c.current.z;
    c.current.y += c.shakeOffset.y / c.current.z;
  }
  c.current.z += c.pulseOffset;

  const float baseDt = engineGetBaseDeltaSecs();
  const int stage = g_currentProfile ? g_currentProfile->currentStage : 0;
  const bool focusOff = kelvoIsValidStage(stage) && (g_stages[stage].flags & 0x200);
  // Level focus rises at 2 per second (0 to 1 in 0.5 s) and falls at 8 per second. Stage flag
  // 0x200 keeps it falling even in the level scenes.
  if ((scene == KELVO_SCENE_LEVEL || scene == KELVO_SCENE_LEVEL_ZOOMIN_SLOW) && !focusOff)
    c.inLevelFocus = fminf(1.0f, c.inLevelFocus + 2.0f * baseDt);
  else
    c.inLevelFocus = fmaxf(0.0f, c.inLevelFocus - 8.0f * baseDt);
  // Breathing grows over 10 s while no scene is active and fades over about 6.7 s otherwise.
  if (scene == KELVO_SCENE_NONE)
    c.breathingAmount = fminf(1.0f, c.breathingAmount + 0.1f * baseDt);
  else
    c.breathingAmount = fmaxf(0.0f, c.breathingAmount - 0.15f * baseDt);

  c.clock += engineGetDeltaSecs();
  // A cosine with a 50 s period moves the zoom between 0 and 0.1 times the breathing amount, and
  // wide screens add another 0.05.
  c.breathingOffset = (cosf(c.clock * 2.0f * CAMERA_PI * 0.02f) + 1.0f) * 0.05f * c.breathingAmount;
  const float H = g_engine.logicalHeight;
  if (H > 0 && g_engine.logicalWidth / H > KELVO_CAMERA_WIDE_ASPECT) c.breathingOffset += 0.05f * c.breathingAmount;
}

void kelvoCameraEffectsReset() {
  kelvoStageCamera& c = g_kelvoCamera;
  for (kelvoCameraShakeRec& s : c.shakes) s = kelvoCameraShakeRec();
  for (kelvoCameraPulseRec& p : c.pulses) p = kelvoCameraPulseRec();
  c.nextShake = c.nextPulse = 0;
  c.shakeOffset = vec2();
  c.pulseOffset = 0;
}

void kelvoCameraEffectsTick() {
  kelvoStageCamera& c = g_kelvoCamera;
  // Offsets are cleared every tick; outside the level scene they stay zero and no record's
  // remaining time counts down.
  c.shakeOffset = vec2();
  c.pulseOffset = 0;
  if (c.sceneState != KELVO_SCENE_LEVEL) return;
  const float dt = engineGetBaseDeltaSecs();
  for (kelvoCameraShakeRec& s : c.shakes) {
    if (s.remaining <= 0) continue;
    s.remaining = fmaxf(0.0f, s.remaining - dt);
    // f runs from 1 down to 0 over the shake; the f*f factor makes the shake die away smoothly.
    const float f = s.duration > 0 ? s.remaining / s.duration : 0.0f;
    const float g = 1.0f - f;
    const float p = -0.5f * cosf(2.0f * CAMERA_PI * g * s.frequency.x) * s.amplitude.x * f * f;
    const float q = 0.5f * sinf(2.0f * CAMERA_PI * g * s.frequency.y) * s.amplitude.y * f * f;
    s.offset = vec2(s.direction.x * p - s.direction.y * q, s.direction.y * p - s.direction.x * q);
    c.shakeOffset.x += s.offset.x;
    c.shakeOffset.y += s.offset.y;
  }
  for (kelvoCameraPulseRec& p : c.pulses) {
    if (p.remaining <= 0) continue;
    p.remaining = fmaxf(0.0f, p.remaining - dt);
    const float g = p.duration > 0 ? 1.0f - p.remaining / p.duration : 1.0f;
    // Both shapes end at 0. The cosine form starts at full amplitude, while the sine form starts
    // at half, peaks at g = 1/3 and then falls.
    p.offset = p.shape ? p.amplitude * (0.5f + 0.5f * sinf(1.5f * CAMERA_PI * g))
                       : p.amplitude * (0.5f + 0.5f * cosf(CAMERA_PI * g));
    c.pulseOffset += p.offset;
  }
}

void kelvoCameraShake(float duration, float amplitudeX, float amplitudeY, float frequencyX, float frequencyY,
                      vec2 direction) {
  kelvoStageCamera& c = g_kelvoCamera;
  // Writes into the ring at nextShake, overwriting the oldest record once all are in use.
  kelvoCameraShakeRec& s = c.shakes[c.nextShake];
  c.nextShake = (c.nextShake + 1) % KELVO_CAMERA_NUM_SHAKES;
  const float W = g_engine.logicalWidth;
  s.remaining = s.duration = duration;
  // Amplitudes are given as fractions where 1 means 2% of the logical width.
  s.amplitude = vec2(0.02f * W * amplitudeX, 0.02f * W * amplitudeY);
  s.frequency = vec2(frequencyX, frequencyY);
  s.direction = direction;
  s.offset = vec2();
}

void kelvoCameraPulse(float duration, float amplitude, int shape) {
  kelvoStageCamera& c = g_kelvoCamera;
  kelvoCameraPulseRec& p = c.pulses[c.nextPulse];
  // Like the shakes, pulses reuse the oldest ring slot when the ring is full.
  c.nextPulse = (c.nextPulse + 1) % KELVO_CAMERA_NUM_PULSES;
  p.remaining = p.duration = duration;
  p.amplitude = amplitude;
  p.shape = shape != 0;
  p.offset = 0;
}

// Rounds to hundredths of a pixel; 12.345 becomes floor(1235.0)/100 = 12.35.
static float cameraRound(float v) { return floorf(v * 100.0f + 0.5f) / 100.0f; }

void kelvoStageToScreen(float wx, float wy, float* sx, float* sy) {
  const kelvoStageCamera& c = g_kelvoCamera;
  const float W = g_engine.logicalWidth, H = g_engine.logicalHeight;
  const float Rh = g_engine.referenceHeight > 0 ? g_engine.referenceHeight : 320.0f;
  const float h = g_kelvoHud.headerCurrent;
  // Pixels per stage unit; breathing adds to the zoom here only, so it never enters the camera
  // state.
  const float k = (H / Rh) * (c.current.z + c.breathingOffset);
  if (sx) *sx = cameraRound((wx - c.current.x) * k + W * 0.5f);
  // Vertically the camera centre maps to the middle of the area below the current header height.
  if (sy) *sy = cameraRound((H - h) * 0.5f + h + (wy - c.current.y) * k);
}

// ---- page groups ---------------------------------------------------------------------

static int currentPageGroup() { return kelvoGetPageTraits(uiGetCurrentPage()).group; }

bool kelvoIsOptionsPage() { return currentPageGroup() == KELVO_PAGE_GROUP_OPTIONS; }
bool kelvoIsRewardsPage() { return currentPageGroup() == KELVO_PAGE_GROUP_REWARDS; }
// Options and rewards pages opened from gameplay also count as gameplay.
bool kelvoIsGameplayPage() {
  if (currentPageGroup() == KELVO_PAGE_GROUP_GAMEPLAY) return true;
  return g_kelvoState.submenuFromGame && (kelvoIsOptionsPage() || kelvoIsRewardsPage());
}
