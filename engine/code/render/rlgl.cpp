/*
 * Implements the OpenGL back end of the render layer and hands it out as a table of function
 * pointers (rlGetGLBackend). rlCreateContextGL first tries a 3.2 compatibility context, which
 * selects the shader path, and falls back to a 2.1 context drawn on the fixed-function path; that
 * choice, kept in s_gl.shaderPath, then steers most calls between generic attributes and uniforms
 * on one side and client arrays and texture environments on the other. rlInitGL must run once the
 * context is current: it creates the vertex array, the ring of streaming buffers and the two 1x1
 * textures, which rlUnSetupGL deletes. Each primitive is uploaded into the next buffer pair of the
 * ring and drawn once, and cached active texture units spare repeated glActiveTexture calls.
 */
#include "render/rlgl.h"

#include <GL/glew.h>
#include <SDL.h>

#include "base/debug.h"
#include "engine/engine.h"
#include "platform/platform.h"
#include "image/imagedecode.h"
#include "render/rlshadergl.h"

// The back end's state. The white and transparent textures stand in for "no
// texture": on the shader path every program samples unit 0, and texture object 0
// reads as black there; a slot marked loaded without a file binds the transparent
// one instead of whatever was bound before.
struct rlGLState {
  // True only when rlCreateContextGL got a 3.2 context; rlResetGLBuffers clears it.
  bool shaderPath;
  // Read before context creation to skip the 3.2 attempt; rlResetGLBuffers leaves it as it is.
  bool forceFixedFunction;
  GLuint vertexArray;
  GLuint vertexBuffers[RL_GL_BUFFER_RING_SIZE];
  GLuint indexBuffers[RL_GL_BUFFER_RING_SIZE];
  // Index of the next vertex/index buffer pair to fill; it advances by one per drawn primitive and
  // wraps at RL_GL_BUFFER_RING_SIZE, so consecutive draws use different buffer objects.
  int bufferRingPos;
  // The last units passed to glActiveTexture and glClientActiveTexture. Code that calls those
  // directly (rlResetTextureStateGL, rlRenderTargetGLCreate) also sets these, or a later switch to
  // the cached unit would be skipped.
  int activeTextureUnit;
  int clientTextureUnit;
  // Set by rlInitGL and cleared when rlUnSetupGL deletes the buffers, so they are deleted once per
  // creation.
  bool buffersCreated;
  GLuint whiteTexture;
  GLuint clearTexture;
};

static rlGLState s_gl;

// The six vertex attributes: position, colour, then texture sets 0..3.
struct rlVertexAttribDef {
  GLenum type;
  // Generic attribute location on the shader path; each row's index equals its row number.
  GLuint index;
  // The fixed-path client array, and for texture rows the texture unit whose coordinates it feeds.
  GLenum clientArray;
  int unit;
  bool texture;
};

// Indexed by row: rlEndPrimitiveGL passes 0 for position, 1 for colour and 2+i for texture set i,
// so the order here must stay.
static const rlVertexAttribDef vertexAttribDefs_[6] = {
    {GL_FLOAT, 0, GL_VERTEX_ARRAY, 0, false},        {GL_FLOAT, 1, GL_COLOR_ARRAY, 0, false},
    {GL_FLOAT, 2, GL_TEXTURE_COORD_ARRAY, 0, true},  {GL_FLOAT, 3, GL_TEXTURE_COORD_ARRAY, 1, true},
    {GL_FLOAT, 4, GL_TEXTURE_COORD_ARRAY, 2, true},  {GL_FLOAT, 5, GL_TEXTURE_COORD_ARRAY, 3, true},
};

// Indexed by the low three bits of the depth function, so 9 & 7 = 1 selects GL_LESS.
static const GLenum RL_DEPTH_FUNCTIONS[8] = {GL_NEVER,  GL_LESS,    GL_LEQUAL,  GL_EQUAL,
                                             GL_NOTEQUAL, GL_GEQUAL, GL_GREATER, GL_ALWAYS};

// =============================================================================
// Path and buffers
// =============================================================================

