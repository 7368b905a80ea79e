/*
 * Encodes test pictures into in-memory files with the libraries' own encoders, so a decoder can be
 * checked against samples known in advance. writePng lays the samples out as rows, gives libpng a
 * callback that appends its output to a string, and returns an empty string after a libpng error.
 * writeJpeg compresses rows into a buffer libjpeg allocates, then copies it into the returned
 * string.
 */
#include "picturefiles.h"

#include <gtest/gtest.h>

#include <csetjmp>
#include <cstdlib>

namespace {

// libpng's write callback: the io pointer is the output string that writePng hands to
// png_set_write_fn.
void appendPng(png_structp png, png_bytep data, size_t size) {
  static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), size);
}

}  // namespace

// Palette and grey pictures fall to the default: one sample per pixel.
int pngSamplesOf(int colour) {
  switch (colour) {
    case PNG_COLOR_TYPE_RGB: return 3;
    case PNG_COLOR_TYPE_GRAY_ALPHA: return 2;
    case PNG_COLOR_TYPE_RGB_ALPHA: return 4;
    default: return 1;
  }
}

std::string writePng(const pngPicture& p) {
  // Made before libpng's jump point: a jump back skips no destructor.
  const int samples = pngSamplesOf(p.colour);
  // Below 8 bits each sample still takes a whole byte here; png_set_packing packs them into the
  // file's depth.
  const size_t rowBytes = (size_t)p.width * samples * (p.depth == 16 ? 2 : 1);
  std::vector<uint8_t> rows(rowBytes * p.height);
  for (size_t i = 0; i < p.samples.size(); ++i) {
    if (p.depth == 16) {
      // 16-bit samples go high byte first, e.g. 0x1234 becomes 0x12 then 0x34.
      rows[i * 2] = (uint8_t)(p.samples[i] >> 8);
      rows[i * 2 + 1] = (uint8_t)p.samples[i];
    } else {
      rows[i] = (uint8_t)p.samples[i];
    }
  }
  std::vector<png_bytep> rowPointers;
  for (int y = 0; y < p.height; ++y) rowPointers.push_back(rows.data() + y * rowBytes);
  std::string out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // A libpng error longjmps back here; the structs are freed and an empty file is returned.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    ADD_FAILURE() << "libpng could not write the picture";
    return std::string();
  }
  png_set_write_fn(png, &out, appendPng, nullptr);
  png_set_IHDR(png, info, (png_uint_32)p.width, (png_uint_32)p.height, p.depth, p.colour,
               p.adam7 ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  if (!p.palette.empty()) png_set_PLTE(png, info, p.palette.data(), (int)p.palette.size());
  if (!p.paletteAlpha.empty())
    png_set_tRNS(png, info, p.paletteAlpha.data(), (int)p.paletteAlpha.size(), nullptr);
  // The single transparent grey or RGB colour is taken from clear.
  if (p.transparent) png_set_tRNS(png, info, nullptr, 0, &p.clear);
  png_write_info(png, info);
  if (p.depth < 8) png_set_packing(png);
  png_write_image(png, rowPointers.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

std::string writeJpeg(int width, int height, J_COLOR_SPACE space, int components, const std::vector<uint8_t>& samples,
                      bool progressive) {
  jpeg_compress_struct cinfo;
  jpeg_error_mgr errors;
  cinfo.err = jpeg_std_error(&errors);
  jpeg_create_compress(&cinfo);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&cinfo, &buffer, &size);
  cinfo.image_width = (JDIMENSION)width;
  cinfo.image_height = (JDIMENSION)height;
  cinfo.input_components = components;
  cinfo.in_color_space = space;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, 100, TRUE);
  if (progressive) jpeg_simple_progression(&cinfo);
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < cinfo.image_height) {
    // Row r starts r * width * components bytes in, e.g. row 2 of a 4-pixel RGB picture starts at
    // byte 24.
    JSAMPROW row = const_cast<JSAMPROW>(samples.data() + (size_t)cinfo.next_scanline * width * components);
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  // jpeg_mem_dest allocated the buffer with malloc, so it is copied out before being freed.
  const std::string out(reinterpret_cast<const char*>(buffer), size);
  free(buffer);
  return out;
}
