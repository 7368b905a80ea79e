// Texture slots: registration of definitions, load and unload requests, and the
// loading of one texture (variant choice, decode, 16-bit packing, upload).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "util/vector.h"

#define RL_MAX_TEXTURES 600
#define RL_MAX_TEXTURE_UNITS 4
#define RL_TEXTURE_FILE_NAME_SIZE 256

// rlTexture::internalFlags
enum : uint32_t {
  RL_TFINT_LOADED = 0x01,
  RL_TFINT_GL_TEXTURE = 0x02,
  RL_TFINT_LOAD_REQUESTED = 0x04,
  RL_TFINT_UNLOAD_REQUESTED = 0x08,
  RL_TFINT_MIPMAPS = 0x10,
  // The last load failed (the player was told): drawing the slot draws nothing.
  RL_TFINT_LOAD_FAILED = 0x20,
};

// rlTextureDef::loadFlags
enum {
  RL_TDF_JPEG = 0x0001,
  RL_TDF_MIPMAPS = 0x0004,
  RL_TDF_JPEG_ALT = 0x0008,
  RL_TDF_NEVER_LOAD = 0x0010,
  RL_TDF_PNG = 0x0020,
  RL_TDF_VARIANT_PLAIN = 0x0040,
  RL_TDF_VARIANT_HD = 0x0080,
  RL_TDF_VARIANT_HD2 = 0x0100,
  RL_TDF_MARK_LOADED_WITHOUT_VARIANT = 0x0200,
  RL_TDF_16BIT = 0x0400,
  RL_TDF_LOWMEM_PLAIN = 0x0800,
  RL_TDF_LOWMEM_16BIT = 0x1000,
  RL_TDF_LOWMEM_NO_MIPMAPS = 0x2000,
  RL_TDF_16BIT_5551 = 0x4000,
  RL_TDF_TOP_VARIANT_IS_HD = 0x8000,
};

// Pictures go up a power of two a side, so a picture one step sharper than the
// one the game has for a slot still loads; none can hold more than four times
// the pixels the game's own picture does, so all together take at most four
// times what the game's pictures take. A picture past that (a 4096 x 4096 PNG
// of 70 KB holds 64 MB) is refused before it is decoded.
const int RL_PICTURE_SLOT_FACTOR = 2;

// Flags of rlLoadTexture itself.
enum { RL_LOAD_FORCE_PLAIN = 0x40 };

// GL pixel formats and types, by value, so that this module needs no GL header.
enum {
  RL_GL_UNSIGNED_BYTE = 0x1401,
  RL_GL_RGB = 0x1907,
  RL_GL_RGBA = 0x1908,
  RL_GL_UNSIGNED_SHORT_4_4_4_4 = 0x8033,
  RL_GL_UNSIGNED_SHORT_5_5_5_1 = 0x8034,
  RL_GL_UNSIGNED_SHORT_5_6_5 = 0x8363,
};

struct rlTextureDef {
  int group;
  const char* folder;
  const char* name;
  int loadFlags;
  int requireMask;
  // The size of the largest picture the game has for the slot (the variant a
  // PC loads); 0 when the definition does not say. A picture more than
  // RL_PICTURE_SLOT_FACTOR times as wide or as high is damage. Not part of
  // what makes two definitions the same.
  int width = 0, height = 0;

  bool compare(const rlTextureDef* other) const;
  bool compare(const rlTextureDef& other) const { return compare(&other); }
};

struct rlTexture {
  uint32_t internalFlags;
  int id;
  int instanceCount;
  const rlTextureDef* textureDef;
  const char* fileName;  // points into fileNameStore (or null before the first load)
  int width, height;
  unsigned int glTexture;
  uint8_t* pixels;
  int glFormat;
  int glType;
  int wrapMode;
  int filterMode;
  // Mip levels in `pixels` (levels after the first follow it, each half the
  // size); 0 or 1: one level.
  int mipLevels;
  // The name is built in a rotating format buffer; the slot keeps its own copy.
  char fileNameStore[RL_TEXTURE_FILE_NAME_SIZE];
  // A slot marked loaded without a file is reported once, not on every bind.
  bool missingDataReported;
};

struct rlTextureRegion {
  vec4 uvRect;
  int tag;
  void set(const vec4& uv, int inTag);
};

// ---- registration -------------------------------------------------------------
void rlTextureInit();
void rlRegisterInstanceOfTextureID(int id, const rlTextureDef* def);
void rlDeregisterInstanceOfTexture(rlTexture* slot);
int rlFindFreeTextureID();
int rlReserveTextureID(const rlTextureDef* def);
void rlSetTextureDef(rlTextureDef* def, int group, const char* folder, const char* name, int loadFlags);

