/*
 * Batches 2D drawing into vertex contexts taken from a fixed pool and hands each finished
 * primitive to the back end in g_rl, which holds the matrix stacks, scissor and clip rectangles,
 * render targets and cached texture state. Textured quads gather in one batch context. Calls that
 * change state the batch depends on, such as texture, matrix, scissor or blend, call rlFlushBatch
 * first so queued quads draw under the old state. Managed primitives spread quads over one to four
 * contexts keyed by texture. rlInit runs first, rlSetup starts the real back end, and each frame
 * runs rlBeginFrame, rlBeginRender, the draws, then rlEndRender.
 */
#include "render/rl.h"

#include <cmath>
#include <cstring>

#include "base/debug.h"
#include "engine/engine.h"
#include "render/rldecode.h"
#include "render/rlgl.h"
#include "render/rlshadergl.h"
#include "ui/debugtext.h"

// Zero before the entry point; rlInit gives it its starting state.
rlGlobals g_rl;

static const vec4 RL_COLOUR_CLEAR(0.0f, 0.0f, 0.0f, 0.0f);
static const vec4 RL_COLOUR_BLACK(0.0f, 0.0f, 0.0f, 1.0f);
// UV rectangle covering the whole texture, from u1, v1 = 0 to u2, v2 = 1.
static const vec4 RL_UV_FULL(0.0f, 0.0f, 1.0f, 1.0f);

// =============================================================================
// Contexts and primitives
// =============================================================================

static rlContext* rlTakeFreeContext() {
  // An index of -1 marks a free context, and claiming one stores its own slot number there. The
  // managed fields are reset here rather than on release. When every context is taken this returns
  // null without asserting, so rlBeginManagedPrimitive can back off.
  for (int i = 0; i < RL_MAX_CONTEXTS; i++) {
    rlContext* ctx = &g_rl.contexts[i];
    if (ctx->index != -1) continue;
    ctx->index = i;
    ctx->nesting = 0;
    ctx->managed = false;
    ctx->managedTextureId = -1;
    ctx->managedQuadsLeft = 0;
    return ctx;
  }
  return nullptr;
}

rlContext* rlAllocUnusedContext() {
  rlContext* ctx = rlTakeFreeContext();
  // Exhaustion is reported through the engine assert, and the null is still returned to the
  // caller.
  if (!ctx) ENGINE_ASSERT_MSG(0, engineFormat("Error: not enough rl contexts (currently %d)\n", RL_MAX_CONTEXTS));
  return ctx;
}

rlContext* rlStartContext() {
  // Queued batch quads are drawn before the new primitive, so drawing order matches call order.
  rlFlushBatch();
  return rlAllocUnusedContext();
}

// Null is ignored. Only the free marker, nesting and managed flag are reset; the other fields are
// reset when the context is next claimed.
void rlEndContext(rlContext* ctx) {
  if (!ctx) return;
  ctx->index = -1;
  ctx->nesting = 0;
  ctx->managed = false;
}

// Lays out one interleaved vertex: position first, then each texture set, then colour. For
// RL_VF_POS2 | RL_VF_TEX1 | RL_VF_COLOUR the texture set starts at float 2, colour at float 4, and
// the stride is 4 * (2 + 2 + 4) = 32 bytes. Returns how many vertices fit: RL_VERTEX_DATA_SIZE /
// stride, lowered to maxVertices when that is positive and smaller.
int rlBeginPrimitive(rlContext* ctx, int primitiveType, int maxVertices, int vertexFormat, int /*reserved*/) {
  // Nesting rises before the check, so rlEndPrimitive can still balance it after a reported double
  // begin.
  ctx->nesting++;
  if (ctx->nesting > 1) ENGINE_ASSERT_MSG(0, "Nesting rlBegin/end not allowed\n");
  ctx->vertexFormat = vertexFormat;
  ctx->primitiveType = primitiveType;
  ctx->numTexCoordSets = 0;
  ctx->posStart = ctx->posWrite = nullptr;
  ctx->colourStart = ctx->colourWrite = nullptr;
  for (int i = 0; i < 4; i++) ctx->texCoordStart[i] = ctx->texCoordWrite[i] = nullptr;
  ctx->posParams = ctx->texCoordParams = ctx->colourParams = 0;
  ctx->numIndices = 0;
  if (vertexFormat == 0) ENGINE_ASSERT_MSG(0, "Error: vertexFormat undefined\n");

  if (vertexFormat & RL_VF_POS2) ctx->posParams = 2;
  // When both position flags are set, three components win.
  if (vertexFormat & RL_VF_POS3) ctx->posParams = 3;
  const bool anyTex = (vertexFormat & (RL_VF_TEX1 | RL_VF_TEX2 | RL_VF_TEX3)) != 0;
  if (anyTex) ctx->texCoordParams = 2;
  if (vertexFormat & RL_VF_COLOUR) ctx->colourParams = 4;
  ENGINE_ASSERT(ctx->posParams > 0);

  float* base = reinterpret_cast<float*>(ctx->vertexData);
  int offset = 0;
  ctx->posStart = ctx->posWrite = base + offset;
  offset += ctx->posParams;
  // Texture sets are cumulative: TEX2 alone still gives two sets, and TEX3 gives three, each two
  // floats wide.
  const bool sets[3] = {anyTex, (vertexFormat & (RL_VF_TEX2 | RL_VF_TEX3)) != 0, (vertexFormat & RL_VF_TEX3) != 0};
  for (int i = 0; i < 3; i++) {
    if (!sets[i]) continue;
    ctx->texCoordStart[i] = ctx->texCoordWrite[i] = base + offset;
    offset += ctx->texCoordParams;
    ctx->numTexCoordSets++;
  }
  if (ctx->colourParams) {
    ctx->colourStart = ctx->colourWrite = base + offset;
    offset += ctx->colourParams;
  }
  // Stride is in bytes at 4 bytes per float.
  ctx->stride = 4 * (ctx->posParams + ctx->texCoordParams * ctx->numTexCoordSets + ctx->colourParams);

  int capacity = RL_VERTEX_DATA_SIZE / ctx->stride;
  // A maxVertices of zero or less means as many as the vertex area holds.
  if (maxVertices > 0 && maxVertices < capacity) capacity = maxVertices;
  ctx->numVerticesAllowed = capacity;
  return capacity;
}

void rlEndPrimitive(rlContext* ctx) {
  // An end without a matching begin is reported. The back end then draws what the context holds.
  if (ctx->nesting < 1) ENGINE_ASSERT_MSG(0, "Missing rlEnd\n");
  ctx->nesting--;
  g_rl.backend->endPrimitive(ctx);
}

