#include "image/imagedecode.h"

#include <png.h>
#include <zlib.h>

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
// the picture data unpacks to, a decode holds that buffer (and a JPEG of
// several scans its coefficients), the file and the decoder's own few rows
// and tables.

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

// A PNG's header chunk, and whether a transparency chunk comes before its
// picture data: it decodes to RGBA, as grey does and alpha.
bool pngReadHeader(const uint8_t* bytes, size_t size, imageHeader* out) {
  if (size < 33 || std::memcmp(bytes + 12, "IHDR", 4) != 0) return false;
  out->width = clampedSide(readBigEndian32(bytes + 16));
  out->height = clampedSide(readBigEndian32(bytes + 20));
  bool transparency = false;
  for (size_t at = sizeof(PNG_SIGNATURE); size - at >= 12;) {
    const uint8_t* type = bytes + at + 4;
    if (std::memcmp(type, "IDAT", 4) == 0 || std::memcmp(type, "IEND", 4) == 0) break;
    if (std::memcmp(type, "tRNS", 4) == 0) transparency = true;
    const uint64_t end = (uint64_t)at + 12 + readBigEndian32(bytes + at);
    if (end > size) break;
    at = (size_t)end;
  }
  const uint8_t colour = bytes[25];
  out->channels = (colour == PNG_COLOR_TYPE_RGB || colour == PNG_COLOR_TYPE_PALETTE) && !transparency ? 3 : 4;
  out->held = (size_t)((uint64_t)out->width * out->height * out->channels);
  return true;
}

// A JPEG's frame header, found by skipping the markers before it by their
// lengths, and its first scan's. libjpeg decodes four components (CMYK) into
// four channels before the decoder makes them RGB; and where the picture
// comes in several scans (progressive, or a first scan without every
// component), it keeps every coefficient of the frame until the last: a
// block of 64, two bytes each, for every 8 x 8 samples of each component,
// rounded up to whole blocks of its sampling factors.
bool jpegReadHeader(const uint8_t* bytes, size_t size, imageHeader* out) {
  const uint8_t* frame = nullptr;
  bool progressive = false;
  int firstScan = 0;  // components in the first scan; 0 when it is not there
  for (size_t at = 2; size - at >= 4 && !firstScan;) {
    if (bytes[at] != 0xff) break;
    const uint8_t marker = bytes[at + 1];
    if (marker == 0xff) {  // a fill byte
      ++at;
      continue;
    }
    if (marker == 0x01 || (marker >= 0xd0 && marker <= 0xd8)) {  // markers without a length
      at += 2;
      continue;
    }
    if (marker == 0xd9) break;
    const size_t length = (size_t)bytes[at + 2] << 8 | bytes[at + 3];
    if (length < 2 || length > size - at - 2) break;
    const uint8_t* segment = bytes + at + 4;
    const bool isFrame = marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
    if (isFrame && !frame) {
      if (length < 8 || length < 8 + 3 * (size_t)segment[5]) return false;
      frame = segment;
      progressive = (marker & 0x03) == 0x02;  // SOF2, SOF6, SOF10, SOF14
    }
    if (marker == 0xda) {
      if (!frame || length < 3) return false;  // a scan before any frame, or none
      firstScan = std::max<int>(1, segment[0]);
    }
    at += 2 + length;
  }
  if (!frame) return false;
  out->height = frame[1] << 8 | frame[2];
  out->width = frame[3] << 8 | frame[4];
  const int components = frame[5];
  out->channels = components == 3 || components == 4 ? 3 : 4;
  const uint64_t pixels = (uint64_t)out->width * out->height;
  uint64_t held = pixels * (components == 4 ? 4 : out->channels);
  if (progressive || (firstScan && firstScan < components)) {
    int most[2] = {1, 1};  // the largest horizontal and vertical sampling factors
    for (int c = 0; c < components; ++c) {
      const uint8_t factors = frame[6 + 3 * c + 1];
      most[0] = std::max(most[0], factors >> 4);
      most[1] = std::max(most[1], factors & 0x0f);
    }
    for (int c = 0; c < components; ++c) {
      const uint8_t factors = frame[6 + 3 * c + 1];
      const int sampling[2] = {std::max(1, factors >> 4), std::max(1, factors & 0x0f)};
      const uint64_t sides[2] = {(uint64_t)out->width, (uint64_t)out->height};
      uint64_t blocks = 1;
      for (int axis = 0; axis < 2; ++axis) {
        const uint64_t perSide = (sides[axis] * sampling[axis] + 8 * most[axis] - 1) / (8 * most[axis]);
        blocks *= (perSide + sampling[axis] - 1) / sampling[axis] * sampling[axis];
      }
      held += blocks * 64 * 2;
    }
  }
  out->held = (size_t)held;
  return true;
}

