// kelvo-assets: which texture files exist, at which size, and how each one is
// drawn, converted to straight alpha, bled and written.
//
// The rows come from the game's own texture table and the variant names from
// the render layer's own variant rule, so a file name can never drift from
// what the game asks for.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <thread>

#include "art.h"
#include "assets.h"
#include "engine/engine.h"
#include "puzzle/app/kelvoTextures.h"

#include <stb_image_write.h>
#include <cstdlib>

// Every run of this edition wants these bits; making-of content and the Korean
// splash can be switched on by the store settings, so their rows are made too.
#define TEX_WANTED (0x42001 | KELVO_TEXMASK_MAKING_OF | KELVO_TEXMASK_KOREAN)
// Registered as the toggle body sprite although its mask never asks for it:
// shipped so a toggle can never bind a missing file.
#define TEX_TOGGLE_ATLAS 165

// ---------------------------------------------------------------------------
// The list of files

static bool texRequested(int mask) {
  if ((mask & KELVO_TEXMASK_PACKS) && !(mask & KELVO_TEXMASK_PACKS & TEX_WANTED)) return false;
  if ((mask & KELVO_TEXMASK_PLATFORMS) && !(mask & KELVO_TEXMASK_PLATFORMS & TEX_WANTED)) return false;
  int features = mask & KELVO_TEXMASK_FEATURES;
  return (features & TEX_WANTED) == features;
}

// Size of the plain and "_HD" files; "_HD2" files are twice as large. The
// game's table gives each row's largest picture (the one a PC loads), and the
// game refuses a picture far larger than that: the art is drawn at it.
static void texBaseSize(int id, int* w, int* h) {
  const rlTextureDef& def = g_textureDefs[id];
  const char* top = rlGetTextureVariantSuffix(&def, 0, ENGINE_DEVICE_PC, false);
  const int halve = top && strcmp(top, "_HD2") == 0 ? 2 : 1;
  *w = def.width / halve;
  *h = def.height / halve;
}

// Files this edition never shows at their full size on a 1920 x 1080 screen,
// by the most screen pixels one of their texels covered over every page and
// level the test runs visit (the recorder's texel measure): a factor of 2
// along an axis where a texel never covered more than 0.6 pixels, 4 under
// 0.3, and so on. Every user of these takes coordinates relative to the
// texture's size, so the smaller file draws the same picture. Only files
// whose users were read: not the font pages (their glyph rectangles are in
// pixels), nor files drawn near their full size.
struct texReduceRow {
  const char* file;  // name with the variant suffix the PC loads
  int factorX, factorY;
};
static const texReduceRow REDUCED[] = {
    {"game_atlas_jewels_HD2", 2, 2},           // 0.59 x 0.59: jewels stay smaller than a board cell
    {"chapter_jubix2_select_atlas_HD", 1, 2},  // 0.63 x 0.60
    {"chapter_complete_HD2", 2, 1},            // 0.50 x 0.87: the banner is shown narrower than drawn
    {"mask_chapter_complete_HD2", 2, 1},       // its shine mask, the same
    {"chapter_summary_masthead_HD", 8, 2},     // 0.10 x 0.39: shown as a small square
    {"chapter_summary_button_HD", 2, 1},       // 0.31 x 1.20
    {"chapter_ui_HD", 1, 2},                   // 1.58 x 0.39
    {"keyboard_key_atlas_PC", 2, 2},           // 0.48 x 0.59
    {"camsplash", 2, 2},                       // 0.38 x 0.38
    {"camsplash_alpha", 2, 2},                 // 0.33 x 0.38
    {"hero_drop_down", 2, 2},                  // 0.42 x 0.42
    {"ice_shard_2", 2, 2},                     // 0.36 x 0.36
    {"shard_mask_2", 2, 2},                    // 0.36 x 0.36
    {"jewel_plinth", 2, 2},                    // 0.52 x 0.52
    {"pause_HD", 2, 2},                        // 0.49 x 0.49
    {"pause_on", 2, 2},                        // as the pause button it lights
};