int rlPreparePrimitive(rlContext* ctx) {
  // The vertex count comes from how far the position write pointer has moved, in strides. For
  // example, 128 bytes at a 32-byte stride gives 4 vertices.
  const int numVertices =
      (int)((reinterpret_cast<uint8_t*>(ctx->posWrite) - reinterpret_cast<uint8_t*>(ctx->posStart)) / ctx->stride);
  // Nothing written, or an unknown primitive type below, returns 0, and the draw statistics stay
  // unchanged.
  if (numVertices < 1) return 0;
  ENGINE_ASSERT_MSG(numVertices <= ctx->numVerticesAllowed,
                    engineFormat("Error: Too many vertices (%d) allowed %d", numVertices, ctx->numVerticesAllowed));
  int triangles = 0;
  switch (ctx->primitiveType) {
    case RL_PRIM_STRIP:
      triangles = numVertices - 2;
      break;
    case RL_PRIM_TRIANGLES:
      triangles = numVertices / 3;
      break;
    // Each quad becomes six indices v, v, v+1, v+2, v+3, v+3, for example 4, 4, 5, 6, 7, 7 for the
    // second quad. The repeated first and last indices make zero-area triangles that join the
    // quads into one strip. That is why triangles are counted as for a strip and why vertices must
    // arrive top-left, top-right, bottom-left, bottom-right.
    case RL_PRIM_QUADS: {
      const int quads = numVertices / 4;
      // A format without colour holds more vertices than the index area can join.
      if (quads * 6 > RL_MAX_INDICES) {
        engineLog("Error: quads primitive of %d vertices needs %d indices, only %d fit; not drawn\n", numVertices,
                  quads * 6, RL_MAX_INDICES);
        return 0;
      }
      // Indices are 16 bit, so every referenced vertex must stay below RL_MAX_INDEXED_VERTICES.
      ENGINE_ASSERT(numVertices <= RL_MAX_INDEXED_VERTICES);
      uint16_t* out = ctx->indices;
      for (int q = 0; q < quads; q++) {
        const uint16_t v = (uint16_t)(q * 4);
        out[0] = v;
        out[1] = v;
        out[2] = (uint16_t)(v + 1);
        out[3] = (uint16_t)(v + 2);
        out[4] = (uint16_t)(v + 3);
        out[5] = (uint16_t)(v + 3);
        out += 6;
      }
      ctx->numIndices = quads * 6;
      triangles = numVertices - 2;
      break;
    }
    default:
      return 0;
  }
  // These totals are zeroed by rlBeginFrame and so cover one frame.
  g_rl.numDrawCalls++;
  g_rl.numVertices += numVertices;
  g_rl.numTriangles += triangles;
  return numVertices;
}

// Writes corners in the strip order the quad indices expect: top-left, top-right, bottom-left,
// bottom-right. Each vertex writes texture set 0 and a colour, so the context must have been begun
// with a format holding both.
void rlAddQuad(rlContext* ctx, float x1, float y1, float x2, float y2, float u1, float v1, float u2, float v2, float r,
               float g, float b, float a) {
  rlVertex2f(ctx, x1, y1);
  rlTexCoord2f(ctx, 0, u1, v1);
  rlColour4f(ctx, r, g, b, a);
  rlVertex2f(ctx, x2, y1);
  rlTexCoord2f(ctx, 0, u2, v1);
  rlColour4f(ctx, r, g, b, a);
  rlVertex2f(ctx, x1, y2);
  rlTexCoord2f(ctx, 0, u1, v2);
  rlColour4f(ctx, r, g, b, a);
  rlVertex2f(ctx, x2, y2);
  rlTexCoord2f(ctx, 0, u2, v2);
  rlColour4f(ctx, r, g, b, a);
}

// =============================================================================
// Managed primitives
// =============================================================================

static void rlManagedDrawPending(rlContext* ctx) {
  // Only a context with an open primitive has quads to draw. Its own texture is bound to unit 0
  // first so the pending quads draw with it.
  if (ctx->nesting < 1) return;
  rlSetTexture(0, rlGetTexture(ctx->managedTextureId));
  rlEndPrimitive(ctx);
}

static void rlManagedOpen(rlContext* ctx) {
  // Opens with no caller limit, so the quad budget is the full capacity split by four. For
  // example, a capacity of 100 vertices gives 25 quads.
  const int capacity = rlBeginPrimitive(ctx, g_rl.managedPrimitiveType, 0, g_rl.managedVertexFormat);
  ctx->managedQuadsLeft = capacity / 4;
}

bool rlBeginManagedPrimitive(int numContexts, int primitiveType, int vertexFormat, int /*reserved*/) {
  // The batch is drawn before the managed contexts take over. Only one managed session may be open
  // at a time.
  rlFlushBatch();
  ENGINE_ASSERT(g_rl.managedContextNum == 0);
  // Counts above 3 become 4 and counts below 1 become 1, so between one and four contexts are
  // used.
  if (numContexts > 3) numContexts = 4;
  if (numContexts < 1) numContexts = 1;
  // Text drawn while a caller holds contexts must not stop the program: without
  // enough free contexts the primitive is refused and what was taken goes back.
  for (int i = 0; i < numContexts; i++) {
    rlContext* ctx = rlTakeFreeContext();
    if (!ctx) {
      for (int j = 0; j < i; j++) rlEndContext(g_rl.managedContexts[j]);
      g_rl.managedContextNum = 0;
      return false;
    }
    ctx->managed = true;
    g_rl.managedContexts[i] = ctx;
  }
  // Contexts are only claimed here; each opens its primitive when first handed a texture in
  // rlManagedPrimitiveGetContext.
  g_rl.managedContextNum = numContexts;
  g_rl.managedPrimitiveType = primitiveType;
  g_rl.managedVertexFormat = vertexFormat;
  g_rl.managedNext = 0;
  g_rl.managedLast = nullptr;
  return true;
}

// Finds a context for the texture in three steps: the last returned context if its texture
// matches, then any open context with that texture, then the context at managedNext. That last
// context has its pending quads drawn, is given the new texture, reopened, and the cursor advances
// round-robin. With two contexts and textures A, B, C in turn, C takes A's context. A null texture
// is keyed as id -1.
rlContext* rlManagedPrimitiveGetContext(rlTexture* texture) {
  const int id = texture ? texture->id : -1;
  if (g_rl.managedLast && g_rl.managedLast->managedTextureId == id) return g_rl.managedLast;
  for (int i = 0; i < g_rl.managedContextNum; i++) {
    rlContext* ctx = g_rl.managedContexts[i];
    if (ctx->managedTextureId == id && ctx->nesting > 0) {
      g_rl.managedLast = ctx;
      return ctx;
    }
  }
  rlContext* ctx = g_rl.managedContexts[g_rl.managedNext];
  g_rl.managedLast = ctx;
  rlManagedDrawPending(ctx);
  ctx->managedTextureId = id;
  rlManagedOpen(ctx);
  g_rl.managedNext = (g_rl.managedNext + 1) % g_rl.managedContextNum;
  return ctx;
}

// The caller reports each quad it adds. When the budget reaches zero the full primitive is drawn
// and a fresh one opened on the same context and texture, so a context never holds more quads than
// its capacity allows.
void rlManagedPrimitiveAdded(rlContext* ctx) {
  ENGINE_ASSERT(ctx && ctx->managed);
  ctx->managedQuadsLeft--;
  if (ctx->managedQuadsLeft > 0) return;
  rlManagedDrawPending(ctx);
  rlManagedOpen(ctx);
}

void rlEndManagedPrimitive() {
  // Each context draws what it still holds before it goes back to the pool, so quads added since
  // the last refill are not lost.
  for (int i = 0; i < g_rl.managedContextNum; i++) {
    rlContext* ctx = g_rl.managedContexts[i];
    rlManagedDrawPending(ctx);
    rlEndContext(ctx);
    g_rl.managedContexts[i] = nullptr;
  }
  g_rl.managedContextNum = 0;
  g_rl.managedLast = nullptr;
}

