// Arbitrary bytes as a picture file, decoded the way a texture's file is (PNG
// or JPEG, grey widened to RGBA) and prepared as the most demanding texture
// wants it (mip levels, 16-bit packing). A picture that is refused says why in
// the game's words and leaves nothing behind; one that is taken is no larger
// than the decoder takes, whatever its header claimed, and no decode asks for
// more than its picture takes, whatever its data unpacks to.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz_support.h"
#include "image/imagedecode.h"
#include "render/rldecode.h"

using fuzzSupport::check;

// The largest buffer a picture may take is its prepared form: 64 MB as RGBA
// (the decoder's bound) and its mip levels, a third more, 86 MB in all. A
// larger allocation is a fault (picture data unpacked past what its header
// claims): libFuzzer stops on one, unless a flag given asks otherwise. Inputs
// may be long enough to unpack to hundreds of megabytes, as a PNG's data
// deflated at best unpacks to a thousand times its size.
static char s_mallocLimit[] = "-malloc_limit_mb=96";
static char s_maxLength[] = "-max_len=262144";

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  static std::vector<char*> args;
  args.assign(*argv, *argv + *argc);
  // Ahead of the given flags: a later flag overrides an earlier one.
  args.insert(args.begin() + (args.empty() ? 0 : 1), {s_mallocLimit, s_maxLength});
  args.push_back(nullptr);
  *argc = (int)args.size() - 1;
  *argv = args.data();
  return 0;
}

static const char* const REASONS[] = {
    "the file is empty",
    "the file is neither a PNG nor a JPEG picture",
    "the file is cut short",
    "the picture data is damaged",
    "the picture is larger than the game can decode",
    "there was not enough memory to decode it",
};

static bool isReason(const char* text) {
  for (const char* reason : REASONS)
    if (text && std::strcmp(text, reason) == 0) return true;
  return false;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<uint8_t> bytes(data, data + size);
  rlDecodedImage image;
  if (!rlDecodeImageBytes(bytes, &image)) {
    check(image.pixels == nullptr);
    check(isReason(image.failure));
    return 0;
  }
  check(image.pixels != nullptr && (image.channels == 3 || image.channels == 4));
  check(imageSizeAllowed(image.width, image.height));
  check(rlPrepareImage(&image, RL_PREPARE_MIPMAPS | RL_PREPARE_16BIT));
  check(rlImageBytes(&image) <= IMAGE_MAX_BYTES * 2);
  rlDecodedImageFree(&image);
  return 0;
}