// ---- PNG

// libpng unpacks picture data as far as its stream goes before it says that
// the data went past the last row: a few megabytes of a file can take minutes
// so. The decoder unpacks the file's picture data itself instead, no further
// than the rows the header asks for, and hands libpng those bytes as they are
// (in stored blocks, which libpng copies rather than unpacks), in picture data
// chunks of its own in place of the file's. The file's other chunks reach
// libpng as they are. The decoder checks the checksums of the file's critical
// chunks itself (the picture data's as it reads it), and libpng is told not
// to: its own chunks bear none, which saves two passes over every row.

// Raw bytes of a stored block, and so of a chunk the decoder makes.
const size_t PNG_STORED_BLOCK = 65535;

struct pngDecode {
  const uint8_t* bytes = nullptr;
  size_t size = 0;
  size_t at = 0;  // the next byte of the file to hand on as it is
  png_structp png = nullptr;
  png_infop info = nullptr;
  // The file's picture data: its chunks from `runAt` to `runEnd`, read from
  // `dataAt` on in the chunk whose data ends at `dataEnd`.
  size_t runAt = SIZE_MAX, runEnd = SIZE_MAX;
  size_t dataAt = 0, dataEnd = 0;
  uint32_t dataCrc = 0;  // of that chunk's name and data read so far
  z_stream stream{};
  bool unpacking = false;  // inflateEnd is owed
  bool streamEnded = false;
  // The chunk handed on in place of the file's: its leading bytes (length,
  // name, the stream's header in the first, the block's header), its raw
  // bytes, then its trailing ones (the stream's check value in the last, the
  // chunk's checksum), those two left 0. A phase of each is handed on at a
  // time.
  bool made = false;      // handing on the decoder's chunks, no longer the file's
  bool madeAll = false;   // ... and all of them are handed on
  uint8_t lead[8 + 2 + 5] = {};
  size_t leadSize = 0, leadAt = 0;
  size_t raw = 0;       // of this chunk, still to hand on
  size_t rawLeft = 0;   // of the picture, from here on
  bool rawKnown = false;
  uint8_t trail[4 + 4] = {};
  size_t trailSize = 0, trailAt = 0;
  // Its failure is memory or size, or null: the data is damaged.
  imagePicture result;
};

// The raw bytes a PNG's picture data unpacks to: each row of each pass its
// filter byte and its samples (Adam7 has seven passes, some empty on small
// pictures).
size_t pngRawBytes(png_uint_32 width, png_uint_32 height, int depth, int colour, int interlace) {
  const int samples = colour == PNG_COLOR_TYPE_RGB         ? 3
                      : colour == PNG_COLOR_TYPE_GRAY_ALPHA ? 2
                      : colour == PNG_COLOR_TYPE_RGB_ALPHA  ? 4
                                                            : 1;
  const uint64_t bits = (uint64_t)samples * depth;
  auto pass = [bits](uint64_t w, uint64_t h) { return w && h ? h * ((w * bits + 7) / 8 + 1) : 0; };
  if (interlace != PNG_INTERLACE_ADAM7) return (size_t)pass(width, height);
  static const int X0[7] = {0, 4, 0, 2, 0, 1, 0}, DX[7] = {8, 8, 4, 4, 2, 2, 1};
  static const int Y0[7] = {0, 0, 4, 0, 2, 0, 1}, DY[7] = {8, 8, 8, 4, 4, 2, 2};
  uint64_t raw = 0;
  for (int p = 0; p < 7; ++p)
    raw += pass(width > (png_uint_32)X0[p] ? (width - X0[p] + DX[p] - 1) / DX[p] : 0,
                height > (png_uint_32)Y0[p] ? (height - Y0[p] + DY[p] - 1) / DY[p] : 0);
  return (size_t)raw;
}

// Where the file's picture data chunks stand: one run of them, none after it;
// and the checksums of its other critical chunks (whose names begin with a
// capital), through the end chunk. False when they come in two runs, or a
// checksum is wrong.
bool pngCheckChunks(pngDecode* d) {
  size_t at = sizeof(PNG_SIGNATURE);
  while (d->size - at >= 12) {
    const size_t end = at + 12 + readBigEndian32(d->bytes + at);
    if (end > d->size) break;
    const uint8_t* type = d->bytes + at + 4;
    const bool data = std::memcmp(type, "IDAT", 4) == 0;
    if (!data && type[0] >= 'A' && type[0] <= 'Z' &&
        crc32(0, type, (uInt)(end - 4 - (at + 4))) != readBigEndian32(d->bytes + end - 4))
      return false;
    if (data && d->runEnd != SIZE_MAX) return false;
    if (data && d->runAt == SIZE_MAX) d->runAt = at;
    if (!data && d->runAt != SIZE_MAX && d->runEnd == SIZE_MAX) d->runEnd = at;
    if (std::memcmp(type, "IEND", 4) == 0) break;
    at = end;
  }
  // The run ends where the whole chunks do: what follows is handed on as it
  // is, and libpng finds it cut short.
  if (d->runAt != SIZE_MAX && d->runEnd == SIZE_MAX) d->runEnd = at;
  d->dataAt = d->dataEnd = d->runAt;
  return true;
}

