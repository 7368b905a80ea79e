/*
 * Implements a render back end that draws nothing. Each operation in its table counts itself by
 * kind and appends an rlRecordedCall to one static state, and the control functions at the end let
 * tests read, clear and steer that state. Every record carries the texture shader mode, blend mode
 * and bound texture ids it was issued under. Draws also keep the model-view matrix and, while
 * capture is on, a copy of their vertices and indices. An optional texel measure rides the same
 * path: viewport calls remember the viewport, draws project their triangles into pixels to widen
 * each bound texture's per-texel ratios, and texture creation and deletion open and close per-id
 * slots whose results are merged by file name.
 */
#include "render/rlrecord.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

#include "base/debug.h"
#include "render/rlgl.h"

// Size of the per-kind counter array; kinds outside 1..31 are neither counted nor reported by
// rlRecordCountKind.
#define RL_REC_KINDS 32

// What the texel measure keeps of one texture slot while it is loaded.
struct rlTexelSlot {
  // Set while the slot holds the ratio of a texture loaded under this id; rlTexelSlotClose clears
  // it after folding the ratio into texelsDone.
  bool live = false;
  rlTexelRatio ratio = {};
};

// All recorder state lives in this one static instance, so it persists across context creations
// until a control function resets it.
struct rlRecordState {
  // Recorded calls in issue order; only rlRecordClear empties it.
  std::vector<rlRecordedCall> calls;
  // Per-kind totals, raised even for calls that drawsOnly drops, so the counts stay complete when
  // the list holds only draws.
  int counts[RL_REC_KINDS] = {};
  // When false, draws keep their counts and state but no vertex or index copies.
  bool capture = true;
  bool drawsOnly = false;
  // What rlRecordCreateContext and rlRecordInit report, set through rlRecordSetContextResult and
  // rlRecordSetInitResult.
  bool contextOk = true;
  bool depth = true;
  bool initOk = true;
  // Texture names handed out by create, counting up from 1 and never reused, so a created texture
  // never has name 0.
  unsigned int nextTextureName = 1;
  // The texel measure.
  bool measure = false;
  // The file the table is appended to when the context is destroyed; empty means nothing is
  // written.
  std::string measurePath;
  // The last viewport as x, y, width and height; the measure maps normalised coordinates into its
  // width and height.
  int viewport[4] = {0, 0, 0, 0};
  // The tallest viewport height seen since the measure was last switched on.
  int screenHeight = 0;
  // Sized RL_MAX_TEXTURES while measuring and empty otherwise, so every lookup range-checks the id
  // first.
  std::vector<rlTexelSlot> texelSlots;             // by texture id
  std::map<std::string, rlTexelRatio> texelsDone;  // slots deleted since, by file name
};

static rlRecordState s_record;

// Counts the call, then appends a zeroed record stamped with the current shader mode, blend mode
// and bound ids, unless drawsOnly drops it. A dropped call returns null, so every caller checks
// before filling fields. The pointer aims into the vector and stays valid only until the next
// append.
static rlRecordedCall* rlRecordAdd(int kind) {
  if (kind > 0 && kind < RL_REC_KINDS) s_record.counts[kind]++;
  if (s_record.drawsOnly && kind != RL_REC_DRAW) return nullptr;
  s_record.calls.emplace_back();
  rlRecordedCall* call = &s_record.calls.back();
  call->kind = kind;
  for (int i = 0; i < 6; i++) call->a[i] = 0;
  for (int i = 0; i < 4; i++) call->f[i] = 0.0f;
  call->primitiveType = call->vertexFormat = call->numVertices = call->numIndices = 0;
  call->textureShaderMode = g_rl.textureShaderMode;
  call->blendMode = g_rl.blendMode;
  for (int u = 0; u < RL_MAX_TEXTURE_UNITS; u++) call->boundTextureIds[u] = g_rl.boundTextureIds[u];
  return call;
}

