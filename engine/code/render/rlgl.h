// The OpenGL back end: one draw call per primitive through two rings of buffer
// objects, the shader path (GL 3.2 compatibility context, programs of the shader
// manager) and the fixed-function path (client arrays, texture environment), and
// the GL context on the window.
#pragma once

#include "render/rl.h"

#define RL_GL_BUFFER_RING_SIZE 100

// ---- path ---------------------------------------------------------------------
void rlSetShaderPath(bool on);
bool rlIsShaderPath();
// Tests: make the next context creation take the fixed-function path even when
// the driver grants the 3.2 context (Mesa always does).
void rlForceFixedFunctionPath(bool force);
bool rlIsFixedFunctionPathForced();

// ---- back-end state -----------------------------------------------------------
void rlResetGLBuffers();
bool rlInitGL();
void rlUnSetupGL();
void rlFlushState();
// Waits until GL has carried out everything drawn so far.
void rlFinishGL();

// ---- drawing and state --------------------------------------------------------
void rlEndPrimitiveGL(rlContext* ctx);
void rlSetMultiTextureGL(int unit, rlTexture* texture);
void rlSetupTextureGL(rlTexture* texture);
void rlSetBlendModeGL(int mode);
void rlSetTexCombineGL(int unit, int mode);
void rlSetTexFilterGL(int unit, rlTexture* texture, bool linear);
void rlSetTexWrapGL(int unit, rlTexture* texture, bool repeat);
void rlResetTextureStateGL();
void rlEnableDepthTestGL(int function);
void rlDisableDepthTestGL();
void rlEnableDepthWriteGL();
void rlDisableDepthWriteGL();
void rlLoadMatrixGL(int mode);
void rlClearGL(bool colour, bool depth);
void rlClearScreenGL();
void rlSetScissorGL(float x1, float y1, float x2, float y2);
void rlViewportGL(int x, int y, int width, int height);
// Makes a texture unit active; every unit switch goes through here so that the
// remembered unit stays true.
void rlActiveTextureGL(int unit);

// The GL scissor box (x, y, width, height) of a pixel rectangle with its origin at
// the top left, for a render rotation 0..3 on a target of the given pixel size.
void rlScissorBoxForRotation(int rotation, float x1, float y1, float x2, float y2, int pixelWidth, int pixelHeight,
                             int box[4]);

// ---- context and render targets -----------------------------------------------
// Sets the window's GL buffer attributes; the platform calls it before it creates
// a window with SDL_WINDOW_OPENGL.
void rlSetWindowAttributesGL();
bool rlCreateContextGL();
void rlDestroyContextGL();
void rlBindRenderTargetGL(rlRenderTarget* target);
bool rlRenderTargetGLCreate(rlRenderTarget* target, int bufferWidth, int bufferHeight, bool depth);
void rlRenderTargetGLDelete(rlRenderTarget* target);
