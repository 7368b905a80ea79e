// PNGs whose picture data unpacks to as many zero bytes as a test asks for:
// the rows a picture of that size needs (black, each row with filter 0), and
// whatever more lies past them, at zlib's best ratio (about a thousand to
// one: a gigabyte in a megabyte). Made in milliseconds, whatever the size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// zlib's stream of `count` zero bytes.
std::string zerosDeflated(uint64_t count);
// A PNG chunk with its length and checksum.
std::string pngChunkOf(const std::string& type, const std::string& data);
// An RGBA PNG of this size over the stream of `zeros` zero bytes, in picture
// data chunks of at most `chunk` bytes (0: one chunk).
std::string pngOverZeros(uint32_t width, uint32_t height, uint64_t zeros, size_t chunk = 0);
