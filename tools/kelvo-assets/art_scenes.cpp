// kelvo-assets: full pictures. Splash, loading screen, logos, backdrop layers,
// the stage window, stage paintings, chapter boxes and trays, banners and the
// other large pieces. Pictures that the game stretches to another aspect are
// drawn in that aspect's design space and scaled to the power-of-two size.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "art.h"
#include "puzzle/rules/kelvoPackVisuals.h"
#include "puzzle/view/kelvoBackdrop.h"

static const double KELVO_CHAPTER_ART[4] = {0.021484375, 0.14257813, 0.9814453, 0.90234375};

// Palette of each of the eight stage paintings: sky top, sky bottom, hills, accent.
static const uint32_t STAGE_PALETTES[8][4] = {
    {0x0f2233, 0x1f5a6b, 0x2b8197, 0xffc94a}, {0x2a1f4d, 0x7a5f8f, 0xb07cff, 0xff8fc7},
    {0x10302a, 0x2f7a62, 0x63c98a, 0xfff07a}, {0x3a1f2a, 0xb0606a, 0xff8fc7, 0x7ff0c0},
    {0x0c1a3a, 0x2f4f9a, 0x6fe3ff, 0xffffff}, {0x3a2a14, 0xb08a4a, 0xc9b48a, 0xff5d5d},
    {0x14283a, 0x4f7f9f, 0xcfefff, 0x9b6cff}, {0x2a1430, 0x6a2f5f, 0xffc94a, 0x6fe3ff},
};

static void scSky(cairo_t* cr, double w, double h, artColour top, artColour bottom) {
  cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, 0, h);
  cairo_pattern_add_color_stop_rgb(p, 0, top.r, top.g, top.b);
  cairo_pattern_add_color_stop_rgb(p, 1, bottom.r, bottom.g, bottom.b);
  cairo_rectangle(cr, 0, 0, w, h);
  cairo_set_source(cr, p);
  cairo_fill(cr);
  cairo_pattern_destroy(p);
}

static void scStars(cairo_t* cr, double w, double h, int n, uint32_t seed) {
  for (int i = 0; i < n; i++) {
    double x = artNoise(seed, i) * w, y = artNoise(seed, i, 1) * h, r = 0.6 + artNoise(seed, i, 2) * 1.8;
    cairo_arc(cr, x, y, r, 0, 2 * M_PI);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.3 + artNoise(seed, i, 3) * 0.6);
    cairo_fill(cr);
  }
}

static void scHills(cairo_t* cr, double w, double h, double base, double amp, artColour c, uint32_t seed) {
  cairo_move_to(cr, 0, h);
  const int n = 24;
  for (int i = 0; i <= n; i++) {
    double x = w * i / n;
    double y = base - amp * (0.55 * std::sin(i * 0.55 + seed) + 0.3 * std::sin(i * 1.3 + seed * 2) +
                             0.15 * artNoise(seed, i));
    cairo_line_to(cr, x, y);
  }
  cairo_line_to(cr, w, h);
  cairo_close_path(cr);
  artFillShaded(cr, c, base - amp, h, 0);
}

static void scBokeh(cairo_t* cr, double w, double h, int n, artColour c, uint32_t seed) {
  for (int i = 0; i < n; i++) {
    double x = artNoise(seed, i, 5) * w, y = artNoise(seed, i, 6) * h, r = h * (0.02 + artNoise(seed, i, 7) * 0.06);
    artGlow(cr, x, y, r, artAlpha(c, 0.25 + 0.3 * artNoise(seed, i, 8)));
  }
}

static void scSprite(cairo_t* cr, int sprite, double x, double y, double s, int frame = 0) {
  cairo_save(cr);
  cairo_translate(cr, x, y);
  cairo_scale(cr, s, s);
  artDrawSprite(cr, sprite, frame);
  cairo_restore(cr);
}

static void scLandscape(cairo_t* cr, double w, double h, int stage, bool figures) {
  const uint32_t* pal = STAGE_PALETTES[stage % 8];
  scSky(cr, w, h, artHex(pal[0]), artHex(pal[1]));
  scStars(cr, w, h * 0.6, 60, stage + 11);
  artGlow(cr, w * (0.2 + 0.6 * artNoise(stage, 1)), h * 0.22, h * 0.35, artAlpha(artHex(pal[3]), 0.55));
  cairo_arc(cr, w * (0.2 + 0.6 * artNoise(stage, 1)), h * 0.22, h * 0.08, 0, 2 * M_PI);
  artSet(cr, artShade(artHex(pal[3]), 0.5));
  cairo_fill(cr);
  scHills(cr, w, h, h * 0.62, h * 0.18, artShade(artHex(pal[2]), -0.35), stage * 3 + 1);
  scHills(cr, w, h, h * 0.76, h * 0.12, artShade(artHex(pal[2]), -0.1), stage * 3 + 2);
  scBokeh(cr, w, h * 0.7, 14, artHex(pal[3]), stage + 40);
  if (figures) {
    double s = h * 0.2;
    scSprite(cr, 28, w * 0.44, h * 0.66, s);
    scSprite(cr, 17, w * 0.6, h * 0.7, s * 0.7);
    scSprite(cr, 169 + stage % 3, w * 0.28, h * 0.72, s * 0.7);
    scSprite(cr, 49, w * 0.72, h * 0.6, s * 0.8, stage * 5);
  }
}

// ---------------------------------------------------------------------------
// Stage paintings
//
// A stage's painting lies behind its boards: in grey under every floor cell
// and in colour round the board, the one fading into the other when a level
// ends. So it is scenery only, at the scale of the whole view (ranges, woods,
// cliffs, long streaks of cloud, the sky's light) or far below a cell (stars),
// in dimmed colours of its own: nothing in it has the size, shape or colour of
// a piece. The grey picture is the colour one with its contrast pressed flat,
// so the floor stays quiet and the two stay in register.

