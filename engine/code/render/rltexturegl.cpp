// Reading, decoding, converting and uploading one texture. The decode and 16-bit
// packing are plain CPU work; only rlCreateTextureGL and rlDeleteTextureGL talk to
// GL (the recorder stands in for them in tests).
#include <GL/glew.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/debug.h"
#include "engine/engine.h"
#include "file/file.h"
#include "render/rl.h"
#include "render/rldecode.h"
#include "render/rlgl.h"
#include "render/rlshadergl.h"
#include "render/rltexture.h"

static bool rlIsPowerOfTwo(int n) { return n > 0 && (n & (n - 1)) == 0; }

static int rlSlotBytesPerPixel(const rlTexture* slot) {
  return slot->glType != RL_GL_UNSIGNED_BYTE ? 2 : slot->glFormat == RL_GL_RGB ? 3 : 4;
}

std::string rlTextureAssetPath(const rlTexture* slot, const char* folder, const char* name) {
  const int f = slot->textureDef->loadFlags;
  const bool jpeg = (f & (RL_TDF_JPEG | RL_TDF_JPEG_ALT)) && !(f & RL_TDF_PNG);
  return engineMakeAssetPathExt(folder, name, jpeg ? ".jpg" : ".png");
}

// A picture the game cannot use means a damaged installation: the player
// hears which file and why.
static void rlReportPictureFault(const std::string& why) {
  engineReportFault("A picture cannot be loaded: %s. Reinstalling the game mends this.", why.c_str());
}

static bool rlPictureUndecodable(const char* path, const rlDecodedImage& image) {
  engineLog("Picture decoding failed\n");
  rlReportPictureFault(fileArchiveEntryName(path) + " is not a picture the game can read (" +
                       rlDecodeFailureOf(&image) + ")");
  return false;
}

bool rlLoadTextureGL(rlTexture* slot, const char* folder, const char* name) {
  // Kept in a string: the format buffers rotate.
  const std::string path = rlTextureAssetPath(slot, folder, name);
  engineLog("Loading texture %s\n", path.c_str());
  rlDecodedImage image;
  const int ahead = rlDecodeAheadTake(slot->id, path, &image);
  if (ahead == RL_DECODE_OK) return rlUploadDecodedImage(slot, &image, path.c_str());
  if (ahead == RL_DECODE_FAILED) return rlPictureUndecodable(path.c_str(), image);
  const int faults = engineGetFaultCount();
  fileHandle* file = fileLoad(path.c_str());
  if (!file) {
    engineLog("Failed to load %s\n", path.c_str());
    // A damaged archive entry the file layer has reported already.
    if (engineGetFaultCount() == faults) rlReportPictureFault(fileGetLastError());
    return false;
  }
  // The loaded size counts the terminating zero.
  const int size = fileGetDataSize(file) - 1;
  const bool ok =
      rlLoadTextureFromMemory(slot, reinterpret_cast<const uint8_t*>(fileGetData(file)), size, path.c_str());
  fileClose(file);
  return ok;
}

bool rlLoadTextureFromMemory(rlTexture* slot, const uint8_t* bytes, int size, const char* path) {
  rlDecodedImage image;
  int maxWidth = 0, maxHeight = 0;
  rlTexturePictureBound(slot, &maxWidth, &maxHeight);
  image.failure = rlDecodeRefusedPastBound(bytes, size > 0 ? (size_t)size : 0, maxWidth, maxHeight);
  if (image.failure || !rlDecodeImageMemory(bytes, size, &image)) return rlPictureUndecodable(path, image);
  return rlUploadDecodedImage(slot, &image, path);
}

bool rlUploadDecodedImage(rlTexture* slot, rlDecodedImage* image, const char* path) {
  // A data error, not a programming one: the load is refused and the caller
  // decides what happens next.
  if (!rlIsPowerOfTwo(image->width) || !rlIsPowerOfTwo(image->height)) {
    engineLog("Error: Not power of 2! %s\n", path);
    rlReportPictureFault(fileArchiveEntryName(path) + " is " + std::to_string(image->width) + " x " +
                         std::to_string(image->height) + " pixels, and the sides of a picture must be powers of two");
    rlDecodeAheadRelease(image);
    return false;
  }
  // Pixels decoded here rather than ahead are prepared here too. Without the
  // memory for it the image goes up as it is: 8-bit, one level.
  if (image->prepared < 0) rlPrepareImage(image, rlTexturePrepareFlags(slot));
  slot->width = image->width;
  slot->height = image->height;
  slot->glFormat = image->channels == 3 ? RL_GL_RGB : RL_GL_RGBA;
  slot->glType = image->glType;
  slot->mipLevels = image->levels;
  slot->pixels = image->pixels;
  const bool created = g_rl.backend->createTexture(slot);
  // The pixels do not outlive the upload.
  slot->pixels = nullptr;
  rlDecodeAheadRelease(image);
  return created;
}

