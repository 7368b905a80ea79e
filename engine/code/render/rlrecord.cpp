#include "render/rlrecord.h"

#include <cstring>

#include "engine/debug.h"
#include "render/rlgl.h"

#define RL_REC_KINDS 32

struct rlRecordState {
  std::vector<rlRecordedCall> calls;
  int counts[RL_REC_KINDS];
  bool capture;
  bool drawsOnly;
  bool contextOk;
  bool depth;
  bool initOk;
  unsigned int nextTextureName;
};

static rlRecordState s_record = {{}, {}, true, false, true, true, true, 1};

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

static void rlRecordSimple(int kind, int a0 = 0, int a1 = 0, int a2 = 0) {
  rlRecordedCall* call = rlRecordAdd(kind);
  if (!call) return;
  call->a[0] = a0;
  call->a[1] = a1;
  call->a[2] = a2;
}

// =============================================================================
// The back end's operations
// =============================================================================

static bool rlRecordCreateContext() {
  if (!s_record.contextOk) return false;
  rlSetShaderPath(!rlIsFixedFunctionPathForced());
  g_rl.depthAvailable = s_record.depth;
  g_rl.lowSpec = false;
  return true;
}

static void rlRecordDestroyContext() {}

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
  const int numVertices = rlPreparePrimitive(ctx);
  if (numVertices < 1) return;
  rlRecordedCall* call = rlRecordAdd(RL_REC_DRAW);
  if (!call) return;
  call->primitiveType = ctx->primitiveType;
  call->vertexFormat = ctx->vertexFormat;
  call->numVertices = numVertices;
  call->numIndices = ctx->primitiveType == RL_PRIM_QUADS ? ctx->numIndices : 0;
  call->a[0] = ctx->stride;
  call->a[1] = ctx->index;
  call->modelView = g_rl.matrixStack[RL_MATRIX_MODELVIEW].back();
  if (!s_record.capture) return;
  const float* begin = reinterpret_cast<const float*>(ctx->vertexData);
  call->vertices.assign(begin, begin + numVertices * ctx->stride / 4);
  call->indices.assign(ctx->indices, ctx->indices + call->numIndices);
}

static void rlRecordSetMultiTexture(int unit, rlTexture* texture) {
  rlRecordSimple(RL_REC_BIND, unit, texture ? texture->id : -1);
}

static void rlRecordSetupTexture(rlTexture* texture) { rlRecordSimple(RL_REC_SETUP_TEXTURE, texture->id); }
static void rlRecordSetBlendMode(int mode) { rlRecordSimple(RL_REC_BLEND, mode); }
static void rlRecordSetTexCombine(int unit, int mode) { rlRecordSimple(RL_REC_COMBINE, unit, mode); }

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
static void rlRecordClearBuffers(bool colour, bool depth) { rlRecordSimple(RL_REC_CLEAR, colour, depth); }

static void rlRecordSetScissor(float x1, float y1, float x2, float y2) {
  rlRecordedCall* call = rlRecordAdd(RL_REC_SCISSOR);
  if (!call) return;
  call->f[0] = x1;
  call->f[1] = y1;
  call->f[2] = x2;
  call->f[3] = y2;
}

static void rlRecordViewport(int x, int y, int width, int height) {
  rlRecordedCall* call = rlRecordAdd(RL_REC_VIEWPORT);
  if (!call) return;
  call->a[0] = x;
  call->a[1] = y;
  call->a[2] = width;
  call->a[3] = height;
}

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
  rlSetupTexture(slot);
  return true;
}

static void rlRecordDeleteTexture(rlTexture* slot) {
  if (!(slot->internalFlags & RL_TFINT_GL_TEXTURE)) return;
  rlRecordSimple(RL_REC_DELETE_TEXTURE, slot->id);
  slot->glTexture = 0;
  slot->internalFlags &= ~(RL_TFINT_GL_TEXTURE | RL_TFINT_MIPMAPS);
}

static void rlRecordBindRenderTarget(rlRenderTarget* target) {
  rlRecordSimple(RL_REC_BIND_TARGET, (int)(target - g_rl.renderTargets));
}

static bool rlRecordCreateRenderTarget(rlRenderTarget* target, int bufferWidth, int bufferHeight, bool /*depth*/) {
  if (!rlIsShaderPath()) return false;
  target->setBufferSize(bufferWidth, bufferHeight);
  target->colourTexture.internalFlags = RL_TFINT_GL_TEXTURE;
  target->colourTexture.id = -1;
  target->colourTexture.width = bufferWidth;
  target->colourTexture.height = bufferHeight;
  return true;
}

static void rlRecordDeleteRenderTarget(rlRenderTarget* target) { target->colourTexture.internalFlags = 0; }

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

void rlRecordClear() {
  s_record.calls.clear();
  std::memset(s_record.counts, 0, sizeof(s_record.counts));
}

void rlRecordSetCapture(bool capture) { s_record.capture = capture; }
void rlRecordSetDrawsOnly(bool drawsOnly) { s_record.drawsOnly = drawsOnly; }

int rlRecordCountKind(int kind) { return kind > 0 && kind < RL_REC_KINDS ? s_record.counts[kind] : 0; }

void rlRecordSetContextResult(bool ok, bool depth) {
  s_record.contextOk = ok;
  s_record.depth = depth;
}

void rlRecordSetInitResult(bool ok) { s_record.initOk = ok; }
