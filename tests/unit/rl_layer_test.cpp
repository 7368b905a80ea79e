// The render layer on the recording back end: vertex layouts and capacities, the
// sprite batch and what flushes it, managed contexts, the matrix, clip and scissor
// stacks, the frame, and the render-target records.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "recordrender.h"
#include "render/rl.h"
#include "render/rlgl.h"
#include "render/rlrecord.h"
#include "render/rlshadergl.h"
#include "testsupport.h"

namespace {

const vec4 WHITE(1, 1, 1, 1);
const vec4 UV(0, 0, 1, 1);
// Six texture definitions, one for each id registered in start(); only the third field, the name,
// differs between them.
rlTextureDef g_defs[6] = {
    {0, "tex", "a", 0x40, 0}, {0, "tex", "b", 0x40, 0}, {0, "tex", "c", 0x40, 0},
    {0, "tex", "d", 0x40, 0}, {0, "tex", "e", 0x40, 0}, {0, "tex", "f", 0x40, 0},
};

// Each test runs against the recording back end on an 800x600 surface, inside an open frame and
// render, with an empty call record. Tests therefore see only the calls they cause themselves.
class RenderLayer : public ::testing::Test {
 protected:
  void SetUp() override { start(false); }
  // Undoes every global choice that start() makes: it unsets the render layer, drops the back end
  // and turns the fixed-function override off. Tests that call TearDown themselves must call
  // start() again, because the fixture's own TearDown still runs afterwards.
  void TearDown() override {
    rlUnSetup();
    rlUseBackend(nullptr);
    rlForceFixedFunctionPath(false);
  }

  // The engine flags and render rotation are reset before setup, so the viewport, scissor and
  // clear calls that rlBeginRender makes come from a known state.
  void start(bool fixedPath) {
    g_engine.flags = ENGINE_FLAGS_INITIAL;
    g_engine.renderRotationType = 0;
    rlForceFixedFunctionPath(fixedPath);
    // The ASSERT only leaves start(), not the test; a failure here still stops the test because
    // gtest records the fatal failure.
    ASSERT_TRUE(testRecordRenderSetup(800, 600));
    for (int i = 0; i < 6; i++) {
      rlRegisterInstanceOfTextureID(i, &g_defs[i]);
      rlTexture* t = rlGetTexture(i);
      // The textures are marked loaded and GL-backed at 64x64 without uploading anything, so the
      // render calls treat them as drawable.
      t->internalFlags |= RL_TFINT_LOADED | RL_TFINT_GL_TEXTURE;
      t->width = t->height = 64;
    }
    rlBeginFrame();
    rlBeginRender();
    // The setup, frame and render calls above have been recorded; clearing here leaves the record
    // empty for the test body.
    rlRecordClear();
  }

  // Used by tests that need the fixed-function path (true) or a fresh layer; fixed-path tests
  // switch to it before they draw anything.
  void restart(bool fixedPath) {
    TearDown();
    start(fixedPath);
  }

  // The pointers point into the recorder's vector, so they stay valid only until the next recorded
  // call or clear.
  static std::vector<const rlRecordedCall*> draws() {
    std::vector<const rlRecordedCall*> out;
    for (const rlRecordedCall& c : rlRecordGetCalls())
      if (c.kind == RL_REC_DRAW) out.push_back(&c);
    return out;
  }

  // Index of the first recorded call of a kind, -1 when none.
  static int firstOf(int kind) {
    const std::vector<rlRecordedCall>& calls = rlRecordGetCalls();
    for (size_t i = 0; i < calls.size(); i++)
      if (calls[i].kind == kind) return (int)i;
    return -1;
  }

