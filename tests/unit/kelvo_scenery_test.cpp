// Scenery, screen effects and the shared menu drawing, headless: the maths the
// pages and the render callback rely on, and the draw passes as recorded calls.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/engine.h"
#include "kelvoreset.h"
#include "puzzle/view/kelvoBackdrop.h"
#include "puzzle/view/kelvoCamera.h"
#include "puzzle/rules/kelvoContent.h"
#include "puzzle/view/kelvoDroplets.h"
#include "puzzle/view/kelvoHeader.h"
#include "puzzle/view/kelvoMenuAmbient.h"
#include "puzzle/view/kelvoMenuDraw.h"
#include "puzzle/view/kelvoShatter.h"
#include "puzzle/view/kelvoStage.h"
#include "puzzle/rules/kelvoState.h"
#include "recordrender.h"
#include "render/rl.h"
#include "render/rlrecord.h"
#include "render/rltexture.h"
#include "ui/subtitle.h"

namespace {

// Checks scenery maths, the notice banner, subtitles, droplets, glass shatter and the backdrop
// without a window, on a recording render backend. Each test starts from the same state: a fresh
// puzzle state, a 480x320 logical screen equal to the reference size, a centred camera at zoom 1,
// and a few textures marked as already loaded. A frame is open and the recording is empty before
// each test body runs. Pure functions are checked against tables of cases. Draw passes are checked
// by flushing the batch and counting the recorded draw calls, or by reading back the recorded
// vertices.
rlTextureDef g_def = {0, "t", "scenery", 0x40, 0};
// Texture id registered in SetUp next to the named ones, so the backdrop, pool and shatter passes
// have a loaded picture to sample.
const int PICTURE = 94;

// Fixture shared by every test. It writes globals such as g_engine, g_kelvoCamera and g_kelvoHud
// directly, so each test sees the same starting values whatever the previous test changed.
class Scenery : public ::testing::Test {
 protected:
  // kelvoInitState runs first so the values written after it are not overwritten. The ASSERT stops
  // the test if the recording backend cannot be set up.
  void SetUp() override {
    kelvoInitState();
    screen(480, 320);
    // Reference size equals the logical size, so one world unit is one screen unit at zoom 1.
    // Tests that call screen() change only the logical size.
    g_engine.referenceWidth = 480;
    g_engine.referenceHeight = 320;
    g_engine.platformDeviceType = ENGINE_DEVICE_TABLET;
    // With no header height, backdrop rectangles start at the top of the screen (y 0).
    g_kelvoHud.headerCurrent = 0.0f;
    // Camera centred on the 480x320 screen at zoom 1 (the z component), not breathing, in scene
    // state 0.
    g_kelvoCamera.current = vec3(240.0f, 160.0f, 1.0f);
    g_kelvoCamera.breathingOffset = 0.0f;
    g_kelvoCamera.sceneState = 0;
    g_kelvoBackdrop.storyPlaying = false;
    g_storyClock = 0.0f;
    kelvoMenuDrawInit();
    ASSERT_TRUE(testRecordRenderSetup(480, 320));
    // Each texture shares one definition and is flagged as loaded and GL-backed at 64x64, so the
    // drawing code uses it without loading a file.
    for (int id : {KELVO_TEX_CAMSPLASH, KELVO_TEX_CAMSPLASH_ALPHA, PICTURE, KELVO_TEX_GLASSSHARD_OVERLAY,
                   KELVO_TEX_GLASSSHARD_SIDE_OVERLAY}) {
      rlRegisterInstanceOfTextureID(id, &g_def);
      rlTexture* slot = rlGetTexture(id);
      slot->internalFlags |= RL_TFINT_LOADED | RL_TFINT_GL_TEXTURE;
      slot->width = slot->height = 64;
    }
    // The frame and render pass are opened here so draw calls are accepted. The recording is then
    // cleared so SetUp's own calls are not counted.
    rlBeginFrame();
    rlBeginRender();
    rlRecordClear();
  }

  // Also drains the delta stack, in case a failed ASSERT returned from a test between a push and
  // its pop.
  void TearDown() override {
    rlUnSetup();
    rlUseBackend(nullptr);
    while (engineGetDeltaStackSize() > 0) enginePopDeltaSecs();
  }

  // Sets only the logical size; the reference size stays 480x320.
  static void screen(float w, float h) {
    g_engine.logicalWidth = w;
    g_engine.logicalHeight = h;
  }

  // Flushes first, because batched quads are recorded only when the batch is flushed. The count
  // covers every draw since the last rlRecordClear, so two calls with no clear between them add
  // up.
  static int draws() {
    rlFlushBatch();
    return rlRecordCountKind(RL_REC_DRAW);
  }