// Records a call whose arguments are up to three ints in a[0..2]; the rest stay zero.
static void rlRecordSimple(int kind, int a0 = 0, int a1 = 0, int a2 = 0) {
  rlRecordedCall* call = rlRecordAdd(kind);
  if (!call) return;
  call->a[0] = a0;
  call->a[1] = a1;
  call->a[2] = a2;
}

// =============================================================================
// The texel measure
// =============================================================================

static void rlTexelMerge(rlTexelRatio* into, const rlTexelRatio& from) {
  // Size comes from the newer slot, each axis keeps the larger maximum, and draw counts add. For
  // example, maxX 0.5 and 1.25 give 1.25, and draws 3 and 4 give 7.
  into->width = from.width;
  into->height = from.height;
  into->maxX = std::max(into->maxX, from.maxX);
  into->maxY = std::max(into->maxY, from.maxY);
  into->draws += from.draws;
}

// Returns the slot's ratio for an id, opening the slot on first use for a texture that was already
// loaded. Out-of-range ids, including -1 for an empty unit, and ids with no loaded texture give
// null. With the measure off the slot vector is empty, so every id gives null.
static rlTexelRatio* rlTexelSlotFor(int id) {
  if (id < 0 || id >= (int)s_record.texelSlots.size()) return nullptr;
  rlTexelSlot& slot = s_record.texelSlots[id];
  if (!slot.live) {
    // Loaded before the measure began.
    const rlTexture* t = rlGetTexture(id);
    if (!t || !rlTextureIsLoaded(t)) return nullptr;
    slot.live = true;
    // A texture without a file name is named texture_<id>, so unnamed textures under different ids
    // stay separate entries.
    slot.ratio = {t->fileName ? t->fileName : engineFormat("texture_%d", id), t->width, t->height, 0.0f, 0.0f, 0};
  }
  return &slot.ratio;
}

// Moves a live slot's result into texelsDone, merging it with an earlier texture of the same name,
// and frees the slot; dead or out-of-range ids are ignored.
static void rlTexelSlotClose(int id) {
  if (id < 0 || id >= (int)s_record.texelSlots.size() || !s_record.texelSlots[id].live) return;
  rlTexelSlot& slot = s_record.texelSlots[id];
  auto it = s_record.texelsDone.find(slot.ratio.name);
  if (it == s_record.texelsDone.end()) s_record.texelsDone.emplace(slot.ratio.name, slot.ratio);
  else rlTexelMerge(&it->second, slot.ratio);
  slot.live = false;
}

// One triangle: the affine map from texels to screen pixels, its columns' lengths.
static void rlTexelTriangle(const float sx[3], const float sy[3], const float* uv[3], int width, int height,
                            rlTexelRatio* ratio) {
  // Edge vectors in texel units: coordinates are scaled by the texture size, so a UV span of 1
  // across a 256-wide texture is 256 texels.
  const float t1x = (uv[1][0] - uv[0][0]) * width, t1y = (uv[1][1] - uv[0][1]) * height;
  const float t2x = (uv[2][0] - uv[0][0]) * width, t2y = (uv[2][1] - uv[0][1]) * height;
  const float det = t1x * t2y - t1y * t2x;
  // A triangle whose texel edges span almost no area cannot be inverted and adds nothing.
  if (std::fabs(det) < 1e-3f) return;
  const float s1x = sx[1] - sx[0], s1y = sy[1] - sy[0];
  const float s2x = sx[2] - sx[0], s2y = sy[2] - sy[0];
  // Solves S = A*T for the 2x2 map A. Column (ux, uy) is the screen step of one texel along the
  // texture's x, and (vx, vy) along y. Example: t1 = (64, 0), t2 = (0, 64), s1 = (128, 0), s2 =
  // (0, 128) give det 4096 and ux = vy = 2, so both columns have length 2.
  const float ux = (s1x * t2y - s2x * t1y) / det, uy = (s1y * t2y - s2y * t1y) / det;
  const float vx = (s2x * t1x - s1x * t2x) / det, vy = (s2y * t1x - s1y * t2x) / det;
  // Only the largest stretch per axis is kept, across all triangles and draws of the slot.
  ratio->maxX = std::max(ratio->maxX, std::sqrt(ux * ux + uy * uy));
  ratio->maxY = std::max(ratio->maxY, std::sqrt(vx * vx + vy * vy));
}