[[noreturn]] void pngDamaged(pngDecode* d, const char* why) { png_error(d->png, why); }

// The file's next picture data chunk with data, its checksum checked as its
// data is read; false when the run has none left.
bool pngNextDataChunk(pngDecode* d) {
  for (;;) {
    if (d->dataEnd != d->runAt && readBigEndian32(d->bytes + d->dataEnd) != d->dataCrc)
      pngDamaged(d, "a picture data chunk's checksum");
    const size_t next = d->dataEnd == d->runAt ? d->runAt : d->dataEnd + 4;
    if (next >= d->runEnd) return false;
    d->dataAt = next + 8;
    d->dataEnd = d->dataAt + readBigEndian32(d->bytes + next);
    d->dataCrc = (uint32_t)crc32(0, d->bytes + next + 4, 4);
    if (d->dataEnd > d->dataAt) return true;
  }
}

// One step of unpacking the file's picture data into the stream's output,
// fed from the chunks as it asks; false when it ended.
bool pngUnpack(pngDecode* d) {
  z_stream* z = &d->stream;
  if (z->avail_in == 0) {
    if (d->dataAt == d->dataEnd && !pngNextDataChunk(d)) pngDamaged(d, "the picture data stops");
    z->next_in = const_cast<Bytef*>(d->bytes + d->dataAt);
    z->avail_in = (uInt)std::min<size_t>(d->dataEnd - d->dataAt, UINT_MAX);
  }
  const Bytef* from = z->next_in;
  const int result = inflate(z, Z_NO_FLUSH);
  d->dataCrc = (uint32_t)crc32(d->dataCrc, from, (uInt)(z->next_in - from));
  d->dataAt += (size_t)(z->next_in - from);
  if (result == Z_MEM_ERROR) {
    d->result.failure = IMAGE_FAILURE_NO_MEMORY;
    png_error(d->png, "no memory");
  }
  if (result == Z_STREAM_END) return false;
  if (result != Z_OK && result != Z_BUF_ERROR) pngDamaged(d, "the picture data");
  return true;
}

// The picture's next raw bytes, unpacked from the file. After the last, its
// stream must end at once, and nothing follow it: the first byte past the
// last row, or any data after the end, is damage.
void pngUnpackRows(pngDecode* d, uint8_t* into, size_t count) {
  z_stream* z = &d->stream;
  z->next_out = into;
  z->avail_out = (uInt)count;
  while (z->avail_out > 0 && !d->streamEnded) d->streamEnded = !pngUnpack(d);
  d->rawLeft -= count - z->avail_out;
  if (z->avail_out > 0 || (d->streamEnded && d->rawLeft > 0))
    pngDamaged(d, "the picture data ends before its last row");
  if (d->rawLeft > 0) return;
  uint8_t past = 0;
  while (!d->streamEnded) {
    z->next_out = &past;
    z->avail_out = 1;
    d->streamEnded = !pngUnpack(d);
    if (z->avail_out == 0) pngDamaged(d, "picture data past the last row");
  }
  if (d->dataAt < d->dataEnd || pngNextDataChunk(d)) pngDamaged(d, "picture data after the end of its stream");
}

void putBigEndian32(uint8_t* p, uint32_t value) {
  for (int i = 0; i < 4; ++i) p[i] = (uint8_t)(value >> (24 - 8 * i));
}