  // The push makes dt the frame delta that kelvoDropletsTick reads; the pop keeps the stack
  // balanced.
  static void tick(float dt) {
    enginePushDeltaSecs(dt);
    kelvoDropletsTick();
    enginePopDeltaSecs();
  }
};

// ---- shared drawing -------------------------------------------------------------

struct coverCase {
  // Logical screen size, picture aspect and zoom in; expected uv rectangle out, as x0, y0, x1, y1
  // in texture space.
  float w, h, aspect, zoom;
  vec4 uv;
};

// In the zoom 2 case the full 0..1 rectangle keeps only its middle half, 0.25..0.75 on both axes.
TEST_F(Scenery, CoverFitTrimsTheSidesOrTheBottom) {
  const coverCase CASES[] = {
      {480, 360, 0.5f, 1.0f, vec4(0.125f, 0.0f, 0.875f, 1.0f)},  // 4:3 loses an eighth each side
      {640, 320, 0.5f, 1.0f, vec4(0.0f, 0.0f, 1.0f, 1.0f)},  // 2:1 fits exactly
      {640, 320, 0.75f, 1.0f, vec4(0.0f, 0.0f, 1.0f, 0.75f)},  // a taller picture loses its bottom
      {640, 320, 0.5f, 2.0f, vec4(0.25f, 0.25f, 0.75f, 0.75f)},  // zoom narrows about the centre
      {640, 320, 0.5f, 0.0f, vec4(0.0f, 0.0f, 1.0f, 1.0f)},  // no zoom is no zoom, not a division by 0
  };
  for (const coverCase& c : CASES) {
    // kelvoCoverFitUV is given no screen size, so each case sets the logical size it reads.
    screen(c.w, c.h);
    vec4 uv;
    kelvoCoverFitUV(c.aspect, &uv, c.zoom);
    // The streamed text only names the failing case; it is attached to the x check alone.
    EXPECT_NEAR(uv.x, c.uv.x, 1e-5f) << c.w << "x" << c.h << " aspect " << c.aspect << " zoom " << c.zoom;
    EXPECT_NEAR(uv.y, c.uv.y, 1e-5f);
    EXPECT_NEAR(uv.z, c.uv.z, 1e-5f);
    EXPECT_NEAR(uv.w, c.uv.w, 1e-5f);
  }
}

// Unlocked flag, atlas and stage index in; expected texture id and uv rectangle out.
struct paintingCase {
  bool unlocked;
  int atlas, stage;
  int texture;
  vec4 uv;
};

TEST_F(Scenery, StagePaintingLookup) {
  // Stage 5's icon cell is forced to 6 through the test accessor and restored at the end. EXPECT
  // failures do not return, so the restore always runs.
  const int savedCell = g_stages[5].iconCell;
  kelvoTestStages()[5].iconCell = 6;
  // With cell 6 the expected rectangle is the third column and second row of cells 0.25 wide and
  // 0.099609375 high. The locked painting sits 0.5 lower in v, and stage 999 falls back to cell 0.
  const paintingCase CASES[] = {
      {true, 0, 5, 268, vec4(0.5f, 0.099609375f, 0.75f, 0.19921875f)},
      {false, 0, 5, 268, vec4(0.5f, 0.599609375f, 0.75f, 0.69921875f)},
      {true, 7, 5, 270, vec4(0.5f, 0.099609375f, 0.75f, 0.19921875f)},
      {true, 0, 20, 269, vec4(0.0f, 0.0f, 1.0f, 0.5f)},
      {false, 9, 41, 271, vec4(0.0f, 0.5f, 1.0f, 1.0f)},
      {true, 0, 999, 268, vec4(0.0f, 0.0f, 0.25f, 0.099609375f)},  // out of the table: first cell
  };
  for (const paintingCase& c : CASES) {
    vec4 uv;
    EXPECT_EQ(kelvoGetStagePainting(c.unlocked, c.atlas, c.stage, &uv.x, &uv.y, &uv.z, &uv.w), c.texture)
        << "stage " << c.stage;
    EXPECT_NEAR(uv.x, c.uv.x, 1e-6f);
    EXPECT_NEAR(uv.y, c.uv.y, 1e-6f);
    EXPECT_NEAR(uv.z, c.uv.z, 1e-6f);
    EXPECT_NEAR(uv.w, c.uv.w, 1e-6f);
  }
  kelvoTestStages()[5].iconCell = savedCell;
}

// Lit at (800, 450), 0.55 + 0.7 passes 1 and clamps to white. 125 units away, half the falloff
// gives 0.55 + 0.35 = 0.9 in red and green. At the origin only the 0.55 ambient is left.
TEST_F(Scenery, LightTintFallsOffToTheAmbient) {
  struct {
    bool lit;
    vec2 at;
    vec4 colour;
  } CASES[] = {
      {false, vec2(800, 450), vec4(1, 1, 1, 1)},
      {true, vec2(800, 450), vec4(1, 1, 1, 1)},  // 0.7 + 0.55 clamps
      {true, vec2(925, 450), vec4(0.9f, 0.9f, 0.8545f, 1)},  // half the falloff
      {true, vec2(0, 0), vec4(0.55f, 0.55f, 0.55f, 1)},
  };
  for (const auto& c : CASES) {
    vec4 colour;
    // The return value is 1 in every case, lit or not.
    EXPECT_EQ(kelvoApplyLightTint(c.lit, c.at, &colour), 1.0f);
    EXPECT_NEAR(colour.x, c.colour.x, 1e-4f);
    EXPECT_NEAR(colour.y, c.colour.y, 1e-4f);
    EXPECT_NEAR(colour.z, c.colour.z, 1e-4f);
    EXPECT_NEAR(colour.w, c.colour.w, 1e-4f);
  }
}

// The panel is 1.8 times as wide as it is high and fills 85% of the 320 logical height.
TEST_F(Scenery, WidePanelButtonsSitInsideThePanel) {
  float px0, py0, px1, py1;
  kelvoGetWidePanelRect(&px0, &py0, &px1, &py1);
  EXPECT_NEAR((px1 - px0) / (py1 - py0), 1.8f, 1e-4f);
  EXPECT_NEAR(py1 - py0, 0.85f * 320.0f, 1e-3f);
  for (int count : {1, 2})
    for (int column = 0; column < 2; ++column) {
      float x0, y0, x1, y1;
      // Both columns are checked for one and two buttons. The small allowance on the bottom edge
      // absorbs float rounding only.
      kelvoGetWidePanelButtonRect(count, column, count - 1, &x0, &y0, &x1, &y1);
      EXPECT_GE(x0, px0);
      EXPECT_LE(x1, px1);
      EXPECT_GE(y0, py0);
      EXPECT_LE(y1, py1 + 1e-3f);
    }
}

// ---- notice banner ----------------------------------------------------------------

TEST_F(Scenery, NoticeBannerShowAgainChangesOnlyTheText) {
  // Alpha 0.5 at 0.15 s means the banner is halfway through its fade-in.
  kelvoShowNoticeBanner(17, KELVO_NOTICE_SHOWN, true);
  g_kelvoMenuDraw.noticeElapsed = 0.15f;
  EXPECT_NEAR(kelvoNoticeBannerAlpha(), 0.5f, 1e-5f);
  // Showing again while already shown keeps the elapsed time and the fade length and swaps only
  // the text id.
  kelvoShowNoticeBanner(18, KELVO_NOTICE_SHOWN, false);
  EXPECT_EQ(g_kelvoMenuDraw.noticeTextId, 18);
  EXPECT_EQ(g_kelvoMenuDraw.noticeElapsed, 0.15f);
  EXPECT_EQ(g_kelvoMenuDraw.noticeFade, KELVO_NOTICE_FADE_IN_SECS);
  // Past the end of the fade-in, alpha stops at 1.
  g_kelvoMenuDraw.noticeElapsed = 1.0f;
  EXPECT_EQ(kelvoNoticeBannerAlpha(), 1.0f);
}

// Shown with no fade, the banner is at full alpha at once.
TEST_F(Scenery, NoticeBannerClosesOnceAndThenHides) {
  kelvoShowNoticeBanner(17, KELVO_NOTICE_SHOWN_EVENT, false);
  EXPECT_EQ(kelvoNoticeBannerAlpha(), 1.0f);
  kelvoHideNoticeBanner(true);
  EXPECT_EQ(g_kelvoState.noticeState, KELVO_NOTICE_CLOSING);
  g_kelvoMenuDraw.noticeElapsed = 0.25f;
  // A second hide, even one without a fade, does not cut short a close already under way.
  kelvoHideNoticeBanner(false);  // already closing: the fade goes on
  EXPECT_EQ(g_kelvoMenuDraw.noticeFade, KELVO_NOTICE_FADE_OUT_SECS);
  EXPECT_NEAR(kelvoNoticeBannerAlpha(), 0.5f, 1e-5f);
  // Reading the alpha after the fade-out has ended is what moves the state to hidden.
  g_kelvoMenuDraw.noticeElapsed = 0.6f;
  EXPECT_EQ(kelvoNoticeBannerAlpha(), 0.0f);
  EXPECT_EQ(g_kelvoState.noticeState, KELVO_NOTICE_HIDDEN);
  kelvoHideNoticeBanner(true);  // hidden: nothing happens
  EXPECT_EQ(g_kelvoState.noticeState, KELVO_NOTICE_HIDDEN);
}

// Hiding without a fade leaves the banner at alpha 0 and hidden after a single 16 ms frame.
TEST_F(Scenery, NoticeBannerHiddenWithoutFadeIsGoneNextFrame) {
  kelvoShowNoticeBanner(17, KELVO_NOTICE_SHOWN, false);
  kelvoHideNoticeBanner(false);
  g_kelvoMenuDraw.noticeElapsed = 0.016f;
  EXPECT_EQ(kelvoNoticeBannerAlpha(), 0.0f);
  EXPECT_EQ(g_kelvoState.noticeState, KELVO_NOTICE_HIDDEN);
}

// ---- openers ------------------------------------------------------------------

TEST_F(Scenery, SubtitlesFollowTheProfileAndTheScriptRange) {
  struct {
    bool on;
    int script;
    const subtitleSequence* expected;
  } CASES[] = {
      {false, 2, nullptr},
      {true, -1, nullptr},
      {true, KELVO_NUM_SUBTITLE_SCRIPTS, nullptr},
      {true, 2, &kelvoSubtitleScripts[2]},
      {true, 12, &kelvoSubtitleScripts[12]},
  };
  for (const auto& c : CASES) {
    // Cleared per case, so a sequence left by an earlier case cannot make a null expectation pass
    // or fail.
    subtitleClear();
    g_currentProfile->subtitlesOn = c.on;
    kelvoStartSubtitles(c.script);
    EXPECT_EQ(g_subtitle.sequence, c.expected) << "script " << c.script << " on " << c.on;
  }
  subtitleClear();
}

// Every script has between 1 and SUBTITLE_MAX_LINES lines, each with a positive string id and
// duration. One known entry is pinned as well.
TEST_F(Scenery, SubtitleScriptsAreWellFormed) {
  for (const subtitleSequence& s : kelvoSubtitleScripts) {
    ASSERT_GT(s.numLines, 0);
    ASSERT_LE(s.numLines, SUBTITLE_MAX_LINES);
    for (int i = 0; i < s.numLines; ++i) {
      EXPECT_GT(s.lines[i].stringId, 0);
      EXPECT_GT(s.lines[i].duration, 0.0f);
    }
  }
  EXPECT_EQ(kelvoSubtitleScripts[12].lines[1].stringId, 993);
}

// Indices 0 and 1 give two different surfaces; indices outside that on either side give null.
TEST_F(Scenery, RubSurfacesAreTwo) {
  EXPECT_NE(kelvoGetRubSurface(0), nullptr);
  EXPECT_NE(kelvoGetRubSurface(1), nullptr);
  EXPECT_NE(kelvoGetRubSurface(0), kelvoGetRubSurface(1));
  EXPECT_EQ(kelvoGetRubSurface(2), nullptr);
  EXPECT_EQ(kelvoGetRubSurface(-1), nullptr);
}

// ---- droplets -----------------------------------------------------------------

TEST_F(Scenery, FifthSplashReusesTheFirstEmitter) {
  kelvoDropletsInit();
  for (int owner = 0; owner < 5; ++owner)
    kelvoDropletsSplash(owner, 0.5f, 0.5f, 0.0f, 1.0f, -1, vec4(1, 1, 1, 1), vec4(1, 1, 1, 1), vec4(1, 1, 1, 1));
  EXPECT_EQ(g_kelvoDroplets.splashes[0].ownerKey, 4);
  EXPECT_EQ(g_kelvoDroplets.splashes[1].ownerKey, 1);
  EXPECT_EQ(g_kelvoDroplets.splashRing, 1);
  // Clearing switches off every emitter and every drop and puts the ring back to 0.
  kelvoDropletsClearBursts();
  for (const kelvoDropletEmitter& e : g_kelvoDroplets.splashes) {
    EXPECT_FALSE(e.active);
    for (int i = 0; i < e.dropCount; ++i) EXPECT_FALSE(e.drops[i].active);
  }
  EXPECT_EQ(g_kelvoDroplets.splashRing, 0);
}

TEST_F(Scenery, SplashDropsLandOnTheirEndsBeforeSliding) {
  kelvoDropletsInit();
  kelvoDropletsSplash(2, 0.5f, 0.5f, 90.0f, 1.0f, -1, vec4(1, 1, 1, 1), vec4(1, 1, 1, 1), vec4(1, 1, 1, 1));
  kelvoDropletEmitter& e = g_kelvoDroplets.splashes[0];
  for (int i = 0; i < e.dropCount; ++i) {
    // The wait is raised to 1 s so sliding cannot move the drop while the flight is measured.
    e.drops[i].wait = 1.0f;  // no slide during the flight
    EXPECT_NEAR(vec2length(e.drops[i].position - e.drops[i].start), 0.0f, 1e-6f);
  }
  tick(0.04f);
  for (int i = 0; i < e.dropCount; ++i) {
    const vec2 mid = vec2lerp(e.drops[i].start, e.drops[i].end, 0.5f);
    EXPECT_NEAR(vec2length(e.drops[i].position - mid), 0.0f, 1e-5f);
  }
  // Frames that do not land exactly on the end of the flight still finish it.
  tick(0.03f);
  tick(0.03f);
  for (int i = 0; i < e.dropCount; ++i)
    EXPECT_NEAR(vec2length(e.drops[i].position - e.drops[i].end), 0.0f, 1e-5f) << "drop " << i;
}

// Six updates of 0.5 use up exactly the 3 s wait, and y has not moved. After that each 0.1 step
// moves the drop down by less than the step before. noRespawn keeps it from being replaced.
TEST_F(Scenery, DropWaitsThenSlidesFastestAtFirst) {
  kelvoDroplet drop = kelvoDroplet();
  drop.active = true;
  drop.position = vec2(0.5f, 0.5f);
  drop.speed = 1.0f;
  drop.wait = 3.0f;
  drop.period = 1.0f;
  kelvoDropletEmitter e = kelvoDropletEmitter();
  e.dropCount = 1;
  e.drops = &drop;
  e.noRespawn = true;
  for (int i = 0; i < 6; ++i) kelvoDropletsUpdateEmitter(&e, 0.5f, 0.5f);
  EXPECT_EQ(drop.position.y, 0.5f);
  // lastStep starts at 1 only as an upper bound for the first step.
  float last = 0.5f, lastStep = 1.0f;
  for (int i = 0; i < 5; ++i) {
    kelvoDropletsUpdateEmitter(&e, 0.1f, 0.1f);
    const float step = drop.position.y - last;
    EXPECT_GT(step, 0.0f);
    EXPECT_LT(step, lastStep);
    lastStep = step;
    last = drop.position.y;
  }
}

// A period of 0 must not make positions NaN or infinite. The second drop starts just under age
// one, so this update ends it, because noRespawn is set.
TEST_F(Scenery, DropsStayFiniteWithAZeroPeriodAndDieAtAgeOne) {
  kelvoDroplet drops[2] = {kelvoDroplet(), kelvoDroplet()};
  for (kelvoDroplet& d : drops) {
    d.active = true;
    d.speed = 1.0f;
    d.wait = -0.01f;
    d.period = 0.0f;
  }
  drops[1].age = 0.999f;
  kelvoDropletEmitter e = kelvoDropletEmitter();
  e.dropCount = 2;
  e.drops = drops;
  e.noRespawn = true;
  kelvoDropletsUpdateEmitter(&e, 1.0f / 60.0f, 1.0f / 60.0f);
  EXPECT_TRUE(std::isfinite(drops[0].position.x));
  EXPECT_TRUE(std::isfinite(drops[0].position.y));
  EXPECT_FALSE(drops[1].active);
  // The pool never lets a drop go: it comes back young somewhere else.
  kelvoDropletsInit();
  g_kelvoDroplets.poolDrops[0].age = 0.999f;
  kelvoDropletsUpdateEmitter(&g_kelvoDroplets.pool, 1.0f / 60.0f, 1.0f / 60.0f);
  EXPECT_TRUE(g_kelvoDroplets.poolDrops[0].active);
  EXPECT_LT(g_kelvoDroplets.poolDrops[0].age, 0.5f);
  for (int i = 0; i < g_kelvoDroplets.pool.dropCount; ++i)
    EXPECT_GE(g_kelvoDroplets.poolDrops[i].period, KELVO_DROPLET_MIN_PERIOD);
}

// The render layer joins a quad's four corners as a strip: triangles (0, 1, 2)
// and (1, 2, 3). They fill the drop's rectangle only when corners 1 and 2 (and
// so 0 and 3) are opposite corners of it; otherwise the quad draws as a bow-tie,
// one end missing and the other covered twice. Each texture set must follow
// the corners (one u per column, one v per row). Returns the quads looked at.
int expectDropQuadsFillTheirRectangles() {
  // Flush so the quads still batched are in the recording.
  rlFlushBatch();
  int quads = 0;
  for (const rlRecordedCall& c : rlRecordGetCalls()) {
    if (c.kind != RL_REC_DRAW) continue;
    EXPECT_EQ(c.primitiveType, RL_PRIM_QUADS);
    // a[0] is divided by four bytes per float to give each vertex's stride in floats.
    const int floats = c.a[0] / 4;
    // A second uv set follows the first when the format has RL_VF_TEX2.
    const int sets = (c.vertexFormat & RL_VF_TEX2) ? 2 : 1;
    // Walks four vertices per quad; a trailing group of fewer than four is not checked.
    for (int q = 0; q + 3 < c.numVertices; q += 4, ++quads) {
      const float* v[4];
      for (int i = 0; i < 4; ++i) v[i] = &c.vertices[(size_t)(q + i) * floats];
      // Bounding box of the quad's four positions; x is float 0 and y is float 1 of each vertex.
      float x0 = v[0][0], x1 = v[0][0], y0 = v[0][1], y1 = v[0][1];
      for (const float* p : v) {
        x0 = std::min(x0, p[0]);
        x1 = std::max(x1, p[0]);
        y0 = std::min(y0, p[1]);
        y1 = std::max(y1, p[1]);
      }
      EXPECT_LT(x0, x1);
      EXPECT_LT(y0, y1);
      // Two corners are opposite when they differ in both x and y.
      auto opposite = [](const float* a, const float* b) { return a[0] != b[0] && a[1] != b[1]; };
      EXPECT_TRUE(opposite(v[1], v[2]) && opposite(v[0], v[3]))
          << "quad " << quads << " draws as a bow-tie: (" << v[0][0] << "," << v[0][1] << ") (" << v[1][0] << ","
          << v[1][1] << ") (" << v[2][0] << "," << v[2][1] << ") (" << v[3][0] << "," << v[3][1] << ")";
      // Together with the opposite-corner check, this makes the quad an axis-aligned rectangle.
      for (int i = 0; i < 4; ++i)
        EXPECT_TRUE((v[i][0] == x0 || v[i][0] == x1) && (v[i][1] == y0 || v[i][1] == y1)) << "corner " << i;
      for (int set = 0; set < sets; ++set) {
        // uv set 0 sits at floats 2 and 3, set 1 at floats 4 and 5.
        const int t = 2 + 2 * set;
        for (int i = 0; i < 4; ++i)
          for (int j = i + 1; j < 4; ++j) {
            // Corners in the same column must share u, and corners in the same row must share v.
            if (v[i][0] == v[j][0]) {
              EXPECT_FLOAT_EQ(v[i][t], v[j][t]) << "u of set " << set << " follows x";
            }
            if (v[i][1] == v[j][1]) {
              EXPECT_FLOAT_EQ(v[i][t + 1], v[j][t + 1]) << "v of set " << set << " follows y";
            }
          }
      }
    }
  }
  return quads;
}

TEST_F(Scenery, PoolWithoutAPictureSkipsTheRefraction) {
  kelvoDropletsInit();
  // With a picture the pool draws three passes, each with every pool drop as one quad.
  kelvoDropletsDrawPool(1.0f, 1.0f, rlGetTexture(PICTURE), 0, 0, 480, 320, 0, 0, 1, 1, vec4(1, 1, 1, 1));
  EXPECT_EQ(draws(), 3);
  // Refraction, highlight and shadow: every drop in each.
  EXPECT_EQ(expectDropQuadsFillTheirRectangles(), 3 * KELVO_DROPLET_POOL_SIZE);
  rlRecordClear();
  // Without a picture the refraction pass is dropped. The two passes left each hold four vertices
  // per pool drop.
  kelvoDropletsDrawPool(1.0f, 1.0f, nullptr, 0, 0, 480, 320, 0, 0, 1, 1, vec4(1, 1, 1, 1));
  EXPECT_EQ(draws(), 2);
  for (const rlRecordedCall& c : rlRecordGetCalls()) {
    if (c.kind == RL_REC_DRAW) {
      EXPECT_EQ(c.numVertices, 4 * KELVO_DROPLET_POOL_SIZE);
    }
  }
}

TEST_F(Scenery, SplashesDrawOnlyForTheirOwner) {
  kelvoDropletsInit();
  kelvoDropletsSplash(1, 0.5f, 0.5f, 0.0f, 1.0f, KELVO_TEX_CAMSPLASH, vec4(1, 1, 1, 1), vec4(1, 1, 1, 1),
                      vec4(1, 1, 1, 1));
  // Drawing for owner 0 records nothing. Because the count runs on from there, the 3 after owner
  // 1's pass is that pass alone.
  kelvoDropletsDrawSplashes(0, 1.0f, 1.0f, vec4(0, 0, 480, 320));
  EXPECT_EQ(draws(), 0);
  kelvoDropletsDrawSplashes(1, 1.0f, 1.0f, vec4(0, 0, 480, 320));
  EXPECT_EQ(draws(), 3);  // body, highlight, shadow
  EXPECT_GT(expectDropQuadsFillTheirRectangles(), 0);
}

// ---- glass shatter --------------------------------------------------------------

struct progressCase {
  // Time, the arc flag and the full-end flag in; expected progress out, within 2e-3.
  float t;
  bool arc, fullEnd;
  float expected;
};

// The light rays over the stage-complete page turn at their own speed while
// the rules take half steps.
TEST_F(Scenery, RayPhasesTurnOnTheBaseStep) {
  // Both deltas are pushed, the half step last, yet the expected phases advance by the full base
  // step times each ray's speed. So kelvoTickRayPhases reads the base step, not the top of the
  // stack.
  const float base = 0.1f;
  const float start[KELVO_NUM_RAY_PHASES] = {0.5f, 0.5f, 0.5f, 0.5f};
  std::copy(start, start + KELVO_NUM_RAY_PHASES, g_kelvoMenuAmbient.rayPhases);
  enginePushDeltaSecs(base);
  enginePushDeltaSecs(0.5f * base);
  for (int i = 0; i < 3; ++i) kelvoTickRayPhases();
  enginePopDeltaSecs();
  enginePopDeltaSecs();
  for (int i = 0; i < KELVO_NUM_RAY_PHASES; ++i)
    EXPECT_NEAR(kelvoGetRayPhases()[i], 0.5f + 3.0f * base * KELVO_RAY_SPEEDS[i], 1e-5f) << i;
}

// Progress rises slowly at first (0.001 at 0.4 s), reaches 0.5 at 2.75 s and nears 1 just before 5
// s when fullEnd is set. It then settles at 0.6 and stays there at 9 s.
TEST_F(Scenery, ShatterProgressCurve) {
  const progressCase CASES[] = {
      {0.0f, false, false, 0.0f},
      {0.4f, false, false, 0.001f},
      {0.8f, false, false, 0.002f},
      {2.75f, false, false, 0.5f},
      {3.875f, false, false, 0.5f + 0.1f * std::sqrt(0.5f)},
      {4.999f, false, true, 0.9997f},
      {5.0f, false, true, 0.6f},
      {9.0f, false, false, 0.6f},
      {0.8f, true, false, 0.002f},
      {0.8f + 5.2f * std::pow(0.5f, 1.0f / 0.7775f), true, false, 0.35f},
  };
  for (const progressCase& c : CASES)
    EXPECT_NEAR(kelvoShatterProgress(c.t, c.arc, c.fullEnd), c.expected, 2e-3f)
        << "t " << c.t << " arc " << c.arc << " full " << c.fullEnd;
  // Long after the arc ends the pieces stay gone instead of coming back.
  for (float t : {6.0f, 7.0f, 20.0f}) {
    const float p = kelvoShatterProgress(t, true, false);
    EXPECT_GE(p, 0.0f) << t;
    EXPECT_LT(p, 0.01f) << t;
  }
}

// Building at the screen centre fills the pool. Exactly half the pieces are shards, some are
// heavy, no piece is both, and the centres and rotation rates are finite.
TEST_F(Scenery, ShatterBuildFillsThePoolAndDelaysFarPieces) {
  kelvoShatterBuild(240.0f, 160.0f, vec4(0, 0, 480, 320), 1.0f);
  ASSERT_EQ(g_kelvoShards.count, KELVO_SHATTER_BUILD_PIECES);
  int shards = 0, heavy = 0;
  for (int i = 0; i < g_kelvoShards.count; ++i) {
    const kelvoShard& s = g_kelvoShards.pieces[i];
    shards += s.isShard ? 1 : 0;
    heavy += s.heavy ? 1 : 0;
    EXPECT_FALSE(s.heavy && s.isShard);
    // The ASSERT ends the test at the first piece with a non-finite value.
    ASSERT_TRUE(std::isfinite(s.centre.x) && std::isfinite(s.rotationRate.z)) << i;
  }
  EXPECT_EQ(shards, KELVO_SHATTER_BUILD_PIECES / 2);
  EXPECT_GT(heavy, 0);
  // Sector 0 holds the shard of ring d at index 2 d: the outer rings leave later
  // and fly slower than the ring at the hit.
  const kelvoShard& inner = g_kelvoShards.pieces[0];
  const kelvoShard& outer = g_kelvoShards.pieces[2 * (KELVO_SHATTER_RINGS - 1)];
  EXPECT_EQ(inner.delay, 0.0f);
  EXPECT_GT(outer.delay, 0.0f);
  EXPECT_LT(vec3length(outer.velocity), vec3length(inner.velocity));
}

// The fade is measured from progress 0.002 to 0.5. At 0.45, u is 0.448 / 0.498 ≈ 0.8996, so the
// first piece's alpha is (1 − 0.8096) × 0.5 ≈ 0.0952.
TEST_F(Scenery, ShatterFadesOutAndHidesAtHalfProgress) {
  kelvoShatterBuild(100.0f, 80.0f, vec4(0, 0, 480, 320), 1.0f);
  kelvoShatterUpdate(0.45f);
  const float u = (0.45f - 0.002f) / 0.498f;
  const kelvoShard& first = g_kelvoShards.pieces[0];
  EXPECT_NEAR(first.alpha, (1.0f - 0.9f * u) * 0.5f, 1e-4f);
  kelvoShatterRender(PICTURE, 1.0f);
  // Still visible at 0.45, so at least three draws are recorded.
  EXPECT_GE(draws(), 3);
  rlRecordClear();
  // At 0.5 nothing is drawn, but the pieces stay in the pool until kelvoBackdropReset clears them.
  kelvoShatterUpdate(0.5f);
  kelvoShatterRender(PICTURE, 1.0f);
  EXPECT_EQ(draws(), 0);
  EXPECT_EQ(g_kelvoShards.count, KELVO_SHATTER_BUILD_PIECES);  // hidden, not cleared
  kelvoBackdropReset();
  EXPECT_EQ(g_kelvoShards.count, 0);
}

// ---- backdrop -----------------------------------------------------------------

struct pieceCase {
  // Index into the backdrop width and position tables, camera x, whether the piece is expected on
  // screen, and its expected left and right screen edges.
  int piece;
  float cameraX;
  bool visible;
  float x0, x1;
};

// With the camera at 240, pieces 1 and 2 meet at 360 and cover 0..480. With the camera at 0, piece
// 0 covers 0..240. With the camera at 1260, piece 4 covers 60..420. Every visible piece spans the
// full height, 0..320.
TEST_F(Scenery, BackdropPiecesFollowTheCamera) {
  // At zoom 1 on the reference screen one world unit is one screen unit.
  const pieceCase CASES[] = {
      {0, 240.0f, false, 0, 0},  // wholly left of the screen
      {1, 240.0f, true, 0.0f, 360.0f},
      {2, 240.0f, true, 360.0f, 480.0f},
      {3, 240.0f, false, 0, 0},
      {0, 0.0f, true, 0.0f, 240.0f},
      {4, 1260.0f, true, 60.0f, 420.0f},
  };
  for (const pieceCase& c : CASES) {
    g_kelvoCamera.current = vec3(c.cameraX, 160.0f, 1.0f);
    // The piece takes its width and x from the tables; every other field is the same in all cases.
    kelvoBackdropPiece piece = {1, vec4(1, 1, 1, 1), KELVO_BACKDROP_PIECE_WIDTH[c.piece], 1.0f,
                                KELVO_BACKDROP_PIECE_X[c.piece], 0.0f, false, false, nullptr, -1};
    vec4 rect, uv;
    ASSERT_EQ(kelvoBackdropPieceRect(piece, &rect, &uv), c.visible) << "piece " << c.piece << " at " << c.cameraX;
    if (!c.visible) continue;
    EXPECT_NEAR(rect.x, c.x0, 1e-3f);
    EXPECT_NEAR(rect.z, c.x1, 1e-3f);
    EXPECT_NEAR(rect.y, 0.0f, 1e-3f);
    EXPECT_NEAR(rect.w, 320.0f, 1e-3f);
  }
}

// With the header 40 high, the piece's top edge lands below the header and the picture starts at
// its top row of texels (v 0).
TEST_F(Scenery, BackdropPieceStartsBelowTheHeaderAndFillsAroundIt) {
  g_kelvoHud.headerCurrent = 40.0f;
  g_kelvoCamera.current = vec3(240.0f, 100.0f, 1.0f);
  kelvoBackdropPiece piece = {PICTURE, vec4(1, 1, 1, 5), 0.75f, 1.0f, 0.0f, 0.0f, true, true, nullptr, -1};
  vec4 rect, uv;
  ASSERT_TRUE(kelvoBackdropPieceRect(piece, &rect, &uv));
  EXPECT_GT(rect.y, 40.0f);  // the picture's top edge is on screen
  EXPECT_NEAR(uv.y, 0.0f, 1e-6f);
  // At least one draw is recorded; the picture and the fill around it may share a single batch.
  kelvoDrawBackdropPiece(piece);
  EXPECT_GE(draws(), 1);  // picture and the band above share the batch
  // Zero zoom would divide by zero: nothing is drawn.
  g_kelvoCamera.current = vec3(240.0f, 100.0f, 0.0f);
  EXPECT_FALSE(kelvoBackdropPieceRect(piece, &rect, &uv));
}

// The rows and the floor flag follow the content flags. The classic main menu shows all three rows
// with the floor whatever the flags.
TEST_F(Scenery, BackdropRowsByOwnedContent) {
  struct {
    int flags;
    bool classic;
    std::vector<int> rows;
    bool floor;
  } CASES[] = {
      {0x80, false, {3}, false},  // the edition's own pack alone: no floor strips
      {0x80 | 0x1, false, {0, 3}, true},
      {0x80 | 0x2, false, {3, 1}, false},
      {0x80 | 0x8 | 0x1, false, {0, 3, 1}, true},
      {0x80, true, {0, 3, 1}, true},  // the classic edition's main menu
  };
  for (const auto& c : CASES) {
    int rows[3];
    // floor starts true, so a false result proves the function wrote it.
    bool floor = true;
    const int n = kelvoBackdropRows(c.flags, c.classic, rows, &floor);
    EXPECT_EQ(std::vector<int>(rows, rows + n), c.rows) << std::hex << c.flags;
    EXPECT_EQ(floor, c.floor) << std::hex << c.flags;
  }
}

// The reveal turns on between 2 and 2.5 on the clock, stays on through 19.9, is off from 20, and
// never goes above 1.
TEST_F(Scenery, EndSceneRevealAndGlowTiming) {
  struct {
    float clock;
    bool visible;
  } REVEAL[] = {{1.0f, false}, {2.0f, false}, {2.5f, true}, {19.0f, true}, {19.9f, true}, {20.0f, false},
                {25.0f, false}};
  for (const auto& c : REVEAL) EXPECT_EQ(kelvoEndSceneRevealAmount(c.clock) > 0.0f, c.visible) << c.clock;
  EXPECT_LE(kelvoEndSceneRevealAmount(8.0f), 1.0f);

  // The glow fade is 1 when no story plays. While a story plays it is 0 in scene state 20.
  g_kelvoBackdrop.storyPlaying = false;
  EXPECT_EQ(kelvoStoryEndGlowFade(), 1.0f);
  g_kelvoBackdrop.storyPlaying = true;
  g_kelvoCamera.sceneState = 20;
  EXPECT_EQ(kelvoStoryEndGlowFade(), 0.0f);
  // In scene state 21 the glow fade is 0 until 14.5, 0.5 at 16.75 (the midpoint), and 1 by 19.
  g_kelvoCamera.sceneState = 21;
  struct {
    float clock, fade;
  } GLOW[] = {{10.0f, 0.0f}, {14.5f, 0.0f}, {16.75f, 0.5f}, {19.0f, 1.0f}};
  for (const auto& c : GLOW) {
    g_storyClock = c.clock;
    EXPECT_NEAR(kelvoStoryEndGlowFade(), c.fade, 1e-5f) << c.clock;
  }
}

// Scene 15 holds a zoom of 0.3. Scene 16 starts at 0.3, reaches 0 by 5 on the clock and stays at 0
// at 8. Scene 20 at 5 gives 0.3 × 0.5946.
TEST_F(Scenery, MidsceneZoomShrinksAndStaysDefined) {
  struct {
    int scene;
    float clock, zoom;
  } CASES[] = {{15, 3.0f, 0.3f}, {16, 0.0f, 0.3f}, {16, 5.0f, 0.0f}, {16, 8.0f, 0.0f}, {20, 5.0f, 0.3f * 0.5946f}};
  for (const auto& c : CASES) {
    g_kelvoCamera.sceneState = c.scene;
    g_storyClock = c.clock;
    EXPECT_NEAR(kelvoMidsceneZoom(), c.zoom, 1e-3f) << c.scene << " at " << c.clock;
  }
}

// A factor of 2 halves the rectangle about its centre. The 100x50 rectangle centred on (50, 25)
// becomes 50x25, spanning 25..75 by 12.5..37.5.
TEST_F(Scenery, ScaleRectAboutCentre) {
  vec4 out;
  kelvoScaleRectAboutCentre(vec4(0, 0, 100, 50), &out, 2.0f);
  EXPECT_EQ(out.x, 25.0f);
  EXPECT_EQ(out.y, 12.5f);
  EXPECT_EQ(out.z, 75.0f);
  EXPECT_EQ(out.w, 37.5f);
}

}  // namespace