// Rows a run loads (their mask asks for them) but no code of this edition
// draws, in either device class: the controller prompt atlas of another
// platform, and the surround atlas and its low-detail copy that the board's
// sheets never name (they take the pack's own). Only the loading screen's
// warm-up binds them, and nothing reads their size: a token image will do.
static const int NEVER_DRAWN[] = {22, 50, 51};
#define TEX_TOKEN_SIDE 8

static void texReduction(int id, const std::string& fileName, int w, int h, int* factorX, int* factorY) {
  *factorX = *factorY = 1;
  for (int never : NEVER_DRAWN) {
    if (never != id) continue;
    *factorX = *factorY = std::max(1, std::min(w, h) / TEX_TOKEN_SIDE);
    return;
  }
  for (const texReduceRow& r : REDUCED) {
    if (fileName != r.file) continue;
    *factorX = r.factorX;
    *factorY = r.factorY;
    return;
  }
}

static std::string texFolder(const char* folder) {
  std::string out;
  for (const char* p = folder; *p; p++)
    if (!(*p == '/' && !out.empty() && out.back() == '/')) out += *p;
  return out;
}

std::vector<assetsTextureFile> assetsListTextures() {
  std::vector<assetsTextureFile> files;
  for (int id = 0; id < KELVO_NUM_TEXTURE_DEFS; id++) {
    const rlTextureDef& def = g_textureDefs[id];
    if (!texRequested(def.requireMask) && id != TEX_TOGGLE_ATLAS) continue;
    const bool jpeg = (def.loadFlags & (RL_TDF_JPEG | RL_TDF_JPEG_ALT)) && !(def.loadFlags & RL_TDF_PNG);
    int bw, bh;
    texBaseSize(id, &bw, &bh);
    const int devices[2] = {ENGINE_DEVICE_PC, ENGINE_DEVICE_PHONE};
    for (int device : devices) {
      const char* suffix = rlGetTextureVariantSuffix(&def, 0, device, false);
      if (!suffix) continue;
      std::string path = texFolder(def.folder) + "/" + def.name + suffix + (jpeg ? ".jpg" : ".png");
      bool seen = false;
      for (const assetsTextureFile& f : files) seen = seen || f.path == path;
      if (seen) continue;
      const int scale = strcmp(suffix, "_HD2") == 0 ? 2 : 1;
      int fx = 1, fy = 1;
      texReduction(id, std::string(def.name) + suffix, bw * scale, bh * scale, &fx, &fy);
      files.push_back({id, path, bw * scale / fx, bh * scale / fy, jpeg, bw * scale, bh * scale});
    }
  }
  return files;
}

size_t assetsDecodedBytes(int device) {
  size_t total = 0;
  const std::vector<assetsTextureFile> files = assetsListTextures();
  for (int id = 0; id < KELVO_NUM_TEXTURE_DEFS; id++) {
    const rlTextureDef& def = g_textureDefs[id];
    if (!texRequested(def.requireMask) || (def.requireMask & (KELVO_TEXMASK_MAKING_OF | KELVO_TEXMASK_KOREAN)))
      continue;
    const char* suffix = rlGetTextureVariantSuffix(&def, 0, device, false);
    if (!suffix) continue;
    for (const assetsTextureFile& f : files) {
      const std::string base = std::string(def.name) + suffix + (f.jpeg ? ".jpg" : ".png");
      if (f.id == id && f.path.size() >= base.size() && f.path.compare(f.path.size() - base.size(), base.size(), base) == 0)
        total += (size_t)f.w * f.h * (f.jpeg ? 3 : 4);
    }
  }
  return total;
}

// ---------------------------------------------------------------------------
// Drawing

static void texDrawFallback(cairo_t* cr, const char* name, int w, int h) {
  double s = std::min(w, h);
  artBlock(cr, w / 2.0 - s * 0.4, h / 2.0 - s * 0.4, s * 0.8, s * 0.8, s * 0.15, ART_TEAL, s * 0.03);
  artText(cr, name, w / 2.0, h / 2.0 + s * 0.05, s * 0.09, ART_WHITE);
}