void rlSetShaderPath(bool on) { s_gl.shaderPath = on; }
bool rlIsShaderPath() { return s_gl.shaderPath; }
void rlForceFixedFunctionPath(bool force) { s_gl.forceFixedFunction = force; }
bool rlIsFixedFunctionPathForced() { return s_gl.forceFixedFunction; }

// Forgets every GL name without deleting any, so a following rlUnSetupGL finds nothing to delete
// and frees no programs (shaderPath is now false).
void rlResetGLBuffers() {
  s_gl.shaderPath = false;
  s_gl.vertexArray = 0;
  for (int i = 0; i < RL_GL_BUFFER_RING_SIZE; i++) s_gl.vertexBuffers[i] = s_gl.indexBuffers[i] = 0;
  s_gl.bufferRingPos = 0;
  s_gl.activeTextureUnit = 0;
  s_gl.clientTextureUnit = 0;
  s_gl.buffersCreated = false;
  s_gl.whiteTexture = s_gl.clearTexture = 0;
}

// Calls glActiveTexture only when the unit differs from the cached one.
void rlActiveTextureGL(int unit) {
  if (s_gl.activeTextureUnit == unit) return;
  s_gl.activeTextureUnit = unit;
  glActiveTexture(GL_TEXTURE0 + unit);
}

static void rlClientActiveTextureGL(int unit) {
  if (s_gl.clientTextureUnit == unit) return;
  s_gl.clientTextureUnit = unit;
  glClientActiveTexture(GL_TEXTURE0 + unit);
}

// The colour is packed as 0xRRGGBBAA, red in the top byte. Nearest filtering keeps the
// single-level texture complete without mipmaps; the unit's binding is left at 0.
static GLuint rlMakeSolidTextureGL(uint32_t rgba) {
  const uint8_t pixel[4] = {(uint8_t)(rgba >> 24), (uint8_t)(rgba >> 16), (uint8_t)(rgba >> 8), (uint8_t)rgba};
  GLuint name = 0;
  glGenTextures(1, &name);
  glBindTexture(GL_TEXTURE_2D, name);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glBindTexture(GL_TEXTURE_2D, 0);
  return name;
}

// Returns false only when the shader path's programs fail to load; the buffers and solid textures
// exist by then, so rlUnSetupGL still deletes them.
bool rlInitGL() {
  glGenVertexArrays(1, &s_gl.vertexArray);
  glGenBuffers(RL_GL_BUFFER_RING_SIZE, s_gl.vertexBuffers);
  glGenBuffers(RL_GL_BUFFER_RING_SIZE, s_gl.indexBuffers);
  s_gl.bufferRingPos = 0;
  s_gl.buffersCreated = true;
  rlActiveTextureGL(0);
  s_gl.whiteTexture = rlMakeSolidTextureGL(0xFFFFFFFFu);
  s_gl.clearTexture = rlMakeSolidTextureGL(0x00000000u);
  if (s_gl.shaderPath && !rlGetShaderManager()->loadAllPrograms()) return false;
  rlSetBlendMode(1);
  glDisable(GL_DEPTH_TEST);
  if (!s_gl.shaderPath) {
    glDisable(GL_LIGHTING);
    glDisable(GL_FOG);
  }
  return true;
}

// Each deletion is guarded by the created flag or a nonzero name, so a second call deletes
// nothing.
void rlUnSetupGL() {
  if (s_gl.buffersCreated) {
    glDeleteBuffers(RL_GL_BUFFER_RING_SIZE, s_gl.indexBuffers);
    glDeleteBuffers(RL_GL_BUFFER_RING_SIZE, s_gl.vertexBuffers);
    glDeleteVertexArrays(1, &s_gl.vertexArray);
    s_gl.buffersCreated = false;
  }
  if (s_gl.whiteTexture) glDeleteTextures(1, &s_gl.whiteTexture);
  if (s_gl.clearTexture) glDeleteTextures(1, &s_gl.clearTexture);
  s_gl.whiteTexture = s_gl.clearTexture = 0;
  if (s_gl.shaderPath) rlGetShaderManager()->freeAllPrograms();
}

void rlFlushState() {}

// =============================================================================
// Drawing a primitive
// =============================================================================

