// The render layer: contexts and primitives, managed primitives, the matrix, clip
// and scissor stacks, the frame, the sprite batch with its drawing operations and
// render state, and the render targets. Everything drawn goes through here; the
// back end (OpenGL, or the recorder in tests) sits behind rlBackend.
#pragma once

#include <cstdint>
#include <vector>

#include "render/rltexture.h"
#include "util/matrix.h"
#include "util/vector.h"

struct SDL_Window;

// Sizes both g_rl.contexts and g_rl.managedContexts, so the layer has at most four contexts.
#define RL_MAX_CONTEXTS 4
// Counted in bytes, not vertices, for each context's vertexData; rlFits measures every write
// against the end of this area, so a format with a 24-byte stride holds at most 2730 whole
// vertices (65536 / 24 = 2730.67).
#define RL_VERTEX_DATA_SIZE 65536
// Length of rlContext::indices; the entries are uint16_t, so the highest vertex an index can name
// is 65535.
#define RL_MAX_INDICES 4096
#define RL_MAX_INDEXED_VERTICES 4096
// Fixed capacity of each rlRectStack's rects array, used by both the clip stack and the
// saved-scissor stack in g_rl.
#define RL_RECT_STACK_SIZE 8
// Length of the render-target pool g_rl.renderTargets, whose rlRenderTarget objects are held by
// value.
#define RL_MAX_RENDER_TARGETS 4
// Count of matrix stacks in g_rl.matrixStack, one for each RL_MATRIX_ value below; those values, 0
// to 2, are the index into that array.
#define RL_NUM_MATRIX_MODES 3
#define RL_BATCH_MAX_VERTICES 4096

// Each flag is its own bit, so a vertex format is an OR of them: RL_VF_POS2 | RL_VF_TEX1 |
// RL_VF_COLOUR is 0x45.
enum {
  RL_VF_POS2 = 0x01,
  RL_VF_POS3 = 0x02,
  RL_VF_TEX1 = 0x04,
  RL_VF_TEX2 = 0x08,
  RL_VF_COLOUR = 0x40,
  RL_VF_TEX3 = 0x80,
};

enum { RL_PRIM_STRIP = 0, RL_PRIM_TRIANGLES = 1, RL_PRIM_QUADS = 2 };
enum { RL_MATRIX_MODELVIEW = 0, RL_MATRIX_PROJECTION = 1, RL_MATRIX_TEXTURE = 2 };
// A bit for rlRenderTarget::flags, handed in through reserve and rlReserveRenderTarget.
enum { RL_RENDER_TARGET_OFFSCREEN = 0x01 };

// ---- contexts -----------------------------------------------------------------
struct rlContext {
  int index;
  bool managed;
  int nesting;
  // An OR of the RL_VF_ bits.
  int vertexFormat;
  int numVerticesAllowed;
  int primitiveType;
  int managedQuadsLeft;
  int managedTextureId;
  int numTexCoordSets;
  // The start pointers and the write pointers all point into vertexData. Each write pointer moves
  // on by stride bytes per vertex, so one vertex's attributes sit between those of the vertex
  // before and the vertex after.
  float* posStart;
  // Four texture-coordinate sets. rlTexCoord2f uses its set argument as an index into these arrays
  // without a range check, so the set must be 0 to 3.
  float* texCoordStart[4];
  float* colourStart;
  // The writers never test posWrite for null. The texture-coordinate and colour writers treat a
  // null pointer as an attribute the format lacks and return without advancing it.
  float* posWrite;
  float* texCoordWrite[4];
  float* colourWrite;
  // Floats per position as the writers use it. At 3 they also store a z; at any other value they
  // store only x and y but still step a full stride.
  int posParams;
  int texCoordParams;
  int colourParams;
  // Bytes from one vertex to the next for every attribute pointer; rlAdvance adds it through a
  // byte cast, so it is not counted in floats.
  int stride;
  // Aligned to 16 bytes, so the vertex area starts on that boundary whatever fields come before
  // it.
  alignas(16) uint8_t vertexData[RL_VERTEX_DATA_SIZE];
  int numIndices;
  // Index storage for the context's primitive, RL_MAX_INDICES entries of uint16_t.
  uint16_t indices[RL_MAX_INDICES];
};