bool assetsRenderTexture(const assetsTextureFile& file, assetsImage* out) {
  const int w = file.drawW, h = file.drawH;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  cairo_t* cr = cairo_create(surface);
  const rlTextureDef& def = g_textureDefs[file.id];
  if (file.id == 0) {
    cairo_set_source_rgba(cr, 1, 1, 1, 1);
    cairo_paint(cr);
  } else if (file.id == 1) {
    // fully transparent: nothing drawn
  } else if (artIsBoardAtlas(file.id)) {
    artDrawBoardAtlas(cr, file.id, w, h);
  } else if (artDrawUi(cr, file.id, w, h) || artDrawScene(cr, file.id, w, h)) {
  } else {
    cairo_save(cr);
    cairo_scale(cr, w / 128.0, h / 128.0);
    bool known = artDrawIcon(cr, def.name, 128.0);
    cairo_restore(cr);
    if (!known) texDrawFallback(cr, def.name, w, h);
  }
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  const bool ok = cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS;

  out->w = w;
  out->h = h;
  out->rgba.assign((size_t)w * h * 4, 0);
  const unsigned char* src = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  for (int y = 0; y < h; y++) {
    const uint32_t* row = (const uint32_t*)(src + (size_t)y * stride);
    uint8_t* dst = &out->rgba[(size_t)y * w * 4];
    for (int x = 0; x < w; x++) {
      uint32_t p = row[x];
      uint32_t a = p >> 24;
      uint32_t r = (p >> 16) & 0xff, g = (p >> 8) & 0xff, b = p & 0xff;
      if (file.jpeg) {
        // pictures are opaque; anything left uncovered reads as the night ground
        uint32_t inv = 255 - a;
        r += (0x0f * inv + 127) / 255;
        g += (0x22 * inv + 127) / 255;
        b += (0x33 * inv + 127) / 255;
        a = 255;
      } else if (a > 0 && a < 255) {
        r = std::min(255u, (r * 255 + a / 2) / a);
        g = std::min(255u, (g * 255 + a / 2) / a);
        b = std::min(255u, (b * 255 + a / 2) / a);
      }
      dst[x * 4 + 0] = (uint8_t)r;
      dst[x * 4 + 1] = (uint8_t)g;
      dst[x * 4 + 2] = (uint8_t)b;
      dst[x * 4 + 3] = (uint8_t)a;
    }
  }
  cairo_surface_destroy(surface);
  if (file.w != w || file.h != h) *out = assetsReduce(*out, w / file.w, h / file.h, file.jpeg);
  if (!file.jpeg && file.id != 1) assetsBleedEdges(out);
  if (file.id == 1) {
    // Transparent black reads as "nothing" under any filtering or blending.
    std::fill(out->rgba.begin(), out->rgba.end(), 0);
  }
  return ok;
}