// What a painting is made of, back to front: the sky's light, then the
// layers of land, each in the next of the painting's three tones (far, mid,
// near). base and size are fractions of the picture's height (streaks: from
// base down to size; ridges, hills, mesas: foot and height; woods: foot and
// tree height); count is streaks, peaks or mesas; extra is the streaks'
// strength or a ridge's snow.
enum scPaintingLayerKind { SC_END, SC_MOON, SC_SUN, SC_AURORA, SC_STREAKS, SC_RIDGE, SC_HILLS, SC_FOREST, SC_MESAS,
                           SC_WATER, SC_FLOES, SC_TOWERS };

struct scPaintingLayer {
  int kind;
  double base, size;
  int count;
  double extra;
};

struct scPaintingLook {
  uint32_t skyTop, skyBottom, tones[3], light, haze;
  scPaintingLayer layers[6];
};

static const scPaintingLook SC_PAINTINGS[8] = {
    // moonlit lake
    {0x0f2233, 0x2a6273, {0x23506a, 0x173c50, 0x0e2a3a}, 0xe6dcc2, 0x7fa9b5,
     {{SC_MOON, 0, 0, 0, 0}, {SC_STREAKS, 0.2, 0.45, 6, 0.25}, {SC_RIDGE, 0.6, 0.16, 7, 0},
      {SC_HILLS, 0.66, 0.06, 0, 0}, {SC_WATER, 0.7, 0, 0, 0}}},
    // violet ranges at dusk
    {0x2a1f4d, 0x8a6a92, {0x5e4d80, 0x433566, 0x2b2148}, 0xe8d2c0, 0xb88fae,
     {{SC_SUN, 0, 0, 0, 0}, {SC_STREAKS, 0.12, 0.45, 12, 0.35}, {SC_RIDGE, 0.58, 0.22, 6, 0},
      {SC_RIDGE, 0.72, 0.2, 5, 0}, {SC_HILLS, 0.86, 0.08, 0, 0}}},
    // pine woods at dawn
    {0x10302a, 0x5f8f6c, {0x335f4c, 0x21443a, 0x132b24}, 0xe2dcbc, 0x8fb89a,
     {{SC_SUN, 0, 0, 0, 0}, {SC_STREAKS, 0.3, 0.5, 8, 0.3}, {SC_HILLS, 0.56, 0.12, 0, 0},
      {SC_FOREST, 0.66, 0.12, 0, 0}, {SC_FOREST, 0.8, 0.18, 0, 0}}},
    // mesas at sunset
    {0x3a1f2a, 0xc4786a, {0x7e4650, 0x5a303c, 0x3a1f2a}, 0xeec8a8, 0xd69a8a,
     {{SC_SUN, 0, 0, 0, 0}, {SC_STREAKS, 0.15, 0.5, 10, 0.3}, {SC_MESAS, 0.62, 0.18, 4, 0},
      {SC_MESAS, 0.76, 0.16, 3, 0}, {SC_HILLS, 0.9, 0.05, 0, 0}}},
    // snow peaks under the northern lights
    {0x0c1a3a, 0x34569c, {0x3f5f90, 0x2a4272, 0x1a2c55}, 0xdde4ee, 0x5fb0a0,
     {{SC_AURORA, 0, 0, 0, 0}, {SC_RIDGE, 0.62, 0.3, 6, 0.9}, {SC_RIDGE, 0.76, 0.2, 8, 0.85},
      {SC_HILLS, 0.88, 0.05, 0, 0}}},
    // canyon
    {0x3a2a14, 0xc89a5c, {0x9a6a40, 0x7a4e30, 0x4e3220}, 0xe8d4b0, 0xd8b080,
     {{SC_SUN, 0, 0, 0, 0}, {SC_STREAKS, 0.3, 0.55, 8, 0.25}, {SC_MESAS, 0.56, 0.24, 3, 0},
      {SC_MESAS, 0.72, 0.2, 5, 0}, {SC_MESAS, 0.88, 0.12, 2, 0}}},
    // glacier under violet lights
    {0x14283a, 0x6f9fbf, {0x7f9fba, 0x4a6f8f, 0x2a4a66}, 0xdfe6ee, 0x8f7fc0,
     {{SC_AURORA, 0, 0, 0, 0}, {SC_RIDGE, 0.6, 0.2, 9, 0.9}, {SC_MESAS, 0.7, 0.08, 4, 0}, {SC_WATER, 0.72, 0, 0, 0},
      {SC_FLOES, 0.74, 0, 0, 0}}},
    // towers at night
    {0x2a1430, 0x7a3a66, {0x4e2a58, 0x3a1f45, 0x24122c}, 0xe4d6c2, 0xc07aa0,
     {{SC_MOON, 0, 0, 0, 0}, {SC_STREAKS, 0.25, 0.5, 7, 0.25}, {SC_HILLS, 0.64, 0.1, 0, 0},
      {SC_TOWERS, 0.7, 0, 0, 0}, {SC_HILLS, 0.8, 0.08, 0, 0}}},
};

// A line of jagged peaks from left to right: its points, the valleys between
// them lower than the peaks, closed down to the bottom of the picture.
static void scRidgePath(cairo_t* cr, double w, double h, double base, double amp, int peaks, uint32_t seed) {
  cairo_move_to(cr, 0, h);
  const int n = peaks * 2;
  for (int i = 0; i <= n; i++) {
    const double x = w * (i + (i > 0 && i < n ? (artNoise(seed, i, 1) - 0.5) * 0.6 : 0)) / n;
    const double rise = i % 2 ? 0.55 + 0.45 * artNoise(seed, i) : 0.1 + 0.3 * artNoise(seed, i);
    cairo_line_to(cr, x, base - amp * rise);
  }
  cairo_line_to(cr, w, h);
  cairo_close_path(cr);
}

static void scRidge(cairo_t* cr, double w, double h, double base, double amp, int peaks, artColour c, uint32_t seed,
                    double snow) {
  scRidgePath(cr, w, h, base, amp, peaks, seed);
  if (snow <= 0) {
    artFillShaded(cr, c, base - amp, h, 0);
    return;
  }
  cairo_save(cr);
  cairo_clip_preserve(cr);
  artFillShaded(cr, c, base - amp, h, 0);
  // snow on the heights, ending in a ragged line
  cairo_move_to(cr, 0, 0);
  const int n = 48;
  for (int i = 0; i <= n; i++)
    cairo_line_to(cr, w * i / n, base - amp * (0.58 + 0.1 * artNoise(seed, i, 7)));
  cairo_line_to(cr, w, 0);
  cairo_close_path(cr);
  cairo_set_source_rgba(cr, 0.95, 0.96, 0.98, snow);
  cairo_fill(cr);
  cairo_restore(cr);
}

