// Rub-to-reveal with a scripted pointer, the fake sound device and the recording
// render back end: where spots go and how big they are, the sounds and sparkles
// of rubbing, completion and its fade, and what the surface draws.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "audio/audio.h"
#include "audio/audiodevice.h"
#include "engine/engine.h"
#include "file/file.h"
#include "fx/particle.h"
#include "fx/rubReveal.h"
#include "input/input.h"
#include "input/touch.h"
#include "render/rl.h"
#include "render/rlrecord.h"
#include "testsupport.h"

namespace {

enum { SND_PRESS = 0, SND_RUB, SND_WIPE1, SND_WIPE2 };
enum { TEX_MASK = 1, TEX_IMAGE, TEX_COVER, TEX_EXTRA, TEX_SPARKLE };
const vec4 RECT(100, 100, 300, 200);  // twice as wide as high
const vec4 SPARKLE(1, 1, 1, 0.5f);
const float SPOT = 0.1f;

audioSoundDef g_sounds[4] = {{"", "press", 1, 0}, {"", "rub", 1, 0}, {"", "wipe1", 1, 0}, {"", "wipe2", 1, 0}};
rlTextureDef g_defs[6] = {{0, "t", "none", 0x40, 0},  {0, "t", "mask", 0x40, 0},  {0, "t", "image", 0x40, 0},
                          {0, "t", "cover", 0x40, 0}, {0, "t", "extra", 0x40, 0}, {0, "t", "sparkle", 0x40, 0}};

class RubTest : public ::testing::Test {
 protected:
  void SetUp() override {
    memInit();
    ASSERT_TRUE(fileInit(nullptr));
    fileSetup();
    mkdir("assets", 0755);
    mkdir("assets/audio", 0755);
    for (const audioSoundDef& d : g_sounds)
      ASSERT_TRUE(testWriteFile(std::string("assets/audio/") + d.name + ".ogg", "OggS, not really Vorbis"));
    audioDeviceUseBackend(audioGetFakeBackend());
    ASSERT_TRUE(audioSetup());
    for (int i = 0; i < 4; i++) ASSERT_TRUE(audioLoadSound(&g_sounds[i], i));

    g_engine.flags = ENGINE_FLAGS_INITIAL;
    g_engine.platformDeviceType = ENGINE_DEVICE_PC;
    g_engine.referenceWidth = 480;
    g_engine.referenceHeight = 320;
    rlRecordSetContextResult(true, true);
    rlRecordSetInitResult(true);
    rlRecordSetCapture(true);
    rlRecordSetDrawsOnly(false);
    rlUseBackend(rlGetRecordBackend());
    rlInit();
    ASSERT_TRUE(rlSetup());
    rlGetDefaultRenderTarget()->setPixelSize(960, 640);
    for (int i = 1; i < 6; i++) rlRegisterInstanceOfTextureID(i, &g_defs[i]);
    particleSetup();
    engineRandomReset();
    touchReset();
    inputSetLastDevice(INPUT_DEVICE_MOUSE);
    rub.prepare();
    rub.setRect(RECT);
  }
  void TearDown() override {
    while (engineGetDeltaStackSize() > 0) enginePopDeltaSecs();
    rlUnSetup();
    rlUseBackend(nullptr);
    audioUnSetup();
    audioDeviceUseBackend(nullptr);
    fileUnSetup();
  }

