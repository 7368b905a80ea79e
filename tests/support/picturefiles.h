// Picture files written by the libraries' own encoders (libpng, libjpeg), of
// every kind the game's decoder reads: PNGs of each colour type and depth,
// with transparency or Adam7, and JPEGs in any colour space, progressive or
// not. The samples are the test's, so what a file should decode to is known
// without a decoder.
#pragma once

#include <png.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// libjpeg's header needs size_t and FILE declared first.
#include <jpeglib.h>

// A PNG to write: its header, and for each pixel its samples at the file's
// depth (a palette index, grey, grey and alpha, RGB or RGBA).
struct pngPicture {
  int width = 0, height = 0;
  int colour = 0, depth = 8;
  bool adam7 = false;
  std::vector<uint16_t> samples;
  std::vector<png_color> palette;
  std::vector<uint8_t> paletteAlpha;  // tRNS of a palette picture: the first entries' alpha
  bool transparent = false;           // tRNS of a grey or RGB one: the colour below
  png_color_16 clear{};
};

// The samples a pixel of this colour type has.
int pngSamplesOf(int colour);
// The file libpng's writer makes of the picture (samples below 8 bits packed
// by the writer, 16-bit ones big-endian, Adam7 passes cut by it).
std::string writePng(const pngPicture& picture);
// The JPEG libjpeg's compressor makes of these samples (rows top down, the
// components of `space` for each pixel), at the best quality.
std::string writeJpeg(int width, int height, J_COLOR_SPACE space, int components, const std::vector<uint8_t>& samples,
                      bool progressive = false);