// The leading bytes of the next chunk the decoder hands on.
void pngMakeChunk(pngDecode* d) {
  if (!d->rawKnown) {
    png_uint_32 width = 0, height = 0;
    int depth = 0, colour = 0, interlace = 0;
    png_get_IHDR(d->png, d->info, &width, &height, &depth, &colour, &interlace, nullptr, nullptr);
    d->rawLeft = pngRawBytes(width, height, depth, colour, interlace);
    if (d->rawLeft == 0) pngDamaged(d, "no rows");
    d->rawKnown = true;
    // The window the stream's header gives, and no check of what it unpacks
    // to (see PNG_IGNORE_ADLER32 in pngDecodeRows).
    if (inflateInit2(&d->stream, 0) != Z_OK) {
      d->result.failure = IMAGE_FAILURE_NO_MEMORY;
      png_error(d->png, "no memory");
    }
    d->unpacking = true;
    inflateValidate(&d->stream, 0);
    d->leadSize = 10;
    d->lead[8] = 0x78;  // deflate, a 32 KiB window, no dictionary
    d->lead[9] = 0x01;
  } else {
    d->leadSize = 8;
  }
  d->raw = std::min(d->rawLeft, PNG_STORED_BLOCK);
  const bool last = d->raw == d->rawLeft;
  d->leadAt = 0;
  uint8_t* block = d->lead + d->leadSize;
  block[0] = last ? 1 : 0;  // the last block or not, stored
  block[1] = (uint8_t)(d->raw & 0xff);
  block[2] = (uint8_t)(d->raw >> 8);
  block[3] = (uint8_t)~block[1];
  block[4] = (uint8_t)~block[2];
  d->leadSize += 5;
  putBigEndian32(d->lead, (uint32_t)(d->leadSize - 8 + d->raw + (last ? 4 : 0)));
  std::memcpy(d->lead + 4, "IDAT", 4);
  // The stream's check value after the last block, and the chunk's checksum.
  d->trailSize = last ? 8 : 4;
  d->trailAt = 0;
}

size_t pngHandOn(uint8_t* into, size_t count, const uint8_t* from, size_t size, size_t* at) {
  const size_t n = std::min(count, size - *at);
  std::memcpy(into, from + *at, n);
  *at += n;
  return n;
}

// What libpng reads: the file, with the decoder's chunks in place of its
// picture data.
void pngReadBytes(png_structp png, png_bytep into, size_t count) {
  pngDecode* d = static_cast<pngDecode*>(png_get_io_ptr(png));
  while (count > 0) {
    size_t n = 0;
    if (!d->made && !d->madeAll && d->at == d->runAt) {
      d->made = true;
      pngMakeChunk(d);
    }
    if (d->made && d->leadAt < d->leadSize) {
      n = pngHandOn(into, count, d->lead, d->leadSize, &d->leadAt);
    } else if (d->made && d->raw > 0) {
      n = std::min(count, d->raw);
      pngUnpackRows(d, into, n);
      d->raw -= n;
    } else if (d->made) {
      n = pngHandOn(into, count, d->trail, d->trailSize, &d->trailAt);
      if (d->trailAt == d->trailSize) {
        if (d->rawLeft > 0) {
          pngMakeChunk(d);
        } else {
          d->made = false;
          d->madeAll = true;
          d->at = d->runEnd;
        }
      }
    } else {
      const size_t end = d->madeAll ? d->size : std::min(d->runAt, d->size);
      if (d->at >= end) png_error(png, "the file ends");
      n = pngHandOn(into, count, d->bytes, end, &d->at);
    }
    into += n;
    count -= n;
  }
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
    if (d->unpacking) inflateEnd(&d->stream);
    free(d->result.pixels);
    d->result.pixels = nullptr;
    return false;
  }
  png_structp png = d->png;
  if (!pngCheckChunks(d)) png_error(png, "a chunk's checksum, or picture data in two runs");
  const int side = imageMaxSide();
  png_set_user_limits(png, (png_uint_32)side, (png_uint_32)side);
  // Only the palette and its transparency are kept of the chunks besides the
  // header and the picture data (which the decoder unpacks itself, no
  // further than the header's size): no chunk is set aside beyond what the
  // file holds.
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
  png_set_chunk_malloc_max(png, d->size);
  png_set_crc_action(png, PNG_CRC_QUIET_USE, PNG_CRC_DEFAULT);
  // What libpng would take for a detail to warn of (a chunk out of place or
  // out of its bounds) is damage too.
  png_set_benign_errors(png, 0);
  // The chunks' checksums already check the picture data as stored; the
  // stream's own checksum of what it unpacks to adds an eighth to a decode
  // and nothing else. The decoder's own unpacking skips it too, and the
  // stream it hands libpng bears none.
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
  inflateEnd(&d->stream);
  d->unpacking = false;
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
  // Set before libjpeg is set up, which keeps it: its first block of memory
  // can be refused there, and the handler needs the decode's state.
  cinfo->client_data = d;
  if (setjmp(d->jump)) {
    // Whatever libjpeg took, also while it was being set up; nothing when its
    // memory manager could not be made.
    jpeg_destroy_decompress(&d->cinfo);
    free(d->result.pixels);
    d->result.pixels = nullptr;
    return false;
  }
  jpeg_create_decompress(cinfo);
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
  if (!bytes || !(isPng(bytes, size) ? pngReadHeader(bytes, size, &header)
                                     : isJpeg(bytes, size) && jpegReadHeader(bytes, size, &header)))
    return false;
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
    // Zeroed: libjpeg's state is destroyed on every failure, also one before
    // it was set up.
    jpegDecode d{};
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