  // One frame with the pointer held at (x, y); pressed marks the press frame.
  void frame(float x, float y, bool pressed = false, bool swipe = false, float dt = 1.0f / 60.0f) {
    g_touch.active = true;
    g_touch.dragging = true;
    g_touch.pressedThisFrame = pressed;
    g_touch.swipeStarted = swipe;
    g_touch.position = vec2(x, y);
    step(dt);
  }
  void step(float dt) {
    while (engineGetDeltaStackSize() > 0) enginePopDeltaSecs();
    enginePushDeltaSecs(dt);
    rub.update(SPOT, TEX_SPARKLE, &SPARKLE, SND_PRESS, SND_RUB, SND_WIPE1, SND_WIPE2);
  }
  // Sounds started since the last call: (sound, device volume).
  static std::vector<std::pair<int, float>> takePlays() {
    std::vector<std::pair<int, float>> out;
    for (audioFakeRecord& r : audioFakeGetState()->records) {
      if (!r.playing) continue;
      out.push_back({r.slot, r.volume});
      r.playing = false;
    }
    return out;
  }
  static std::vector<int> sounds(const std::vector<std::pair<int, float>>& plays) {
    std::vector<int> out;
    for (const auto& p : plays) out.push_back(p.first);
    return out;
  }

  rubReveal rub;
};

TEST_F(RubTest, SpotsNeedAFreshPlaceInsideTheRectangle) {
  frame(200, 150, true);
  for (int i = 0; i < 5; i++) frame(200, 150);
  EXPECT_EQ(1, rub.numSpots);
  frame(200 + 0.029f * 200, 150);  // closer than 0.03 of the rectangle
  EXPECT_EQ(1, rub.numSpots);
  frame(200 + 0.031f * 200, 150);
  EXPECT_EQ(2, rub.numSpots);
  EXPECT_NEAR(0.531f, rub.spots[1].x, 1e-5f);
  EXPECT_NEAR(0.5f, rub.spots[1].y, 1e-5f);

  frame(100, 150);  // on the edge: not strictly inside
  frame(400, 150);
  g_touch.dragging = false;
  step(0.1f);
  rubReveal disabled;
  disabled.prepare();
  g_touch.dragging = true;
  disabled.update(SPOT, TEX_SPARKLE, &SPARKLE, SND_PRESS, SND_RUB, SND_WIPE1, SND_WIPE2);
  EXPECT_EQ(0, disabled.numSpots);
  EXPECT_EQ(2, rub.numSpots);

  // Spots stay round on screen: on a 2:1 rectangle each is 0.4 to 0.6 as wide as
  // high in fractions, and 1 to 1.5 times the spot size high.
  for (int i = 0; i < 40; i++) frame(110 + (i % 20) * 9.0f, 120 + (i / 20) * 50.0f);
  for (int i = 0; i < rub.numSpots; i++) {
    const float ratio = rub.spotSizes[i].x / rub.spotSizes[i].y;
    EXPECT_GE(ratio, 0.4f);
    EXPECT_LE(ratio, 0.6f);
    EXPECT_GE(rub.spotSizes[i].y, SPOT);
    EXPECT_LE(rub.spotSizes[i].y, SPOT * 1.5f);
  }
}

TEST_F(RubTest, OnAPhoneTheFingertipRubsAboveAndLeft) {
  g_engine.platformDeviceType = ENGINE_DEVICE_PHONE;
  inputSetLastDevice(INPUT_DEVICE_POINTER);
  frame(200, 150, true);
  // 10 x 960 / 480 left, 15 x 640 / 320 up.
  EXPECT_NEAR((180 - 100) / 200.0f, rub.spots[0].x, 1e-5f);
  EXPECT_NEAR((120 - 100) / 100.0f, rub.spots[0].y, 1e-5f);
  inputSetLastDevice(INPUT_DEVICE_MOUSE);
  frame(250, 150);
  EXPECT_NEAR(0.75f, rub.spots[1].x, 1e-5f);
}

TEST_F(RubTest, RubbingSoundsAndSparkles) {
  frame(150, 150, true, false, 0.1f);
  EXPECT_EQ((std::vector<int>{SND_PRESS, SND_RUB}), sounds(takePlays()));
  ASSERT_EQ(PARTICLE_KIND_SPRITE_ROTATING, g_particleBursts[0].kind);
  const particleBurst& sparkle = g_particleBursts[0];
  EXPECT_EQ(TEX_SPARKLE, sparkle.texture);
  EXPECT_EQ(0x2u, sparkle.flags);
  EXPECT_FLOAT_EQ(2.0f, sparkle.duration);
  EXPECT_FLOAT_EQ(80.0f, sparkle.startScale);
  EXPECT_FLOAT_EQ(160.0f, sparkle.endScale);
  EXPECT_EQ(2, sparkle.blendMode);
  EXPECT_EQ(1, sparkle.shaderMode);
  EXPECT_FLOAT_EQ(150.0f, sparkle.particles[0].position.x);

  // The sparkle clock restarted: the next spot, 0.05 s later, makes none.
  frame(170, 150, false, true, 0.05f);
  EXPECT_EQ(PARTICLE_KIND_FREE, g_particleBursts[1].kind);
  EXPECT_EQ((std::vector<int>{SND_RUB}), sounds(takePlays()));

  // Quiet rubbing: a softer rub sound once 0.7 s have passed.
  frame(190, 150, false, false, 0.3f);
  EXPECT_TRUE(takePlays().empty());
  frame(210, 150, false, false, 0.5f);
  // Replay the fixed sequence: two draws for each of the four spots, then the volume.
  engineRandomReset();
  for (int i = 0; i < 8; i++) random01();
  const float r = random01();
  std::vector<std::pair<int, float>> plays = takePlays();
  ASSERT_EQ(1u, plays.size());
  EXPECT_EQ(SND_RUB, plays[0].first);
  EXPECT_NEAR(r * 0.5f + 0.25f, plays[0].second, 1e-5f);
  EXPECT_NEAR(r * 0.3f, rub.soundTimer, 1e-5f);
}

TEST_F(RubTest, ReachingTheCapacityWipesOnceAndFades) {
  rub.setCapacity(150);
  EXPECT_EQ(100, rub.capacity);
  for (int i = 0; i < 100; i++) frame(105 + (i % 20) * 9.5f, 110 + (i / 20) * 19.0f);
  EXPECT_EQ(100, rub.numSpots);
  EXPECT_FALSE(rub.isComplete());
  std::vector<int> played = sounds(takePlays());
  EXPECT_EQ(0, std::count(played.begin(), played.end(), (int)SND_WIPE1));

  frame(200, 150);
  EXPECT_TRUE(rub.isComplete());
  EXPECT_EQ((std::vector<int>{SND_WIPE1, SND_WIPE2}), sounds(takePlays()));
  rub.wipeClean(SND_WIPE1, SND_WIPE2);
  EXPECT_TRUE(takePlays().empty());

  // The fade follows the current time step, not the base one.
  EXPECT_FLOAT_EQ(1.0f, rub.revealAlpha());
  while (engineGetDeltaStackSize() > 0) enginePopDeltaSecs();
  enginePushDeltaSecs(0.5f);
  enginePushDeltaMultiplier(0.5f);
  rub.update(SPOT, TEX_SPARKLE, &SPARKLE, SND_PRESS, SND_RUB, SND_WIPE1, SND_WIPE2);
  EXPECT_FLOAT_EQ(0.75f, rub.revealAlpha());
  step(0.5f);
  EXPECT_FLOAT_EQ(0.25f, rub.revealAlpha());
  step(0.5f);
  EXPECT_FLOAT_EQ(0.0f, rub.revealAlpha());
}

struct Vertex {
  float x, y;
  std::vector<float> uv;  // per set
  float alpha;
};

std::vector<Vertex> vertices(const rlRecordedCall& c, int sets) {
  const int stride = 2 + 2 * sets + 4;
  std::vector<Vertex> out;
  for (size_t i = 0; i + stride <= c.vertices.size(); i += stride) {
    Vertex v;
    v.x = c.vertices[i];
    v.y = c.vertices[i + 1];
    v.uv.assign(c.vertices.begin() + i + 2, c.vertices.begin() + i + 2 + 2 * sets);
    v.alpha = c.vertices[i + stride - 1];
    out.push_back(v);
  }
  return out;
}

// Frames through the pointer module, as the platform feeds it: in one long
// frame the mouse goes across the surface and back (every place it passed is
// reported, one move to where it ended), so the frame ends where it began.
TEST_F(RubTest, ALongFrameRubsAllTheWayThePointerWentNotOnlyWhereItEnded) {
  const float scaleX = g_engine.logicalScaleX, scaleY = g_engine.logicalScaleY;
  g_engine.logicalScaleX = g_engine.logicalScaleY = 1.0f;
  touchBegan(110, 150, TOUCH_FLAG_LOGICAL);
  touchUpdate();
  step(1.0f / 60.0f);
  touchTrackVelocity();
  EXPECT_EQ(1, rub.numSpots);
  int frames = 0;
  for (; frames < 10 && !rub.isComplete(); frames++) {
    // Ten steps across and back, on one line.
    const float y = 150.0f;
    for (int i = 1; i <= 10; i++) touchPassed(110.0f + 18.0f * (float)i, y);
    for (int i = 9; i >= 0; i--) touchPassed(110.0f + 18.0f * (float)i, y);
    touchMoved(110.0f, y, TOUCH_FLAG_LOGICAL);
    touchUpdate();
    step(0.5f);
    touchTrackVelocity();
    // Clean spots along the way, 0.9 of the width with one every 0.03 to
    // 0.06; the way back finds them there.
    if (frames == 0) {
      EXPECT_GE(rub.numSpots, 15);
    }
  }
  // Six widths of rubbing wipe the cover, 1.8 a frame; on one line the spots
  // alone never would.
  EXPECT_TRUE(rub.isComplete());
  EXPECT_EQ(4, frames);
  EXPECT_LT(rub.numSpots, 35);
  touchReset();
  g_engine.logicalScaleX = scaleX;
  g_engine.logicalScaleY = scaleY;
}

// A slow frame can bring the press, the whole stroke and the release together
// (a loaded machine, a quick hand): the way from the press to the release is
// rubbed, not only the place pressed; a stroke after a release is not.
TEST_F(RubTest, APressAStrokeAndAReleaseInOneFrameRubTheWayBetween) {
  const float scaleX = g_engine.logicalScaleX, scaleY = g_engine.logicalScaleY;
  g_engine.logicalScaleX = g_engine.logicalScaleY = 1.0f;
  for (const bool released : {false, true}) {
    SCOPED_TRACE(released ? "released in the frame" : "held at the frame's end");
    rub.prepare();
    rub.setRect(RECT);
    touchReset();
    // Passed before the press: not dragged.
    touchPassed(300.0f, 150.0f);
    touchMoved(110.0f, 150.0f, TOUCH_FLAG_LOGICAL);
    touchBegan(110, 150, TOUCH_FLAG_LOGICAL);
    for (int i = 1; i <= 10; i++) touchPassed(110.0f + 18.0f * (float)i, 150.0f);
    for (int i = 9; i >= 0; i--) touchPassed(110.0f + 18.0f * (float)i, 150.0f);
    if (released) {
      touchEnded(110, 150, TOUCH_FLAG_LOGICAL);
      // After the release: a move with no button held rubs nothing.
      touchPassed(110.0f, 250.0f);
    }
    touchUpdate();
    step(0.5f);
    touchTrackVelocity();
    EXPECT_GE(rub.numSpots, 15);
    EXPECT_EQ(touchIsDragging(), !released);
  }
  touchReset();
  g_engine.logicalScaleX = scaleX;
  g_engine.logicalScaleY = scaleY;
}

TEST_F(RubTest, RenderDrawsTheCoverThenTheSpotsThroughTheMask) {
  // A spot near the right edge: its quad is clipped to the rectangle.
  rub.numSpots = 1;
  rub.spots[0] = vec2(0.95f, 0.5f);
  rub.spotSizes[0] = vec2(0.1f, 0.2f);
  const vec4 imageUV(0, 0, 0.5f, 1), coverUV(0, 0, 1, 1), spot(1, 1, 1, 1), cover(1, 1, 1, 0.8f);
  struct Case {
    int extra;
    int format, shader, sets;
    std::vector<int> units;
  } cases[] = {
      {-1, 0x49, 4, 2, {TEX_MASK, TEX_IMAGE}},
      {TEX_EXTRA, 0xC1, 7, 3, {TEX_MASK, TEX_EXTRA, TEX_IMAGE}},
  };
  for (const Case& c : cases) {
    rlBeginFrame();
    rlBeginRender();
    rlRecordClear();
    rub.render(TEX_MASK, TEX_IMAGE, &imageUV, &spot, TEX_COVER, &coverUV, &cover, c.extra);
    rlEndRender();
    std::vector<const rlRecordedCall*> draws;
    for (const rlRecordedCall& call : rlRecordGetCalls())
      if (call.kind == RL_REC_DRAW) draws.push_back(&call);
    ASSERT_EQ(2u, draws.size());
    EXPECT_EQ(TEX_COVER, draws[0]->boundTextureIds[0]);
    EXPECT_EQ(2, draws[0]->blendMode);
    EXPECT_EQ(c.format, draws[1]->vertexFormat);
    EXPECT_EQ(c.shader, draws[1]->textureShaderMode);
    for (size_t u = 0; u < c.units.size(); u++) EXPECT_EQ(c.units[u], draws[1]->boundTextureIds[u]);
    std::vector<Vertex> v = vertices(*draws[1], c.sets);
    ASSERT_EQ(4u, v.size());
    // Top left, top right, bottom left, bottom right; x from 270 to the edge at 300.
    const float xs[4] = {270, 300, 270, 300}, ys[4] = {130, 130, 170, 170};
    const float mu[4] = {0, 1, 0, 1}, mv[4] = {0, 0, 1, 1};
    const float iu[4] = {0.425f, 0.5f, 0.425f, 0.5f}, iv[4] = {0.3f, 0.3f, 0.7f, 0.7f};
    for (int k = 0; k < 4; k++) {
      EXPECT_NEAR(xs[k], v[k].x, 1e-3f);
      EXPECT_NEAR(ys[k], v[k].y, 1e-3f);
      EXPECT_FLOAT_EQ(mu[k], v[k].uv[0]);
      EXPECT_FLOAT_EQ(mv[k], v[k].uv[1]);
      EXPECT_NEAR(iu[k], v[k].uv[2 * c.sets - 2], 1e-5f);
      EXPECT_NEAR(iv[k], v[k].uv[2 * c.sets - 1], 1e-5f);
    }
  }

  // Fading out: the cover's alpha follows the fade; at 0 nothing is drawn.
  rlBeginFrame();
  rlBeginRender();
  rub.wipeClean(-1, -1);
  rub.fade = 0.5f;
  rlRecordClear();
  rub.render(TEX_MASK, TEX_IMAGE, &imageUV, &spot, TEX_COVER, &coverUV, &cover, -1);
  rlFlushBatch();
  bool sawCover = false;
  for (const rlRecordedCall& call : rlRecordGetCalls())
    if (call.kind == RL_REC_DRAW && call.boundTextureIds[0] == TEX_COVER) {
      sawCover = true;
      EXPECT_NEAR(0.4f, vertices(call, 1)[0].alpha, 1e-5f);
    }
  EXPECT_TRUE(sawCover);
  rub.fade = 0.0f;
  rlRecordClear();
  rub.render(TEX_MASK, TEX_IMAGE, &imageUV, &spot, TEX_COVER, &coverUV, &cover, -1);
  rlFlushBatch();
  EXPECT_EQ(0, rlRecordCountKind(RL_REC_DRAW));
  rlEndRender();
}

}  // namespace