// Writes that would land past the vertex area are dropped, but the pointer still
// advances, so the overflow is reported when the primitive is drawn instead of
// corrupting the next context.
inline float* rlAdvance(const rlContext* ctx, float* p) {
  // The step is in bytes: with a stride of 20, p moves on by five floats.
  return reinterpret_cast<float*>(reinterpret_cast<uint8_t*>(p) + ctx->stride);
}
inline bool rlFits(const rlContext* ctx, const float* p, int floats) {
  // Tests where the write ends, not where it starts. With p 8 bytes before the end of vertexData,
  // a 2-float write fits exactly and a 3-float write does not.
  return reinterpret_cast<const uint8_t*>(p + floats) <= ctx->vertexData + RL_VERTEX_DATA_SIZE;
}
inline void rlVertex2f(rlContext* ctx, float x, float y) {
  float* p = ctx->posWrite;
  if (rlFits(ctx, p, ctx->posParams)) {
    p[0] = x;
    p[1] = y;
    // A 2D call into a 3D format sets z to 0, so the vertex never keeps whatever the buffer held
    // before.
    if (ctx->posParams == 3) p[2] = 0.0f;
  }
  ctx->posWrite = rlAdvance(ctx, p);
}
inline void rlVertex3f(rlContext* ctx, float x, float y, float z) {
  float* p = ctx->posWrite;
  if (rlFits(ctx, p, ctx->posParams)) {
    p[0] = x;
    p[1] = y;
    // With a 2D format the z is dropped and only x and y are stored.
    if (ctx->posParams == 3) p[2] = z;
  }
  ctx->posWrite = rlAdvance(ctx, p);
}
inline void rlVertex3v(rlContext* ctx, const vec3& v) { rlVertex3f(ctx, v.x, v.y, v.z); }
inline void rlTexCoord2f(rlContext* ctx, int set, float u, float v) {
  // The set is not range-checked here: it must be below four, the length of texCoordWrite.
  float* p = ctx->texCoordWrite[set];
  if (!p) return;  // the format has no such set
  if (rlFits(ctx, p, 2)) {
    p[0] = u;
    p[1] = v;
  }
  ctx->texCoordWrite[set] = rlAdvance(ctx, p);
}
// Always writes set 0; the other sets are reached only through rlTexCoord2f.
inline void rlTexCoord2v(rlContext* ctx, const vec2& uv) { rlTexCoord2f(ctx, 0, uv.x, uv.y); }
inline void rlColour4f(rlContext* ctx, float r, float g, float b, float a) {
  float* p = ctx->colourWrite;
  // A format without colour leaves colourWrite null, so this call changes nothing and the pointer
  // stays null.
  if (!p) return;
  if (rlFits(ctx, p, 4)) {
    p[0] = r;
    p[1] = g;
    p[2] = b;
    p[3] = a;
  }
  ctx->colourWrite = rlAdvance(ctx, p);
}
inline void rlColour4v(rlContext* ctx, const vec4& c) { rlColour4f(ctx, c.x, c.y, c.z, c.w); }

void rlAddQuad(rlContext* ctx, float x1, float y1, float x2, float y2, float u1, float v1, float u2, float v2, float r,
               float g, float b, float a);

// ---- rectangle stacks -----------------------------------------------------------
struct rlRectStack {
  vec4 rects[RL_RECT_STACK_SIZE];
  // Count of live entries in rects, from 0 to RL_RECT_STACK_SIZE; clear resets only this count and
  // leaves the stored rects as they were.
  int stackSize;

  void push(const vec4& rect);
  void pop();
  const vec4& top() const;
  int size() const { return stackSize; }
  void clear() { stackSize = 0; }
};

// ---- render targets -------------------------------------------------------------
struct rlRenderTarget {
  bool used;
  uint8_t flags;
  int pixelWidth, pixelHeight;
  int bufferWidth, bufferHeight;
  float logicalWidth, logicalHeight;
  float logicalPerPixelX, logicalPerPixelY;
  float pixelsPerLogicalX, pixelsPerLogicalY;
  int rotation;
  float rotationDegrees;
  SDL_Window* window;
  void* glContext;
  unsigned int framebuffer;
  unsigned int colourRenderbuffer, depthRenderbuffer;
  rlTexture colourTexture;