// A wood seen from afar: one dark band whose top is the saw edge of the pines.
static void scForest(cairo_t* cr, double w, double h, double base, double tall, artColour c, uint32_t seed) {
  const double step = h * 0.026;
  cairo_move_to(cr, 0, h);
  cairo_line_to(cr, 0, base);
  for (double x = 0; x < w + step; x += step) {
    const int i = (int)(x / step);
    const double ground = base + h * 0.025 * std::sin(x / w * 5.0 + seed);
    cairo_line_to(cr, x + step * 0.5, ground - tall * (0.45 + 0.55 * artNoise(seed, i)));
    cairo_line_to(cr, x + step, ground);
  }
  cairo_line_to(cr, w, h);
  cairo_close_path(cr);
  artFillShaded(cr, c, base - tall, h, 0);
}

// Flat-topped hills with steep sides.
static void scMesas(cairo_t* cr, double w, double h, double base, double amp, int count, artColour c, uint32_t seed) {
  cairo_move_to(cr, 0, h);
  cairo_line_to(cr, 0, base);
  for (int i = 0; i < count; i++) {
    const double x0 = w * (i + 0.15 * artNoise(seed, i)) / count;
    const double x1 = w * (i + 0.55 + 0.3 * artNoise(seed, i, 1)) / count;
    const double top = base - amp * (0.45 + 0.55 * artNoise(seed, i, 2));
    cairo_line_to(cr, x0, base);
    cairo_line_to(cr, x0 + (x1 - x0) * 0.12, top);
    cairo_line_to(cr, x1 - (x1 - x0) * 0.12, top);
    cairo_line_to(cr, x1, base);
  }
  cairo_line_to(cr, w, base);
  cairo_line_to(cr, w, h);
  cairo_close_path(cr);
  artFillShaded(cr, c, base - amp, h, 0);
}

// Long thin streaks of cloud or mist, many times wider than high.
static void scStreaks(cairo_t* cr, double w, double h, double y0, double y1, int n, artColour c, uint32_t seed) {
  for (int i = 0; i < n; i++) {
    const double cx = w * artNoise(seed, i), cy = y0 + (y1 - y0) * artNoise(seed, i, 1);
    const double rx = w * (0.12 + 0.16 * artNoise(seed, i, 2)), ry = h * (0.006 + 0.008 * artNoise(seed, i, 3));
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_scale(cr, rx, ry);
    cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
    cairo_restore(cr);
    artSet(cr, artAlpha(c, c.a * (0.5 + 0.5 * artNoise(seed, i, 4))));
    cairo_fill(cr);
  }
}

// Curtains of light across the upper sky.
static void scAurora(cairo_t* cr, double w, double h, artColour c, uint32_t seed) {
  for (int k = 0; k < 2; k++) {
    const double top = h * (0.08 + 0.1 * k), depth = h * (0.2 - 0.05 * k);
    const int n = 40;
    cairo_move_to(cr, 0, top);
    for (int i = 0; i <= n; i++)
      cairo_line_to(cr, w * i / n, top + h * 0.06 * std::sin(i * 0.35 + seed + k * 2.0));
    for (int i = n; i >= 0; i--)
      cairo_line_to(cr, w * i / n, top + depth + h * 0.06 * std::sin(i * 0.35 + seed + k * 2.0));
    cairo_close_path(cr);
    cairo_pattern_t* p = cairo_pattern_create_linear(0, top - h * 0.06, 0, top + depth + h * 0.06);
    cairo_pattern_add_color_stop_rgba(p, 0, c.r, c.g, c.b, 0);
    cairo_pattern_add_color_stop_rgba(p, 0.6, c.r, c.g, c.b, 0.3 - 0.1 * k);
    cairo_pattern_add_color_stop_rgba(p, 1, c.r, c.g, c.b, 0);
    cairo_set_source(cr, p);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
  }
}

// Still water from y0 down, with thin lines of light across it.
static void scWater(cairo_t* cr, double w, double h, double y0, artColour deep, artColour light, uint32_t seed) {
  cairo_rectangle(cr, 0, y0, w, h - y0);
  artFillShaded(cr, deep, y0, h, 0);
  for (int i = 0; i < 26; i++) {
    const double y = y0 + (h - y0) * (0.05 + 0.9 * artNoise(seed, i));
    const double x = w * artNoise(seed, i, 1), len = w * (0.04 + 0.1 * artNoise(seed, i, 2));
    cairo_move_to(cr, x - len / 2, y);
    cairo_line_to(cr, x + len / 2, y);
    cairo_set_line_width(cr, h * 0.003);
    artSet(cr, artAlpha(light, 0.12 + 0.12 * artNoise(seed, i, 3)));
    cairo_stroke(cr);
  }
}

// The sky's light: a crescent moon or a sun, high in the sky (above the
// boards, which cover the middle of the picture), larger than a cell and
// ringed by a wide soft glow.
static void scSkyLight(cairo_t* cr, double x, double y, double r, artColour c, bool crescent) {
  artGlow(cr, x, y, r * 4, artAlpha(c, 0.22));
  cairo_push_group(cr);
  cairo_arc(cr, x, y, r, 0, 2 * M_PI);
  artSet(cr, c);
  cairo_fill(cr);
  if (crescent) {
    cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
    cairo_arc(cr, x + r * 0.45, y - r * 0.25, r * 0.9, 0, 2 * M_PI);
    cairo_fill(cr);
  }
  cairo_pop_group_to_source(cr);
  cairo_paint(cr);
}

