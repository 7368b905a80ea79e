// Particle bursts on the recording back end: the pool and its replacement rule,
// emission caps and formulas under the engine's fixed random sequence, ageing by
// the two time-step sources, fades and scale curves as drawn, layer masks, drift
// steering and the render state left behind.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/engine.h"
#include "fx/particle.h"
#include "input/touch.h"
#include "recordrender.h"
#include "render/rl.h"
#include "render/rlrecord.h"
#include "testsupport.h"

namespace {

const vec4 WHITE(1, 1, 1, 1);
const vec2 ORIGIN(100, 100);
const float PI = 3.14159265f;
// Texture definition registered as ID 1 in SetUp; every emitter below draws with texture 1.
rlTextureDef g_def = {0, "tex", "spark", 0x40, 0};

// Screen corners and alpha of one drawn quad, read back from a recorded draw call.
struct DrawnQuad {
  float x[4], y[4];
  float alpha;
};

// Splits each recorded draw into quads of four vertices: a vertex is 8 floats in format 0x45 and
// 10 otherwise, x and y first, and the quad's alpha is the last float of its first vertex. With
// stride 10, 80 floats give two quads and a tail shorter than 40 is dropped; other kinds of call
// are skipped, so one inner vector stands for one draw call.
std::vector<std::vector<DrawnQuad>> drawnBursts() {
  std::vector<std::vector<DrawnQuad>> out;
  for (const rlRecordedCall& c : rlRecordGetCalls()) {
    if (c.kind != RL_REC_DRAW) continue;
    const size_t stride = c.vertexFormat == 0x45 ? 8 : 10;
    std::vector<DrawnQuad> quads;
    for (size_t q = 0; q + 4 * stride <= c.vertices.size(); q += 4 * stride) {
      DrawnQuad d;
      for (int v = 0; v < 4; v++) {
        d.x[v] = c.vertices[q + v * stride];
        d.y[v] = c.vertices[q + v * stride + 1];
      }
      d.alpha = c.vertices[q + stride - 1];
      quads.push_back(d);
    }
    out.push_back(quads);
  }
  return out;
}

class ParticleTest : public ::testing::Test {
 protected:
  // Rendering is opened before any burst exists so a test may draw at any point; the random
  // sequence is reset so emission repeats exactly, and touch is reset because drift particles read
  // it while drawn.
  void SetUp() override {
    g_engine.flags = ENGINE_FLAGS_INITIAL;
    ASSERT_TRUE(testRecordRenderSetup(800, 600));
    rlRegisterInstanceOfTextureID(1, &g_def);
    rlBeginFrame();
    rlBeginRender();
    rlRecordClear();
    particleSetup();
    engineRandomReset();
    touchReset();
  }
  // Steps left on the delta stack are cleared before rendering closes, so one test's steps never
  // reach the next.
  void TearDown() override {
    clearSteps();
    rlEndRender();
    rlUnSetup();
    rlUseBackend(nullptr);
  }
  static void clearSteps() {
    while (engineGetDeltaStackSize() > 0) enginePopDeltaSecs();
  }
  // One update step of `base` seconds, with the puzzle's slow-down pushed on top.
  static void tick(float base, float multiplier = 1.0f) {
    clearSteps();
    enginePushDeltaSecs(base);
    enginePushDeltaMultiplier(multiplier);
    particleTick();
    clearSteps();
  }
  // A rotating sprite burst at ORIGIN, 10 by 10, white, with flags 0x2 and a 2 s life unless
  // given.
  static int sprite(uint32_t flags = 0x2, float duration = 2.0f) {
    return particleNewSpriteRotating(1, &ORIGIN, duration, 10, 10, &WHITE, flags, 0, 0);
  }
  // Records one layer pass alone: the recording is cleared first, so only this pass's draw calls
  // come back.
  static std::vector<std::vector<DrawnQuad>> draw(bool board, uint32_t mask) {
    rlRecordClear();
    particleLayerRender(board, mask, 0, 0, 1, 1);
    return drawnBursts();
  }
};

TEST_F(ParticleTest, AFullPoolReplacesTheBurstStartedFirst) {
  // Slot i lives 1 + 0.01 i seconds and slot 0 lives 50 s, so the oldest burst is also the
  // longest-lived.
  for (int i = 0; i < PARTICLE_MAX_BURSTS; i++) ASSERT_EQ(i, sprite(0x2, i == 0 ? 50.0f : 1.0f + i * 0.01f));
  // Burst 0 outlives every other one, yet it is the oldest.
  EXPECT_EQ(0, sprite());
  EXPECT_EQ(1, sprite());
  // The burst now in slot 0 carries sequence 100; once particleClearAll empties the pool, the next
  // burst gets 0 again.
  EXPECT_EQ(100, g_particleBursts[0].sequence);
  // A free burst is taken before any is replaced.
  tick(1.5f);
  // After 1.5 s every fill burst with a life up to 1.5 s has ended, slot 5 with 1.05 s among them;
  // the next sprite takes slot 2, whose 1.02 s burst ended, rather than replacing a live one.
  EXPECT_EQ(PARTICLE_KIND_FREE, g_particleBursts[5].kind);
  EXPECT_EQ(2, sprite());
  particleClearAll();
  EXPECT_EQ(0, sprite());
  EXPECT_EQ(0, g_particleBursts[0].sequence);
}

TEST_F(ParticleTest, EmittersCapTheCountAndRefuseAnEmptyLifetime) {
  // Each case wraps one emitter so the same count and life can be passed to it; expected is the
  // particle count for a requested 60.
  struct Case {
    const char* name;
    int (*emit)(int count, float duration);
    int expected;
  } cases[] = {
      {"spray 60", [](int n, float d) { return particleNewSpray(1, n, &ORIGIN, &ORIGIN, 1, 2, d, 1, 1, 0, &WHITE, 2); }, 50},
      {"ring 60", [](int n, float d) { return particleNewRing(1, n, &ORIGIN, d, 1, 1, 10, 0, &WHITE, 2); }, 50},
      {"line 60", [](int n, float d) { return particleNewBurstFromLine(1, n, &ORIGIN, &ORIGIN, &ORIGIN, 1, 2, d, 1, 1, &WHITE, 2); }, 50},
      {"ring 7", [](int n, float d) { return particleNewRing(1, n - 53, &ORIGIN, d, 1, 1, 10, 0, &WHITE, 2); }, 7},
      {"spray -1", [](int, float d) { return particleNewSpray(1, -1, &ORIGIN, &ORIGIN, 1, 2, d, 1, 1, 0, &WHITE, 2); }, 0},
      {"drift", [](int, float d) { return particleNewDrift(1, &ORIGIN, d, 1, 1, 1, &WHITE, 2); }, 10},
  };
  // A count of 60 is cut to 50 by spray, ring and line; 7 passes unchanged, -1 makes an empty
  // burst that still gets a slot, and drift ignores the count and makes 10.
  for (const Case& c : cases) {
    particleClearAll();
    const int id = c.emit(60, 1.0f);
    ASSERT_GE(id, 0) << c.name;
    EXPECT_EQ(c.expected, particleGetBurst(id)->count) << c.name;
    // A burst that would be over before it starts takes no place in the pool.
    EXPECT_EQ(-1, c.emit(60, 0.0f)) << c.name;
    EXPECT_EQ(-1, c.emit(60, -1.0f)) << c.name;
  }
  // An id of -1, as returned for a refused burst, finds no burst, and each setter is expected to
  // return on it.
  EXPECT_EQ(nullptr, particleGetBurst(-1));
  particleSetBlend(-1, 2, 2);
  particleSetFade(-1, 0.5f);
  particleSetGravity(-1, 1);
  particleSetShader(-1, 1);
  particleSetSecondTexture(-1, 1, 1, nullptr);
}

TEST_F(ParticleTest, EmissionFollowsTheFixedRandomSequence) {
  const vec2 bias(1, 0);
  // Three particles with speeds from 10 to 30 and a bias of (1, 0); resetting the random sequence
  // afterwards lets the test draw the same values in the emitter's order: angle, speed share u,
  // rotation, spin sign, size.
  const int id = particleNewSpray(1, 3, &ORIGIN, &bias, 10, 30, 1, 1, 1, 0.5f, &WHITE, 2);
  engineRandomReset();
  for (int i = 0; i < 3; i++) {
    const particle& p = particleGetBurst(id)->particles[i];
    const float t = random01() * 2 * PI, u = random01();
    const float speed = 10 + 20 * u;
    // The bias adds 0.75 to the sine, so an angle of 0 gives velocity (0.75 x speed, -speed); the
    // position starts 0.1 s of that velocity from ORIGIN.
    const vec2 v((std::sin(t) + 0.75f) * speed, -std::cos(t) * speed);
    EXPECT_NEAR(v.x, p.velocity.x, 1e-3f);
    EXPECT_NEAR(v.y, p.velocity.y, 1e-3f);
    EXPECT_NEAR(100 + v.x * 0.1f, p.position.x, 1e-3f);
    EXPECT_NEAR((random01() - 0.5f) * 2 * PI, p.rotation, 1e-4f);
    const float sign = random01() > 0.5f ? 1.0f : -1.0f;
    // Spin grows with u while the size term grows with 1 - u, so faster particles spin faster and
    // come out smaller.
    EXPECT_NEAR((0.5f + u) * sign * 3, p.spin, 1e-4f);
    EXPECT_NEAR(0.5f + (random01() * 0.5f + (1 - u) * 0.5f) * 0.5f, p.size, 1e-4f);
  }
  EXPECT_FLOAT_EQ(0.35f, particleGetBurst(id)->drag);
}

TEST_F(ParticleTest, RingsExpandEaseAndTurn) {
  // Four particles on a ring of speed 100 that turns a quarter turn over its 2 s life.
  const int id = particleNewRing(1, 4, &ORIGIN, 2.0f, 1, 1, 100, PI / 2, &WHITE, 2);
  const particleBurst* b = particleGetBurst(id);
  EXPECT_NEAR(100, b->particles[1].velocity.x, 1e-3f);  // a quarter turn: to the right
  // Each particle starts 10 units out along its direction: x 110 for particle 1, y 90 for particle
  // 0, straight up.
  EXPECT_NEAR(110, b->particles[1].position.x, 1e-3f);
  EXPECT_NEAR(90, b->particles[0].position.y, 1e-3f);
  tick(1.0f);
  // Half way: the ring has turned 3/4 of its turn and slowed to 3/4 speed.
  const float a = PI / 2 * 0.75f;
  EXPECT_NEAR(std::sin(a) * 75, b->particles[0].velocity.x, 1e-3f);
  EXPECT_NEAR(-std::cos(a) * 75, b->particles[0].velocity.y, 1e-3f);
  EXPECT_NEAR(100 + 100 * 1.1f, b->particles[1].position.x, 1e-3f);
}

TEST_F(ParticleTest, BoardBurstsAgeByTheCurrentStepOthersByTheBaseStep) {
  // Flags 0x10 | 0x4 make the burst the test calls board; a 0.5 s base step with multiplier 0.5
  // ages it 0.25 s, the screen burst a full 0.5 s, and gravity 10 over 0.5 s adds 5 to its
  // velocity.
  const int screen = sprite(0x2), board = sprite(0x10 | 0x4);
  particleSetGravity(screen, 10);
  tick(0.5f, 0.5f);
  EXPECT_FLOAT_EQ(0.5f, particleGetBurst(screen)->elapsed);
  EXPECT_FLOAT_EQ(0.25f, particleGetBurst(board)->elapsed);
  EXPECT_FLOAT_EQ(5.0f, particleGetBurst(screen)->particles[0].velocity.y);
  // Another 1.5 s brings the screen burst to its 2 s life and frees it; the board burst is only at
  // 1.0 s.
  tick(1.5f, 0.5f);
  EXPECT_EQ(PARTICLE_KIND_FREE, particleGetBurst(screen)->kind);
  EXPECT_NE(PARTICLE_KIND_FREE, particleGetBurst(board)->kind);
}

TEST_F(ParticleTest, FadeAndScaleAsDrawn) {
  struct Case {
    // fadePoint is a share of the 2 s life, elapsed is seconds, alpha the expected share of the
    // colour's 0.8 and side the quad's drawn width.
    float fadePoint, elapsed, alpha, side;
  } cases[] = {
      {0.25f, 0.5f, 1.0f, 10 + 20 * (1 - 0.75f * 0.75f)},
      {0.25f, 1.25f, 0.5f, 10 + 20 * (1 - 0.375f * 0.375f)},
      {0.25f, 0.25f, 0.5f, 10 + 20 * (1 - 0.875f * 0.875f)},
      {0.0f, 1.0f, 0.5f, 25},
      {0.0f, 0.0f, 1.0f, 10},
  };
  // Alpha rises up to fadePoint and falls after it, and the side eases from 10 to 30 as 10 + 20 (1
  // - (1 - p)^2) for life share p. At 1.25 s, p = 0.625: alpha (1 - 0.625) / 0.75 = 0.5, side 10 +
  // 20 (1 - 0.375^2), about 27.2; with fadePoint 0 a new burst is fully opaque.
  for (const Case& c : cases) {
    particleClearAll();
    const vec4 colour(1, 1, 1, 0.8f);
    const int id = particleNewSpriteRotating(1, &ORIGIN, 2.0f, 10, 30, &colour, 2, 0, 0);
    particleSetFade(id, c.fadePoint);
    if (c.elapsed > 0) tick(c.elapsed);
    std::vector<std::vector<DrawnQuad>> bursts = draw(false, 0);
    ASSERT_EQ(1u, bursts.size());
    ASSERT_EQ(1u, bursts[0].size());
    const DrawnQuad& q = bursts[0][0];
    EXPECT_NEAR(0.8f * c.alpha, q.alpha, 1e-5f) << c.fadePoint << " at " << c.elapsed;
    EXPECT_NEAR(c.side, q.x[1] - q.x[0], 1e-4f) << c.fadePoint << " at " << c.elapsed;
    // The quad stays centred on ORIGIN as it grows.
    EXPECT_NEAR(100 - c.side / 2, q.x[0], 1e-4f);
  }
  // A burst aged its whole 2 s life is not drawn at all.
  particleClearAll();
  const int id = sprite(0x2, 2.0f);
  particleSetFade(id, 0.25f);
  tick(2.0f);
  EXPECT_TRUE(draw(false, 0).empty());
}

TEST_F(ParticleTest, LayerMasksAndPasses) {
  // Two bursts per pass: flag 0x10 puts a burst in the board pass, and a nonzero mask keeps only
  // bursts sharing a bit with it, so mask 0x2 finds none on the board.
  sprite(0x2);
  sprite(0x8);
  sprite(0x10 | 0x8);
  sprite(0x10 | 0x4);
  struct Case {
    bool board;
    uint32_t mask;
    size_t bursts;
  } cases[] = {{false, 0, 2}, {false, 0x2, 1}, {false, 0x8, 1}, {true, 0, 2}, {true, 0x8, 1}, {true, 0x2, 0}};
  for (const Case& c : cases) EXPECT_EQ(c.bursts, draw(c.board, c.mask).size()) << c.board << " " << c.mask;
}

TEST_F(ParticleTest, TurningSpritesAndOffsets) {
  // Rotation arguments 90 and 180 start the sprite at pi/2 and turn it another pi/2 in 0.5 s,
  // reaching pi.
  particleNewSpriteRotating(1, &ORIGIN, 4.0f, 10, 10, &WHITE, 2, 90, 180);
  EXPECT_FLOAT_EQ(PI / 2, g_particleBursts[0].particles[0].rotation);
  tick(0.5f);
  EXPECT_NEAR(PI, g_particleBursts[0].particles[0].rotation, 1e-5f);
  rlRecordClear();
  particleLayerRender(false, 0, 10, 20, 2, 3);
  std::vector<std::vector<DrawnQuad>> bursts = drawnBursts();
  ASSERT_EQ(1u, bursts.size());
  // Centre (100 x 2 + 10, 100 x 3 + 20); corner offsets (h, h) turned by the
  // rotation, + pi/2, + 3 pi/2 and + pi; h = 10 x 2 / 2.
  const DrawnQuad& q = bursts[0][0];
  const float turns[4] = {0, PI / 2, 3 * PI / 2, PI};
  for (int v = 0; v < 4; v++) {
    // Each corner's angle is the sprite's pi plus its turn; corner 0 gives x = 210 - 10 - 0 = 200
    // and y = 320 + 0 - 10 = 310.
    const float a = PI + turns[v];
    EXPECT_NEAR(210 + 10 * std::cos(a) - 10 * std::sin(a), q.x[v], 1e-3f) << v;
    EXPECT_NEAR(320 + 10 * std::sin(a) + 10 * std::cos(a), q.y[v], 1e-3f) << v;
  }
}

TEST_F(ParticleTest, DriftFollowsADragThatPassesNear) {
  // The spawn spread is measured against this 1000 by 500 target: x across the width starting 0.2
  // of it left of ORIGIN, y up to a quarter of the width above.
  rlGetDefaultRenderTarget()->setPixelSize(1000, 500);
  const int id = particleNewDrift(1, &ORIGIN, 10, 1, 1, 2, &WHITE, 2);
  particleBurst* b = particleGetBurst(id);
  EXPECT_FLOAT_EQ(0.25f, b->fadePoint);
  engineRandomReset();
  const float r1 = random01(), r2 = random01(), r3 = random01();
  EXPECT_NEAR((r1 - 0.2f) * 1000 + 100, b->particles[0].position.x, 1e-3f);
  EXPECT_NEAR(r2 * -250 + 100, b->particles[0].position.y, 1e-3f);
  EXPECT_NEAR(r3 * 0.8f + 0.2f, b->particles[0].rotation, 1e-5f);

  // Drawing alone moves drift particles: with a drag 50 units right of and above the particle and
  // a swipe to the right, the pass sets its velocity along the swipe, scaled by the particle's
  // rotation value q.
  g_touch.active = true;
  g_touch.dragging = true;
  g_touch.position = b->particles[0].position + vec2(50, -50);
  g_touch.swipeDirection = vec2(1, 0);
  const float q = b->particles[0].rotation;
  draw(false, 0);
  EXPECT_NEAR(q * 400 * 0.02f, b->particles[0].velocity.x, 1e-3f);
  EXPECT_NEAR(0, b->particles[0].velocity.y, 1e-5f);

  // With no drag, a particle at rest gets a downward velocity of 0.3 q + 0.7 of the base; the
  // velocity is zeroed first so the drag's push does not add in.
  g_touch.dragging = false;
  b->particles[0].velocity = vec2();
  draw(false, 0);
  EXPECT_NEAR((q * 0.3f + 0.7f) * 12 * 0.02f, b->particles[0].velocity.y, 1e-4f);
}

TEST_F(ParticleTest, ThePassRestoresTheRenderStateItFound) {
  const int id = sprite();
  const vec4 uv(0.25f, 0.5f, 0.75f, 1.0f);
  particleSetSecondTexture(id, 1, 5, &uv);
  // Blend mode 2 is set before the pass; the recording shows the pass switching to 3 and back to
  // 2, and after it the blend mode is 2 and the texture shader mode 1.
  rlSetBlendMode(2);
  rlRecordClear();
  particleLayerRender(false, 0, 0, 0, 1, 1);
  std::vector<int> blends;
  for (const rlRecordedCall& c : rlRecordGetCalls())
    if (c.kind == RL_REC_BLEND) blends.push_back(c.a[0]);
  EXPECT_EQ((std::vector<int>{3, 2}), blends);
  EXPECT_EQ(2, g_rl.blendMode);
  EXPECT_EQ(1, g_rl.textureShaderMode);
  std::vector<const rlRecordedCall*> draws;
  for (const rlRecordedCall& c : rlRecordGetCalls())
    if (c.kind == RL_REC_DRAW) draws.push_back(&c);
  ASSERT_EQ(1u, draws.size());
  // A second texture makes the draw use format 0x49 and shader mode 8, with 10 floats a vertex and
  // the second UV pair at floats 4 and 5, so the first vertex holds one corner of the second
  // rectangle and the fourth vertex, from float 30, the opposite one.
  EXPECT_EQ(0x49, draws[0]->vertexFormat);
  EXPECT_EQ(8, draws[0]->textureShaderMode);
  // The second set takes the corners of the second texture's rectangle.
  const std::vector<float>& v = draws[0]->vertices;
  EXPECT_FLOAT_EQ(0.25f, v[4]);
  EXPECT_FLOAT_EQ(0.5f, v[5]);
  EXPECT_FLOAT_EQ(0.75f, v[10 * 3 + 4]);
  EXPECT_FLOAT_EQ(1.0f, v[10 * 3 + 5]);
}

}  // namespace