  void setPixelSize(int width, int height);
  void setLogicalScale(float sx, float sy);
  void setLogicalSize(float width, float height, int inRotation);
  void setBufferSize(int width, int height);
  float getLogicalWidth() const { return logicalWidth; }
  float getLogicalHeight() const { return logicalHeight; }
  int getPixelWidth() const { return pixelWidth; }
  int getPixelHeight() const { return pixelHeight; }
  // Packs the two per-axis fields into one vec2, x first.
  vec2 getPixelsPerLogical() const { return vec2(pixelsPerLogicalX, pixelsPerLogicalY); }
  float getRotationDegrees() const { return rotationDegrees; }
  uint8_t getFlags() const { return flags; }
  bool isUsed() const { return used; }
  void reserve(uint8_t inFlags);
  void release();
  void clear();
  vec4 getUVRect(const vec4& fraction) const;
};
// An untyped pointer, turned back into a target by rlGetRenderTarget and used by
// rlGetRenderTargetWindow; the other calls take rlRenderTarget pointers directly.
typedef void* rlRenderTargetHandle;

void rlRectMapFraction(const vec4& rect, const vec4& fraction, vec4* out, bool mirror);

// ---- back end -------------------------------------------------------------------
// What the layer asks of a graphics back end. The OpenGL one (rlgl.cpp) draws; the
// recorder (rlrecord.cpp) keeps a list of the calls for tests and benchmarks.
struct rlBackend {
  const char* name;
  bool (*createContext)();
  void (*destroyContext)();
  bool (*init)();
  void (*unSetup)();
  void (*endPrimitive)(rlContext* ctx);
  void (*setMultiTexture)(int unit, rlTexture* texture);
  void (*setupTexture)(rlTexture* texture);
  void (*setBlendMode)(int mode);
  void (*setTexCombine)(int unit, int mode);
  void (*setTexFilter)(int unit, rlTexture* texture, bool linear);
  void (*setTexWrap)(int unit, rlTexture* texture, bool repeat);
  void (*resetTextureState)();
  void (*enableDepthTest)(int function);
  void (*disableDepthTest)();
  void (*enableDepthWrite)();
  void (*disableDepthWrite)();
  void (*loadMatrix)(int mode);
  void (*clear)(bool colour, bool depth);
  void (*setScissor)(float x1, float y1, float x2, float y2);
  void (*viewport)(int x, int y, int width, int height);
  bool (*createTexture)(rlTexture* slot);
  void (*deleteTexture)(rlTexture* slot);
  void (*bindRenderTarget)(rlRenderTarget* target);
  bool (*createRenderTarget)(rlRenderTarget* target, int bufferWidth, int bufferHeight, bool depth);
  void (*deleteRenderTarget)(rlRenderTarget* target);
};

const rlBackend* rlGetGLBackend();
const rlBackend* rlGetRecordBackend();
// The back end rlSetup uses; null (the default) picks OpenGL when the window
// target has a window and the recorder otherwise.
void rlUseBackend(const rlBackend* backend);
const rlBackend* rlGetBackend();

// ---- the layer's state ----------------------------------------------------------
struct rlGlobals {
  rlRenderTarget renderTargets[RL_MAX_RENDER_TARGETS];
  // Raw pointers that own nothing, as are the entries of renderTargetStack below.
  rlRenderTarget* activeRenderTarget;
  rlRenderTarget* defaultRenderTarget;
  // A vector, so it grows with no fixed depth, unlike the eight-entry rect stacks.
  std::vector<rlRenderTarget*> renderTargetStack;
  // Frame statistics that rlPreparePrimitive adds to as each primitive is drawn.
  int numDrawCalls, numVertices, numTriangles;
  bool lowSpec;
  bool depthAvailable;
  // Storage for every rlContext. Each holds 65536 bytes of vertices plus 8192 bytes of indices, so
  // this array alone is close to 300 KB of g_rl.
  rlContext contexts[RL_MAX_CONTEXTS];
  int managedPrimitiveType, managedVertexFormat;
  int managedContextNum;
  int managedNext;
  rlContext* managedLast;
  rlContext* managedContexts[RL_MAX_CONTEXTS];
  bool scissorUnset;
  vec4 scissorRect;
  rlRectStack clipRects;
  rlRectStack savedScissors;
  // Indexed by texture unit, up to RL_MAX_TEXTURE_UNITS from rltexture.h; combineModes below uses
  // the same index.
  int boundTextureIds[RL_MAX_TEXTURE_UNITS];
  int batchQuadCount;
  rlContext* batchContext;
  // One stack for each matrix mode, indexed by the RL_MATRIX_ values; as vectors they have no
  // fixed depth.
  std::vector<matrix4> matrixStack[RL_NUM_MATRIX_MODES];
  int matrixMode;
  matrix4 projectionMatrix;
  matrix4 mvpMatrix;
  int textureShaderMode;
  int blendMode;
  int combineModes[RL_MAX_TEXTURE_UNITS];
  int statsDebugLine;
  const rlBackend* backend;
  const rlBackend* requestedBackend;
};