void rlConvertTextureGL(rlTexture* slot, uint8_t* data, int width, int height, int channels) {
  slot->width = width;
  slot->height = height;
  slot->glFormat = channels == 3 ? RL_GL_RGB : RL_GL_RGBA;
  slot->glType = RL_GL_UNSIGNED_BYTE;
  slot->pixels = data;
  if (!rlTextureWants16Bit(slot) || (channels != 3 && channels != 4)) return;
  const int count = width * height;
  uint16_t* packed = static_cast<uint16_t*>(memAlloc(MEM_CATEGORY_TEXTURE, count * 2, "texture16"));
  // Without the buffer the 8-bit pixels are uploaded as they are.
  if (!packed) return;
  const bool is5551 = (slot->textureDef->loadFlags & RL_TDF_16BIT_5551) != 0;
  for (int i = 0; i < count; i++) {
    const uint8_t* p = data + i * channels;
    const unsigned r = p[0], g = p[1], b = p[2];
    if (channels == 4) {
      const unsigned a = p[3];
      packed[i] = is5551 ? (uint16_t)(((r >> 3) << 11) | ((g >> 3) << 6) | ((b >> 3) << 1) | (a >> 7))
                         : (uint16_t)(((r >> 4) << 12) | ((g >> 4) << 8) | ((b >> 4) << 4) | (a >> 4));
    } else {
      packed[i] = (uint16_t)(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
    }
  }
  slot->glType = channels == 3 ? RL_GL_UNSIGNED_SHORT_5_6_5
                               : (is5551 ? RL_GL_UNSIGNED_SHORT_5_5_5_1 : RL_GL_UNSIGNED_SHORT_4_4_4_4);
  slot->pixels = reinterpret_cast<uint8_t*>(packed);
}

void rlFreeTexturePixels(rlTexture* slot, const uint8_t* decoded) {
  if (slot->pixels && slot->pixels != decoded) memFree(slot->pixels);
  slot->pixels = nullptr;
}

// =============================================================================
// GL
// =============================================================================

bool rlCreateTextureGL(rlTexture* slot) {
  rlGetShaderManager()->selectProgram(-1);
  // Unit 0 is where the new texture ends up bound; making it active first keeps
  // the other units' bindings as the layer remembers them.
  rlActiveTextureGL(0);
  GLuint name = 0;
  glGenTextures(1, &name);
  glBindTexture(GL_TEXTURE_2D, name);
  if (!rlIsShaderPath()) glEnable(GL_TEXTURE_2D);
  // Every level comes ready from the CPU side (rlPrepareImage): a software
  // driver would otherwise build them here, on the main thread.
  const int levels = std::max(1, slot->mipLevels);
  const int bytesPerPixel = rlSlotBytesPerPixel(slot);
  // Told the levels it gets before the first one goes up, the driver sizes the
  // texture's storage once: a guess from the default filter (a mip chain for
  // any texture) costs a third more for one level, or a second allocation.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, levels > 1 ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, levels - 1);
  size_t offset = 0;
  for (int level = 0; level < levels; ++level) {
    const int width = std::max(1, slot->width >> level), height = std::max(1, slot->height >> level);
    glTexImage2D(GL_TEXTURE_2D, level, slot->glFormat, width, height, 0, slot->glFormat, slot->glType,
                 slot->pixels ? slot->pixels + offset : nullptr);
    offset += (size_t)width * height * bytesPerPixel;
  }
  slot->glTexture = name;
  if (levels > 1) slot->internalFlags |= RL_TFINT_MIPMAPS;
  slot->internalFlags |= RL_TFINT_GL_TEXTURE;
  rlSetupTexture(slot);
  return true;
}

void rlDeleteTextureGL(rlTexture* slot) {
  if (!(slot->internalFlags & RL_TFINT_GL_TEXTURE)) return;
  glDeleteTextures(1, &slot->glTexture);
  slot->glTexture = 0;
  slot->internalFlags &= ~(RL_TFINT_GL_TEXTURE | RL_TFINT_MIPMAPS);
}