// Each texture bound on a unit whose coordinate set the draw carries gets its draw count raised,
// even if none of its triangles is measured. The draw's triangles are then projected into viewport
// pixels and widen those textures' ratios.
static void rlTexelMeasureDraw(const rlContext* ctx, int numVertices) {
  rlTexelRatio* ratios[RL_MAX_TEXTURE_UNITS] = {};
  int sets = 0;
  for (int set = 0; set < ctx->numTexCoordSets && set < RL_MAX_TEXTURE_UNITS; set++) {
    ratios[set] = rlTexelSlotFor(g_rl.boundTextureIds[set]);
    if (ratios[set]) ratios[set]->draws++;
    // A texture with zero width or height is counted as drawn but left out of the triangle pass.
    if (ratios[set] && ratios[set]->width > 0 && ratios[set]->height > 0) sets++;
    else ratios[set] = nullptr;
  }
  const float vw = (float)s_record.viewport[2], vh = (float)s_record.viewport[3];
  // There is nothing to measure without a sized texture or a viewport with area.
  if (!sets || vw <= 0.0f || vh <= 0.0f) return;
  // Uses projection times model-view as current at this draw. The viewport's x and y are not
  // added, so pixel positions are relative to the viewport's corner.
  const matrix4 mvp = g_rl.matrixStack[RL_MATRIX_PROJECTION].back() * g_rl.matrixStack[RL_MATRIX_MODELVIEW].back();
  const uint8_t* data = ctx->vertexData;
  // Each attribute of vertex i sits at data + i*stride + its offset; colour is read as four
  // floats.
  const size_t posOffset = (const uint8_t*)ctx->posStart - data;
  const size_t colourOffset = ctx->colourStart ? (const uint8_t*)ctx->colourStart - data : 0;
  auto vertex = [&](int i) { return reinterpret_cast<const float*>(data + (size_t)i * ctx->stride + posOffset); };
  auto measure = [&](int a, int b, int c) {
    const int index[3] = {a, b, c};
    float sx[3], sy[3];
    // Without a colour attribute every triangle counts as shown; with one, it counts if any
    // corner's alpha exceeds 0.004.
    bool shown = !ctx->colourStart;
    for (int k = 0; k < 3; k++) {
      const float* p = vertex(index[k]);
      // Two-component positions get z = 0, and the matrix is read column by column, with m[12],
      // m[13] and m[15] as the last column.
      const float z = ctx->posParams == 3 ? p[2] : 0.0f;
      const float* m = mvp.m;
      const float cx = m[0] * p[0] + m[4] * p[1] + m[8] * z + m[12];
      const float cy = m[1] * p[0] + m[5] * p[1] + m[9] * z + m[13];
      const float cw = m[3] * p[0] + m[7] * p[1] + m[11] * z + m[15];
      // A corner at or behind w = 0 drops the whole triangle instead of clipping it.
      if (cw <= 1e-6f) return;
      // Clip space to pixels: x/w of -1 lands at 0 and +1 at the viewport width, so 0.5 in an
      // 800-wide viewport gives (0.25 + 0.5) * 800 = 600.
      sx[k] = (cx / cw * 0.5f + 0.5f) * vw;
      sy[k] = (cy / cw * 0.5f + 0.5f) * vh;
      if (ctx->colourStart) {
        const float* colour = reinterpret_cast<const float*>(data + (size_t)index[k] * ctx->stride + colourOffset);
        shown = shown || colour[3] > 0.004f;
      }
    }
    if (!shown) return;
    // A triangle whose bounding box lies wholly off one side of the viewport is skipped; one
    // partly inside is measured whole.
    if (std::max({sx[0], sx[1], sx[2]}) < 0.0f || std::min({sx[0], sx[1], sx[2]}) > vw ||
        std::max({sy[0], sy[1], sy[2]}) < 0.0f || std::min({sy[0], sy[1], sy[2]}) > vh)
      return;
    for (int set = 0; set < RL_MAX_TEXTURE_UNITS; set++) {
      if (!ratios[set]) continue;
      // Each set's coordinates are read as two floats at that set's offset within each vertex.
      const size_t offset = (const uint8_t*)ctx->texCoordStart[set] - data;
      const float* uv[3];
      for (int k = 0; k < 3; k++) uv[k] = reinterpret_cast<const float*>(data + (size_t)index[k] * ctx->stride + offset);
      rlTexelTriangle(sx, sy, uv, ratios[set]->width, ratios[set]->height, ratios[set]);
    }
  };
  // Quads split into two triangles sharing the q+1, q+2 edge, strips give one triangle per vertex
  // after the second, and triangles go by threes. Trailing partial groups and other primitive
  // types are not measured.
  switch (ctx->primitiveType) {
    case RL_PRIM_QUADS:
      for (int q = 0; q + 3 < numVertices; q += 4) {
        measure(q, q + 1, q + 2);
        measure(q + 1, q + 3, q + 2);
      }
      break;
    case RL_PRIM_STRIP:
      for (int i = 0; i + 2 < numVertices; i++) measure(i, i + 1, i + 2);
      break;
    case RL_PRIM_TRIANGLES:
      for (int i = 0; i + 2 < numVertices; i += 3) measure(i, i + 1, i + 2);
      break;
    default:
      break;
  }
}