// Thin towers with pointed roofs along the horizon.
static void scTowers(cairo_t* cr, double w, double h, double base, artColour c, uint32_t seed) {
  for (int i = 0; i < 9; i++) {
    const double x = w * (0.04 + 0.11 * i + 0.04 * artNoise(seed, i)), tw = h * (0.014 + 0.01 * artNoise(seed, i, 1));
    const double top = base - h * (0.1 + 0.12 * artNoise(seed, i, 2));
    cairo_move_to(cr, x - tw, base);
    cairo_line_to(cr, x - tw, top);
    cairo_line_to(cr, x, top - h * 0.05);
    cairo_line_to(cr, x + tw, top);
    cairo_line_to(cr, x + tw, base);
    cairo_close_path(cr);
    artSet(cr, c);
    cairo_fill(cr);
  }
}

static void scFloes(cairo_t* cr, double w, double h, double y0, artColour c, uint32_t seed) {
  for (int i = 0; i < 10; i++) {
    const double cx = w * artNoise(seed, i), cy = y0 + (h - y0) * (0.1 + 0.8 * artNoise(seed, i, 1));
    const double rx = w * (0.05 + 0.07 * artNoise(seed, i, 2)), ry = rx * 0.07;
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_scale(cr, rx, ry);
    cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
    cairo_restore(cr);
    artSet(cr, c);
    cairo_fill(cr);
  }
}

static void scStagePainting(cairo_t* cr, double w, double h, int stage) {
  const scPaintingLook& L = SC_PAINTINGS[stage % 8];
  const artColour light = artHex(L.light), haze = artHex(L.haze);
  const uint32_t seed = 500 + (stage % 8) * 17;
  scSky(cr, w, h, artHex(L.skyTop), artHex(L.skyBottom));
  scStars(cr, w, h * 0.5, 70, seed);
  const double lx = w * (0.15 + 0.7 * artNoise(seed, 1)), ly = h * (0.07 + 0.05 * artNoise(seed, 2));
  int land = 0;  // layers of land so far: each takes the next tone and seed
  for (const scPaintingLayer& layer : L.layers) {
    if (layer.kind == SC_END) break;
    const bool isLand = layer.kind >= SC_RIDGE;
    if (isLand) land++;
    const artColour tone = artHex(L.tones[std::max(0, std::min(land, 3) - 1)]);
    const uint32_t s = seed + land;
    const double base = h * layer.base, size = h * layer.size;
    switch (layer.kind) {
      case SC_MOON: scSkyLight(cr, lx, ly, h * 0.06, light, true); break;
      case SC_SUN: scSkyLight(cr, lx, ly, h * 0.06, light, false); break;
      case SC_AURORA: scAurora(cr, w, h, haze, seed); break;
      case SC_STREAKS: scStreaks(cr, w, h, base, size, layer.count, artAlpha(haze, layer.extra), seed); break;
      case SC_RIDGE: scRidge(cr, w, h, base, size, layer.count, tone, s, layer.extra); break;
      case SC_HILLS: scHills(cr, w, h, base, size, tone, s); break;
      case SC_FOREST: scForest(cr, w, h, base, size, tone, s); break;
      case SC_MESAS: scMesas(cr, w, h, base, size, layer.count, tone, s); break;
      case SC_WATER: scWater(cr, w, h, base, tone, light, s); break;
      // floes darker than the ice pieces, on the water before them
      case SC_FLOES: scFloes(cr, w, h, base, artHex(0x5f7f9a), s); break;
      default: scTowers(cr, w, h, base, tone, s); break;
    }
  }
}

// The painting under the floors: grey, its contrast pressed to a third
// about a middle grey, so the pieces on the floor stand out from it.
static void scQuietGrey(cairo_t* cr) {
  cairo_surface_t* s = cairo_get_target(cr);
  cairo_surface_flush(s);
  unsigned char* d = cairo_image_surface_get_data(s);
  int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
  int stride = cairo_image_surface_get_stride(s);
  for (int y = 0; y < h; y++) {
    uint32_t* row = (uint32_t*)(d + (size_t)y * stride);
    for (int x = 0; x < w; x++) {
      uint32_t p = row[x];
      int l = (int)((((p >> 16) & 0xff) * 77 + ((p >> 8) & 0xff) * 150 + (p & 0xff) * 29) >> 8);
      l = 110 + (l - 110) / 3;
      row[x] = (p & 0xff000000u) | ((uint32_t)l << 16) | ((uint32_t)l << 8) | (uint32_t)l;
    }
  }
  cairo_surface_mark_dirty(s);
}

static void scLogoCompany(cairo_t* cr, double w, double h) {
  double s = h;
  artDropPath(cr, w * 0.5, s * 0.42, s * 0.14);
  artFillBall(cr, ART_AQUA, w * 0.5, s * 0.42, s * 0.18, s * 0.012);
  artGlint(cr, w * 0.47, s * 0.38, s * 0.035);
  artTitle(cr, "vedev izaro", w * 0.5, s * 0.84, s * 0.2, ART_WHITE, ART_NIGHT);
}

static void scLogoGame(cairo_t* cr, double w, double h) {
  artGlow(cr, w * 0.5, h * 0.5, h * 0.6, artAlpha(ART_AQUA, 0.35));
  artTitle(cr, "Jubix", w * 0.5, h * 0.48, h * 0.36, ART_GOLD, ART_NIGHT);
  artTitle(cr, "KELVO", w * 0.5, h * 0.86, h * 0.26, ART_AQUA, ART_NIGHT);
  scSprite(cr, 169, w * 0.04, h * 0.1, h * 0.3);
  scSprite(cr, 170, w * 0.8, h * 0.06, h * 0.26);
  scSprite(cr, 171, w * 0.84, h * 0.58, h * 0.3);
  scSprite(cr, 28, w * 0.06, h * 0.56, h * 0.36);
}

// The title banners of the level, stage and chapter results. The game shows
// them in English only (other languages get a generic picture and a line of
// text), so each carries its English title; a row of stars would read as a
// rating, which these pictures do not give (the chapter card's medal does).
// They are shown 256 by 110 layout units whatever the file's shape: laid out
// in that shape and stretched to the file, so the letters come out upright.
static const double SC_BANNER_SHOWN_ASPECT = 256.0 / 110.0;