static const GLvoid* rlOffset(const rlContext* ctx, const float* p) {
  // The whole vertex block is uploaded into the bound array buffer, so an attribute's pointer
  // argument is its byte offset from ctx->vertexData: a colour start 12 bytes in passes 12.
  return reinterpret_cast<const GLvoid*>(reinterpret_cast<const uint8_t*>(p) - ctx->vertexData);
}

// On the shader path this enables generic attribute def.index; on the fixed path it enables the
// matching client array. For texture rows the client unit is switched first so glTexCoordPointer
// lands on that set, and units above 0 also get GL_TEXTURE_2D enabled; unit 0 is enabled by
// rlResetTextureStateGL instead.
static void rlEnableAttribute(const rlContext* ctx, int row, int components, const float* start) {
  const rlVertexAttribDef& def = vertexAttribDefs_[row];
  if (s_gl.shaderPath) {
    glEnableVertexAttribArray(def.index);
    glVertexAttribPointer(def.index, components, def.type, GL_FALSE, ctx->stride, rlOffset(ctx, start));
    return;
  }
  if (def.texture) {
    rlClientActiveTextureGL(def.unit);
    if (def.unit > 0) {
      rlActiveTextureGL(def.unit);
      glEnable(GL_TEXTURE_2D);
    }
  }
  glEnableClientState(def.clientArray);
  switch (def.clientArray) {
    case GL_VERTEX_ARRAY:
      glVertexPointer(components, def.type, ctx->stride, rlOffset(ctx, start));
      break;
    case GL_COLOR_ARRAY:
      glColorPointer(components, def.type, ctx->stride, rlOffset(ctx, start));
      break;
    default:
      glTexCoordPointer(components, def.type, ctx->stride, rlOffset(ctx, start));
      break;
  }
}

// Undoes rlEnableAttribute for one row; units above 0 get GL_TEXTURE_2D disabled again, so a later
// primitive with fewer sets does not keep texturing from them.
static void rlDisableAttribute(int row) {
  const rlVertexAttribDef& def = vertexAttribDefs_[row];
  if (s_gl.shaderPath) {
    glDisableVertexAttribArray(def.index);
    return;
  }
  if (def.texture && def.unit > 0) {
    rlActiveTextureGL(def.unit);
    glDisable(GL_TEXTURE_2D);
  }
  if (def.texture) rlClientActiveTextureGL(def.unit);
  glDisableClientState(def.clientArray);
}

// Nothing is drawn when rlPreparePrimitive yields no vertex. Quads are drawn through the context's
// 16-bit indices as one triangle strip, triangles as GL_TRIANGLES, and every other type as a plain
// strip.
void rlEndPrimitiveGL(rlContext* ctx) {
  const int numVertices = rlPreparePrimitive(ctx);
  if (numVertices < 1) return;
  const bool quads = ctx->primitiveType == RL_PRIM_QUADS;
  const GLenum mode = ctx->primitiveType == RL_PRIM_TRIANGLES ? GL_TRIANGLES : GL_TRIANGLE_STRIP;

  // The program for the current texture shader mode and vertex format is chosen and its MVP and
  // other uniforms uploaded before the attributes are set up.
  if (s_gl.shaderPath) {
    rlShaderManagerGL* manager = rlGetShaderManagerGL();
    manager->applyProgramForMode(g_rl.textureShaderMode, ctx->vertexFormat);
    manager->uploadMVP(g_rl.mvpMatrix);
    manager->updateUniforms(manager->getCurrentProgram());
  }

  // The vertex array is bound first so the element binding and attribute pointers below are
  // recorded in it.
  glBindVertexArray(s_gl.vertexArray);
  glBindBuffer(GL_ARRAY_BUFFER, s_gl.vertexBuffers[s_gl.bufferRingPos]);
  // The store is reallocated on each draw at exactly numVertices * stride bytes: 4 vertices of 36
  // bytes upload 144.
  glBufferData(GL_ARRAY_BUFFER, (GLsizeiptr)numVertices * ctx->stride, ctx->vertexData, GL_STREAM_DRAW);
  if (quads) {
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, s_gl.indexBuffers[s_gl.bufferRingPos]);
    // Indices are unsigned 16-bit, so 6 indices upload 12 bytes.
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, (GLsizeiptr)ctx->numIndices * 2, ctx->indices, GL_STREAM_DRAW);
  }
  s_gl.bufferRingPos = (s_gl.bufferRingPos + 1) % RL_GL_BUFFER_RING_SIZE;

  rlEnableAttribute(ctx, 0, ctx->posParams, ctx->posStart);
  const bool colour = (ctx->vertexFormat & RL_VF_COLOUR) != 0;
  if (colour)
    rlEnableAttribute(ctx, 1, 4, ctx->colourStart);
  else
    engineLog("Error: must include color in vertex format\n");
  // Texture set i goes to row i + 2, unit i, all with the same number of components.
  for (int i = 0; i < ctx->numTexCoordSets; i++) rlEnableAttribute(ctx, i + 2, ctx->texCoordParams, ctx->texCoordStart[i]);

  if (quads)
    glDrawElements(GL_TRIANGLE_STRIP, ctx->numIndices, GL_UNSIGNED_SHORT, nullptr);
  else
    glDrawArrays(mode, 0, numVertices);

  rlDisableAttribute(0);
  if (colour) rlDisableAttribute(1);
  // Disabled from the highest set down, so on the fixed path the last switch leaves client unit 0
  // active.
  for (int i = ctx->numTexCoordSets - 1; i >= 0; i--) rlDisableAttribute(i + 2);

  // Buffers and the vertex array are unbound after each draw, so no binding carries into the next
  // primitive.
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  if (quads) glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
  glBindVertexArray(0);
}

