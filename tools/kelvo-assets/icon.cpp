// kelvo-assets: the window icon, a 256 x 256 PNG stored inside an ICO file
// (one directory entry; width and height 0 mean 256).
#include <algorithm>
#include <cstdio>
#include <string>

#include "art.h"
#include "assets.h"

static void iconDraw(cairo_t* cr) {
  // the hero on a night-to-teal tile with a drop beside it
  artShadow(cr, 128, 238, 110, 16, 0.35);
  artRoundRectPath(cr, 12, 12, 232, 232, 52);
  cairo_pattern_t* p = cairo_pattern_create_linear(0, 12, 0, 244);
  cairo_pattern_add_color_stop_rgb(p, 0, ART_TEAL.r, ART_TEAL.g, ART_TEAL.b);
  cairo_pattern_add_color_stop_rgb(p, 1, ART_NIGHT.r, ART_NIGHT.g, ART_NIGHT.b);
  cairo_set_source(cr, p);
  // fill_preserve keeps the rounded path so the gold stroke below outlines the same tile; a plain
  // fill would clear it.
  cairo_fill_preserve(cr);
  cairo_pattern_destroy(p);
  artSet(cr, artShade(ART_GOLD, -0.1));
  cairo_set_line_width(cr, 8);
  cairo_stroke(cr);
  // save/restore undo each translate and scale, so the second sprite starts from the unscaled
  // canvas rather than inside the first sprite's 170x scale.
  cairo_save(cr);
  cairo_translate(cr, 28, 40);
  cairo_scale(cr, 170, 170);
  artDrawSprite(cr, 28, 0);
  cairo_restore(cr);
  cairo_save(cr);
  cairo_translate(cr, 150, 20);
  cairo_scale(cr, 96, 96);
  artDrawSprite(cr, 17, 0);
  cairo_restore(cr);
}

// Renders the icon, converts it to straight alpha, bleeds its edges and encodes it as PNG. It then
// writes the 22-byte ICO header followed directly by the PNG bytes. Returns false if encoding,
// creating the folder, opening, writing or closing fails.
bool assetsWriteIcon(const std::string& icoPath) {
  const int size = 256;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
  cairo_t* cr = cairo_create(surface);
  iconDraw(cr);
  // The context is destroyed and the surface flushed before its pixels are read, so every drawing
  // operation has landed.
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  assetsImage img;
  img.w = img.h = size;
  img.rgba.resize(size * size * 4);
  const unsigned char* src = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  for (int y = 0; y < size; y++) {
    for (int x = 0; x < size; x++) {
      // Cairo ARGB32 pixels are native 32-bit words with alpha in the top byte and premultiplied
      // colour.
      uint32_t px = *(const uint32_t*)(src + y * stride + x * 4);
      uint32_t a = px >> 24;
      uint8_t* d = &img.rgba[(y * size + x) * 4];
      for (int c = 0; c < 3; c++) {
        uint32_t v = (px >> (16 - 8 * c)) & 0xff;
        // Undoes premultiplication with rounding, e.g. v=64, a=128 gives (16320+64)/128 = 128;
        // fully transparent pixels get colour 0.
        d[c] = (uint8_t)(a ? std::min(255u, (v * 255 + a / 2) / a) : 0);
      }
      d[3] = (uint8_t)a;
    }
  }
  cairo_surface_destroy(surface);
  assetsBleedEdges(&img);

  std::string png;
  if (!assetsEncodePng(size, size, img.rgba.data(), &png)) return false;
  // The size goes into header bytes 14 to 17, least significant first; the offset 22 is the
  // header's own length.
  const uint32_t bytes = (uint32_t)png.size();
  const unsigned char header[22] = {
      0, 0, 1, 0, 1, 0,                    // reserved, type 1 (icon), one image
      0, 0, 0, 0, 1, 0, 32, 0,             // 256 x 256, no palette, 1 plane, 32 bits
      (unsigned char)(bytes & 0xff), (unsigned char)((bytes >> 8) & 0xff), (unsigned char)((bytes >> 16) & 0xff),
      (unsigned char)(bytes >> 24),        // size of the image data
      22, 0, 0, 0,                         // where the image data starts
  };
  if (!assetsMakeParentDirs(icoPath)) return false;
  FILE* f = fopen(icoPath.c_str(), "wb");
  if (!f) {
    fprintf(stderr, "kelvo-assets: cannot write %s\n", icoPath.c_str());
    return false;
  }
  bool ok = fwrite(header, 1, sizeof(header), f) == sizeof(header) && fwrite(png.data(), 1, png.size(), f) == png.size();
  // fclose runs even after a failed write, and a failed close also fails the call.
  ok = fclose(f) == 0 && ok;
  if (!ok) fprintf(stderr, "kelvo-assets: cannot write %s\n", icoPath.c_str());
  return ok;
}