static void scBanner(cairo_t* cr, double fileW, double h, const char* title, artColour ribbon, bool mask) {
  const double w = h * SC_BANNER_SHOWN_ASPECT;
  cairo_save(cr);
  cairo_scale(cr, fileW / w, 1);
  if (mask) ribbon = ART_WHITE;
  for (int s = -1; s <= 1; s += 2) {
    double x = s < 0 ? w * 0.02 : w * 0.98;
    cairo_move_to(cr, x, h * 0.3);
    cairo_line_to(cr, w * 0.5 + s * w * 0.36, h * 0.3);
    cairo_line_to(cr, w * 0.5 + s * w * 0.36, h * 0.86);
    cairo_line_to(cr, x, h * 0.86);
    cairo_line_to(cr, x + s * -w * 0.05, h * 0.58);
    cairo_close_path(cr);
    if (mask) {
      artSet(cr, ART_WHITE);
      cairo_fill(cr);
    } else {
      artFillShaded(cr, artShade(ribbon, -0.3), h * 0.3, h * 0.86, h * 0.02);
    }
  }
  artRoundRectPath(cr, w * 0.1, h * 0.14, w * 0.8, h * 0.62, h * 0.12);
  if (mask) {
    artSet(cr, ART_WHITE);
    cairo_fill(cr);
    cairo_restore(cr);
    return;
  }
  artFillShaded(cr, ribbon, h * 0.14, h * 0.76, h * 0.025);
  artRoundRectPath(cr, w * 0.12, h * 0.2, w * 0.76, h * 0.5, h * 0.1);
  cairo_set_line_width(cr, h * 0.02);
  artSet(cr, artAlpha(ART_GOLD, 0.9));
  cairo_stroke(cr);
  // the title, as large as the inner box takes it
  double size = h * 0.3;
  const double room = w * 0.68, width = artTextWidth(cr, title, size);
  if (width > room) size *= room / width;
  artTitle(cr, title, w * 0.5, h * 0.45 + size * 0.36, size, ART_WHITE, ART_NIGHT);
  cairo_restore(cr);
}

static void scWindow(cairo_t* cr, double w, double h, bool closed) {
  // stone frame around a clear inner window where the four panes sit
  const double ix0 = w * 0.192, ix1 = w * 0.812, iy0 = h * 0.292, iy1 = h * 0.708;
  const double ox0 = w * 0.03, ox1 = w * 0.97, oy0 = h * 0.15, oy1 = h * 0.85;
  artShadow(cr, w * 0.5, oy1, w * 0.48, h * 0.04, 0.35);
  artRoundRectPath(cr, ox0, oy0, ox1 - ox0, oy1 - oy0, w * 0.06);
  cairo_new_sub_path(cr);
  cairo_rectangle(cr, ix1, iy0, ix0 - ix1, iy1 - iy0);  // reversed: a hole
  artFillShaded(cr, ART_STONE, oy0, oy1, w * 0.008);
  // inner gold trim and a carved band
  cairo_rectangle(cr, ix0 - w * 0.012, iy0 - w * 0.012, ix1 - ix0 + w * 0.024, iy1 - iy0 + w * 0.024);
  cairo_set_line_width(cr, w * 0.012);
  artSet(cr, ART_GOLD);
  cairo_stroke(cr);
  artRoundRectPath(cr, ox0 + w * 0.04, oy0 + h * 0.04, ox1 - ox0 - w * 0.08, oy1 - oy0 - h * 0.08, w * 0.04);
  cairo_set_line_width(cr, w * 0.006);
  artSet(cr, artAlpha(artShade(ART_STONE, 0.35), 0.8));
  cairo_stroke(cr);
  for (int i = 0; i < 4; i++) {
    double cx = i % 2 ? ox1 - w * 0.07 : ox0 + w * 0.07, cy = i / 2 ? oy1 - h * 0.07 : oy0 + h * 0.07;
    artStarPath(cr, cx, cy, w * 0.03, w * 0.012, 4, 0);
    artFillShaded(cr, ART_GOLD, cy - w * 0.03, cy + w * 0.03, w * 0.003);
  }
  // keystone on top
  artRoundRectPath(cr, w * 0.44, oy0 - h * 0.04, w * 0.12, h * 0.1, w * 0.02);
  artFillShaded(cr, ART_SAND, oy0 - h * 0.04, oy0 + h * 0.06, w * 0.006);
  if (closed) {
    cairo_arc(cr, w * 0.5, oy0 + h * 0.01, w * 0.03, 0, 2 * M_PI);
    artFillBall(cr, ART_GOLD, w * 0.5, oy0 + h * 0.01, w * 0.03, w * 0.004);
  } else {
    cairo_arc(cr, w * 0.5, oy0 + h * 0.01, w * 0.025, 0, 2 * M_PI);
    artFillBall(cr, ART_AQUA, w * 0.5, oy0 + h * 0.01, w * 0.025, w * 0.004);
  }
}

static void scCardFrame(cairo_t* cr, double w, double h, double* x0, double* y0, double* x1, double* y1) {
  *x0 = KELVO_CHAPTER_ART[0] * w;
  *y0 = KELVO_CHAPTER_ART[1] * h;
  *x1 = KELVO_CHAPTER_ART[2] * w;
  *y1 = KELVO_CHAPTER_ART[3] * h;
  (void)cr;
}

static void scChapterBox(cairo_t* cr, double w, double h, int chapter) {
  double x0, y0, x1, y1;
  scCardFrame(cr, w, h, &x0, &y0, &x1, &y1);
  cairo_save(cr);
  artRoundRectPath(cr, x0, y0, x1 - x0, y1 - y0, h * 0.06);
  cairo_clip(cr);
  cairo_translate(cr, x0, y0);
  scLandscape(cr, x1 - x0, y1 - y0, chapter ? 3 : 1, true);
  cairo_restore(cr);
  artRoundRectPath(cr, x0 + 4, y0 + 4, x1 - x0 - 8, y1 - y0 - 8, h * 0.06);
  cairo_set_line_width(cr, h * 0.025);
  artSet(cr, ART_GOLD);
  cairo_stroke(cr);
  artTitle(cr, chapter ? "II" : "I", x0 + (x1 - x0) * 0.12, y0 + (y1 - y0) * 0.28, h * 0.16, ART_WHITE, ART_NIGHT);
}