// =============================================================================
// Matrices
// =============================================================================

void rlMatrixMode(int mode) { g_rl.matrixMode = mode; }

// Each mode's stack is cut back to a single identity matrix. The back end is not told here;
// rlBeginRender calls rlMatrixUpdate after this.
void rlResetMatrices() {
  const matrix4 identMatrix;
  for (int mode = 0; mode < RL_NUM_MATRIX_MODES; mode++) {
    g_rl.matrixStack[mode].clear();
    g_rl.matrixStack[mode].push_back(identMatrix);
  }
}

// Duplicates the top so later changes affect only the copy. The back end needs no update because
// the top matrix is unchanged.
void rlPushMatrix(int mode) {
  std::vector<matrix4>& stack = g_rl.matrixStack[mode];
  stack.push_back(stack.back());
}

void rlPushMatrixCurrent() { rlPushMatrix(g_rl.matrixMode); }

void rlPopMatrix(int mode) {
  std::vector<matrix4>& stack = g_rl.matrixStack[mode];
  // The restored top is loaded through rlMatrixUpdate, which also flushes quads batched under the
  // popped matrix.
  stack.pop_back();
  // The last matrix must stay: every draw reads the top.
  ENGINE_ASSERT(!g_rl.matrixStack[mode].empty());
  rlMatrixUpdate(mode);
}

void rlPopMatrixCurrent() { rlPopMatrix(g_rl.matrixMode); }

// Top of the current mode's stack. The load and transform calls below change it in place and then
// call rlMatrixUpdate.
static matrix4& rlTop() { return g_rl.matrixStack[g_rl.matrixMode].back(); }

void rlLoadIdentity() {
  rlTop() = matrix4();
  rlMatrixUpdate(g_rl.matrixMode);
}

void rlLoadMatrix(const matrix4& matrix) {
  rlTop() = matrix;
  rlMatrixUpdate(g_rl.matrixMode);
}

matrix4 rlGetMatrix(int mode) { return g_rl.matrixStack[mode].back(); }
const matrix4* rlGetProjectionMatrix() { return &g_rl.projectionMatrix; }
const matrix4* rlGetMVPMatrix() { return &g_rl.mvpMatrix; }

void rlTranslate(float x, float y, float z) {
  rlTop().translate(x, y, z);
  rlMatrixUpdate(g_rl.matrixMode);
}

void rlRotate(float degrees, float x, float y, float z) {
  rlTop().rotate(degrees, x, y, z);
  rlMatrixUpdate(g_rl.matrixMode);
}

void rlScale(float x, float y, float z) {
  rlTop().scale(x, y, z);
  rlMatrixUpdate(g_rl.matrixMode);
}

void rlOrtho(float left, float right, float bottom, float top, float nearZ, float farZ) {
  matrix4 projMtx;
  projMtx.setOrtho(left, right, bottom, top, nearZ, farZ);
  // The current top is multiplied by the new projection rather than replaced, so a prior
  // rlLoadIdentity is needed for a plain projection.
  rlTop() = rlTop() * projMtx;
  rlMatrixUpdate(g_rl.matrixMode);
}

void rlPerspective(float fovyDegrees, float aspect, float nearZ, float farZ) {
  matrix4 projMtx;
  projMtx.setPerspective(fovyDegrees, aspect, nearZ, farZ);
  rlTop() = rlTop() * projMtx;
  rlMatrixUpdate(g_rl.matrixMode);
}

void rlMatrixUpdate(int mode) {
  // Flushing first draws batched quads under the old matrix. The MVP is rebuilt from the
  // projection and modelview tops whatever mode changed, while g_rl.projectionMatrix is only set
  // by rlBeginRender.
  rlFlushBatch();
  g_rl.backend->loadMatrix(mode);
  g_rl.mvpMatrix = g_rl.matrixStack[RL_MATRIX_PROJECTION].back() * g_rl.matrixStack[RL_MATRIX_MODELVIEW].back();
}

// =============================================================================
// Clip and scissor
// =============================================================================

void rlRectStack::push(const vec4& rect) {
  // Overflow is reported, and the push is then dropped instead of writing past the array.
  ENGINE_ASSERT(this->stackSize < RL_RECT_STACK_SIZE);
  if (stackSize >= RL_RECT_STACK_SIZE) return;
  rects[stackSize++] = rect;
}

void rlRectStack::pop() {
  // An empty pop is reported and then ignored.
  ENGINE_ASSERT(this->stackSize > 0);
  if (stackSize <= 0) return;
  stackSize--;
}

const vec4& rlRectStack::top() const {
  // Only the assert guards an empty stack here; callers check size first.
  ENGINE_ASSERT(stackSize > 0);
  return rects[stackSize - 1];
}

static float rlClampf(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }

void rlSetScissorCoords(float x1, float y1, float x2, float y2) {
  // Comparing truncated ints skips redundant changes and their flushes, so 10.2 and 10.7 count as
  // the same edge. rlBeginRender sets scissorUnset to force the first call of a render through.
  const vec4& cur = g_rl.scissorRect;
  if (!g_rl.scissorUnset && (int)x1 == (int)cur.x && (int)y1 == (int)cur.y && (int)x2 == (int)cur.z &&
      (int)y2 == (int)cur.w)
    return;
  rlFlushBatch();
  // The rectangle is clamped into the top clip rect. For example, clip (0,0,100,50) turns a
  // request of (-10,20,120,80) into (0,20,100,50).
  if (g_rl.clipRects.size() > 0) {
    const vec4& clip = g_rl.clipRects.top();
    x1 = rlClampf(x1, clip.x, clip.z);
    x2 = rlClampf(x2, clip.x, clip.z);
    y1 = rlClampf(y1, clip.y, clip.w);
    y2 = rlClampf(y2, clip.y, clip.w);
  }
  g_rl.scissorRect = vec4(x1, y1, x2, y2);
  g_rl.scissorUnset = false;
  // The scissor is stored in logical units and sent in pixels. At 2 pixels per logical unit,
  // (0,20,100,50) becomes (0,40,200,100). The active render target must not be null.
  const rlRenderTarget* target = g_rl.activeRenderTarget;
  g_rl.backend->setScissor(x1 * target->pixelsPerLogicalX, y1 * target->pixelsPerLogicalY,
                           x2 * target->pixelsPerLogicalX, y2 * target->pixelsPerLogicalY);
}

void rlSetScissor(const vec4& rect) { rlSetScissorCoords(rect.x, rect.y, rect.z, rect.w); }

void rlPushClipRect(float x1, float y1, float x2, float y2) {
  // Each pushed clip is clamped into the one below, so the stack can only narrow. The scissor
  // itself is not changed here.
  if (g_rl.clipRects.size() > 0) {
    const vec4& clip = g_rl.clipRects.top();
    x1 = rlClampf(x1, clip.x, clip.z);
    x2 = rlClampf(x2, clip.x, clip.z);
    y1 = rlClampf(y1, clip.y, clip.w);
    y2 = rlClampf(y2, clip.y, clip.w);
  }
  g_rl.clipRects.push(vec4(x1, y1, x2, y2));
}