  // Draws a 20x20 quad at (x, y) through the sprite batch; with the defaults it lies well inside
  // the 800x600 scissor, so culling never drops it.
  static void quad(int texture, float x = 10, float y = 10) {
    rlRenderRectXY(rlGetTexture(texture), x, y, x + 20, y + 20, WHITE);
  }
};

// ---- primitives -----------------------------------------------------------------

TEST_F(RenderLayer, CapacityAndStrideFollowTheVertexFormat) {
  // The capacities in this table each equal 65,536 divided by the stride, rounded down (for
  // example 65,536 / 36 = 1820). A nonzero maxVertices lowers the capacity (4 gives 4) but never
  // raises it (5000 still gives 2048).
  struct Case {
    int format, maxVertices, capacity, stride, texSets;
  } cases[] = {
      {0x45, 0, 2048, 32, 1}, {0x46, 0, 1820, 36, 1}, {0x41, 0, 2730, 24, 0}, {0x49, 0, 1638, 40, 2},
      {0x4D, 0, 1638, 40, 2}, {0xC1, 0, 1365, 48, 3}, {0x41, 4, 4, 24, 0},    {0x45, 5000, 2048, 32, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    rlContext* ctx = rlStartContext();
    // rlBeginPrimitive returns how many vertices the context can take.
    EXPECT_EQ(rlBeginPrimitive(ctx, RL_PRIM_QUADS, c.maxVertices, c.format), c.capacity);
    EXPECT_EQ(ctx->stride, c.stride);
    EXPECT_EQ(ctx->numTexCoordSets, c.texSets);
    // Colour always comes last in the vertex.
    EXPECT_EQ((uint8_t*)ctx->colourStart - ctx->vertexData, c.stride - 16);
    rlEndPrimitive(ctx);
    rlEndContext(ctx);
  }
  EXPECT_TRUE(draws().empty()) << "a primitive with no vertex draws nothing";
}

// Six vertices form one whole quad plus two left over, and the leftovers get no indices. The
// single quad is emitted as a strip with its first and last index repeated (0,0,1,2,3,3), which
// lets quads in one draw be joined by degenerate triangles. Six strip indices give 6 - 2 = 4
// triangles, which is the count checked below.
TEST_F(RenderLayer, QuadsAreJoinedIntoOneStripAndPartialQuadsIgnored) {
  rlContext* ctx = rlStartContext();
  rlBeginPrimitive(ctx, RL_PRIM_QUADS, 0, 0x41);
  for (int i = 0; i < 6; i++) {
    rlVertex2f(ctx, (float)i, 0);
    rlColour4v(ctx, WHITE);
  }
  rlEndPrimitive(ctx);
  rlEndContext(ctx);
  ASSERT_EQ(draws().size(), 1u);
  const rlRecordedCall& d = *draws()[0];
  EXPECT_EQ(d.numVertices, 6);
  EXPECT_EQ(d.numIndices, 6);
  EXPECT_EQ(d.indices, (std::vector<uint16_t>{0, 0, 1, 2, 3, 3}));
  EXPECT_EQ(g_rl.numTriangles, 4);
}

// The vertex area is not what limits this primitive, so the refusal comes from the index count
// check made at rlEndPrimitive. The primitive is logged and dropped rather than drawn partly.
TEST_F(RenderLayer, QuadsThatWouldOverflowTheIndexAreaAreRefused) {
  logCapture log;
  rlContext* ctx = rlStartContext();
  // Position only: 8 bytes a vertex, so 4,096 vertices fit the vertex area but
  // their 6,144 indices do not fit the index area.
  ASSERT_GE(rlBeginPrimitive(ctx, RL_PRIM_QUADS, 0, RL_VF_POS2), 4096);
  for (int i = 0; i < 4096; i++) rlVertex2f(ctx, 0, 0);
  rlEndPrimitive(ctx);
  rlEndContext(ctx);
  EXPECT_TRUE(draws().empty());
  EXPECT_TRUE(log.contains("not drawn"));
}

// Each EXPECT_DEATH runs its block in a child process. The contexts and primitives left open there
// never reach the parent's state.
TEST_F(RenderLayer, ContextMisuseStopsWithTheMessages) {
  EXPECT_DEATH(
      {
        for (int i = 0; i < 5; i++) rlAllocUnusedContext();
      },
      "not enough rl contexts \\(currently 4\\)");
  EXPECT_DEATH(
      {
        rlContext* ctx = rlStartContext();
        rlBeginPrimitive(ctx, RL_PRIM_STRIP, 0, 0x41);
        rlBeginPrimitive(ctx, RL_PRIM_STRIP, 0, 0x41);
      },
      "Nesting rlBegin/end not allowed");
  EXPECT_DEATH(
      {
        rlContext* ctx = rlStartContext();
        rlBeginPrimitive(ctx, RL_PRIM_STRIP, 0, 0x41);
        rlEndPrimitive(ctx);
        rlEndPrimitive(ctx);
      },
      "Missing rlEnd");
  // With a limit of 2, the third rlVertex2f is the call that aborts; the rlEndPrimitive below is
  // never reached.
  EXPECT_DEATH(
      {
        rlContext* ctx = rlStartContext();
        rlBeginPrimitive(ctx, RL_PRIM_STRIP, 2, 0x41);
        for (int i = 0; i < 3; i++) {
          rlVertex2f(ctx, 0, 0);
          rlColour4v(ctx, WHITE);
        }
        rlEndPrimitive(ctx);
      },
      "Too many vertices \\(3\\) allowed 2");
}

// ---- sprite batch -----------------------------------------------------------------

TEST_F(RenderLayer, BatchHolds512QuadsPerDrawCall) {
  // 513 quads need two draws: 512 quads give 2048 vertices and 512 x 6 = 3072 indices, and the one
  // quad left over draws alone with 4 vertices.
  for (int i = 0; i < 513; i++) quad(0);
  rlFlushBatch();
  std::vector<const rlRecordedCall*> d = draws();
  ASSERT_EQ(d.size(), 2u);
  EXPECT_EQ(d[0]->numVertices, 2048);
  EXPECT_EQ(d[0]->numIndices, 3072);
  EXPECT_EQ(d[0]->vertexFormat, 0x45);
  EXPECT_EQ(d[1]->numVertices, 4);
  EXPECT_EQ(g_rl.batchQuadCount, 0);
}

// Quads are never reordered to group textures. Only neighbours that share a texture merge, so
// 0,1,1,0 gives three draws, and the middle one holds two quads (8 vertices).
TEST_F(RenderLayer, BatchKeepsDrawingOrderAcrossTextures) {
  quad(0);
  quad(1);
  quad(1);
  quad(0);
  rlFlushBatch();
  std::vector<const rlRecordedCall*> d = draws();
  ASSERT_EQ(d.size(), 3u);
  EXPECT_EQ(d[0]->boundTextureIds[0], 0);
  EXPECT_EQ(d[1]->boundTextureIds[0], 1);
  EXPECT_EQ(d[1]->numVertices, 8);
  EXPECT_EQ(d[2]->boundTextureIds[0], 0);
}

// The rectangle is (x0, y0, x1, y1) and the UV rectangle is laid out the same way. The corners are
// written (x0,y0), (x1,y0), (x0,y1), (x1,y1), and the four colours follow in that order.
TEST_F(RenderLayer, QuadVerticesAreWrittenInStripOrder) {
  rlRenderQuad(rlGetTexture(0), vec4(1, 2, 3, 4), vec4(0.1f, 0.2f, 0.3f, 0.4f), vec4(1, 0, 0, 1), vec4(0, 1, 0, 1),
               vec4(0, 0, 1, 1), vec4(1, 1, 1, 0));
  rlFlushBatch();
  ASSERT_EQ(draws().size(), 1u);
  const std::vector<float>& v = draws()[0]->vertices;
  // x, y, u, v, r, g, b, a per vertex
  const std::vector<float> expected = {1, 2, 0.1f, 0.2f, 1, 0, 0, 1, 3, 2, 0.3f, 0.2f, 0, 1, 0, 1,
                                       1, 4, 0.1f, 0.4f, 0, 0, 1, 1, 3, 4, 0.3f, 0.4f, 1, 1, 1, 0};
  EXPECT_EQ(v, expected);
}

// Each case batches one quad, clears the record, then makes one state change. The draw must be
// recorded before the change's own back-end call, and the batch must be empty afterwards. Drawing
// the batch after the change would apply the new state to quads queued under the old one.
TEST_F(RenderLayer, StateChangesFlushTheBatchFirst) {
  struct Case {
    const char* name;
    void (*change)();
    int kind;  // the back-end call the change makes (0: none)
  } cases[] = {
      {"blend", [] { rlSetBlendMode(2); }, RL_REC_BLEND},
      {"texture shader", [] { rlSetTextureShader(5); }, 0},
      {"filter", [] { rlSetTexFilter(0, false); }, RL_REC_FILTER},
      {"wrap", [] { rlSetTexWrap(0, true); }, RL_REC_WRAP},
      {"translate", [] { rlTranslate(1, 0, 0); }, RL_REC_LOAD_MATRIX},
      {"scissor", [] { rlSetScissorCoords(0, 0, 100, 100); }, RL_REC_SCISSOR},
      {"filled rectangle", [] { rlRenderFilledRect(0, 0, 5, 5, WHITE); }, RL_REC_BIND},
      {"texture on unit 1", [] { rlSetTexture(1, rlGetTexture(2)); }, RL_REC_BIND},
      {"depth test", [] { rlEnableDepthTest(1); }, RL_REC_DEPTH_TEST},
      {"depth write", [] { rlEnableDepthWrite(); }, RL_REC_DEPTH_WRITE},
      {"context", [] { rlEndContext(rlStartContext()); }, 0},
      {"end of rendering", [] { rlEndRender(); }, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    quad(0);
    // Clearing here means any draw found afterwards was caused by the change and not by quad().
    rlRecordClear();
    c.change();
    ASSERT_GE(firstOf(RL_REC_DRAW), 0);
    if (c.kind) {
      EXPECT_LT(firstOf(RL_REC_DRAW), firstOf(c.kind));
    }
    EXPECT_EQ(g_rl.batchQuadCount, 0);
  }
}

// Each change leaves the state effectively as it was. It must record no call and leave the queued
// quad in the batch. The flush at the end of each case empties the batch before the next case.
TEST_F(RenderLayer, UnchangedStateKeepsTheBatch) {
  struct Case {
    const char* name;
    void (*change)();
  } cases[] = {
      {"same texture", [] { rlSetTexture(0, rlGetTexture(0)); }},
      {"same texture shader", [] { rlSetTextureShader(g_rl.textureShaderMode); }},
      {"same scissor in whole units", [] { rlSetScissorCoords(0.4f, 0.2f, 800.9f, 600.5f); }},
      {"combine on the shader path", [] { rlSetTexCombine(0, 4); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    quad(0);
    rlRecordClear();
    c.change();
    EXPECT_TRUE(rlRecordGetCalls().empty());
    EXPECT_EQ(g_rl.batchQuadCount, 1);
    rlFlushBatch();
  }
}

// On the fixed path the combine mode is stored per texture unit and sent to the back end, after
// the pending batch is drawn. On the shader path, the case above shows the same call records
// nothing.
TEST_F(RenderLayer, CombineModesReachTheFixedPathOnly) {
  restart(true);
  quad(0);
  rlSetTexCombine(1, 6);
  EXPECT_EQ(g_rl.combineModes[1], 6);
  EXPECT_LT(firstOf(RL_REC_DRAW), firstOf(RL_REC_COMBINE));
}

// A quad wholly outside the scissor is dropped before its texture is bound. A quad that only
// touches the scissor's corner at (200,200) still counts as visible and is drawn.
TEST_F(RenderLayer, CullingUsesTheScissorAndTouchingCounts) {
  rlSetScissorCoords(100, 100, 200, 200);
  rlRecordClear();
  rlRenderRectXY(rlGetTexture(3), 0, 0, 50, 50, WHITE);  // outside
  EXPECT_TRUE(rlRecordGetCalls().empty()) << "an invisible quad binds nothing";
  rlRenderRectXY(rlGetTexture(3), 200, 200, 220, 220, WHITE);  // touches the corner
  rlFlushBatch();
  EXPECT_EQ(draws().size(), 1u);
}

TEST_F(RenderLayer, BlendModesSetTheTextureShaderMode) {
  // Indexed by blend mode: modes 0 and 1 reset the texture shader mode to 0, mode 2 sets 1 and
  // mode 3 sets 8. The shader mode 4 set before each blend change shows that the blend call
  // overwrites it.
  const int expected[4] = {0, 0, 1, 8};
  for (int mode = 0; mode < 4; mode++) {
    rlSetTextureShader(4);
    rlSetBlendMode(mode);
    EXPECT_EQ(g_rl.textureShaderMode, expected[mode]) << mode;
    EXPECT_EQ(g_rl.blendMode, mode);
  }
}

// Unit 2 has no texture, so the filter change only draws the pending batch and makes no filter
// call of its own.
TEST_F(RenderLayer, FilterWithNothingBoundOnlyFlushes) {
  rlSetTexture(2, nullptr);
  quad(0);
  rlRecordClear();
  rlSetTexFilter(2, false);
  EXPECT_EQ(rlRecordGetCalls().size(), 1u);
  EXPECT_EQ(rlRecordGetCalls()[0].kind, RL_REC_DRAW);
}

// The quad binds texture 4 and is batched, yet every vertex has alpha 0. With 8 floats per vertex,
// alpha is the float at offset 7.
TEST_F(RenderLayer, ZeroQuadBindsTheTextureAndShowsNothing) {
  rlRenderRectZero(rlGetTexture(4));
  EXPECT_EQ(g_rl.boundTextureIds[0], 4);
  rlFlushBatch();
  ASSERT_EQ(draws().size(), 1u);
  for (int i = 0; i < 4; i++) EXPECT_EQ(draws()[0]->vertices[i * 8 + 7], 0.0f) << "alpha of vertex " << i;
}

// Runs on the fixed path. The two-texture quad is drawn at once in its own draw, with a 40-byte
// (10-float) vertex that holds two UV sets.
TEST_F(RenderLayer, TwoTextureQuadBindsBothUnitsAndRestoresState) {
  restart(true);
  rlRenderUVTex2(rlGetTexture(0), 4, rlGetTexture(1), 7, 4, vec4(0, 0, 10, 10), UV, vec4(0, 0, 0.5f, 0.5f), WHITE);
  ASSERT_EQ(draws().size(), 1u);
  const rlRecordedCall& d = *draws()[0];
  EXPECT_EQ(d.vertexFormat, 0x49);
  EXPECT_EQ(d.textureShaderMode, 4);
  EXPECT_EQ(d.boundTextureIds[0], 0);
  EXPECT_EQ(d.boundTextureIds[1], 1);
  // Second vertex (top right): x, y, u0, v0, u1, v1
  EXPECT_EQ(d.vertices[10 + 2], 1.0f);
  EXPECT_EQ(d.vertices[10 + 4], 0.5f);
  // After the draw, unit 0's combine mode reads 2, unit 1 keeps the 7 passed in, and the texture
  // shader mode is back to 0.
  EXPECT_EQ(g_rl.combineModes[0], 2);
  EXPECT_EQ(g_rl.combineModes[1], 7);
  EXPECT_EQ(g_rl.textureShaderMode, 0);
}

// ---- managed primitives -------------------------------------------------------------

TEST_F(RenderLayer, ManagedContextsRotateWhenTexturesOutnumberThem) {
  // Five textures ask for managed contexts, but only four exist, so managedContextNum is capped at
  // 4.
  ASSERT_TRUE(rlBeginManagedPrimitive(5, RL_PRIM_QUADS, 0x45));
  EXPECT_EQ(g_rl.managedContextNum, 4);
  rlContext* first[5];
  for (int t = 0; t < 5; t++) {
    first[t] = rlManagedPrimitiveGetContext(rlGetTexture(t));
    rlAddQuad(first[t], 0, 0, 1, 1, 0, 0, 1, 1, 1, 1, 1, 1);
    rlManagedPrimitiveAdded(first[t]);
    if (t < 4) {
      EXPECT_TRUE(draws().empty());
    }
  }
  // E's first quad drew A's pending quads and took A's context.
  ASSERT_EQ(draws().size(), 1u);
  EXPECT_EQ(draws()[0]->boundTextureIds[0], 0);
  // The fifth texture got the first context back, after that context's quad was drawn; no other
  // draw happened while the first four filled.
  EXPECT_EQ(first[4], first[0]);
  // Back to B: its context still collects for it.
  EXPECT_EQ(rlManagedPrimitiveGetContext(rlGetTexture(1)), first[1]);
  rlEndManagedPrimitive();
  EXPECT_EQ(draws().size(), 5u);
  EXPECT_EQ(g_rl.managedContextNum, 0);
  // Ending the managed primitive draws what every context holds and frees them all; an index of -1
  // marks a free context.
  for (int i = 0; i < RL_MAX_CONTEXTS; i++) EXPECT_EQ(g_rl.contexts[i].index, -1);
}

// A managed context that reaches 512 quads (2048 vertices) is drawn and started again for the same
// texture, so 513 quads give draws of 2048 and 4 vertices.
TEST_F(RenderLayer, FullManagedContextIsDrawnAndReopened) {
  ASSERT_TRUE(rlBeginManagedPrimitive(1, RL_PRIM_QUADS, 0x45));
  for (int i = 0; i < 513; i++) {
    rlContext* ctx = rlManagedPrimitiveGetContext(rlGetTexture(0));
    rlAddQuad(ctx, 0, 0, 1, 1, 0, 0, 1, 1, 1, 1, 1, 1);
    rlManagedPrimitiveAdded(ctx);
  }
  rlEndManagedPrimitive();
  ASSERT_EQ(draws().size(), 2u);
  EXPECT_EQ(draws()[0]->numVertices, 2048);
  EXPECT_EQ(draws()[1]->numVertices, 4);
}

// With three of the four contexts held, a request for two fails and claims nothing, and
// managedContextNum stays 0.
TEST_F(RenderLayer, ManagedPrimitiveIsRefusedWhenContextsAreHeld) {
  rlContext* held[3];
  for (rlContext*& ctx : held) ctx = rlStartContext();
  EXPECT_FALSE(rlBeginManagedPrimitive(2, RL_PRIM_QUADS, 0x45));
  EXPECT_EQ(g_rl.managedContextNum, 0);
  for (rlContext* ctx : held) rlEndContext(ctx);
  // Whatever it took was given back.
  ASSERT_TRUE(rlBeginManagedPrimitive(4, RL_PRIM_QUADS, 0x45));
  rlEndManagedPrimitive();
}

// ---- matrices --------------------------------------------------------------------

TEST_F(RenderLayer, FrameProjectionMapsLogicalUnitsToPixels) {
  // At 400x300 logical on the 800x600 surface, each logical unit is two pixels. A new frame and
  // render pick up the size.
  rlGetDefaultRenderTarget()->setLogicalSize(400, 300, 0);
  rlBeginFrame();
  rlBeginRender();
  const matrix4* p = rlGetProjectionMatrix();
  // The projection maps logical (0,0) to clip (-1, 1) and (400,300) to (1, -1). Logical y grows
  // downward, while clip y grows upward.
  const vec3 corner = p->transformPoint(vec3(400, 300, 0));
  EXPECT_NEAR(corner.x, 1.0f, 1e-5);
  EXPECT_NEAR(corner.y, -1.0f, 1e-5);
  const vec3 origin = p->transformPoint(vec3(0, 0, 0));
  EXPECT_NEAR(origin.x, -1.0f, 1e-5);
  EXPECT_NEAR(origin.y, 1.0f, 1e-5);
  EXPECT_EQ(g_rl.matrixStack[0].size(), 1u);
  // The model-view stack holds exactly its base entry, and popping that entry aborts.
  EXPECT_DEATH(rlPopMatrix(RL_MATRIX_MODELVIEW), "matrixStack");
}

TEST_F(RenderLayer, RotatedQuadTurnsClockwiseAboutItsCentre) {
  // The rectangle 100,100 to 140,120 has its centre at (120,110). Turned by 90 degrees, the right
  // edge's midpoint (140,110) maps to (120,130).
  rlRenderUVRotated(rlGetTexture(0), 100, 100, 140, 120, 0, 0, 1, 1, WHITE, 90);
  ASSERT_EQ(draws().size(), 1u) << "drawn on its own";
  const matrix4& mv = draws()[0]->modelView;
  const vec3 centre = mv.transformPoint(vec3(120, 110, 0));
  EXPECT_NEAR(centre.x, 120, 1e-3);
  EXPECT_NEAR(centre.y, 110, 1e-3);
  // The right edge's midpoint goes below the centre: clockwise with y down.
  const vec3 right = mv.transformPoint(vec3(140, 110, 0));
  EXPECT_NEAR(right.x, 120, 1e-3);
  EXPECT_NEAR(right.y, 130, 1e-3);
  EXPECT_EQ(g_rl.matrixStack[0].size(), 1u);
  quad(0);
  rlFlushBatch();
  // A later batched quad is drawn with no translation left over in the model-view matrix.
  EXPECT_NEAR(draws().back()->modelView.m[12], 0.0f, 1e-6) << "the push was popped";
}

// ---- clip and scissor --------------------------------------------------------------

TEST_F(RenderLayer, ScissorIsClampedIntoTheClipRectangleAndScaledToPixels) {
  // The clip rectangle 50..150 holds the scissor. The x range 0..300 is clamped to 50..150, while
  // y 100..120 already fits. At two pixels a unit, the back end receives 100, 200, 300, 240.
  rlGetDefaultRenderTarget()->setLogicalSize(400, 300, 0);  // 2 pixels per unit
  rlBeginFrame();
  rlBeginRender();
  rlPushClipRect(50, 50, 150, 150);
  rlRecordClear();
  rlSetScissorCoords(0, 100, 300, 120);
  EXPECT_EQ(g_rl.scissorRect.x, 50);
  EXPECT_EQ(g_rl.scissorRect.z, 150);
  ASSERT_EQ(rlRecordGetCalls().size(), 1u);
  const rlRecordedCall& s = rlRecordGetCalls()[0];
  EXPECT_EQ(s.f[0], 100);
  EXPECT_EQ(s.f[1], 200);
  EXPECT_EQ(s.f[2], 300);
  EXPECT_EQ(s.f[3], 240);
  // A nested clip rectangle is clamped into the one below it.
  rlPushClipRect(0, 0, 100, 100);
  EXPECT_EQ(g_rl.clipRects.top().x, 50);
  EXPECT_EQ(g_rl.clipRects.top().z, 100);
  rlPopClipRect();
  rlPopClipRect();
}

// A saved scissor comes back unchanged after an intermediate change, and restoring it removes it
// from the saved stack.
TEST_F(RenderLayer, SavedScissorIsRestored) {
  rlSetScissorCoords(10, 10, 20, 20);
  rlSaveScissor();
  rlSetScissorCoords(0, 0, 5, 5);
  rlRestoreScissor();
  EXPECT_EQ(g_rl.scissorRect.z, 20);
  EXPECT_EQ(g_rl.savedScissors.size(), 0);
}

TEST_F(RenderLayer, GlScissorBoxFollowsTheRenderRotation) {
  struct Case {
    int rotation;
    int box[4];
  } cases[] = {
      {0, {10, 380, 100, 200}},
      {2, {10, 380, 100, 200}},
      {1, {20, 10, 200, 100}},
      {3, {380, 690, 200, 100}},
  };
  // Traced for the rectangle 10,20 to 110,220 on 800x600. With rotation 0 or 2, x = 10, y = 600 -
  // 220 = 380, and the width and height are 100 and 200. Rotation 1 swaps the axes, giving (20,
  // 10, 200, 100). Rotation 3 gives x = 600 - 220 = 380 and y = 800 - 110 = 690, again with the
  // size swapped.
  for (const Case& c : cases) {
    int box[4];
    rlScissorBoxForRotation(c.rotation, 10, 20, 110, 220, 800, 600, box);
    for (int i = 0; i < 4; i++) EXPECT_EQ(box[i], c.box[i]) << "rotation " << c.rotation << " value " << i;
  }
}

// ---- frame ------------------------------------------------------------------------

TEST_F(RenderLayer, FrameBeginSetsViewportScissorAndClears) {
  struct Case {
    uint32_t flags;
    int colour, depth;
  } cases[] = {{ENGINE_FLAGS_INITIAL, 1, 1}, {ENGINE_FLAG_CLEAR_COLOUR, 1, 0}, {0, 0, 0}};
  for (const Case& c : cases) {
    g_engine.flags = c.flags;
    // The fixture already began a render, so it is ended before each case begins a new frame and
    // render under that case's flags.
    rlEndRender();
    rlBeginFrame();
    rlRecordClear();
    rlBeginRender();
    const std::vector<rlRecordedCall>& calls = rlRecordGetCalls();
    const rlRecordedCall& viewport = calls[firstOf(RL_REC_VIEWPORT)];
    EXPECT_EQ(viewport.a[2], 800);
    EXPECT_EQ(viewport.a[3], 600);
    EXPECT_EQ(calls[firstOf(RL_REC_SCISSOR)].f[2], 800);
    // a[0] and a[1] are the colour and depth clear choices that each flag set is expected to
    // produce.
    const rlRecordedCall& clear = calls[firstOf(RL_REC_CLEAR)];
    EXPECT_EQ(clear.a[0], c.colour);
    EXPECT_EQ(clear.a[1], c.depth);
  }
}

TEST_F(RenderLayer, DepthOperationsNeedADepthBuffer) {
  TearDown();
  // The context is made without the second capability, so rlDepthAvailable is false. None of the
  // depth calls below may reach the back end.
  rlRecordSetContextResult(true, false);
  rlUseBackend(rlGetRecordBackend());
  rlInit();
  ASSERT_TRUE(rlSetup());
  rlRecordClear();
  EXPECT_FALSE(rlDepthAvailable());
  rlEnableDepthTest(1);
  rlEnableDepthWrite();
  EXPECT_FALSE(rlDisableDepthTest());
  EXPECT_TRUE(rlRecordGetCalls().empty());
  // The recorder's context result is restored so that later tests start with the default
  // capabilities.
  rlRecordSetContextResult(true, true);
}

// Setup is tried twice: once with the back end's init failing, and once with context creation
// failing. Only the second failure is checked for its log message.
TEST_F(RenderLayer, SetupFailsWhenTheBackEndCannotStart) {
  TearDown();
  logCapture log;
  rlUseBackend(rlGetRecordBackend());
  rlInit();
  rlRecordSetInitResult(false);
  EXPECT_FALSE(rlSetup());
  rlRecordSetInitResult(true);
  rlRecordSetContextResult(false, true);
  rlInit();
  EXPECT_FALSE(rlSetup());
  rlRecordSetContextResult(true, true);
  EXPECT_TRUE(log.contains("Failed to create the graphics context"));
  // TearDown already ran at the top, so start() rebuilds the fixture state that the fixture's own
  // TearDown expects.
  start(false);
}

// No back end is chosen before setup, and in this test binary rlSetup falls back to the recorder.
TEST_F(RenderLayer, WithoutAWindowSetupPicksTheRecorder) {
  TearDown();
  rlInit();
  ASSERT_TRUE(rlSetup());
  EXPECT_EQ(rlGetBackend(), rlGetRecordBackend());
  rlUnSetup();
  start(false);
}

// ---- shader manager (no GL needed) ---------------------------------------------------

TEST(ShaderManager, ProgramForModeAndFormat) {
  // The program depends on both the mode and the vertex format (mode 0 gives 0 with 0x45 and 1
  // with 0x46). Modes -1 and 13 have no program and return -1.
  struct Case {
    int mode, format, program;
  } cases[] = {{0, 0x45, 0}, {1, 0x41, 0}, {8, 0x45, 0}, {8, 0x46, 1}, {0, 0x46, 1}, {2, 0x45, 2},
               {4, 0x49, 4}, {7, 0xC1, 7}, {9, 0x45, 8}, {12, 0x45, 11}, {13, 0x45, -1}, {-1, 0x45, -1}};
  for (const Case& c : cases)
    EXPECT_EQ(rlGetShaderManager()->findProgramForMode(c.mode, c.format), c.program) << c.mode << " " << c.format;
}

// Index 0 is skipped; every other uniform must start with the type its definition declares.
TEST(ShaderManager, UniformValuesStartWithTheirDeclaredType) {
  for (int u = 1; u < RL_NUM_SHADER_UNIFORMS; u++)
    EXPECT_EQ(rlGetShaderManager()->getUniformVar(u)->getType(), shaderUniformDefs_[u].getType()) << u;
}

// ---- render targets ----------------------------------------------------------------

TEST_F(RenderLayer, RenderTargetScales) {
  // 960x640 pixels for 480x320 logical units gives 0.5 logical per pixel and 2 pixels per logical
  // unit. Rotation 1 on a 640x960 surface pairs the axes crosswise, keeps 0.5 on both and reports
  // 90 degrees. setLogicalScale(2,2) on 100x50 gives 200x100 logical units and rotation 0.
  rlRenderTarget t{};
  t.setPixelSize(960, 640);
  t.setLogicalSize(480, 320, 0);
  EXPECT_FLOAT_EQ(t.logicalPerPixelX, 0.5f);
  EXPECT_FLOAT_EQ(t.pixelsPerLogicalY, 2.0f);
  t.setPixelSize(640, 960);
  t.setLogicalSize(480, 320, 1);
  EXPECT_FLOAT_EQ(t.logicalPerPixelX, 0.5f);
  EXPECT_FLOAT_EQ(t.logicalPerPixelY, 0.5f);
  EXPECT_FLOAT_EQ(t.getRotationDegrees(), 90.0f);
  t.setPixelSize(100, 50);
  t.setLogicalScale(2, 2);
  EXPECT_FLOAT_EQ(t.getLogicalWidth(), 200);
  EXPECT_FLOAT_EQ(t.getLogicalHeight(), 100);
  EXPECT_EQ(t.rotation, 0);
}

TEST_F(RenderLayer, OffscreenTargetGetsPowerOfTwoBufferAndFlippedUV) {
  rlRenderTarget* t = rlNewRenderTarget(300, 200, false);
  ASSERT_NE(t, nullptr);
  // 300x200 is rounded up to the next power of two on each axis, 512x256.
  EXPECT_EQ(t->bufferWidth, 512);
  EXPECT_EQ(t->bufferHeight, 256);
  const vec4 uv = t->getUVRect(vec4(0, 0, 1, 1));
  EXPECT_FLOAT_EQ(uv.x, 0);
  // The full UV rectangle maps to the used part of the buffer, with v flipped. v = 200/256 =
  // 0.78125 at the top and 0 at the bottom, and u runs to 300/512 = 0.5859375.
  EXPECT_FLOAT_EQ(uv.y, 0.78125f);
  EXPECT_FLOAT_EQ(uv.z, 0.5859375f);
  EXPECT_FLOAT_EQ(uv.w, 0);
  EXPECT_NE(rlReserveRenderTarget(0), nullptr);
  EXPECT_NE(rlReserveRenderTarget(0), nullptr);
  // Together with the default target and the target made above, two more reservations fill all
  // four records, so the third reservation returns null.
  EXPECT_EQ(rlReserveRenderTarget(0), nullptr) << "four records in all";
}

TEST_F(RenderLayer, FailedOffscreenTargetReleasesItsRecord) {
  restart(true);  // no off-screen targets on the fixed path
  EXPECT_EQ(rlNewRenderTarget(64, 64, false), nullptr);
  int used = 0;
  for (const rlRenderTarget& t : g_rl.renderTargets) used += t.used ? 1 : 0;
  // After the failed creation only one record is in use, so the attempt left no record claimed.
  EXPECT_EQ(used, 1);
}

}  // namespace