// =============================================================================
// Textures and state
// =============================================================================

void rlSetMultiTextureGL(int unit, rlTexture* texture) {
  // Binds `texture` to `unit` and sets that unit's size uniform. A texture without a GL object is
  // created on demand from its kept pixels; one that failed or has no pixels binds the transparent
  // texture at size 1x1 and is logged once, through missingDataReported. A null texture binds the
  // white texture on the shader path and name 0 on the fixed path.
  GLuint name = 0;
  if (texture) {
    if (!(texture->internalFlags & RL_TFINT_GL_TEXTURE)) {
      const char* defName = texture->textureDef && texture->textureDef->name ? texture->textureDef->name : "";
      // A picture whose file could not be used (the player was told) is left
      // out of what is drawn; drawing any other unloaded slot is a fault in the code.
      const bool failed = (texture->internalFlags & RL_TFINT_LOAD_FAILED) != 0;
      if (!(texture->internalFlags & RL_TFINT_LOADED) && !failed) {
        engineLog("Texture is not loaded %s - id %d\n", defName, texture->id);
        rlTexture* rlTexturePtr = texture;
        ENGINE_ASSERT((rlTexturePtr->internalFlags & RL_TFINT_LOADED));
      }
      if (failed || !texture->pixels) {
        if (!texture->missingDataReported) {
          if (failed) engineLog("Texture %s failed to load: drawn as nothing\n", defName);
          else engineLog("Texture has no data copy to recreate GL texture %s\n", defName);
          texture->missingDataReported = true;
        }
        rlUniform2f(RL_UNIFORM_SIZE_TEX0 + unit, 1.0f, 1.0f);
        rlActiveTextureGL(unit);
        glBindTexture(GL_TEXTURE_2D, s_gl.clearTexture);
        return;
      }
      rlCreateTextureGL(texture);
    }
    // The size uniform carries the texture's pixel size, for example 256 x 128.
    rlUniform2f(RL_UNIFORM_SIZE_TEX0 + unit, (float)texture->width, (float)texture->height);
    name = texture->glTexture;
  } else if (s_gl.shaderPath) {
    rlUniform2f(RL_UNIFORM_SIZE_TEX0 + unit, 1.0f, 1.0f);
    name = s_gl.whiteTexture;
  }
  rlActiveTextureGL(unit);
  glBindTexture(GL_TEXTURE_2D, name);
}

// Binds the texture's existing GL name on unit 0; unlike rlSetMultiTextureGL it creates nothing
// and sets no uniform.
void rlSetupTextureGL(rlTexture* texture) {
  rlActiveTextureGL(0);
  glBindTexture(GL_TEXTURE_2D, texture->glTexture);
}