static void scChapterTray(cairo_t* cr, double w, double h, int chapter) {
  double x0, y0, x1, y1;
  scCardFrame(cr, w, h, &x0, &y0, &x1, &y1);
  artRoundRectPath(cr, x0, y0, x1 - x0, y1 - y0, h * 0.06);
  artFillShaded(cr, chapter ? artHex(0x5a3f6a) : artHex(0x3a6f7a), y0, y1, h * 0.01);
  for (int i = 0; i < 4; i++) {
    double cw = (x1 - x0 - h * 0.1) / 4;
    double cx = x0 + h * 0.05 + i * cw;
    artRoundRectPath(cr, cx + h * 0.02, y0 + h * 0.06, cw - h * 0.04, y1 - y0 - h * 0.12, h * 0.04);
    artFillShaded(cr, artShade(chapter ? artHex(0x5a3f6a) : artHex(0x3a6f7a), -0.35), y1, y0, h * 0.006);
  }
}

static void scSelectAtlas(cairo_t* cr, double w, double h, int chapter) {
  for (int half = 0; half < 2; half++) {
    for (int i = 0; i < 4; i++) {
      double x = w * 0.25 * i, y = h * 0.5 * half, cw = w * 0.25, ch = h * 0.5;
      cairo_save(cr);
      artRoundRectPath(cr, x + 8, y + 8, cw - 16, ch - 16, 20);
      cairo_clip_preserve(cr);
      cairo_translate(cr, x + 8, y + 8);
      scLandscape(cr, cw - 16, ch - 16, chapter * 4 + i, false);
      scSprite(cr, 17, (cw - 16) * 0.3, (ch - 16) * 0.35, (ch - 16) * 0.4);
      cairo_restore(cr);
      artRoundRectPath(cr, x + 8, y + 8, cw - 16, ch - 16, 20);
      cairo_set_line_width(cr, half ? 10 : 5);
      artSet(cr, half ? artShade(ART_GOLD, 0.3) : artAlpha(ART_WHITE, 0.7));
      cairo_stroke(cr);
      char t[16];
      snprintf(t, sizeof(t), "%d", chapter * 4 + i + 1);
      artTitle(cr, t, x + cw * 0.5, y + ch * 0.88, ch * 0.18, ART_WHITE, ART_NIGHT);
    }
  }
}

// The menu's night landscape comes in pieces that the game lays side by side
// (its backdrop table gives each piece's place and width, in reference
// widths). Each piece paints its own stretch of one landscape laid out in
// world units, so that every ridge, star, glow and stone runs on across the
// joins: a piece with hills of its own ended them in a cliff at its edge.
static double scWorldRidge(double x, double base, double amp, uint32_t seed) {
  return base - amp * (0.55 * std::sin(x * 0.0131 + seed) + 0.3 * std::sin(x * 0.0317 + seed * 2.0) +
                       0.25 * std::fabs(std::sin(x * 0.0533 + seed * 3.0)));
}

static void scWorldHills(cairo_t* cr, double x0, double x1, double H, double base, double amp, artColour c,
                         uint32_t seed) {
  cairo_move_to(cr, x0, H);
  for (double x = x0; x < x1 + 8; x += 8) cairo_line_to(cr, x, scWorldRidge(x, base, amp, seed));
  cairo_line_to(cr, x1 + 8, H);
  cairo_close_path(cr);
  artFillShaded(cr, c, base - amp, H, 0);
}

static bool scBackdropSlot(int id, int* slot) {
  for (const kelvoPackVisuals& v : g_packVisuals) {
    for (int i = 0; i < KELVO_BACKDROP_PIECES; i++) {
      if (v.textures[KELVO_BACKDROP_SET_A + i] != id) continue;
      *slot = i;
      return true;
    }
  }
  return false;
}

static void scBackdrop(cairo_t* cr, double w, double h, int slot) {
  const double RW = KELVO_BACKDROP_REF_W, H = KELVO_BACKDROP_REF_H;
  const double left = KELVO_BACKDROP_PIECE_X[0] * RW;
  const double right = (KELVO_BACKDROP_PIECE_X[KELVO_BACKDROP_PIECES - 1] +
                        KELVO_BACKDROP_PIECE_WIDTH[KELVO_BACKDROP_PIECES - 1]) * RW;
  const double x0 = KELVO_BACKDROP_PIECE_X[slot] * RW, span = KELVO_BACKDROP_PIECE_WIDTH[slot] * RW;
  cairo_save(cr);
  cairo_scale(cr, w / span, h / H);
  cairo_translate(cr, -x0, 0);
  cairo_rectangle(cr, x0, 0, span, H);
  cairo_clip(cr);
  const double world = right - left;
  cairo_pattern_t* sky = cairo_pattern_create_linear(0, 0, 0, H);
  cairo_pattern_add_color_stop_rgb(sky, 0, ART_NIGHT.r, ART_NIGHT.g, ART_NIGHT.b);
  cairo_pattern_add_color_stop_rgb(sky, 1, ART_TEAL.r, ART_TEAL.g, ART_TEAL.b);
  cairo_rectangle(cr, left, 0, world, H);
  cairo_set_source(cr, sky);
  cairo_fill(cr);
  cairo_pattern_destroy(sky);
  for (int i = 0; i < 320; i++) {
    const double x = left + artNoise(200, i) * world, y = artNoise(200, i, 1) * H * 0.6;
    cairo_arc(cr, x, y, 0.4 + artNoise(200, i, 2) * 1.2, 0, 2 * M_PI);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.3 + artNoise(200, i, 3) * 0.6);
    cairo_fill(cr);
  }
  // the moon stands over the leftmost piece
  const double mx = left + 0.75 * RW, my = H * 0.25;
  artGlow(cr, mx, my, H * 0.3, artAlpha(ART_LEMON, 0.5));
  cairo_arc(cr, mx, my, H * 0.08, 0, 2 * M_PI);
  artSet(cr, artHex(0xfff6d0));
  cairo_fill(cr);
  scWorldHills(cr, left, right, H, H * 0.6, H * 0.12, artShade(ART_DEEP, -0.2), 300);
  scWorldHills(cr, left, right, H, H * 0.78, H * 0.08, ART_DEEP, 310);
  for (int i = 0; i < 40; i++) {
    const double x = left + artNoise(320, i, 5) * world, y = artNoise(320, i, 6) * H * 0.8;
    artGlow(cr, x, y, H * (0.02 + artNoise(320, i, 7) * 0.06), artAlpha(ART_AQUA, 0.25 + 0.3 * artNoise(320, i, 8)));
  }
  // a row of sand-stone ruins along the ground
  for (double x = left + 40; x < right; x += 170 + 130 * artNoise(330, (uint32_t)(x - left))) {
    const double bh = H * (0.1 + 0.1 * artNoise(331, (uint32_t)(x - left)));
    artBlock(cr, x, H * 0.86 - bh, 29, bh, 3.6, artShade(ART_SAND, -0.45), 1.1);
  }
  cairo_rectangle(cr, left, H * 0.86, world, H * 0.14);
  artFillShaded(cr, artShade(ART_TEAL, -0.45), H * 0.86, H, 0);
  cairo_restore(cr);
}

