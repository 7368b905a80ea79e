// kelvo-assets: one PNG with every generated texture file, its id and its
// name, over a checkerboard so transparency shows, for review by eye.
#include <cstdio>

#include "art.h"
#include "assets.h"

// The sheet is a grid of 12 columns; each 192x160 cell holds a thumbnail box with an id/size label
// and a file name below it.
#define SHEET_COLUMNS 12
#define SHEET_CELL_W 192
#define SHEET_CELL_H 160

bool assetsWriteContactSheet(const std::string& pngPath, const std::vector<assetsTextureFile>& files,
                             const std::vector<assetsImage>& thumbs) {
  // Thumbnails pair with files by index, so a count mismatch writes no sheet.
  if (thumbs.size() != files.size()) return false;
  // Rounds up, so 25 files give 3 rows.
  const int rows = ((int)files.size() + SHEET_COLUMNS - 1) / SHEET_COLUMNS;
  // The extra 8 rows leave a bottom margin to match the 8-texel inset of each cell.
  const int w = SHEET_COLUMNS * SHEET_CELL_W, h = rows * SHEET_CELL_H + 8;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  cairo_t* cr = cairo_create(surface);
  artSet(cr, artHex(0x2a2f36));
  cairo_paint(cr);
  for (size_t i = 0; i < files.size(); i++) {
    const double x = (double)(i % SHEET_COLUMNS) * SHEET_CELL_W + 8;
    const double y = (double)(i / SHEET_COLUMNS) * SHEET_CELL_H + 8;
    // checkerboard behind the picture
    for (int cy = 0; cy < ASSETS_THUMB_H; cy += 8) {
      for (int cx = 0; cx < ASSETS_THUMB_W; cx += 8) {
        // Squares alternate shade by the parity of their column plus row index.
        double v = ((cx + cy) / 8) % 2 ? 0.55 : 0.7;
        cairo_set_source_rgb(cr, v, v, v);
        cairo_rectangle(cr, x + cx, y + cy, 8, 8);
        cairo_fill(cr);
      }
    }
    const assetsImage& t = thumbs[i];
    cairo_surface_t* pic = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, t.w, t.h);
    unsigned char* data = cairo_image_surface_get_data(pic);
    const int stride = cairo_image_surface_get_stride(pic);
    for (int py = 0; py < t.h; py++) {
      for (int px = 0; px < t.w; px++) {
        const uint8_t* s = &t.rgba[((size_t)py * t.w + px) * 4];
        uint32_t a = s[3];
        // Cairo's ARGB32 is premultiplied, so each channel is scaled by alpha with rounding: red
        // 255 at alpha 128 becomes (32640 + 127) / 255 = 128.
        uint32_t r = (s[0] * a + 127) / 255, g = (s[1] * a + 127) / 255, b = (s[2] * a + 127) / 255;
        *(uint32_t*)(data + py * stride + px * 4) = (a << 24) | (r << 16) | (g << 8) | b;
      }
    }
    // Needed after writing the pixel data directly, before cairo reads the surface.
    cairo_surface_mark_dirty(pic);
    // Centres a thumbnail smaller than the box, using integer halves.
    cairo_set_source_surface(cr, pic, x + (ASSETS_THUMB_W - t.w) / 2, y + (ASSETS_THUMB_H - t.h) / 2);
    cairo_paint(cr);
    cairo_surface_destroy(pic);
    char label[64];
    snprintf(label, sizeof(label), "%d  %dx%d", files[i].id, files[i].w, files[i].h);
    artText(cr, label, x, y + ASSETS_THUMB_H + 14, 11, ART_GOLD, 0, true);
    // With no slash, rfind gives npos, and npos + 1 wraps to 0, keeping the whole path.
    std::string name = files[i].path.substr(files[i].path.rfind('/') + 1);
    // Longer names are cut to 29 characters plus "~", 30 in all.
    if (name.size() > 30) name = name.substr(0, 29) + "~";
    artText(cr, name.c_str(), x, y + ASSETS_THUMB_H + 28, 10, ART_WHITE, 0, false);
  }
  cairo_destroy(cr);
  // Finishes pending drawing before the pixels are read back.
  cairo_surface_flush(surface);
  assetsImage img;
  img.w = w;
  img.h = h;
  img.rgba.resize((size_t)w * h * 4);
  const unsigned char* src = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  for (int y = 0; y < h; y++) {
    for (int x = 0; x < w; x++) {
      uint32_t p = *(const uint32_t*)(src + y * stride + x * 4);
      uint8_t* d = &img.rgba[((size_t)y * w + x) * 4];
      d[0] = (p >> 16) & 0xff;
      d[1] = (p >> 8) & 0xff;
      d[2] = p & 0xff;
      // The opaque background keeps every pixel opaque, so premultiplied RGB already equals plain
      // RGB.
      d[3] = 255;
    }
  }
  cairo_surface_destroy(surface);
  return assetsWritePng(pngPath, w, h, img.rgba.data());
}