// The scissor is pushed as it stands, without clamping.
void rlPushClipRectFromScissor() { g_rl.clipRects.push(g_rl.scissorRect); }
void rlPopClipRect() { g_rl.clipRects.pop(); }
void rlSaveScissor() { g_rl.savedScissors.push(g_rl.scissorRect); }

void rlRestoreScissor() {
  if (g_rl.savedScissors.size() <= 0) {
    g_rl.savedScissors.pop();  // reports the unbalanced restore
    return;
  }
  // Restoring goes through rlSetScissor, so the saved rect is clamped again to the clip rect now
  // on top.
  const vec4 saved = g_rl.savedScissors.top();
  rlSetScissor(saved);
  g_rl.savedScissors.pop();
}

bool rlCheckVisible(float x1, float y1, float x2, float y2) {
  const vec4& s = g_rl.scissorRect;
  // Overlap test against the scissor with inclusive edges. With scissor (0,0,100,100), the rect
  // (100,10,120,20) counts as visible because it touches x = 100.
  return x2 >= s.x && x1 <= s.z && y2 >= s.y && y1 <= s.w;
}

bool rlCheckRectVisible(const vec4& rect) { return rlCheckVisible(rect.x, rect.y, rect.z, rect.w); }

// =============================================================================
// Frame and set-up
// =============================================================================

bool rlInit() {
  // Resets every piece of renderer state, then installs the back end from rlGetRecordBackend, so
  // calls made before rlSetup still have a back end. It returns true on every path.
  g_rl.numDrawCalls = g_rl.numVertices = g_rl.numTriangles = 0;
  g_rl.lowSpec = false;
  g_rl.depthAvailable = false;
  g_rl.managedContextNum = 0;
  g_rl.managedLast = nullptr;
  for (int i = 0; i < RL_MAX_CONTEXTS; i++) {
    g_rl.contexts[i].index = -1;
    g_rl.contexts[i].nesting = 0;
    g_rl.contexts[i].managed = false;
    g_rl.managedContexts[i] = nullptr;
  }
  g_rl.batchContext = nullptr;
  g_rl.batchQuadCount = 0;
  rlResetGLBuffers();
  rlTextureInit();
  g_rl.statsDebugLine = -1;
  g_rl.textureShaderMode = -1;
  g_rl.blendMode = -1;
  // -1 marks texture ids, combine modes and blend mode as unknown, so the first real setting is
  // never skipped as a repeat.
  for (int u = 0; u < RL_MAX_TEXTURE_UNITS; u++) g_rl.boundTextureIds[u] = g_rl.combineModes[u] = -1;
  g_rl.clipRects.clear();
  g_rl.savedScissors.clear();
  g_rl.scissorUnset = true;
  g_rl.scissorRect = vec4(0, 0, 0, 0);
  g_rl.renderTargetStack.clear();
  for (int i = 0; i < RL_MAX_RENDER_TARGETS; i++) g_rl.renderTargets[i].clear();
  // The pool was just cleared, so the default target takes the first slot.
  g_rl.defaultRenderTarget = rlReserveRenderTarget(0);
  g_rl.activeRenderTarget = g_rl.defaultRenderTarget;
  g_rl.matrixMode = RL_MATRIX_MODELVIEW;
  rlResetMatrices();
  g_rl.projectionMatrix = matrix4();
  g_rl.mvpMatrix = matrix4();
  g_rl.backend = rlGetRecordBackend();
  return true;
}

bool rlSetup() {
  // May get -1 when the debug table is full; debugTextRelease ignores that index.
  g_rl.statsDebugLine = debugTextAlloc();
  rlSetActiveRenderTarget(g_rl.defaultRenderTarget);
  const rlBackend* backend = g_rl.requestedBackend;
  // A requested back end wins. Otherwise GL is used when the default target has a window, and the
  // record back end when it does not.
  if (!backend) backend = g_rl.defaultRenderTarget->window ? rlGetGLBackend() : rlGetRecordBackend();
  g_rl.backend = backend;
  engineLog("Render back end: %s\n", backend->name);
  // On either failure the record back end is put back and the stats line is released, leaving the
  // renderer usable without a graphics context.
  if (!backend->createContext()) {
    engineLog("Failed to create the graphics context\n");
    g_rl.backend = rlGetRecordBackend();
    debugTextRelease(g_rl.statsDebugLine);
    g_rl.statsDebugLine = -1;
    return false;
  }
  if (!backend->init()) {
    engineLog("Failed to set up the renderer\n");
    backend->unSetup();
    backend->destroyContext();
    g_rl.backend = rlGetRecordBackend();
    debugTextRelease(g_rl.statsDebugLine);
    g_rl.statsDebugLine = -1;
    return false;
  }
  // Cached texture state is forgotten so the first bind on the new back end is not skipped.
  rlResetTextureState();
  return true;
}

void rlUnSetup() {
  // No worker may outlive the layer it decodes for.
  rlCancelBackgroundLoad();
  rlDecodeAheadStop();
  debugTextRelease(g_rl.statsDebugLine);
  g_rl.statsDebugLine = -1;
  // Every used target except the default is freed before the back end that owns their objects is
  // torn down.
  for (int i = 0; i < RL_MAX_RENDER_TARGETS; i++) {
    rlRenderTarget* target = &g_rl.renderTargets[i];
    if (target != g_rl.defaultRenderTarget && target->used) rlFreeRenderTarget(target);
  }
  g_rl.backend->unSetup();
  g_rl.backend->destroyContext();
  // The record back end keeps later calls working after teardown.
  g_rl.backend = rlGetRecordBackend();
}

void rlBeginFrame() {
  // The batch bookkeeping is reset without drawing, and draw statistics start at zero for the
  // frame.
  g_rl.batchQuadCount = 0;
  g_rl.batchContext = nullptr;
  g_rl.numDrawCalls = g_rl.numVertices = g_rl.numTriangles = 0;
  g_rl.textureShaderMode = 0;
  // Bound ids are forgotten, so the first rlSetTexture of each frame reaches the back end.
  for (int u = 0; u < RL_MAX_TEXTURE_UNITS; u++) g_rl.boundTextureIds[u] = -1;
  g_rl.matrixMode = RL_MATRIX_MODELVIEW;
  // Advances background loading by one step per frame.
  rlBackgroundLoadStep();
}