// Modes 0 and 1 draw without blending, 2 blends by source alpha, 3 adds the source scaled by its
// alpha; any other value changes nothing. On the fixed path unit 0's second alpha operand is set
// to source alpha too.
void rlSetBlendModeGL(int mode) {
  rlActiveTextureGL(0);
  switch (mode) {
    case 0:
    case 1:
      glDisable(GL_BLEND);
      break;
    case 2:
      glEnable(GL_BLEND);
      glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
      if (!s_gl.shaderPath) glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND1_ALPHA, GL_SRC_ALPHA);
      break;
    case 3:
      glEnable(GL_BLEND);
      glBlendFunc(GL_SRC_ALPHA, GL_ONE);
      if (!s_gl.shaderPath) glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND1_ALPHA, GL_SRC_ALPHA);
      break;
    default:
      break;
  }
}

// Fixed-path texture environment for `unit`; the shader path ignores it. 3 replaces colour with
// constant white; 4 and 5 multiply vertex alpha by texture alpha or one minus it; 6 and 7 multiply
// vertex colour by texture colour, with alpha from the previous stage times texture alpha (6) or
// vertex alpha (7). Settings not written here, such as the colour source of 4 and 5, keep whatever
// an earlier call left.
void rlSetTexCombineGL(int unit, int mode) {
  if (s_gl.shaderPath) return;
  rlActiveTextureGL(unit);
  switch (mode) {
    case 0:
      glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_ADD);
      break;
    case 1:
      glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
      break;
    case 2:
      glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
      break;
    case 3: {
      static const GLfloat white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
      glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
      glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_REPLACE);
      glTexEnvi(GL_TEXTURE_ENV, GL_SRC0_RGB, GL_CONSTANT);
      glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, white);
      break;
    }
    case 4:
    case 5:
      glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
      glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_REPLACE);
      glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA, GL_MODULATE);
      glTexEnvi(GL_TEXTURE_ENV, GL_SRC0_ALPHA, GL_PRIMARY_COLOR);
      glTexEnvi(GL_TEXTURE_ENV, GL_SRC1_ALPHA, GL_TEXTURE);
      glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND1_ALPHA, mode == 4 ? GL_SRC_ALPHA : GL_ONE_MINUS_SRC_ALPHA);
      break;
    case 6:
    case 7:
      glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
      glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_MODULATE);
      glTexEnvi(GL_TEXTURE_ENV, GL_SRC0_RGB, GL_PRIMARY_COLOR);
      glTexEnvi(GL_TEXTURE_ENV, GL_SRC1_RGB, GL_TEXTURE);
      glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA, GL_MODULATE);
      glTexEnvi(GL_TEXTURE_ENV, GL_SRC0_ALPHA, GL_PREVIOUS);
      glTexEnvi(GL_TEXTURE_ENV, GL_SRC1_ALPHA, mode == 6 ? GL_TEXTURE : GL_PRIMARY_COLOR);
      glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND1_ALPHA, GL_SRC_ALPHA);
      break;
    default:
      break;
  }
}

// Sets the texture bound on `unit`, so it must be bound there first. With mipmaps the nearest
// level is used, filtered within it when linear.
void rlSetTexFilterGL(int unit, rlTexture* texture, bool linear) {
  rlActiveTextureGL(unit);
  GLint minFilter = linear ? GL_LINEAR : GL_NEAREST;
  if (texture->internalFlags & RL_TFINT_MIPMAPS) minFilter = linear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minFilter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, linear ? GL_LINEAR : GL_NEAREST);
}

// The texture argument is unused; both axes get the same wrap.
void rlSetTexWrapGL(int unit, rlTexture* /*texture*/, bool repeat) {
  rlActiveTextureGL(unit);
  const GLint wrap = repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
}