extern rlGlobals g_rl;

// ---- contexts and primitives ----------------------------------------------------
rlContext* rlAllocUnusedContext();
rlContext* rlStartContext();
void rlEndContext(rlContext* ctx);
// The fifth argument exists for callers that pass it; it has no effect.
int rlBeginPrimitive(rlContext* ctx, int primitiveType, int maxVertices, int vertexFormat, int reserved = 0);
void rlEndPrimitive(rlContext* ctx);
// Shared by the back ends: the vertex count of a closed primitive after its checks,
// the strip indices of a quads primitive built and the frame's counts added.
// 0: nothing to draw.
int rlPreparePrimitive(rlContext* ctx);

bool rlBeginManagedPrimitive(int numContexts, int primitiveType, int vertexFormat, int reserved = 0);
rlContext* rlManagedPrimitiveGetContext(rlTexture* texture);
void rlManagedPrimitiveAdded(rlContext* ctx);
void rlEndManagedPrimitive();

// ---- matrices -------------------------------------------------------------------
void rlMatrixMode(int mode);
void rlResetMatrices();
void rlPushMatrix(int mode);
void rlPushMatrixCurrent();
void rlPopMatrix(int mode);
void rlPopMatrixCurrent();
void rlLoadIdentity();
void rlLoadMatrix(const matrix4& matrix);
matrix4 rlGetMatrix(int mode);
const matrix4* rlGetProjectionMatrix();
void rlTranslate(float x, float y, float z);
void rlRotate(float degrees, float x, float y, float z);
void rlScale(float x, float y, float z);
void rlOrtho(float left, float right, float bottom, float top, float nearZ, float farZ);
void rlPerspective(float fovyDegrees, float aspect, float nearZ, float farZ);
void rlMatrixUpdate(int mode);
const matrix4* rlGetMVPMatrix();

// ---- clip and scissor -----------------------------------------------------------
void rlSetScissorCoords(float x1, float y1, float x2, float y2);
void rlSetScissor(const vec4& rect);
void rlPushClipRect(float x1, float y1, float x2, float y2);
void rlPushClipRectFromScissor();
void rlPopClipRect();
void rlSaveScissor();
void rlRestoreScissor();
bool rlCheckVisible(float x1, float y1, float x2, float y2);
bool rlCheckRectVisible(const vec4& rect);

// ---- frame and set-up -----------------------------------------------------------
bool rlInit();
bool rlSetup();
void rlUnSetup();
void rlBeginFrame();
void rlBeginRender();
void rlEndRender();
void rlEndFrame();
// Carries out everything drawn so far before returning: a draw meant to warm
// the driver up (compiling its code for a state) finishes its work then, not
// in the next frame.
void rlFinish();
void rlClearScreen();
void rlDrawBlankFrame();

