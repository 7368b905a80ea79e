#include "zerospng.h"

#include <zlib.h>

#include <algorithm>
#include <vector>

namespace {

std::string bigEndian32(uint32_t value) {
  std::string out;
  for (int shift = 24; shift >= 0; shift -= 8) out += (char)((value >> shift) & 0xff);
  return out;
}

// What deflate writes for so many zeros taken in, with the flush given.
std::string deflateZeros(z_stream* stream, uInt count, int flush) {
  static const std::vector<Bytef> zeros(1u << 20, 0);
  std::vector<Bytef> buffer(1u << 16);
  std::string out;
  stream->next_in = const_cast<Bytef*>(zeros.data());
  stream->avail_in = count;
  do {
    stream->next_out = buffer.data();
    stream->avail_out = (uInt)buffer.size();
    deflate(stream, flush);
    out.append(reinterpret_cast<const char*>(buffer.data()), buffer.size() - stream->avail_out);
  } while (stream->avail_out == 0);
  return out;
}

}  // namespace

std::string zerosDeflated(uint64_t count) {
  const uInt MEBIBYTE = 1u << 20;
  z_stream stream{};
  if (deflateInit(&stream, 9) != Z_OK) return std::string();
  // A full flush leaves deflate as it started (no earlier byte is referred
  // to), so every further mebibyte comes out as the same bytes: written once,
  // then copied.
  const uint64_t whole = count / MEBIBYTE;
  std::string out = deflateZeros(&stream, whole ? MEBIBYTE : 0, Z_FULL_FLUSH);
  if (whole > 1) {
    const std::string mebibyte = deflateZeros(&stream, MEBIBYTE, Z_FULL_FLUSH);
    out.reserve(out.size() + mebibyte.size() * (size_t)(whole - 1) + 64);
    for (uint64_t i = 1; i < whole; ++i) out += mebibyte;
  }
  out += deflateZeros(&stream, (uInt)(count % MEBIBYTE), Z_FINISH);
  deflateEnd(&stream);
  // The stream ends with the Adler-32 of what it unpacks to: for zeros, 1 and
  // the count.
  out.replace(out.size() - 4, 4, bigEndian32((uint32_t)((count % 65521) << 16 | 1)));
  return out;
}

std::string pngChunkOf(const std::string& type, const std::string& data) {
  const std::string named = type + data;
  const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(named.data()), (uInt)named.size());
  return bigEndian32((uint32_t)data.size()) + named + bigEndian32((uint32_t)crc);
}

std::string pngOverZeros(uint32_t width, uint32_t height, uint64_t zeros, size_t chunk) {
  // Eight bits a channel, RGBA, no interlace.
  const std::string header = bigEndian32(width) + bigEndian32(height) + std::string("\x08\x06\x00\x00\x00", 5);
  std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + pngChunkOf("IHDR", header);
  const std::string data = zerosDeflated(zeros);
  if (!chunk) chunk = data.size();
  for (size_t at = 0; at < data.size(); at += chunk) png += pngChunkOf("IDAT", data.substr(at, chunk));
  return png + pngChunkOf("IEND", "");
}
