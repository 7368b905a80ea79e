#include "image/imagedecode.h"

#include <png.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// libjpeg's header needs size_t and FILE declared first.
#include <jerror.h>
#include <jpeglib.h>

// Both libraries are made for files from anywhere. Each decodes its rows
// straight into the one buffer the header's size asks for, so that whatever
// the picture data unpacks to, a decode holds that buffer, the file and the
// decoder's own few rows and tables.

const char* const IMAGE_FAILURE_EMPTY = "the file is empty";
const char* const IMAGE_FAILURE_NOT_A_PICTURE = "the file is neither a PNG nor a JPEG picture";
const char* const IMAGE_FAILURE_CUT_SHORT = "the file is cut short";
const char* const IMAGE_FAILURE_DAMAGED = "the picture data is damaged";
const char* const IMAGE_FAILURE_TOO_LARGE = "the picture is larger than the game can decode";
const char* const IMAGE_FAILURE_NO_MEMORY = "there was not enough memory to decode it";

namespace {

struct imageDecodeState {
  // Set on the render layer's thread, read by every decoding thread.
  std::atomic<int> sideLimit{0};
};

imageDecodeState s_image;

const uint8_t PNG_SIGNATURE[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

uint32_t readBigEndian32(const uint8_t* p) {
  return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | (uint32_t)p[3];
}

int clampedSide(uint32_t side) { return side > (uint32_t)INT_MAX ? INT_MAX : (int)side; }

bool isPng(const uint8_t* bytes, size_t size) {
  return size >= sizeof(PNG_SIGNATURE) && std::memcmp(bytes, PNG_SIGNATURE, sizeof(PNG_SIGNATURE)) == 0;
}

bool isJpeg(const uint8_t* bytes, size_t size) {
  return size >= 3 && bytes[0] == 0xff && bytes[1] == 0xd8 && bytes[2] == 0xff;
}

bool isAsciiLetter(uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool isChunkName(const uint8_t* type) {
  for (int i = 0; i < 4; ++i)
    if (!isAsciiLetter(type[i])) return false;
  return true;
}

// How a walk over a PNG's chunks, each skipped by the length it gives,
// stopped: at the end chunk, with too few bytes left for the next chunk's
// length and name, or at a chunk that claims more bytes than the file holds
// after it.
enum pngStop { PNG_STOP_AT_END, PNG_STOP_RUNS_OUT, PNG_STOP_RUNS_PAST };
struct pngChunkWalk {
  pngStop stop = PNG_STOP_RUNS_OUT;
  bool pastIsNamed = false;  // the chunk that runs past is named by letters
  bool noiseBefore = false;  // a chunk named by no letters came before the stop
};

pngChunkWalk pngWalkChunks(const uint8_t* bytes, size_t size) {
  pngChunkWalk walk;
  for (size_t at = sizeof(PNG_SIGNATURE); size - at >= 8;) {
    const uint8_t* type = bytes + at + 4;
    const uint64_t end = (uint64_t)at + 12 + readBigEndian32(bytes + at);
    if (end > size) {
      walk.stop = PNG_STOP_RUNS_PAST;
      walk.pastIsNamed = isChunkName(type);
      return walk;
    }
    if (!isChunkName(type)) walk.noiseBefore = true;
    if (std::memcmp(type, "IEND", 4) == 0) {
      walk.stop = PNG_STOP_AT_END;
      return walk;
    }
    at = (size_t)end;
  }
  return walk;
}

// Whether a PNG's chunks stop before its end chunk does: the file was cut off.
// A chunk whose name is no four letters is noise, not a cut.
bool pngIsCutShort(const uint8_t* bytes, size_t size) {
  const pngChunkWalk walk = pngWalkChunks(bytes, size);
  if (walk.noiseBefore || walk.stop == PNG_STOP_AT_END) return false;
  return walk.stop == PNG_STOP_RUNS_OUT || walk.pastIsNamed;
}

// A JPEG ends with its end-of-image marker, which its coded data cannot hold.
bool jpegIsCutShort(const uint8_t* bytes, size_t size) {
  return size < 4 || bytes[size - 2] != 0xff || bytes[size - 1] != 0xd9;
}

// The size a picture's header claims, and the channels it decodes to (grey
// counted as the RGBA it is widened to, a palette as RGBA): a PNG's first
// chunk, a JPEG's frame header found by skipping the markers before it by
// their lengths. False when neither is there.
bool pictureHeader(const uint8_t* bytes, size_t size, int* width, int* height, int* channels) {
  if (isPng(bytes, size)) {
    if (size < 33 || std::memcmp(bytes + 12, "IHDR", 4) != 0) return false;
    *width = clampedSide(readBigEndian32(bytes + 16));
    *height = clampedSide(readBigEndian32(bytes + 20));
    *channels = bytes[25] == 2 ? 3 : 4;
    return true;
  }
  if (!isJpeg(bytes, size)) return false;
  for (size_t at = 2; size - at >= 4;) {
    if (bytes[at] != 0xff) return false;
    const uint8_t marker = bytes[at + 1];
    if (marker == 0xff) {  // a fill byte
      ++at;
      continue;
    }
    if (marker == 0x01 || (marker >= 0xd0 && marker <= 0xd8)) {  // markers without a length
      at += 2;
      continue;
    }
    if (marker == 0xd9 || marker == 0xda) return false;  // the end, or a scan, before any frame
    const size_t length = (size_t)bytes[at + 2] << 8 | bytes[at + 3];
    const bool frame = marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
    if (frame) {
      if (length < 8 || size - at < 10) return false;
      const uint8_t* f = bytes + at + 4;
      *height = f[1] << 8 | f[2];
      *width = f[3] << 8 | f[4];
      *channels = f[5] == 3 || f[5] == 4 ? 3 : 4;
      return true;
    }
    if (length < 2) return false;
    at += 2 + length;
    if (at > size) return false;
  }
  return false;
}

// ---- PNG

struct pngDecode {
  const uint8_t* bytes = nullptr;
  size_t size = 0;
  size_t at = 0;  // read so far
  png_structp png = nullptr;
  png_infop info = nullptr;
  // Its failure is memory or size, or null: the data is damaged.
  imagePicture result;
};

void pngReadBytes(png_structp png, png_bytep into, size_t count) {
  pngDecode* d = static_cast<pngDecode*>(png_get_io_ptr(png));
  if (count > d->size - d->at) png_error(png, "the file ends");
  std::memcpy(into, d->bytes + d->at, count);
  d->at += count;
}

// libpng's texts go nowhere (its own handler would print them): the player
// hears the game's reason. Back to the decode's set-up.
[[noreturn]] void pngFails(png_structp png, png_const_charp message) {
  pngDecode* d = static_cast<pngDecode*>(png_get_error_ptr(png));
  if (!d->result.failure && std::strstr(message, "memory")) d->result.failure = IMAGE_FAILURE_NO_MEMORY;
  png_longjmp(png, 1);
}

void pngWarns(png_structp, png_const_charp) {}

// The decode itself, its state in *d so that a jump back from libpng finds it.
bool pngDecodeRows(pngDecode* d) {
  d->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, d, pngFails, pngWarns);
  if (d->png) d->info = png_create_info_struct(d->png);
  if (!d->info) {
    png_destroy_read_struct(&d->png, nullptr, nullptr);
    d->result.failure = IMAGE_FAILURE_NO_MEMORY;
    return false;
  }
  if (setjmp(png_jmpbuf(d->png))) {
    png_destroy_read_struct(&d->png, &d->info, nullptr);
    free(d->result.pixels);
    d->result.pixels = nullptr;
    return false;
  }
  png_structp png = d->png;
  const int side = imageMaxSide();
  png_set_user_limits(png, (png_uint_32)side, (png_uint_32)side);
  // Only the palette and its transparency are kept of the chunks besides the
  // header and the picture data (whose length libpng bounds by the header's
  // size): no chunk is set aside beyond what the file holds.
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
  png_set_chunk_malloc_max(png, d->size);
  // Picture data beyond the last row, or after the end of its stream, is
  // damage, not a detail to warn of: a few bytes can unpack to gigabytes.
  png_set_benign_errors(png, 0);
  // The chunks' checksums already check the picture data as stored; the
  // stream's own checksum of what it unpacks to adds an eighth to a decode
  // and nothing else.
  png_set_option(png, PNG_IGNORE_ADLER32, PNG_OPTION_ON);
  png_set_read_fn(png, d, pngReadBytes);
  png_read_info(png, d->info);
  png_uint_32 width = 0, height = 0;
  int depth = 0, colour = 0;
  png_get_IHDR(png, d->info, &width, &height, &depth, &colour, nullptr, nullptr, nullptr);
  if (!imageSizeAllowed(clampedSide(width), clampedSide(height))) {
    d->result.failure = IMAGE_FAILURE_TOO_LARGE;
    png_error(png, "too large");
  }
  // Eight bits a channel, and the channels the file has: a palette as RGB,
  // transparency as alpha, grey widened to RGBA (the GL formats of a slot
  // cover RGB and RGBA only).
  if (depth == 16) png_set_strip_16(png);
  if (colour == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if (colour == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(png);
  const bool transparency = png_get_valid(png, d->info, PNG_INFO_tRNS) != 0;
  if (transparency) png_set_tRNS_to_alpha(png);
  if (!(colour & PNG_COLOR_MASK_COLOR)) png_set_gray_to_rgb(png);
  if (colour == PNG_COLOR_TYPE_GRAY && !transparency) png_set_add_alpha(png, 0xff, PNG_FILLER_AFTER);
  const int passes = png_set_interlace_handling(png);
  png_read_update_info(png, d->info);
  const int channels = png_get_channels(png, d->info);
  const size_t stride = (size_t)width * channels;
  if ((channels != 3 && channels != 4) || png_get_rowbytes(png, d->info) != stride) png_error(png, "unexpected rows");
  d->result.pixels = static_cast<uint8_t*>(malloc(stride * height));
  if (!d->result.pixels) {
    d->result.failure = IMAGE_FAILURE_NO_MEMORY;
    png_error(png, "no memory");
  }
  for (int pass = 0; pass < passes; ++pass)
    for (png_uint_32 y = 0; y < height; ++y) png_read_row(png, d->result.pixels + y * stride, nullptr);
  // Through the end chunk: what follows the picture data is read too.
  png_read_end(png, nullptr);
  png_destroy_read_struct(&d->png, &d->info, nullptr);
  d->result.width = (int)width;
  d->result.height = (int)height;
  d->result.channels = channels;
  return true;
}

// ---- JPEG

// A progressive JPEG may bring any number of scans, each a pass over the
// whole picture: more than any encoder writes is damage.
const int JPEG_MAX_SCANS = 500;

struct jpegDecode {
  jpeg_error_mgr errors;
  jpeg_progress_mgr progress;
  jpeg_decompress_struct cinfo;
  std::jmp_buf jump;
  bool created = false;
  // Its failure is memory or size, or null: the data is damaged.
  imagePicture result;
};

jpegDecode* jpegOf(j_common_ptr cinfo) { return static_cast<jpegDecode*>(cinfo->client_data); }

// In place of libjpeg's exit; its texts go nowhere, the player hears the game's reason.
[[noreturn]] void jpegFails(j_common_ptr cinfo) {
  jpegDecode* d = jpegOf(cinfo);
  if (!d->result.failure) {
    const int code = cinfo->err->msg_code;
    if (code == JERR_OUT_OF_MEMORY || code == JERR_NO_BACKING_STORE) d->result.failure = IMAGE_FAILURE_NO_MEMORY;
    else if (code == JERR_IMAGE_TOO_BIG || code == JERR_WIDTH_OVERFLOW) d->result.failure = IMAGE_FAILURE_TOO_LARGE;
  }
  std::longjmp(d->jump, 1);
}

// libjpeg warns of data it had to make up or skip (a file cut short, a bad
// code, bytes between its parts) and decodes on: for the game that is damage.
void jpegMessage(j_common_ptr cinfo, int level) {
  if (level < 0) jpegFails(cinfo);
}

void jpegSilent(j_common_ptr) {}

void jpegCountsScans(j_common_ptr cinfo) {
  if (cinfo->is_decompressor && reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number > JPEG_MAX_SCANS)
    std::longjmp(jpegOf(cinfo)->jump, 1);
}

// Stored Adobe-style (inverted), as libjpeg hands CMYK and YCCK back: each
// of red, green and blue is its channel's value times black's.
void jpegCmykToRgb(uint8_t* pixels, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* cmyk = pixels + i * 4;
    uint8_t rgb[3];
    for (int c = 0; c < 3; ++c) {
      const unsigned t = (unsigned)cmyk[c] * cmyk[3] + 128;
      rgb[c] = (uint8_t)((t + (t >> 8)) >> 8);
    }
    std::memcpy(pixels + i * 3, rgb, 3);
  }
}

bool jpegDecodeRows(jpegDecode* d, const uint8_t* bytes, size_t size) {
  j_decompress_ptr cinfo = &d->cinfo;
  cinfo->err = jpeg_std_error(&d->errors);
  d->errors.error_exit = jpegFails;
  d->errors.emit_message = jpegMessage;
  d->errors.output_message = jpegSilent;
  if (setjmp(d->jump)) {
    if (d->created) jpeg_destroy_decompress(&d->cinfo);
    free(d->result.pixels);
    d->result.pixels = nullptr;
    return false;
  }
  jpeg_create_decompress(cinfo);
  d->created = true;
  cinfo->client_data = d;
  d->progress.progress_monitor = jpegCountsScans;
  cinfo->progress = &d->progress;
  jpeg_mem_src(cinfo, bytes, (unsigned long)size);
  jpeg_read_header(cinfo, TRUE);
  const int width = (int)cinfo->image_width, height = (int)cinfo->image_height;
  if (!imageSizeAllowed(width, height)) {
    d->result.failure = IMAGE_FAILURE_TOO_LARGE;
    std::longjmp(d->jump, 1);
  }
  // A progressive picture keeps every coefficient of its frame until its last
  // scan: two bytes a sample, four components at most, twice its RGBA size.
  cinfo->mem->max_memory_to_use = (long)((size_t)width * height * 8 + (1u << 20));
  const J_COLOR_SPACE space = cinfo->jpeg_color_space;
  const bool cmyk = space == JCS_CMYK || space == JCS_YCCK;
  cinfo->out_color_space = space == JCS_GRAYSCALE ? JCS_EXT_RGBA : cmyk ? JCS_CMYK : JCS_RGB;
  jpeg_start_decompress(cinfo);
  const int channels = cinfo->output_components;
  if ((int)cinfo->output_width != width || (int)cinfo->output_height != height || (channels != 3 && channels != 4))
    std::longjmp(d->jump, 1);
  const size_t stride = (size_t)width * channels;
  d->result.pixels = static_cast<uint8_t*>(malloc(stride * height));
  if (!d->result.pixels) {
    d->result.failure = IMAGE_FAILURE_NO_MEMORY;
    std::longjmp(d->jump, 1);
  }
  while (cinfo->output_scanline < cinfo->output_height) {
    JSAMPROW row = d->result.pixels + (size_t)cinfo->output_scanline * stride;
    jpeg_read_scanlines(cinfo, &row, 1);
  }
  jpeg_finish_decompress(cinfo);
  jpeg_destroy_decompress(cinfo);
  d->created = false;
  d->result.width = width;
  d->result.height = height;
  d->result.channels = channels;
  if (cmyk) {
    jpegCmykToRgb(d->result.pixels, (size_t)width * height);
    if (uint8_t* smaller = static_cast<uint8_t*>(realloc(d->result.pixels, (size_t)width * height * 3)))
      d->result.pixels = smaller;
    d->result.channels = 3;
  }
  return true;
}

}  // namespace

const char* imageFailureText(const uint8_t* bytes, size_t size, const char* decoderReason) {
  if (!bytes || size == 0) return IMAGE_FAILURE_EMPTY;
  const bool png = isPng(bytes, size);
  if (!png && !isJpeg(bytes, size)) return IMAGE_FAILURE_NOT_A_PICTURE;
  if (png ? pngIsCutShort(bytes, size) : jpegIsCutShort(bytes, size)) return IMAGE_FAILURE_CUT_SHORT;
  if (decoderReason == IMAGE_FAILURE_NO_MEMORY || decoderReason == IMAGE_FAILURE_TOO_LARGE) return decoderReason;
  return IMAGE_FAILURE_DAMAGED;
}

void imageSetSideLimit(int side) { s_image.sideLimit = std::max(0, side); }

int imageMaxSide() {
  const int limit = s_image.sideLimit;
  return limit > 0 ? std::min(limit, IMAGE_MAX_SIDE) : IMAGE_MAX_SIDE;
}

bool imageSizeAllowed(int width, int height) {
  const int side = imageMaxSide();
  if (width <= 0 || height <= 0 || width > side || height > side) return false;
  return (uint64_t)width * (uint64_t)height * 4 <= IMAGE_MAX_BYTES;
}

bool imageReadHeader(const uint8_t* bytes, size_t size, imageHeader* out) {
  imageHeader header;
  if (!bytes || !pictureHeader(bytes, size, &header.width, &header.height, &header.channels)) return false;
  *out = header;
  return true;
}

bool imageClaimedSize(const uint8_t* bytes, size_t size, int* width, int* height) {
  imageHeader header;
  if (!imageReadHeader(bytes, size, &header)) return false;
  *width = header.width;
  *height = header.height;
  return true;
}

const char* imageRefusedUnread(const uint8_t* bytes, size_t size) {
  if (!bytes || size == 0 || size > INT_MAX) return nullptr;
  // A chunk that claims more than the file holds is cut short (or noise);
  // a picture whose header claims more than the bounds is refused before a
  // buffer of that size is asked for. A header that claims no size at all is
  // left to the decoder, which finds it damaged.
  if (isPng(bytes, size)) {
    const pngChunkWalk walk = pngWalkChunks(bytes, size);
    if (walk.stop == PNG_STOP_RUNS_PAST) return walk.pastIsNamed ? IMAGE_FAILURE_CUT_SHORT : IMAGE_FAILURE_DAMAGED;
  }
  imageHeader header;
  if (imageReadHeader(bytes, size, &header) && header.width > 0 && header.height > 0 &&
      !imageSizeAllowed(header.width, header.height))
    return IMAGE_FAILURE_TOO_LARGE;
  return nullptr;
}

bool imageDecode(const uint8_t* bytes, size_t size, imagePicture* out) {
  *out = imagePicture();
  if (const char* refused = imageRefusedUnread(bytes, size)) {
    out->failure = refused;
    return false;
  }
  imagePicture result;
  bool ok = false;
  if (size > 0 && isPng(bytes, size)) {
    pngDecode d;
    d.bytes = bytes;
    d.size = size;
    ok = pngDecodeRows(&d);
    result = d.result;
  } else if (size > 0 && isJpeg(bytes, size)) {
    jpegDecode d;
    ok = jpegDecodeRows(&d, bytes, size);
    result = d.result;
  }
  if (!ok) {
    out->failure = imageFailureText(bytes, size, result.failure);
    return false;
  }
  result.failure = nullptr;
  *out = result;
  return true;
}

void imagePictureFree(imagePicture* picture) {
  free(picture->pixels);
  *picture = imagePicture();
}