void rlBeginRender() {
  rlRenderTarget* target = g_rl.activeRenderTarget;
  rlBindRenderTarget(target);
  rlResetMatrices();
  // Forces the next rlSetScissorCoords to reach the back end even if its coordinates match the
  // stored rect.
  g_rl.scissorUnset = true;
  rlViewport(0, 0, target->pixelWidth, target->pixelHeight);

  // The screen matrix maps logical units to pixels, rotates by the target's rotation, and then
  // uses a y-down pixel ortho. At 2 pixels per logical unit, logical (10,20) lands on pixel
  // (20,40) before projection.
  matrix4 logicalToPixelScale;
  logicalToPixelScale.scale(target->pixelsPerLogicalX, target->pixelsPerLogicalY, 1.0f);
  logicalToPixelScale.rotate(target->rotationDegrees, 0.0f, 0.0f, 1.0f);
  float right = (float)target->pixelWidth, bottom = (float)target->pixelHeight;
  const int rotation = engineGetRenderRotationType();
  // For rotation types 1 and 3 the ortho spans the longer side horizontally. For example, a 480 by
  // 800 target gets right 800 and bottom 480.
  if (rotation == 1 || rotation == 3) {
    const int a = target->pixelWidth, b = target->pixelHeight;
    right = (float)(a > b ? a : b);
    bottom = (float)(a > b ? b : a);
  }
  matrix4 projMatrix;
  projMatrix.setOrtho(0.0f, right, bottom, 0.0f, -1.0f, 1.0f);
  const matrix4 screenMatrix = projMatrix * logicalToPixelScale;
  g_rl.projectionMatrix = screenMatrix;
  g_rl.mvpMatrix = screenMatrix;

  // Through the update, so that the fixed-function path loads them into GL too.
  g_rl.matrixStack[RL_MATRIX_PROJECTION].back() = screenMatrix;
  rlMatrixUpdate(RL_MATRIX_PROJECTION);
  g_rl.matrixStack[RL_MATRIX_MODELVIEW].back() = matrix4();
  rlMatrixUpdate(RL_MATRIX_MODELVIEW);
  rlMatrixUpdate(RL_MATRIX_TEXTURE);
  g_rl.matrixMode = RL_MATRIX_MODELVIEW;

  // The scissor and base clip cover the whole logical area. rlEndRender pops this clip, so each
  // rlBeginRender needs a matching rlEndRender.
  rlSetScissorCoords(0.0f, 0.0f, target->logicalWidth, target->logicalHeight);
  rlPushClipRect(0.0f, 0.0f, target->logicalWidth, target->logicalHeight);
  g_rl.backend->clear(engineCheckFlag(ENGINE_FLAG_CLEAR_COLOUR), engineCheckFlag(ENGINE_FLAG_CLEAR_DEPTH));
}

void rlEndRender() {
  // Batched quads are drawn before the frame's clip rect is popped.
  rlFlushBatch();
  rlFlushState();
  rlPopClipRect();
}

void rlEndFrame() {}

void rlFinish() {
  rlFlushBatch();
  // Only the GL back end has work to finish here.
  if (g_rl.backend == rlGetGLBackend()) rlFinishGL();
}

void rlClearScreen() {
  const rlRenderTarget* target = g_rl.activeRenderTarget;
  // Widens the scissor to the whole target first, so a narrower one left from drawing does not
  // limit the colour clear.
  rlSetScissorCoords(0.0f, 0.0f, target->logicalWidth, target->logicalHeight);
  g_rl.backend->clear(true, false);
}

void rlDrawBlankFrame() {
  // Runs a full frame whose only work is clearing colour.
  rlBeginFrame();
  rlBeginRender();
  rlClearScreen();
  rlEndRender();
  rlEndFrame();
}

// =============================================================================
// Render targets
// =============================================================================

rlRenderTarget* rlGetActiveRenderTarget() { return g_rl.activeRenderTarget; }
rlRenderTargetHandle rlGetActiveRenderTargetHandle() { return g_rl.activeRenderTarget; }
SDL_Window* rlGetActiveWindow() { return g_rl.activeRenderTarget ? g_rl.activeRenderTarget->window : nullptr; }
rlRenderTarget* rlGetDefaultRenderTarget() { return g_rl.defaultRenderTarget; }
rlRenderTargetHandle rlGetDefaultRenderTargetHandle() { return g_rl.defaultRenderTarget; }
// A handle is the target pointer itself, so the cast returns the same object.
rlRenderTarget* rlGetRenderTarget(rlRenderTargetHandle handle) { return static_cast<rlRenderTarget*>(handle); }

SDL_Window* rlGetRenderTargetWindow(rlRenderTargetHandle handle) {
  return handle ? static_cast<rlRenderTarget*>(handle)->window : nullptr;
}

// No flush and no bind happen here. rlBeginRender binds the active target, though scissor changes
// use its scale at once.
void rlSetActiveRenderTarget(rlRenderTarget* target) { g_rl.activeRenderTarget = target; }
void rlPushActiveRenderTarget() { g_rl.renderTargetStack.push_back(g_rl.activeRenderTarget); }

void rlPopActiveRenderTarget() {
  ENGINE_ASSERT(!g_rl.renderTargetStack.empty());
  // Restores the target saved by the matching push; the stack must not be empty.
  g_rl.activeRenderTarget = g_rl.renderTargetStack.back();
  g_rl.renderTargetStack.pop_back();
}

void rlAttachWindow(rlRenderTarget* target, SDL_Window* window) {
  if (!target) return;
  target->window = window;
}

void rlSetWindow(SDL_Window* window) { rlAttachWindow(g_rl.defaultRenderTarget, window); }

// Logical size is reset to match pixels one to one, with no rotation.
void rlRenderTarget::setPixelSize(int width, int height) {
  pixelWidth = width;
  pixelHeight = height;
  setLogicalScale(1.0f, 1.0f);
}

void rlRenderTarget::setLogicalScale(float sx, float sy) {
  rotation = 0;
  rotationDegrees = 0.0f;
  logicalWidth = (float)pixelWidth * sx;
  logicalHeight = (float)pixelHeight * sy;
  logicalPerPixelX = sx;
  logicalPerPixelY = sy;
  pixelsPerLogicalX = 1.0f / sx;
  pixelsPerLogicalY = 1.0f / sy;
}

void rlRenderTarget::setLogicalSize(float width, float height, int inRotation) {
  logicalWidth = width;
  logicalHeight = height;
  rotation = inRotation;
  rotationDegrees = 90.0f * (float)inRotation;
  vec2 dR;
  // At 90 or 270 degrees the logical width lies along the pixel height. For example, 480 by 800
  // pixels with rotation 1 and logical size 1600 by 960 gives (1600/800, 960/480) = 2 logical
  // units per pixel on each axis.
  if (inRotation == 1 || inRotation == 3)
    dR = vec2(width / (float)pixelHeight, height / (float)pixelWidth);
  else
    dR = vec2(width / (float)pixelWidth, height / (float)pixelHeight);
  logicalPerPixelX = dR.x;
  logicalPerPixelY = dR.y;
  pixelsPerLogicalX = 1.0f / dR.x;
  pixelsPerLogicalY = 1.0f / dR.y;
}

void rlRenderTarget::setBufferSize(int width, int height) {
  bufferWidth = width;
  bufferHeight = height;
}

void rlRenderTarget::clear() {
  // The colour texture is a slot record; keep it zeroed like the rest.
  std::memset(static_cast<void*>(this), 0, sizeof(*this));
  // -1 marks no colour texture and unknown wrap and filter modes.
  colourTexture.id = -1;
  colourTexture.wrapMode = colourTexture.filterMode = -1;
}

void rlRenderTarget::reserve(uint8_t inFlags) {
  // Clearing first means nothing from a previous owner of the slot survives.
  clear();
  used = true;
  flags = inFlags;
}

void rlRenderTarget::release() { clear(); }

// Maps a fraction of the used pixel area to UVs in the power-of-two buffer, with v flipped. A 300
// by 200 target in a 512 by 256 buffer with fraction (0,0,1,1) gives (0, 0.78125, 0.5859375, 0).
vec4 rlRenderTarget::getUVRect(const vec4& fraction) const {
  const float a = (float)pixelWidth / (float)bufferWidth;
  const float b = (float)pixelHeight / (float)bufferHeight;
  return vec4(fraction.x * a, b - fraction.y * b, fraction.z * a, b - fraction.w * b);
}