// =============================================================================
// The back end's operations
// =============================================================================

static bool rlRecordCreateContext() {
  // Fails when a control function asked for a failing context. When the measure variable names a
  // file, the measure is switched on, which resets all slots and seeds them from textures already
  // loaded. The shader path is taken unless the fixed-function path is forced.
  if (!s_record.contextOk) return false;
  const char* measurePath = getenv("KELVO_TEXEL_MEASURE");
  if (measurePath && *measurePath) {
    s_record.measurePath = measurePath;
    rlRecordSetMeasureTexels(true);
  }
  rlSetShaderPath(!rlIsFixedFunctionPathForced());
  g_rl.depthAvailable = s_record.depth;
  g_rl.lowSpec = false;
  return true;
}

static void rlRecordDestroyContext() {
  // Only a context created with a measure file writes the table; a measure switched on directly is
  // left for its caller to read.
  if (s_record.measurePath.empty()) return;
  if (!rlRecordWriteTexelRatios(s_record.measurePath.c_str()))
    engineLog("Failed to write the texel measure to %s\n", s_record.measurePath.c_str());
  // The next context measures afresh.
  rlRecordSetMeasureTexels(false);
  // Switching off and on again empties the slots and the done table and reseeds from textures
  // still loaded.
  rlRecordSetMeasureTexels(true);
}

// Fails with a shader load message when that result was requested; otherwise sets blend mode 1
// through the render layer and succeeds.
static bool rlRecordInit() {
  if (!s_record.initOk) {
    engineLog("Failed to load shader program (recorded)\n");
    return false;
  }
  rlSetBlendMode(1);
  return true;
}

static void rlRecordUnSetup() {}