void assetsBleedEdges(assetsImage* img) {
  const int w = img->w, h = img->h;
  std::vector<uint8_t> known((size_t)w * h);
  size_t unknown = 0;
  for (size_t i = 0; i < known.size(); i++) {
    known[i] = img->rgba[i * 4 + 3] > 0;
    if (!known[i]) unknown++;
  }
  if (unknown == 0 || unknown == known.size()) {
    if (unknown) std::fill(img->rgba.begin(), img->rgba.end(), 0);
    return;
  }
  // Grow the visible colours outwards one ring per pass; a few passes cover
  // what filtering and mipmaps can reach, the rest takes the mean colour.
  std::vector<uint8_t> next;
  std::vector<uint32_t> ring;
  for (int pass = 0; pass < 16 && unknown > 0; pass++) {
    next = known;
    ring.clear();
    for (int y = 0; y < h; y++) {
      for (int x = 0; x < w; x++) {
        size_t i = (size_t)y * w + x;
        if (known[i]) continue;
        int sr = 0, sg = 0, sb = 0, n = 0;
        for (int dy = -1; dy <= 1; dy++) {
          int yy = y + dy;
          if (yy < 0 || yy >= h) continue;
          for (int dx = -1; dx <= 1; dx++) {
            int xx = x + dx;
            if (xx < 0 || xx >= w) continue;
            size_t j = (size_t)yy * w + xx;
            if (!known[j]) continue;
            sr += img->rgba[j * 4];
            sg += img->rgba[j * 4 + 1];
            sb += img->rgba[j * 4 + 2];
            n++;
          }
        }
        if (n == 0) continue;
        img->rgba[i * 4] = (uint8_t)(sr / n);
        img->rgba[i * 4 + 1] = (uint8_t)(sg / n);
        img->rgba[i * 4 + 2] = (uint8_t)(sb / n);
        next[i] = 1;
        ring.push_back((uint32_t)i);
      }
    }
    unknown -= ring.size();
    known.swap(next);
    if (ring.empty()) break;
  }
  if (unknown > 0) {
    uint64_t sr = 0, sg = 0, sb = 0, n = 0;
    for (size_t i = 0; i < known.size(); i++) {
      if (img->rgba[i * 4 + 3] == 0) continue;
      sr += img->rgba[i * 4];
      sg += img->rgba[i * 4 + 1];
      sb += img->rgba[i * 4 + 2];
      n++;
    }
    for (size_t i = 0; i < known.size(); i++) {
      if (known[i]) continue;
      img->rgba[i * 4] = (uint8_t)(sr / n);
      img->rgba[i * 4 + 1] = (uint8_t)(sg / n);
      img->rgba[i * 4 + 2] = (uint8_t)(sb / n);
    }
  }
}

// ---------------------------------------------------------------------------
// Writing

static void assetsStbWrite(void* context, void* data, int size) {
  std::string* out = (std::string*)context;
  out->append((const char*)data, (size_t)size);
}

static bool assetsWriteBytes(const std::string& path, const std::string& bytes) {
  if (!assetsMakeParentDirs(path)) return false;
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) {
    fprintf(stderr, "kelvo-assets: cannot write %s\n", path.c_str());
    return false;
  }
  bool ok = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  ok = fclose(f) == 0 && ok;
  if (!ok) fprintf(stderr, "kelvo-assets: cannot write %s\n", path.c_str());
  return ok;
}

bool assetsEncodePng(int w, int h, const unsigned char* rgba, std::string* out) {
  out->clear();
  return stbi_write_png_to_func(assetsStbWrite, out, w, h, 4, rgba, w * 4) && !out->empty();
}

bool assetsWritePng(const std::string& path, int w, int h, const unsigned char* rgba) {
  std::string bytes;
  if (!assetsEncodePng(w, h, rgba, &bytes)) {
    fprintf(stderr, "kelvo-assets: cannot encode %s\n", path.c_str());
    return false;
  }
  return assetsWriteBytes(path, bytes);
}

bool assetsWriteJpeg(const std::string& path, const assetsImage& img) {
  std::vector<uint8_t> rgb((size_t)img.w * img.h * 3);
  for (size_t i = 0; i < (size_t)img.w * img.h; i++) memcpy(&rgb[i * 3], &img.rgba[i * 4], 3);
  std::string bytes;
  if (!stbi_write_jpg_to_func(assetsStbWrite, &bytes, img.w, img.h, 3, rgb.data(), 92) || bytes.empty()) {
    fprintf(stderr, "kelvo-assets: cannot encode %s\n", path.c_str());
    return false;
  }
  return assetsWriteBytes(path, bytes);
}