void rlRectMapFraction(const vec4& rect, const vec4& fraction, vec4* out, bool mirror) {
  // Maps a fraction into the rect. Rect (10,20,110,70) with fraction (0.5,0,1,0.5) gives
  // (60,20,110,45), and mirror swaps the two x values to flip it horizontally.
  const float w = rect.z - rect.x, h = rect.w - rect.y;
  float x1 = rect.x + fraction.x * w, x2 = rect.x + fraction.z * w;
  if (mirror) {
    const float t = x1;
    x1 = x2;
    x2 = t;
  }
  *out = vec4(x1, rect.y + fraction.y * h, x2, rect.y + fraction.w * h);
}

rlRenderTarget* rlReserveRenderTarget(uint8_t flags) {
  // Takes the first unused slot and returns null when every slot is used.
  for (int i = 0; i < RL_MAX_RENDER_TARGETS; i++) {
    rlRenderTarget* target = &g_rl.renderTargets[i];
    if (target->used) continue;
    target->reserve(flags);
    return target;
  }
  return nullptr;
}

static int rlNextPowerOfTwo(int n) {
  // Smallest power of two not below n, capped at 2^30, so 300 gives 512, 512 stays 512, and n of 1
  // or less gives 1.
  int p = 1;
  while (p < n && p < (1 << 30)) p <<= 1;
  return p;
}

rlRenderTarget* rlNewRenderTarget(int width, int height, bool depth) {
  // Reserved with the offscreen flag, so rlFreeRenderTarget will delete its back end object.
  rlRenderTarget* target = rlReserveRenderTarget(RL_RENDER_TARGET_OFFSCREEN);
  if (!target) return nullptr;
  if (!rlCreateRenderTarget(target, width, height, depth)) {
    // A record that could not be made must not stay reserved.
    rlFreeRenderTarget(target);
    return nullptr;
  }
  return target;
}

bool rlCreateRenderTarget(rlRenderTarget* target, int width, int height, bool depth) {
  // The back end buffer is rounded up to powers of two while the pixel size keeps the requested
  // size; getUVRect relies on both sizes.
  rlFlushBatch();
  const int bufferWidth = rlNextPowerOfTwo(width), bufferHeight = rlNextPowerOfTwo(height);
  target->setBufferSize(bufferWidth, bufferHeight);
  target->setPixelSize(width, height);
  return g_rl.backend->createRenderTarget(target, bufferWidth, bufferHeight, depth);
}

void rlFreeRenderTarget(rlRenderTarget* target) {
  if (!target) return;
  // Only used offscreen targets own a back end object to delete. Other records are just cleared,
  // and null is ignored.
  if (target->used && (target->flags & RL_RENDER_TARGET_OFFSCREEN)) rlDeleteRenderTarget(target);
  target->release();
}

void rlBindRenderTarget(rlRenderTarget* target) {
  if (!target) return;
  g_rl.backend->bindRenderTarget(target);
}

void rlDeleteRenderTarget(rlRenderTarget* target) { g_rl.backend->deleteRenderTarget(target); }

// =============================================================================
// Sprite batch
// =============================================================================

bool rlRenderQuad(rlTexture* texture, const vec4& rect, const vec4& uvRect, const vec4& colourTopLeft,
                  const vec4& colourTopRight, const vec4& colourBottomLeft, const vec4& colourBottomRight) {
  // Every path returns true, including an off-screen rect that is skipped.
  if (!rlCheckRectVisible(rect)) return true;
  // A texture change flushes the batch inside rlSetTexture, so one batch always holds a single
  // texture.
  rlSetTexture(0, texture);
  // A quad that would pass the context's vertex limit flushes first. For example, with 400
  // vertices allowed the 101st quad starts a new batch.
  if (g_rl.batchContext && g_rl.batchQuadCount + 1 > g_rl.batchContext->numVerticesAllowed / 4) rlFlushBatch();
  if (g_rl.batchQuadCount == 0) {
    rlContext* ctx = rlStartContext();
    // If the format leaves no room, the context goes back to the pool and the quad is dropped.
    if (rlBeginPrimitive(ctx, RL_PRIM_QUADS, RL_BATCH_MAX_VERTICES, RL_VF_POS2 | RL_VF_TEX1 | RL_VF_COLOUR) <= 0) {
      rlEndContext(ctx);
      return true;
    }
    g_rl.batchContext = ctx;
  }
  rlContext* ctx = g_rl.batchContext;
  // Corners go in the strip order the quad indices need, each with its own colour.
  rlVertex2f(ctx, rect.x, rect.y);
  rlTexCoord2f(ctx, 0, uvRect.x, uvRect.y);
  rlColour4v(ctx, colourTopLeft);
  rlVertex2f(ctx, rect.z, rect.y);
  rlTexCoord2f(ctx, 0, uvRect.z, uvRect.y);
  rlColour4v(ctx, colourTopRight);
  rlVertex2f(ctx, rect.x, rect.w);
  rlTexCoord2f(ctx, 0, uvRect.x, uvRect.w);
  rlColour4v(ctx, colourBottomLeft);
  rlVertex2f(ctx, rect.z, rect.w);
  rlTexCoord2f(ctx, 0, uvRect.z, uvRect.w);
  rlColour4v(ctx, colourBottomRight);
  g_rl.batchQuadCount++;
  return true;
}

void rlFlushBatch() {
  if (g_rl.batchQuadCount <= 0) return;
  rlContext* ctx = g_rl.batchContext;
  // The batch fields are cleared before drawing, so any rlFlushBatch reached during the draw
  // returns at once.
  g_rl.batchContext = nullptr;
  g_rl.batchQuadCount = 0;
  rlEndPrimitive(ctx);
  rlEndContext(ctx);
}

bool rlRenderUV(rlTexture* texture, float x1, float y1, float x2, float y2, float u1, float v1, float u2, float v2,
                const vec4& colour) {
  return rlRenderQuad(texture, vec4(x1, y1, x2, y2), vec4(u1, v1, u2, v2), colour, colour, colour, colour);
}

bool rlRenderRect(rlTexture* texture, const vec4& rect, const vec4& uvRect, const vec4& colour) {
  return rlRenderUV(texture, rect.x, rect.y, rect.z, rect.w, uvRect.x, uvRect.y, uvRect.z, uvRect.w, colour);
}

bool rlRenderRectXY(rlTexture* texture, float x1, float y1, float x2, float y2, const vec4& colour) {
  return rlRenderUV(texture, x1, y1, x2, y2, 0.0f, 0.0f, 1.0f, 1.0f, colour);
}

bool rlRenderRectFull(rlTexture* texture, const vec4& rect, const vec4& colour) {
  return rlRenderRectXY(texture, rect.x, rect.y, rect.z, rect.w, colour);
}