static void rlRecordEndPrimitive(rlContext* ctx) {
  // rlPreparePrimitive yields the vertex count; empty primitives are neither measured nor
  // recorded, and measuring does not depend on capture.
  const int numVertices = rlPreparePrimitive(ctx);
  if (numVertices < 1) return;
  if (s_record.measure) rlTexelMeasureDraw(ctx, numVertices);
  rlRecordedCall* call = rlRecordAdd(RL_REC_DRAW);
  if (!call) return;
  call->primitiveType = ctx->primitiveType;
  call->vertexFormat = ctx->vertexFormat;
  call->numVertices = numVertices;
  // Only quad draws keep an index count; other types record zero indices.
  call->numIndices = ctx->primitiveType == RL_PRIM_QUADS ? ctx->numIndices : 0;
  // a[0] holds the vertex stride in bytes, and a[1] holds ctx->index.
  call->a[0] = ctx->stride;
  call->a[1] = ctx->index;
  call->modelView = g_rl.matrixStack[RL_MATRIX_MODELVIEW].back();
  if (!s_record.capture) return;
  const float* begin = reinterpret_cast<const float*>(ctx->vertexData);
  // The byte size is divided by 4 to count floats, so 4 vertices of stride 20 copy 20 floats.
  call->vertices.assign(begin, begin + numVertices * ctx->stride / 4);
  call->indices.assign(ctx->indices, ctx->indices + call->numIndices);
}

static void rlRecordSetMultiTexture(int unit, rlTexture* texture) {
  // An unbound unit is recorded as texture id -1.
  rlRecordSimple(RL_REC_BIND, unit, texture ? texture->id : -1);
}

// These record one call with their int arguments; the ones taking a texture dereference it, so it
// must not be null.
static void rlRecordSetupTexture(rlTexture* texture) { rlRecordSimple(RL_REC_SETUP_TEXTURE, texture->id); }
static void rlRecordSetBlendMode(int mode) { rlRecordSimple(RL_REC_BLEND, mode); }
static void rlRecordSetTexCombine(int unit, int mode) { rlRecordSimple(RL_REC_COMBINE, unit, mode); }

// The linear and repeat flags go to a[2] as 1 or 0.
static void rlRecordSetTexFilter(int unit, rlTexture* texture, bool linear) {
  rlRecordSimple(RL_REC_FILTER, unit, texture->id, linear ? 1 : 0);
}

static void rlRecordSetTexWrap(int unit, rlTexture* texture, bool repeat) {
  rlRecordSimple(RL_REC_WRAP, unit, texture->id, repeat ? 1 : 0);
}

static void rlRecordResetTextureState() { rlRecordSimple(RL_REC_RESET_TEXTURES); }
static void rlRecordEnableDepthTest(int function) { rlRecordSimple(RL_REC_DEPTH_TEST, function); }
static void rlRecordDisableDepthTest() { rlRecordSimple(RL_REC_DEPTH_TEST_OFF); }
static void rlRecordEnableDepthWrite() { rlRecordSimple(RL_REC_DEPTH_WRITE, 1); }
static void rlRecordDisableDepthWrite() { rlRecordSimple(RL_REC_DEPTH_WRITE, 0); }
static void rlRecordLoadMatrix(int mode) { rlRecordSimple(RL_REC_LOAD_MATRIX, mode); }
// The flags are stored as 1 or 0 in a[0] and a[1].
static void rlRecordClearBuffers(bool colour, bool depth) { rlRecordSimple(RL_REC_CLEAR, colour, depth); }

// Scissor values are floats, so they go to f[0..3] instead of a[].
static void rlRecordSetScissor(float x1, float y1, float x2, float y2) {
  rlRecordedCall* call = rlRecordAdd(RL_REC_SCISSOR);
  if (!call) return;
  call->f[0] = x1;
  call->f[1] = y1;
  call->f[2] = x2;
  call->f[3] = y2;
}

static void rlRecordViewport(int x, int y, int width, int height) {
  // The viewport is kept even when drawsOnly drops the record, because the measure projects every
  // later draw into it.
  s_record.viewport[0] = x;
  s_record.viewport[1] = y;
  s_record.viewport[2] = width;
  s_record.viewport[3] = height;
  if (s_record.measure) s_record.screenHeight = std::max(s_record.screenHeight, height);
  rlRecordedCall* call = rlRecordAdd(RL_REC_VIEWPORT);
  if (!call) return;
  call->a[0] = x;
  call->a[1] = y;
  call->a[2] = width;
  call->a[3] = height;
}

