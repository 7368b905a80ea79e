// A back end that draws nothing and records what it was asked to do: the render
// layer runs unchanged on top of it in tests and in the CPU-cost benchmark. It is
// also what the layer uses when there is no window (the headless platform).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "render/rl.h"

enum {
  RL_REC_DRAW = 1,
  RL_REC_BIND,             // unit, texture id (-1 none)
  RL_REC_SETUP_TEXTURE,    // texture id
  RL_REC_BLEND,            // mode
  RL_REC_COMBINE,          // unit, mode
  RL_REC_FILTER,           // unit, texture id, linear
  RL_REC_WRAP,             // unit, texture id, repeat
  RL_REC_RESET_TEXTURES,
  RL_REC_DEPTH_TEST,       // function
  RL_REC_DEPTH_TEST_OFF,
  RL_REC_DEPTH_WRITE,      // 1 on, 0 off
  RL_REC_LOAD_MATRIX,      // mode
  RL_REC_CLEAR,            // colour, depth
  RL_REC_SCISSOR,          // pixel x1, y1, x2, y2 in f[]
  RL_REC_VIEWPORT,         // x, y, width, height
  RL_REC_CREATE_TEXTURE,   // texture id, width, height, format, type, mipmaps
  RL_REC_DELETE_TEXTURE,   // texture id
  RL_REC_BIND_TARGET,
};

struct rlRecordedCall {
  int kind;
  int a[6];
  float f[4];
  // Draws: what the GL back end would have been handed.
  int primitiveType;
  int vertexFormat;
  int numVertices;
  int numIndices;
  int textureShaderMode;
  int blendMode;
  int boundTextureIds[RL_MAX_TEXTURE_UNITS];
  matrix4 modelView;
  std::vector<float> vertices;    // numVertices x stride bytes, when capture is on
  std::vector<uint16_t> indices;  // numIndices, when capture is on
};

const std::vector<rlRecordedCall>& rlRecordGetCalls();
void rlRecordClear();
// Copy vertex and index data of every draw (off: counts and state only).
void rlRecordSetCapture(bool capture);
// Only keep draws (the benchmark's setting): the other calls are counted, not kept.
void rlRecordSetDrawsOnly(bool drawsOnly);
int rlRecordCountKind(int kind);
// The context creation result the recorder reports, and whether it has a depth buffer.
void rlRecordSetContextResult(bool ok, bool depth);
void rlRecordSetInitResult(bool ok);

// ---- texel measure ----------------------------------------------------------------
// Off by default and free when off. On, every draw's triangles are taken through
// the model-view and projection matrices into viewport pixels, and each texture
// bound to a unit whose coordinate set the draw carries keeps the largest number
// of screen pixels one of its texels covered, along the texture's own x and y.
// Below 1 the texture is never shown at its full size. Triangles whose texture
// coordinates have no area (a flat colour from one texel) or that are fully
// transparent or outside the viewport do not count.
// KELVO_TEXEL_MEASURE=<file> switches it on when the recorder's context is made
// and appends the table to that file when the context goes.
struct rlTexelRatio {
  std::string name;  // the file name the texture was loaded from
  int width, height;
  float maxX, maxY;  // screen pixels per texel
  long draws;        // draws that bound it (measured triangles or not)
};
void rlRecordSetMeasureTexels(bool measure);
// Every texture created while measuring, those deleted since included, by name.
std::vector<rlTexelRatio> rlRecordTexelRatios();
// The height of the tallest viewport seen while measuring (the screen's).
int rlRecordMeasuredScreenHeight();
// Appends "texel <name> <w>x<h> <maxX> <maxY> <draws> screen <h>" lines.
bool rlRecordWriteTexelRatios(const char* path);