// Brings texturing back to a known start: both caches are set to 0 along with the direct calls so
// they agree. Each unit gets clamped, linear sampling of what is bound there, the white texture on
// the shader path; the fixed path enables texturing only on unit 0 and turns off every unit's
// coordinate array.
void rlResetTextureStateGL() {
  s_gl.activeTextureUnit = 0;
  s_gl.clientTextureUnit = 0;
  glActiveTexture(GL_TEXTURE0);
  if (!s_gl.shaderPath) {
    glClientActiveTexture(GL_TEXTURE0);
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
  }
  for (int unit = 0; unit < RL_MAX_TEXTURE_UNITS; unit++) {
    rlActiveTextureGL(unit);
    if (s_gl.shaderPath) {
      glBindTexture(GL_TEXTURE_2D, s_gl.whiteTexture);
    } else {
      if (unit == 0)
        glEnable(GL_TEXTURE_2D);
      else
        glDisable(GL_TEXTURE_2D);
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    if (!s_gl.shaderPath) {
      rlClientActiveTextureGL(unit);
      glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    }
  }
  rlActiveTextureGL(0);
  if (!s_gl.shaderPath) rlClientActiveTextureGL(0);
}

// Depth testing stays enabled until rlDisableDepthTestGL.
void rlEnableDepthTestGL(int function) {
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(RL_DEPTH_FUNCTIONS[function & 7]);
}

void rlDisableDepthTestGL() { glDisable(GL_DEPTH_TEST); }
void rlEnableDepthWriteGL() { glDepthMask(GL_TRUE); }
void rlDisableDepthWriteGL() { glDepthMask(GL_FALSE); }

// Copies the top of the layer's stack for `mode` into GL; the shader path instead uploads the MVP
// per draw in rlEndPrimitiveGL. Modes out of range are ignored.
void rlLoadMatrixGL(int mode) {
  if (s_gl.shaderPath) return;
  static const GLenum modes[RL_NUM_MATRIX_MODES] = {GL_MODELVIEW, GL_PROJECTION, GL_TEXTURE};
  if (mode < 0 || mode >= RL_NUM_MATRIX_MODES) return;
  // The texture matrix is per unit; the layer's one texture matrix is unit 0's.
  if (mode == RL_MATRIX_TEXTURE) rlActiveTextureGL(0);
  glMatrixMode(modes[mode]);
  glLoadMatrixf(g_rl.matrixStack[mode].back().m);
}

void rlClearGL(bool colour, bool depth) {
  // Alpha stays masked from writes after this call, for clears and drawing alike.
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
  glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
  // Depth is cleared only when the context has a depth buffer; the clear needs depth writes on,
  // and they are off afterwards whatever they were before.
  if (g_rl.depthAvailable && depth) {
    glDepthMask(GL_TRUE);
    glClear(colour ? (GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT) : GL_DEPTH_BUFFER_BIT);
    glDepthMask(GL_FALSE);
  } else if (colour) {
    glClear(GL_COLOR_BUFFER_BIT);
  }
}

void rlClearScreenGL() { rlClearScreen(); }

// Turns a rectangle in layer coordinates into glScissor's x, y, width, height from the
// bottom-left. Unrotated, (10,20)-(110,70) on a 640x480 target gives (10, 480-70=410, 100, 50);
// rotation 1 swaps axes to (20, 10, 50, 100); rotation 3 mirrors both: (480-70=410, 640-110=530,
// 50, 100).
void rlScissorBoxForRotation(int rotation, float x1, float y1, float x2, float y2, int pixelWidth, int pixelHeight,
                             int box[4]) {
  const int longSide = pixelWidth > pixelHeight ? pixelWidth : pixelHeight;
  const int shortSide = pixelWidth > pixelHeight ? pixelHeight : pixelWidth;
  switch (rotation) {
    case 1:
      box[0] = (int)y1;
      box[1] = (int)x1;
      box[2] = (int)(y2 - y1);
      box[3] = (int)(x2 - x1);
      break;
    case 3:
      box[0] = (int)(shortSide - y2);
      box[1] = (int)(longSide - x2);
      box[2] = (int)(y2 - y1);
      box[3] = (int)(x2 - x1);
      break;
    default:
      box[0] = (int)x1;
      box[1] = (int)(pixelHeight - y2);
      box[2] = (int)(x2 - x1);
      box[3] = (int)(y2 - y1);
      break;
  }
}

void rlSetScissorGL(float x1, float y1, float x2, float y2) {
  glEnable(GL_SCISSOR_TEST);
  // The active target's own height, so that an off-screen target of another size
  // is scissored in its own coordinates.
  const rlRenderTarget* target = g_rl.activeRenderTarget;
  int box[4];
  rlScissorBoxForRotation(engineGetRenderRotationType(), x1, y1, x2, y2, target->pixelWidth, target->pixelHeight,
                          box);
  glScissor(box[0], box[1], box[2], box[3]);
}

void rlViewportGL(int x, int y, int width, int height) { glViewport(x, y, width, height); }

// =============================================================================
// Context
// =============================================================================

void rlSetWindowAttributesGL() {
  // Asks for a double-buffered 8-bit-per-channel window with a 16-bit depth buffer; the depth size
  // actually granted is read back after the context is made.
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
}

bool rlCreateContextGL() {
  rlRenderTarget* target = g_rl.activeRenderTarget;
  SDL_Window* window = target ? target->window : nullptr;
  if (!window) {
    engineLog("No window to create the GL context on\n");
    return false;
  }
  SDL_GLContext context = nullptr;
  bool shaderPath = false;
  if (!s_gl.forceFixedFunction) {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, 0);
    context = SDL_GL_CreateContext(window);
    shaderPath = context != nullptr;
  }
  if (!context) {
    // A default context: whatever the driver offers, drawn on the fixed path.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, 0);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, 0);
    context = SDL_GL_CreateContext(window);
  }
  if (!context) {
    engineLog("SDL_GL_CreateContext: %s\n", SDL_GetError());
    return false;
  }
  SDL_GL_MakeCurrent(window, context);
  target->glContext = context;

  glewExperimental = GL_TRUE;
  const GLenum glewResult = glewInit();
  // GLEW built for GLX reports "no GLX display" on Wayland and EGL contexts even
  // though it loaded every entry point.
  const bool glewStarted = glewResult == GLEW_OK || glewResult == 4;
  if (glewStarted) {
    engineLog("GL VERSION: %s\n", (const char*)glGetString(GL_VERSION));
    engineLog("GL_VENDOR: %s\n", (const char*)glGetString(GL_VENDOR));
    engineLog("GL_RENDERER: %s\n", (const char*)glGetString(GL_RENDERER));
    engineLog("GL_SHADING_LANGUAGE_VERSION: %s\n", (const char*)glGetString(GL_SHADING_LANGUAGE_VERSION));
  } else {
    engineLog("glewInit failed: %s\n", (const char*)glewGetErrorString(glewResult));
  }
  // Both paths stream through buffer objects bound by a vertex array object.
  if (!glewStarted || !glActiveTexture || !glGenVertexArrays || !glGenBuffers ||
      (shaderPath && !glCreateProgram)) {
    // The context is destroyed before returning false, so the target holds none afterwards.
    enginePlatformShowMessageBox("Error", "The graphics card does not support required functionality.");
    rlDestroyContextGL();
    return false;
  }
  // Swaps wait for vertical sync.
  SDL_GL_SetSwapInterval(1);
  // The decoders refuse a picture no texture could hold before they decode it;
  // they run on other threads, where this context is not current.
  GLint maxTextureSide = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTextureSide);
  // The limit is cleared back to 0 when the context is destroyed.
  imageSetSideLimit(maxTextureSide);
  engineLog("GL_MAX_TEXTURE_SIZE: %d\n", (int)maxTextureSide);
  // Texture rows are tightly packed, whatever their width.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  int depthBits = 0;
  SDL_GL_GetAttribute(SDL_GL_DEPTH_SIZE, &depthBits);
  // A granted depth size of 0 means rlClearGL never clears depth.
  g_rl.depthAvailable = depthBits > 0;
  g_rl.lowSpec = false;
  rlSetShaderPath(shaderPath);
  engineLog("Render path: %s\n", shaderPath ? "shaders" : "fixed function");
  return true;
}

