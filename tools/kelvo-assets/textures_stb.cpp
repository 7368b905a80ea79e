// kelvo-assets: the image encoders. PNG data is deflated with zlib at its best
// level (smaller than the encoder's own deflate, and just as deterministic).
//
// The JPEG encoder shifts negative coefficients left, which the undefined-
// behaviour sanitiser rejects although every compiler we use does the expected
// thing; this file is built without that one check (see extra.cmake).
#include <zlib.h>

#include <cstdlib>

static unsigned char* texturesZlibCompress(unsigned char* data, int len, int* outLen, int quality) {
  (void)quality;
  uLongf size = compressBound((uLong)len);
  unsigned char* out = (unsigned char*)malloc(size);
  if (!out) return nullptr;
  if (compress2(out, &size, data, (uLong)len, 9) != Z_OK) {
    free(out);
    return nullptr;
  }
  *outLen = (int)size;
  return out;
}

#define STBIW_ZLIB_COMPRESS texturesZlibCompress
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>