// ---- requests -----------------------------------------------------------------
void rlRequestTextureLoad(rlTexture* slot);
void rlRequestTextureLoadID(int id);
void rlRequestTextureUnload(rlTexture* slot);
void rlRequestTextureUnloadID(int id);
void rlRequestTextureLoadsByGroup(int group, int wanted, int anyMaskA, int anyMaskB, int allMask);

// ---- loading and unloading ------------------------------------------------------
bool rlLoadNextTextureInGroup(int group);
// The slot rlLoadNextTextureInGroup would load, or -1.
int rlNextTextureInGroup(int group);
bool rlAreTexturesLoaded(int group);
// Queues the files of the next textures waiting in the group, in the order the
// group loads them, for reading and decoding ahead until `ahead` textures are
// queued in all (render/rldecode.h). Returns how many are queued.
int rlDecodeAheadInGroup(int group, int ahead);
// Whether the decoded pixels of texture `id` are ready for this frame's upload
// (or nothing is decoded ahead for it). Pixels not ready are waited for by
// frames without an upload; only once they have been late for a quarter second
// of game time (*lateSecs, the caller's count, reset when ready) does a frame
// wait for them, a few milliseconds at most.
bool rlTexturePixelsReady(int id, float* lateSecs);
// Loads the textures waiting in a group over the next frames, one upload per
// frame (rlBackgroundLoadStep, from rlBeginFrame), their files decoded ahead on
// worker threads meanwhile. Whoever draws them finds them unloaded until then.
// A group already loading in the background is finished at once first.
void rlLoadGroupInBackground(int group);
bool rlBackgroundLoadPending();
void rlBackgroundLoadStep();
void rlCancelBackgroundLoad();
bool rlLoadTexture(rlTexture* slot, int loadFlags);
bool rlLoadTextureID(int id, int loadFlags);
bool rlLoadTextureFile(rlTexture* slot, const char* name);
void rlHandleTextureUnloads();
void rlUnloadTexture(rlTexture* slot);
void rlUnloadTextureID(int id);
void rlUnloadTextures();
bool rlReloadTextures();
void rlLostTextures();
void rlRecreateTextures();

// The file name suffix the device loads for a definition: "", "_HD" or "_HD2";
// null when the device has no variant and the definition asks to be marked loaded
// without a file. deviceType as engineGetTargetDeviceType.
const char* rlGetTextureVariantSuffix(const rlTextureDef* def, int loadFlags, int deviceType, bool lowMemory);

// ---- queries ------------------------------------------------------------------
rlTexture* rlGetTexture(int id);
bool rlTextureIsLoaded(const rlTexture* slot);
bool rlTextureIDIsLoaded(int id);
int rlTextureWidth(int id);
int rlTextureHeight(int id);
bool rlTextureHasMipmaps(const rlTexture* slot);
const char* rlGetTextureExtension(int i);

// ---- decode and upload (rltexturegl.cpp) ----------------------------------------
bool rlLoadTextureGL(rlTexture* slot, const char* folder, const char* name);
bool rlLoadTextureFromMemory(rlTexture* slot, const uint8_t* data, int size, const char* path);
struct rlDecodedImage;
// Uploads decoded pixels, preparing them first (mip levels, packing) unless a
// decode worker did, and frees them.
bool rlUploadDecodedImage(rlTexture* slot, rlDecodedImage* image, const char* path);
// The file a slot's image is read from, as rlLoadTextureGL reads it.
std::string rlTextureAssetPath(const rlTexture* slot, const char* folder, const char* name);

void rlConvertTextureGL(rlTexture* slot, uint8_t* data, int width, int height, int channels);
void rlFreeTexturePixels(rlTexture* slot, const uint8_t* decoded);
bool rlCreateTextureGL(rlTexture* slot);
void rlDeleteTextureGL(rlTexture* slot);
bool rlTextureWants16Bit(const rlTexture* slot);
bool rlTextureWantsMipmaps(const rlTexture* slot);
// What the slot wants done to decoded pixels before upload (RL_PREPARE_*).
int rlTexturePrepareFlags(const rlTexture* slot);
// The largest picture the slot takes (RL_PICTURE_SLOT_FACTOR times its
// definition's size), 0 x 0 when its definition gives no size.
void rlTexturePictureBound(const rlTexture* slot, int* maxWidth, int* maxHeight);