assetsImage assetsReduce(const assetsImage& img, int factorX, int factorY, bool opaque) {
  assetsImage out;
  factorX = std::max(1, factorX);
  factorY = std::max(1, factorY);
  out.w = std::max(1, img.w / factorX);
  out.h = std::max(1, img.h / factorY);
  out.rgba.assign((size_t)out.w * out.h * 4, 0);
  for (int y = 0; y < out.h; y++) {
    for (int x = 0; x < out.w; x++) {
      uint64_t sum[4] = {0, 0, 0, 0}, n = 0;
      for (int yy = y * factorY; yy < std::min(img.h, (y + 1) * factorY); yy++) {
        for (int xx = x * factorX; xx < std::min(img.w, (x + 1) * factorX); xx++) {
          const uint8_t* p = &img.rgba[((size_t)yy * img.w + xx) * 4];
          const uint64_t a = opaque ? 255 : p[3];
          for (int c = 0; c < 3; c++) sum[c] += (uint64_t)p[c] * a;
          sum[3] += a;
          n++;
        }
      }
      uint8_t* d = &out.rgba[((size_t)y * out.w + x) * 4];
      for (int c = 0; c < 3; c++) d[c] = (uint8_t)(sum[3] ? (sum[c] + sum[3] / 2) / sum[3] : 0);
      d[3] = (uint8_t)(n ? (sum[3] + n / 2) / n : 0);
    }
  }
  return out;
}

assetsImage assetsThumbnail(const assetsImage& img, int maxW, int maxH) {
  double s = std::min(1.0, std::min((double)maxW / img.w, (double)maxH / img.h));
  assetsImage out;
  out.w = std::max(1, (int)std::lround(img.w * s));
  out.h = std::max(1, (int)std::lround(img.h * s));
  out.rgba.assign((size_t)out.w * out.h * 4, 0);
  for (int y = 0; y < out.h; y++) {
    int y0 = y * img.h / out.h, y1 = std::max(y0 + 1, (y + 1) * img.h / out.h);
    for (int x = 0; x < out.w; x++) {
      int x0 = x * img.w / out.w, x1 = std::max(x0 + 1, (x + 1) * img.w / out.w);
      uint64_t sum[4] = {0, 0, 0, 0}, n = 0;
      for (int yy = y0; yy < y1; yy++) {
        for (int xx = x0; xx < x1; xx++) {
          const uint8_t* p = &img.rgba[((size_t)yy * img.w + xx) * 4];
          for (int c = 0; c < 3; c++) sum[c] += (uint64_t)p[c] * p[3];
          sum[3] += p[3];
          n++;
        }
      }
      uint8_t* d = &out.rgba[((size_t)y * out.w + x) * 4];
      for (int c = 0; c < 3; c++) d[c] = (uint8_t)(sum[3] ? sum[c] / sum[3] : 0);
      d[3] = (uint8_t)(sum[3] / n);
    }
  }
  return out;
}

bool assetsWriteTextures(const std::string& assetsDir, int threads, size_t* memBytes,
                         std::vector<assetsImage>* thumbs) {
  const std::vector<assetsTextureFile> files = assetsListTextures();
  if (thumbs) thumbs->assign(files.size(), assetsImage());
  std::atomic<size_t> nextFile(0);
  std::atomic<bool> ok(true);
  std::atomic<size_t> bytes(0);
  auto worker = [&]() {
    for (;;) {
      size_t i = nextFile++;
      if (i >= files.size()) return;
      const assetsTextureFile& file = files[i];
      assetsImage img;
      bool done = assetsRenderTexture(file, &img);
      const std::string path = assetsDir + "/" + file.path;
      done = done && (file.jpeg ? assetsWriteJpeg(path, img) : assetsWritePng(path, img.w, img.h, img.rgba.data()));
      if (!done) {
        fprintf(stderr, "kelvo-assets: texture %d (%s) failed\n", file.id, file.path.c_str());
        ok = false;
      }
      bytes += (size_t)file.w * file.h * (file.jpeg ? 3 : 4);
      if (thumbs) (*thumbs)[i] = assetsThumbnail(img, ASSETS_THUMB_W, ASSETS_THUMB_H);
    }
  };
  std::vector<std::thread> pool;
  for (int t = 1; t < threads; t++) pool.emplace_back(worker);
  worker();
  for (std::thread& t : pool) t.join();
  if (memBytes) *memBytes = bytes;
  return ok;
}