// Does nothing when the active target has no context; otherwise clears the decoders' side limit
// and releases the context before deleting it.
void rlDestroyContextGL() {
  rlRenderTarget* target = g_rl.activeRenderTarget;
  if (!target || !target->glContext) return;
  imageSetSideLimit(0);
  SDL_GL_MakeCurrent(target->window, nullptr);
  SDL_GL_DeleteContext(static_cast<SDL_GLContext>(target->glContext));
  target->glContext = nullptr;
}

// =============================================================================
// Render targets
// =============================================================================

void rlBindRenderTargetGL(rlRenderTarget* target) {
  // The fixed path has no framebuffer objects: binding does nothing there, and creation returns
  // false.
  if (!s_gl.shaderPath) return;
  glBindFramebuffer(GL_FRAMEBUFFER, target->framebuffer);
}

// Creates the target's colour texture and framebuffer at the buffer size, with an optional depth
// renderbuffer. Unit 0's binding is changed directly, so the cached unit is reset and slot 0's
// bound id marked -1. True only when the framebuffer is complete; the default framebuffer is bound
// again either way.
bool rlRenderTargetGLCreate(rlRenderTarget* target, int bufferWidth, int bufferHeight, bool depth) {
  if (!s_gl.shaderPath) return false;
  target->setBufferSize(bufferWidth, bufferHeight);
  rlTexture& colour = target->colourTexture;
  colour.internalFlags = RL_TFINT_GL_TEXTURE;
  colour.id = -1;
  colour.width = bufferWidth;
  colour.height = bufferHeight;
  glGenTextures(1, &colour.glTexture);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, colour.glTexture);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  // A null pointer allocates the texture's storage without uploading any pixels.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, bufferWidth, bufferHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glBindTexture(GL_TEXTURE_2D, 0);
  s_gl.activeTextureUnit = 0;
  g_rl.boundTextureIds[0] = -1;

  glGenFramebuffers(1, &target->framebuffer);
  glBindFramebuffer(GL_FRAMEBUFFER, target->framebuffer);
  glGenRenderbuffers(1, &target->colourRenderbuffer);
  glBindRenderbuffer(GL_RENDERBUFFER, target->colourRenderbuffer);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, bufferWidth, bufferHeight);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, target->colourRenderbuffer);
  if (depth) {
    glGenRenderbuffers(1, &target->depthRenderbuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, target->depthRenderbuffer);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT, bufferWidth, bufferHeight);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, target->depthRenderbuffer);
  }
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour.glTexture, 0);
  const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  return status == GL_FRAMEBUFFER_COMPLETE;
}

