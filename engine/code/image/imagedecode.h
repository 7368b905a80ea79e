// Pictures from files the game cannot trust: a PNG (libpng) or a JPEG
// (libjpeg-turbo) decoded to 8 bits a channel, as RGB or RGBA, into the one
// buffer its header's size asks for. A header can claim any size, and a 1 MB
// file of zeros can claim 16384 x 16384: what it claims is checked against the
// bounds below before anything is decoded. Whatever its data unpacks to, a
// decode holds no more than its header says (imageReadHeader), besides the
// file and a few rows and tables of the decoders' own, and takes no longer
// than its picture and its file ask: a PNG's picture data is unpacked no
// further than its last row. The textures (render/rldecode) and the window
// icon (platform) read their pictures here. Every decode keeps its state to
// itself: decodes run side by side on any threads.
#pragma once

#include <cstddef>
#include <cstdint>

// What a decode gives: the pixels, or why there are none.
struct imagePicture {
  uint8_t* pixels = nullptr;  // malloc'ed, rows top down; imagePictureFree
  int width = 0, height = 0;
  int channels = 0;  // 3 (RGB) or 4 (RGBA)
  // Why the decode failed, one of the texts below; null when it did not.
  const char* failure = nullptr;
};

// Why a picture cannot be decoded, as a player is told it: in the game's own
// words, never the decoding libraries'.
extern const char* const IMAGE_FAILURE_EMPTY;
extern const char* const IMAGE_FAILURE_NOT_A_PICTURE;
extern const char* const IMAGE_FAILURE_CUT_SHORT;
extern const char* const IMAGE_FAILURE_DAMAGED;
extern const char* const IMAGE_FAILURE_TOO_LARGE;
extern const char* const IMAGE_FAILURE_NO_MEMORY;

// The largest picture decoded: a side no longer than IMAGE_MAX_SIDE nor than
// the side limit set below, and no more than IMAGE_MAX_BYTES once widened to
// RGBA. The game's largest picture is 2048 x 1024 (8 MB).
const int IMAGE_MAX_SIDE = 8192;
const size_t IMAGE_MAX_BYTES = 64u << 20;
// A further bound on a side, for every decoding thread: the render layer sets
// the GL's largest texture where its context lives; 0 none.
void imageSetSideLimit(int side);
int imageMaxSide();
// Whether a picture of this size is decoded.
bool imageSizeAllowed(int width, int height);

// What a picture's header says, read without decoding anything: a PNG's first
// chunk (and whether a transparency chunk follows), a JPEG's frame header
// (and its first scan's).
struct imageHeader {
  int width = 0, height = 0;
  int channels = 0;  // as decoded (imagePicture::channels)
  // The most a decode holds: its pixels in the channels the decoder takes
  // them in (a CMYK JPEG's four, made RGB at the end), and for a JPEG that
  // comes in several scans (progressive ones) every coefficient of its frame,
  // two bytes a sample of each component as stored.
  size_t held = 0;
};
// False when there is no such header.
bool imageReadHeader(const uint8_t* bytes, size_t size, imageHeader* out);
// The size the header claims.
bool imageClaimedSize(const uint8_t* bytes, size_t size, int* width, int* height);

// Why these bytes cannot be decoded (one of the texts above): the file is
// empty, is no PNG or JPEG, is cut short, is larger than the game decodes,
// memory ran out, or else its data is damaged. The decoder's reason (one of
// the texts, or null) only tells the last three apart.
const char* imageFailureText(const uint8_t* bytes, size_t size, const char* decoderReason);
// Why the decoder refuses these bytes before it decodes them, or null when it
// goes ahead: a PNG with a chunk that runs past its end, or a picture whose
// header claims a size past the bounds above.
const char* imageRefusedUnread(const uint8_t* bytes, size_t size);

// Decodes a PNG or a JPEG: the file's own channels as RGB or RGBA (a palette
// as RGB, transparency as alpha, grey and grey-alpha widened to RGBA, CMYK
// made RGB). What imageRefusedUnread refuses is not decoded. A PNG's picture
// data is damage when it unpacks to a byte past its last row, when its stream
// does not end right there, or when any data follows the end (in its chunk,
// or in a further picture data chunk), and when its chunks come in two runs;
// so is a JPEG the decoder has to warn of (one cut inside its scan data, say).
// On failure `out` holds no pixels, nothing of the decode is still held, and
// it says why.
bool imageDecode(const uint8_t* bytes, size_t size, imagePicture* out);
void imagePictureFree(imagePicture* picture);