bool rlRenderUVRotatedAbout(rlTexture* texture, float x1, float y1, float x2, float y2, float u1, float v1, float u2,
                            float v2, const vec4& colour, float degrees, float cx, float cy) {
  // Visibility is tested on the unrotated rect.
  if (!rlCheckVisible(x1, y1, x2, y2)) return true;
  // Flushing before the push keeps earlier quads off the rotated matrix. The flush after the draw
  // puts this quad under it before the pop.
  rlFlushBatch();
  // The translate and rotate calls act on the current mode, so modelview is selected. It stays
  // selected afterwards.
  rlMatrixMode(RL_MATRIX_MODELVIEW);
  rlPushMatrix(RL_MATRIX_MODELVIEW);
  rlTranslate(cx, cy, 0.0f);
  rlRotate(degrees, 0.0f, 0.0f, 1.0f);
  rlTranslate(-cx, -cy, 0.0f);
  rlRenderUV(texture, x1, y1, x2, y2, u1, v1, u2, v2, colour);
  rlFlushBatch();
  rlPopMatrix(RL_MATRIX_MODELVIEW);
  return true;
}

bool rlRenderUVRotatedAbout(rlTexture* texture, const vec4& rect, const vec4& uvRect, const vec4& colour,
                            float degrees, const vec2& pivot) {
  return rlRenderUVRotatedAbout(texture, rect.x, rect.y, rect.z, rect.w, uvRect.x, uvRect.y, uvRect.z, uvRect.w,
                                colour, degrees, pivot.x, pivot.y);
}

bool rlRenderUVRotated(rlTexture* texture, float x1, float y1, float x2, float y2, float u1, float v1, float u2,
                       float v2, const vec4& colour, float degrees) {
  // The pivot is the rect's centre.
  return rlRenderUVRotatedAbout(texture, x1, y1, x2, y2, u1, v1, u2, v2, colour, degrees, (x1 + x2) * 0.5f,
                                (y1 + y2) * 0.5f);
}

bool rlRenderRotated(rlTexture* texture, const vec4& rect, const vec4& uvRect, const vec4& colour, float degrees) {
  return rlRenderUVRotated(texture, rect.x, rect.y, rect.z, rect.w, uvRect.x, uvRect.y, uvRect.z, uvRect.w, colour,
                           degrees);
}

bool rlRenderRotatedFull(rlTexture* texture, const vec4& rect, const vec4& colour, float degrees) {
  return rlRenderRotated(texture, rect, RL_UV_FULL, colour, degrees);
}

bool rlRenderRectZero(rlTexture* texture) {
  // Adds a zero-size quad in a clear colour. Nothing visible is drawn, but the texture is still
  // bound on unit 0, and the quad is batched when the origin is inside the scissor.
  return rlRenderUV(texture, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, RL_COLOUR_CLEAR);
}

// =============================================================================
// Immediate primitives
// =============================================================================

bool rlRenderFilledRect(float x1, float y1, float x2, float y2, const vec4& colour) {
  if (!rlCheckVisible(x1, y1, x2, y2)) return true;
  // Unbinds unit 0 so the colour-only strip is drawn untextured. Its own context draws right away,
  // after rlStartContext has flushed the batch.
  rlSetTexture(0, nullptr);
  rlContext* ctx = rlStartContext();
  if (rlBeginPrimitive(ctx, RL_PRIM_STRIP, 4, RL_VF_POS2 | RL_VF_COLOUR) > 0) {
    rlVertex2f(ctx, x1, y1);
    rlColour4v(ctx, colour);
    rlVertex2f(ctx, x2, y1);
    rlColour4v(ctx, colour);
    rlVertex2f(ctx, x1, y2);
    rlColour4v(ctx, colour);
    rlVertex2f(ctx, x2, y2);
    rlColour4v(ctx, colour);
    rlEndPrimitive(ctx);
  }
  rlEndContext(ctx);
  return true;
}

static void rlMultiTexVertex(rlContext* ctx, int sets, float x, float y, const vec4* uvs, bool right, bool bottom,
                             const vec4& colour) {
  rlVertex2f(ctx, x, y);
  // right and bottom pick the z and w edges of each set's UV rect instead of x and y.
  for (int s = 0; s < sets; s++) rlTexCoord2f(ctx, s, right ? uvs[s].z : uvs[s].x, bottom ? uvs[s].w : uvs[s].y);
  rlColour4v(ctx, colour);
}

// sets must match the number of texture sets that vertexFormat implies, or the vertex writes will
// not fit the layout.
static void rlDrawMultiTexQuad(int sets, int vertexFormat, const vec4& rect, const vec4* uvs, const vec4& colour) {
  rlContext* ctx = rlStartContext();
  if (rlBeginPrimitive(ctx, RL_PRIM_STRIP, 4, vertexFormat) > 0) {
    rlMultiTexVertex(ctx, sets, rect.x, rect.y, uvs, false, false, colour);
    rlMultiTexVertex(ctx, sets, rect.z, rect.y, uvs, true, false, colour);
    rlMultiTexVertex(ctx, sets, rect.x, rect.w, uvs, false, true, colour);
    rlMultiTexVertex(ctx, sets, rect.z, rect.w, uvs, true, true, colour);
    rlEndPrimitive(ctx);
  }
  rlEndContext(ctx);
}

bool rlRenderUVTex2(rlTexture* texture0, int combine0, rlTexture* texture1, int combine1, int shaderMode,
                    const vec4& rect, const vec4& uv0, const vec4& uv1, const vec4& colour) {
  if (!rlCheckRectVisible(rect)) return true;
  rlSetTexture(0, texture0);
  rlSetTexCombine(0, combine0);
  rlSetTexture(1, texture1);
  rlSetTexCombine(1, combine1);
  rlSetTextureShader(shaderMode);
  const vec4 uvs[2] = {uv0, uv1};
  rlDrawMultiTexQuad(2, RL_VF_POS2 | RL_VF_TEX2 | RL_VF_COLOUR, rect, uvs, colour);
  // Afterwards unit 0's combine mode is set back to 2 and the shader mode to 0. Unit 1 keeps its
  // texture.
  rlSetTexCombine(0, 2);
  rlSetTextureShader(0);
  return true;
}

bool rlRenderUVTex3(rlTexture* texture0, int combine0, rlTexture* texture1, int combine1, rlTexture* texture2,
                    int combine2, int shaderMode, const vec4& rect, const vec4& uv0, const vec4& uv1, const vec4& uv2,
                    const vec4& colour) {
  if (!rlCheckRectVisible(rect)) return true;
  rlSetTexture(0, texture0);
  rlSetTexCombine(0, combine0);
  rlSetTexture(1, texture1);
  rlSetTexCombine(1, combine1);
  rlSetTexture(2, texture2);
  rlSetTexCombine(2, combine2);
  rlSetTextureShader(shaderMode);
  const vec4 uvs[3] = {uv0, uv1, uv2};
  rlDrawMultiTexQuad(3, RL_VF_POS2 | RL_VF_TEX3 | RL_VF_COLOUR, rect, uvs, colour);
  // Unit 0's combine mode goes back to 2 and the shader mode to 0. Units 1 and 2 stay bound.
  rlSetTexCombine(0, 2);
  rlSetTextureShader(0);
  return true;
}