bool artDrawScene(cairo_t* cr, int id, int w, int h) {
  switch (id) {
    case 2:
      scSky(cr, w, h, ART_NIGHT, ART_TEAL);
      scBokeh(cr, w, h, 24, ART_AQUA, 2);
      cairo_save(cr);
      cairo_translate(cr, w * 0.25, h * 0.2);
      scLogoCompany(cr, w * 0.5, h * 0.6);
      cairo_restore(cr);
      return true;
    case 3:
      scLandscape(cr, w, h, 0, true);
      return true;
    case 6: scLogoCompany(cr, w, h); return true;
    case 11: scLogoGame(cr, w, h); return true;
    case 14:
      scSky(cr, w, h, artHex(0x202830), artHex(0x101418));
      artRoundRectPath(cr, w * 0.4, h * 0.25, w * 0.2, h * 0.5, h * 0.05);
      artFillShaded(cr, ART_WHITE, h * 0.25, h * 0.75, 3);
      artText(cr, "ALL", w * 0.5, h * 0.56, h * 0.14, ART_INK);
      return true;
    case 19: {
      // dark at the very edges, clear inside the strips the game draws
      for (int side = 0; side < 4; side++) {
        cairo_pattern_t* p;
        if (side == 0) p = cairo_pattern_create_linear(0, 0, 0, h * 0.12);
        else if (side == 1) p = cairo_pattern_create_linear(0, h, 0, h * 0.88);
        else if (side == 2) p = cairo_pattern_create_linear(0, 0, w * 0.06, 0);
        else p = cairo_pattern_create_linear(w, 0, w * 0.94, 0);
        cairo_pattern_add_color_stop_rgba(p, 0, 0.02, 0.04, 0.08, 0.75);
        cairo_pattern_add_color_stop_rgba(p, 1, 0.02, 0.04, 0.08, 0);
        cairo_rectangle(cr, 0, 0, w, h);
        cairo_set_source(cr, p);
        cairo_fill(cr);
        cairo_pattern_destroy(p);
      }
      return true;
    }
    case 95: case 96: case 97: case 98: case 99: {
      int slot = 0;
      if (!scBackdropSlot(id, &slot)) return false;
      scBackdrop(cr, w, h, slot);
      return true;
    }
    case 100: case 101: scWindow(cr, w, h, id == 100); return true;
    case 216: case 217: return false;
    // The English texts of the table's entries 35, 38 and 680.
    case 218: case 219: scBanner(cr, w, h, "Level complete", ART_TEAL, id == 219); return true;
    case 222: case 223: scBanner(cr, w, h, "Stage complete", artHex(0x6b58b8), id == 223); return true;
    case 226: case 227: scBanner(cr, w, h, "Chapter complete!", artHex(0xc0504a), id == 227); return true;
    case 231: {
      // Drawn over twice the header's height, its lower half on screen: the
      // gold edge is the last twentieth of the header, and the header's
      // contents keep above it (KELVO_HUD_BAND_FRACTION).
      const double edge = 0.975;
      cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, 0, h);
      cairo_pattern_add_color_stop_rgba(p, 0, ART_TEAL.r, ART_TEAL.g, ART_TEAL.b, 0.95);
      cairo_pattern_add_color_stop_rgba(p, 1, ART_NIGHT.r, ART_NIGHT.g, ART_NIGHT.b, 0.95);
      cairo_rectangle(cr, 0, 0, w, h * edge);
      cairo_set_source(cr, p);
      cairo_fill(cr);
      cairo_pattern_destroy(p);
      cairo_rectangle(cr, 0, h * edge, w, h * (1.0 - edge));
      artSet(cr, ART_GOLD);
      cairo_fill(cr);
      return true;
    }
    case 244: {
      cairo_pattern_t* p = cairo_pattern_create_radial(w / 2.0, h / 2.0, w * 0.1, w / 2.0, h / 2.0, w * 0.7);
      cairo_pattern_add_color_stop_rgba(p, 0, 0.06, 0.13, 0.2, 0.2);
      cairo_pattern_add_color_stop_rgba(p, 1, 0.02, 0.05, 0.1, 0.85);
      cairo_rectangle(cr, 0, 0, w, h);
      cairo_set_source(cr, p);
      cairo_fill(cr);
      cairo_pattern_destroy(p);
      return true;
    }
    case 249: case 250: case 251: case 252: {
      // The clue box: drawn stretched to a wide box, so the art fills its
      // square to the edges (the rubbed-clean spots show the content texture
      // right up to the box's rim) and keeps round shapes out of it. The
      // uncovered box is dark, so the clue's golden text reads on it.
      double s = w;
      const double in = s * 0.015;
      if (id == 252) {
        artRoundRectPath(cr, in, in, s - 2 * in, s - 2 * in, s * 0.12);
        cairo_set_line_width(cr, s * 0.05);
        artSet(cr, artShade(ART_GOLD, 0.3));
        cairo_stroke(cr);
        return true;
      }
      artRoundRectPath(cr, in, in, s - 2 * in, s - 2 * in, s * 0.1);
      artFillShaded(cr, id == 249 ? artHex(0x8a93a6) : artHex(0x173a4d), in, s - in, s * 0.012);
      if (id == 249) {
        for (int i = 0; i < 40; i++) {
          cairo_arc(cr, s * (0.08 + 0.84 * artNoise(id, i)), s * (0.12 + 0.76 * artNoise(id, i, 1)),
                    s * 0.02 * (1 + artNoise(id, i, 2)), 0, 2 * M_PI);
          cairo_set_source_rgba(cr, 1, 1, 1, 0.25);
          cairo_fill(cr);
        }
      } else {
        artGlow(cr, s * 0.5, s * 0.5, s * 0.45, artAlpha(ART_LEMON, id == 251 ? 0.22 : 0.12));
      }
      return true;
    }
    case 310: {
      // the chapter card's masthead: the summary symbol on a gold-rimmed
      // disc, as on the tray's summary button that opens the card; shown
      // square, so laid out square and stretched to the file
      cairo_save(cr);
      cairo_scale(cr, w / h, 1);
      const double c = h * 0.5, r = h * 0.46;
      cairo_arc(cr, c, c, r, 0, 2 * M_PI);
      artFillBall(cr, artHex(0x2b8197), c, c, r, h * 0.03);
      cairo_arc(cr, c, c, r, 0, 2 * M_PI);
      cairo_set_line_width(cr, h * 0.04);
      artSet(cr, ART_GOLD);
      cairo_stroke(cr);
      const double side = r * 1.5;
      cairo_translate(cr, c - side / 2, c - side / 2);
      cairo_scale(cr, side / 128, side / 128);
      artDrawIcon(cr, "icon_summary", 128);
      cairo_restore(cr);
      return true;
    }
    case 318: {
      // The chapter summary button right of the tray: the game draws this
      // picture alone (no label), so it carries the summary symbol of the
      // menus. It is shown in a rect about 1.32 times as wide as high (its
      // place in the tray art), whatever this file's shape: laid out in that
      // shape and stretched to the file, so the symbol comes out round.
      const double shown = 0.1582031 * 2.609756 / 0.3125, vw = h * shown;
      cairo_save(cr);
      cairo_scale(cr, w / vw, 1);
      artRoundRectPath(cr, 6, 6, vw - 12, h - 12, h * 0.3);
      artFillShaded(cr, artHex(0x2b8197), 6, h - 6, 3);
      artRoundRectPath(cr, 6, 6, vw - 12, h - 12, h * 0.3);
      cairo_set_line_width(cr, 4);
      artSet(cr, ART_GOLD);
      cairo_stroke(cr);
      const double side = h * 0.74;
      cairo_translate(cr, (vw - side) / 2, (h - side) / 2);
      cairo_scale(cr, side / 128, side / 128);
      artDrawIcon(cr, "icon_summary", 128);
      cairo_restore(cr);
      return true;
    }
    case 116: case 117: case 118: case 119: case 120: case 121: case 122: case 123: case 124:
      scLandscape(cr, w, h, id - 116, true);
      return true;
    case 509: {
      // A chapter card's name strip, stretched over the card's top (four
      // times as wide as high; the box covers it from 70 % of its height
      // down): a dark plate that white names read on, and a socket for the
      // status icon at its right end.
      cairo_save(cr);
      cairo_scale(cr, w / 512.0, h / 128.0);
      artRoundRectPath(cr, 14, 20, 484, 76, 30);
      artFillShaded(cr, artMix(ART_NIGHT, ART_TEAL, 0.45), 20, 96, 0);
      artRoundRectPath(cr, 14, 20, 484, 76, 30);
      cairo_set_line_width(cr, 3);
      artSet(cr, ART_GOLD);
      cairo_stroke(cr);
      artRoundRectPath(cr, 24, 25, 464, 8, 4);
      artSet(cr, artAlpha(ART_WHITE, 0.12));
      cairo_fill(cr);
      cairo_arc(cr, 447, 59, 33, 0, 2 * M_PI);
      artSet(cr, artAlpha(ART_NIGHT, 0.85));
      cairo_fill(cr);
      cairo_restore(cr);
      return true;
    }
    case 510: case 511: {
      // the selection ring pages draw round a focused object: bright lemon
      // with a glow, the toolkit's focus look
      artRoundRectPath(cr, w * 0.06, h * 0.06, w * 0.88, h * 0.88, h * 0.12);
      cairo_set_line_width(cr, h * 0.09);
      artSet(cr, artAlpha(ART_LEMON, 0.5));
      cairo_stroke_preserve(cr);
      cairo_set_line_width(cr, h * 0.04);
      artSet(cr, artShade(ART_LEMON, 0.55));
      cairo_stroke(cr);
      return true;
    }
    case 512: case 513: {
      double x0, y0, x1, y1;
      scCardFrame(cr, w, h, &x0, &y0, &x1, &y1);
      artRoundRectPath(cr, x0, y0, x1 - x0, y1 - y0, h * 0.06);
      artSet(cr, ART_WHITE);
      cairo_fill(cr);
      return true;
    }
    case 543: scChapterTray(cr, w, h, 0); return true;
    case 546: scChapterTray(cr, w, h, 1); return true;
    case 544: scChapterBox(cr, w, h, 0); return true;
    case 547: scChapterBox(cr, w, h, 1); return true;
    case 545: scSelectAtlas(cr, w, h, 0); return true;
    case 548: scSelectAtlas(cr, w, h, 1); return true;
    case 550:
      artRoundRectPath(cr, 6, 6, w - 12, h - 12, h * 0.12);
      artFillShaded(cr, artHex(0x6b58b8), 6, h - 6, 3);
      for (int i = 0; i < 3; i++) scSprite(cr, 41, w * (0.15 + 0.12 * i), h * 0.3, h * 0.45);
      scSprite(cr, 49, w * 0.6, h * 0.2, h * 0.6, 3);
      return true;
    default: break;
  }
  if (id >= 493 && id <= 508) {
    const int stage = (id - 493) / 2;
    // No number or mark of its own: a stage's painting shows through the
    // board's border pieces and around every pane, where it would sit on the
    // board's cells.
    scStagePainting(cr, w, h, stage);
    if ((id - 493) % 2 == 1) scQuietGrey(cr);
    return true;
  }
  return false;
}