// Gives the texture the next name and sets the created flag, plus the mipmap flag when mipmaps are
// wanted. Records id, size, format, type and the mipmap choice, and always succeeds.
static bool rlRecordCreateTexture(rlTexture* slot) {
  const bool mipmaps = rlTextureWantsMipmaps(slot);
  slot->glTexture = s_record.nextTextureName++;
  if (mipmaps) slot->internalFlags |= RL_TFINT_MIPMAPS;
  slot->internalFlags |= RL_TFINT_GL_TEXTURE;
  rlRecordedCall* call = rlRecordAdd(RL_REC_CREATE_TEXTURE);
  if (call) {
    call->a[0] = slot->id;
    call->a[1] = slot->width;
    call->a[2] = slot->height;
    call->a[3] = slot->glFormat;
    call->a[4] = slot->glType;
    call->a[5] = mipmaps ? 1 : 0;
  }
  // With the measure on, a reused id first closes the result of the texture it held, then opens a
  // fresh slot with zero ratios and draws.
  if (s_record.measure && slot->id >= 0 && slot->id < (int)s_record.texelSlots.size()) {
    rlTexelSlotClose(slot->id);
    rlTexelSlot& measured = s_record.texelSlots[slot->id];
    measured.live = true;
    measured.ratio = {slot->fileName ? slot->fileName : engineFormat("texture_%d", slot->id), slot->width,
                      slot->height, 0.0f, 0.0f, 0};
  }
  // Ends with the render layer's own setup of the new texture.
  rlSetupTexture(slot);
  return true;
}

static void rlRecordDeleteTexture(rlTexture* slot) {
  // A texture not created here is ignored, so a second delete of the same slot records nothing.
  if (!(slot->internalFlags & RL_TFINT_GL_TEXTURE)) return;
  rlRecordSimple(RL_REC_DELETE_TEXTURE, slot->id);
  if (s_record.measure) rlTexelSlotClose(slot->id);
  slot->glTexture = 0;
  slot->internalFlags &= ~(RL_TFINT_GL_TEXTURE | RL_TFINT_MIPMAPS);
}

static void rlRecordBindRenderTarget(rlRenderTarget* target) {
  // Targets are recorded by their index in g_rl.renderTargets, taken by pointer difference, so the
  // target must lie in that array.
  rlRecordSimple(RL_REC_BIND_TARGET, (int)(target - g_rl.renderTargets));
}

// Fails off the shader path. Otherwise it sizes the target and gives its colour texture id -1, the
// full buffer size and the created flag, with no name; the depth request is ignored.
static bool rlRecordCreateRenderTarget(rlRenderTarget* target, int bufferWidth, int bufferHeight, bool /*depth*/) {
  if (!rlIsShaderPath()) return false;
  target->setBufferSize(bufferWidth, bufferHeight);
  target->colourTexture.internalFlags = RL_TFINT_GL_TEXTURE;
  target->colourTexture.id = -1;
  target->colourTexture.width = bufferWidth;
  target->colourTexture.height = bufferHeight;
  return true;
}

// Clearing the flags marks the colour texture as no longer created.
static void rlRecordDeleteRenderTarget(rlRenderTarget* target) { target->colourTexture.internalFlags = 0; }