void rlRenderPrimingStrip() {
  // Three vertices at the origin make one zero-area triangle in the two-texture-set format, so
  // nothing visible is drawn.
  const vec4 col = RL_COLOUR_BLACK;
  rlContext* ctx = rlStartContext();
  if (rlBeginPrimitive(ctx, RL_PRIM_STRIP, 3, RL_VF_POS2 | RL_VF_TEX1 | RL_VF_TEX2 | RL_VF_COLOUR) > 0) {
    for (int i = 0; i < 3; i++) {
      rlVertex2f(ctx, 0.0f, 0.0f);
      rlTexCoord2f(ctx, 0, 0.0f, 0.0f);
      rlTexCoord2f(ctx, 1, 0.0f, 0.0f);
      rlColour4v(ctx, col);
    }
    rlEndPrimitive(ctx);
  }
  rlEndContext(ctx);
}

// A 4-pixel-wide line drawn as a thin untextured strip, so that it works the same
// on both GL paths.
void rlRenderDebugLine(float x1, float y1, float x2, float y2, const vec4& colour) {
  const float dx = x2 - x1, dy = y2 - y1;
  const float length = std::sqrt(dx * dx + dy * dy);
  // Zero length returns early, which avoids dividing by zero below.
  if (length <= 0.0f) return;
  const rlRenderTarget* target = g_rl.activeRenderTarget;
  // Two pixels expressed in logical units. The offset runs along the line's normal, so (0,0) to
  // (10,0) at 1 logical unit per pixel gives an offset of (0,2) and a strip from y = 2 down to y =
  // -2.
  const float halfWidth = 2.0f * (target ? target->logicalPerPixelX : 1.0f);
  const float nx = -dy / length * halfWidth, ny = dx / length * halfWidth;
  rlSetTexture(0, nullptr);
  rlContext* ctx = rlStartContext();
  if (rlBeginPrimitive(ctx, RL_PRIM_STRIP, 4, RL_VF_POS2 | RL_VF_COLOUR) > 0) {
    rlVertex2f(ctx, x1 + nx, y1 + ny);
    rlColour4v(ctx, colour);
    rlVertex2f(ctx, x2 + nx, y2 + ny);
    rlColour4v(ctx, colour);
    rlVertex2f(ctx, x1 - nx, y1 - ny);
    rlColour4v(ctx, colour);
    rlVertex2f(ctx, x2 - nx, y2 - ny);
    rlColour4v(ctx, colour);
    rlEndPrimitive(ctx);
  }
  rlEndContext(ctx);
}

// =============================================================================
// Render state
// =============================================================================

void rlSetTexture(int unit, rlTexture* texture) {
  // Skips only when the same real texture is already recorded on that unit. Null and id -1 always
  // go through to the back end.
  if (texture && texture->id != -1 && g_rl.boundTextureIds[unit] == texture->id) return;
  rlFlushBatch();
  g_rl.boundTextureIds[unit] = texture ? texture->id : -1;
  g_rl.backend->setMultiTexture(unit, texture);
}

void rlSetBlendMode(int mode) {
  // Blend changes always flush and reach the back end; there is no cache check.
  rlFlushBatch();
  g_rl.blendMode = mode;
  // Modes 0 to 3 also choose the texture shader mode: 0 and 1 map to 0, 2 to 1, and 3 to 8. Other
  // modes leave it unchanged.
  switch (mode) {
    case 0:
    case 1:
      g_rl.textureShaderMode = 0;
      break;
    case 2:
      g_rl.textureShaderMode = 1;
      break;
    case 3:
      g_rl.textureShaderMode = 8;
      break;
    default:
      break;
  }
  g_rl.backend->setBlendMode(mode);
}

void rlSetTextureShader(int mode) {
  // Only the mode stored in g_rl changes; nothing is sent to the back end here.
  if (mode == g_rl.textureShaderMode) return;
  rlFlushBatch();
  g_rl.textureShaderMode = mode;
}

void rlSetTexCombine(int unit, int mode) {
  // Combine modes apply only off the shader path. On the shader path the call does nothing and is
  // not cached.
  if (rlIsShaderPath()) return;
  rlFlushBatch();
  g_rl.combineModes[unit] = mode;
  g_rl.backend->setTexCombine(unit, mode);
}

void rlSetTexFilter(int unit, bool linear) {
  rlFlushBatch();
  // Acts on whichever texture is recorded as bound to the unit. With none recorded, nothing
  // changes after the flush.
  rlTexture* texture = rlGetTexture(g_rl.boundTextureIds[unit]);
  if (!texture) return;
  texture->filterMode = linear ? 1 : 0;
  g_rl.backend->setTexFilter(unit, texture, linear);
}

void rlSetTexWrap(int unit, bool repeat) {
  rlFlushBatch();
  rlTexture* texture = rlGetTexture(g_rl.boundTextureIds[unit]);
  if (!texture) return;
  texture->wrapMode = repeat ? 1 : 0;
  g_rl.backend->setTexWrap(unit, texture, repeat);
}

void rlSetupTexture(rlTexture* texture) {
  // Modes marked unknown are then set by the wrap and filter calls below to clamp and linear.
  texture->filterMode = -1;
  texture->wrapMode = -1;
  rlFlushBatch();
  // Recorded before the calls below, which find the texture through this id.
  g_rl.boundTextureIds[0] = texture->id;
  g_rl.backend->setupTexture(texture);
  rlSetTexWrap(0, false);
  rlSetTexFilter(0, true);
}

void rlResetTextureState() {
  g_rl.blendMode = -1;
  // Forgets all cached texture and blend state so the next setting of each reaches the back end.
  for (int u = 0; u < RL_MAX_TEXTURE_UNITS; u++) g_rl.boundTextureIds[u] = g_rl.combineModes[u] = -1;
  g_rl.backend->resetTextureState();
}

void rlEnableDepthTest(int function) {
  // Depth calls do nothing when no depth buffer is available; rlDisableDepthTest returns false in
  // that case.
  if (!g_rl.depthAvailable) return;
  rlFlushBatch();
  g_rl.backend->enableDepthTest(function);
}

bool rlDisableDepthTest() {
  if (!g_rl.depthAvailable) return false;
  rlFlushBatch();
  g_rl.backend->disableDepthTest();
  return true;
}

void rlEnableDepthWrite() {
  if (!g_rl.depthAvailable) return;
  rlFlushBatch();
  g_rl.backend->enableDepthWrite();
}

void rlDisableDepthWrite() {
  if (!g_rl.depthAvailable) return;
  rlFlushBatch();
  g_rl.backend->disableDepthWrite();
}

bool rlDepthAvailable() { return g_rl.depthAvailable; }

// Goes straight to the back end without flushing the batch.
void rlViewport(int x, int y, int width, int height) { g_rl.backend->viewport(x, y, width, height); }

// Uniforms are set on the shader manager directly, with no batch flush.
void rlUniform2f(int uniform, float x, float y) { rlGetShaderManager()->getUniformVar(uniform)->set(x, y); }
void rlUniform3f(int uniform, float x, float y, float z) {
  rlGetShaderManager()->getUniformVar(uniform)->set(x, y, z);
}
void rlUniform4f(int uniform, float x, float y, float z, float w) {
  rlGetShaderManager()->getUniformVar(uniform)->set(x, y, z, w);
}

// =============================================================================
// Back end choice
// =============================================================================

void rlUseBackend(const rlBackend* backend) { g_rl.requestedBackend = backend; }
const rlBackend* rlGetBackend() { return g_rl.backend; }