// ---- render-target selection and records -----------------------------------------
rlRenderTarget* rlGetActiveRenderTarget();
rlRenderTargetHandle rlGetActiveRenderTargetHandle();
SDL_Window* rlGetActiveWindow();
rlRenderTarget* rlGetDefaultRenderTarget();
rlRenderTargetHandle rlGetDefaultRenderTargetHandle();
rlRenderTarget* rlGetRenderTarget(rlRenderTargetHandle handle);
SDL_Window* rlGetRenderTargetWindow(rlRenderTargetHandle handle);
void rlSetActiveRenderTarget(rlRenderTarget* target);
void rlPushActiveRenderTarget();
void rlPopActiveRenderTarget();
void rlAttachWindow(rlRenderTarget* target, SDL_Window* window);
// The platform layer hands its window over with this (the window target's window).
void rlSetWindow(SDL_Window* window);
rlRenderTarget* rlReserveRenderTarget(uint8_t flags);
rlRenderTarget* rlNewRenderTarget(int width, int height, bool depth);
bool rlCreateRenderTarget(rlRenderTarget* target, int width, int height, bool depth);
void rlFreeRenderTarget(rlRenderTarget* target);
void rlBindRenderTarget(rlRenderTarget* target);
void rlDeleteRenderTarget(rlRenderTarget* target);

// ---- sprite batch and drawing ---------------------------------------------------
bool rlRenderQuad(rlTexture* texture, const vec4& rect, const vec4& uvRect, const vec4& colourTopLeft,
                  const vec4& colourTopRight, const vec4& colourBottomLeft, const vec4& colourBottomRight);
void rlFlushBatch();
bool rlRenderUV(rlTexture* texture, float x1, float y1, float x2, float y2, float u1, float v1, float u2, float v2,
                const vec4& colour);
bool rlRenderRect(rlTexture* texture, const vec4& rect, const vec4& uvRect, const vec4& colour);
bool rlRenderRectXY(rlTexture* texture, float x1, float y1, float x2, float y2, const vec4& colour);
bool rlRenderRectFull(rlTexture* texture, const vec4& rect, const vec4& colour);
// Here the rect and UVs are loose floats and the pivot is cx, cy; the overload below takes vec4
// rects and a vec2 pivot instead.
bool rlRenderUVRotatedAbout(rlTexture* texture, float x1, float y1, float x2, float y2, float u1, float v1, float u2,
                            float v2, const vec4& colour, float degrees, float cx, float cy);
bool rlRenderUVRotatedAbout(rlTexture* texture, const vec4& rect, const vec4& uvRect, const vec4& colour,
                            float degrees, const vec2& pivot);
bool rlRenderUVRotated(rlTexture* texture, float x1, float y1, float x2, float y2, float u1, float v1, float u2,
                       float v2, const vec4& colour, float degrees);
bool rlRenderRotated(rlTexture* texture, const vec4& rect, const vec4& uvRect, const vec4& colour, float degrees);
bool rlRenderRotatedFull(rlTexture* texture, const vec4& rect, const vec4& colour, float degrees);
bool rlRenderRectZero(rlTexture* texture);
bool rlRenderFilledRect(float x1, float y1, float x2, float y2, const vec4& colour);
// Both textures share one rect but take separate UV rects, and each has its own combine mode; the
// Tex3 form below adds a third texture in the same way.
bool rlRenderUVTex2(rlTexture* texture0, int combine0, rlTexture* texture1, int combine1, int shaderMode,
                    const vec4& rect, const vec4& uv0, const vec4& uv1, const vec4& colour);
bool rlRenderUVTex3(rlTexture* texture0, int combine0, rlTexture* texture1, int combine1, rlTexture* texture2,
                    int combine2, int shaderMode, const vec4& rect, const vec4& uv0, const vec4& uv1, const vec4& uv2,
                    const vec4& colour);
void rlRenderPrimingStrip();
void rlRenderDebugLine(float x1, float y1, float x2, float y2, const vec4& colour);

// ---- render state ---------------------------------------------------------------
void rlSetTexture(int unit, rlTexture* texture);
void rlSetBlendMode(int mode);
void rlSetTextureShader(int mode);
void rlSetTexCombine(int unit, int mode);
void rlSetTexFilter(int unit, bool linear);
void rlSetTexWrap(int unit, bool repeat);
void rlSetupTexture(rlTexture* texture);
void rlResetTextureState();
void rlEnableDepthTest(int function);
bool rlDisableDepthTest();
void rlEnableDepthWrite();
void rlDisableDepthWrite();
bool rlDepthAvailable();
void rlViewport(int x, int y, int width, int height);
void rlUniform2f(int uniform, float x, float y);
void rlUniform3f(int uniform, float x, float y, float z);
void rlUniform4f(int uniform, float x, float y, float z, float w);