// Filled by position, so the order must match the fields of rlBackend.
static const rlBackend s_recordBackend = {
    "recorder",
    rlRecordCreateContext,
    rlRecordDestroyContext,
    rlRecordInit,
    rlRecordUnSetup,
    rlRecordEndPrimitive,
    rlRecordSetMultiTexture,
    rlRecordSetupTexture,
    rlRecordSetBlendMode,
    rlRecordSetTexCombine,
    rlRecordSetTexFilter,
    rlRecordSetTexWrap,
    rlRecordResetTextureState,
    rlRecordEnableDepthTest,
    rlRecordDisableDepthTest,
    rlRecordEnableDepthWrite,
    rlRecordDisableDepthWrite,
    rlRecordLoadMatrix,
    rlRecordClearBuffers,
    rlRecordSetScissor,
    rlRecordViewport,
    rlRecordCreateTexture,
    rlRecordDeleteTexture,
    rlRecordBindRenderTarget,
    rlRecordCreateRenderTarget,
    rlRecordDeleteRenderTarget,
};

const rlBackend* rlGetRecordBackend() { return &s_recordBackend; }

// =============================================================================
// Test controls
// =============================================================================

const std::vector<rlRecordedCall>& rlRecordGetCalls() { return s_record.calls; }

// Drops the calls and zeroes the counts; capture, drawsOnly, reported results and the measure keep
// their settings.
void rlRecordClear() {
  s_record.calls.clear();
  std::memset(s_record.counts, 0, sizeof(s_record.counts));
}

void rlRecordSetCapture(bool capture) { s_record.capture = capture; }
void rlRecordSetDrawsOnly(bool drawsOnly) { s_record.drawsOnly = drawsOnly; }

// Out-of-range kinds read as 0 instead of indexing past the array.
int rlRecordCountKind(int kind) { return kind > 0 && kind < RL_REC_KINDS ? s_record.counts[kind] : 0; }

void rlRecordSetContextResult(bool ok, bool depth) {
  s_record.contextOk = ok;
  s_record.depth = depth;
}

void rlRecordSetInitResult(bool ok) { s_record.initOk = ok; }

// Every switch, on or off, discards all slots and the done table. Switching on sizes the slots to
// RL_MAX_TEXTURES, starts the screen height at the current viewport's height and opens a slot for
// each texture already loaded.
void rlRecordSetMeasureTexels(bool measure) {
  s_record.measure = measure;
  s_record.texelSlots.assign(measure ? RL_MAX_TEXTURES : 0, rlTexelSlot());
  s_record.texelsDone.clear();
  s_record.screenHeight = measure ? s_record.viewport[3] : 0;
  // What is loaded already is listed too, drawn or not.
  for (int id = 0; id < (int)s_record.texelSlots.size(); id++) rlTexelSlotFor(id);
}

// Merges the live slots into a copy of texelsDone by name, so a name loaded twice gives one entry;
// the map returns them sorted by name.
std::vector<rlTexelRatio> rlRecordTexelRatios() {
  std::map<std::string, rlTexelRatio> all = s_record.texelsDone;
  for (const rlTexelSlot& slot : s_record.texelSlots) {
    if (!slot.live) continue;
    auto it = all.find(slot.ratio.name);
    if (it == all.end()) all.emplace(slot.ratio.name, slot.ratio);
    else rlTexelMerge(&it->second, slot.ratio);
  }
  std::vector<rlTexelRatio> out;
  for (const auto& kv : all) out.push_back(kv.second);
  return out;
}

int rlRecordMeasuredScreenHeight() { return s_record.screenHeight; }

// Appends after earlier runs' lines, and every line carries the same screen height. Returns false
// when the file cannot be opened or closing reports an error.
bool rlRecordWriteTexelRatios(const char* path) {
  FILE* fp = fopen(path, "a");
  if (!fp) return false;
  // One write per line: runs in parallel append to one file without mixing lines.
  setvbuf(fp, nullptr, _IOLBF, 0);
  for (const rlTexelRatio& r : rlRecordTexelRatios())
    fprintf(fp, "texel %s %dx%d %.4f %.4f %ld screen %d\n", r.name.c_str(), r.width, r.height, r.maxX, r.maxY,
            r.draws, s_record.screenHeight);
  return fclose(fp) == 0;
}