// Each name is deleted only when nonzero and then zeroed, so a second call deletes nothing.
void rlRenderTargetGLDelete(rlRenderTarget* target) {
  if (!s_gl.shaderPath) return;
  if (target->colourTexture.glTexture) glDeleteTextures(1, &target->colourTexture.glTexture);
  target->colourTexture.glTexture = 0;
  if (target->colourRenderbuffer) glDeleteRenderbuffers(1, &target->colourRenderbuffer);
  if (target->depthRenderbuffer) glDeleteRenderbuffers(1, &target->depthRenderbuffer);
  if (target->framebuffer) glDeleteFramebuffers(1, &target->framebuffer);
  target->colourRenderbuffer = target->depthRenderbuffer = target->framebuffer = 0;
}

// =============================================================================
// The table
// =============================================================================

static void rlDeleteRenderTargetGL(rlRenderTarget* target) { rlRenderTargetGLDelete(target); }

void rlFinishGL() { glFinish(); }

// Fields of rlBackend are filled by position, so this order must follow the struct's.
static const rlBackend s_glBackend = {
    "OpenGL",
    rlCreateContextGL,
    rlDestroyContextGL,
    rlInitGL,
    rlUnSetupGL,
    rlEndPrimitiveGL,
    rlSetMultiTextureGL,
    rlSetupTextureGL,
    rlSetBlendModeGL,
    rlSetTexCombineGL,
    rlSetTexFilterGL,
    rlSetTexWrapGL,
    rlResetTextureStateGL,
    rlEnableDepthTestGL,
    rlDisableDepthTestGL,
    rlEnableDepthWriteGL,
    rlDisableDepthWriteGL,
    rlLoadMatrixGL,
    rlClearGL,
    rlSetScissorGL,
    rlViewportGL,
    rlCreateTextureGL,
    rlDeleteTextureGL,
    rlBindRenderTargetGL,
    rlRenderTargetGLCreate,
    rlDeleteRenderTargetGL,
};

const rlBackend* rlGetGLBackend() { return &s_glBackend; }
