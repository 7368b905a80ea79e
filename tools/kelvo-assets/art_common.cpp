// kelvo-assets: palette, shapes, shading and text shared by every picture.
#include "art.h"

#include <cairo-ft.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <mutex>

// ---------------------------------------------------------------------------
// Colours

artColour artHex(uint32_t rgb, double a) {
  // Each channel is taken from its own byte and divided by 255, so 0x336699 gives r = 51/255 =
  // 0.2, g = 102/255 = 0.4, b = 153/255 = 0.6.
  return {((rgb >> 16) & 0xff) / 255.0, ((rgb >> 8) & 0xff) / 255.0, (rgb & 0xff) / 255.0, a};
}

artColour artMix(artColour a, artColour b, double t) {
  // Plain linear interpolation of all four channels with no clamping: t = 0 returns a, t = 1
  // returns b, and t outside 0..1 extrapolates past either end.
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

artColour artShade(artColour c, double f) {
  // Positive f moves toward white and zero or negative f toward a near-black blue. Both targets
  // carry c's own alpha, so shading never changes transparency. For example, r = 0.5 with f = 0.22
  // becomes 0.5 + 0.5 * 0.22 = 0.61.
  artColour to = f > 0 ? artColour{1, 1, 1, c.a} : artColour{0.03, 0.06, 0.12, c.a};
  return artMix(c, to, std::fabs(f));
}

artColour artAlpha(artColour c, double a) { return {c.r, c.g, c.b, a}; }

const artColour ART_NIGHT = artHex(0x0f2233);
const artColour ART_DEEP = artHex(0x173a4d);
const artColour ART_TEAL = artHex(0x1f5a6b);
const artColour ART_STONE = artHex(0x8a7b66);
const artColour ART_SAND = artHex(0xc9b48a);
const artColour ART_AQUA = artHex(0x6fe3ff);
const artColour ART_GOLD = artHex(0xffc94a);
const artColour ART_PINK = artHex(0xff8fc7);
const artColour ART_MINT = artHex(0x7ff0c0);
const artColour ART_LEMON = artHex(0xfff07a);
const artColour ART_CORAL = artHex(0xff5d5d);
const artColour ART_ICE = artHex(0xcfefff, 0.7);
const artColour ART_WHITE = artHex(0xffffff);
const artColour ART_INK = artHex(0x0b1824);
const artColour ART_HERO = artHex(0xb99cff);
const artColour ART_PURPLE = artHex(0x9b6cff);
const artColour ART_LEAF = artHex(0x63c98a);

void artSet(cairo_t* cr, artColour c) { cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a); }

// ---------------------------------------------------------------------------
// Paths

void artRoundRectPath(cairo_t* cr, double x, double y, double w, double h, double r) {
  // The radius is capped at half the shorter side so the corner arcs cannot overlap. For a 20 x 68
  // box, any r above 10 becomes 10.
  r = std::min(r, std::min(w, h) * 0.5);
  // A new sub-path keeps cairo_arc from drawing a line in from whatever point the caller left
  // current, so several boxes can share one path and be filled together.
  cairo_new_sub_path(cr);
  cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
  cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
  cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
  cairo_arc(cr, x + r, y + r, r, M_PI, 1.5 * M_PI);
  cairo_close_path(cr);
}

void artStarPath(cairo_t* cr, double cx, double cy, double r0, double r1, int points, double turn) {
  cairo_new_sub_path(cr);
  // The loop makes 2 * points vertices, one every pi / points radians. Even vertices use r0 and
  // odd ones use r1. The -pi/2 puts vertex 0 straight up, so 5 points gives 10 corners 36 degrees
  // apart.
  for (int i = 0; i < points * 2; i++) {
    double a = turn + M_PI * i / points - M_PI / 2;
    double r = (i & 1) ? r1 : r0;
    cairo_line_to(cr, cx + r * std::cos(a), cy + r * std::sin(a));
  }
  cairo_close_path(cr);
}

void artDropPath(cairo_t* cr, double cx, double cy, double r) {
  // A circle of radius r centred at (cx, cy) pulled up into a point.
  cairo_new_sub_path(cr);
  // The tip sits 1.75 r above the centre. The right curve ends at (cx + r, cy), where the lower
  // half-circle arc from 0 to pi takes over, and the left curve mirrors the right one back up to
  // the tip.
  cairo_move_to(cr, cx, cy - r * 1.75);
  cairo_curve_to(cr, cx + r * 0.35, cy - r * 1.15, cx + r, cy - r * 0.7, cx + r, cy);
  cairo_arc(cr, cx, cy, r, 0, M_PI);
  cairo_curve_to(cr, cx - r, cy - r * 0.7, cx - r * 0.35, cy - r * 1.15, cx, cy - r * 1.75);
  cairo_close_path(cr);
}

void artArrowPath(cairo_t* cr, double cx, double cy, double len, double width) {
  // The arrow points up. Its head is 2.2 * width across and width * 1.1 tall, and the shaft is 0.8
  // * width wide. With len 80 and width 32 at (64, 64), the tip is at y 24, the head base at y
  // 59.2, and the shaft runs from x 51.2 to 76.8 down to y 104.
  double top = cy - len / 2, bottom = cy + len / 2;
  double head = width * 1.1;
  cairo_new_sub_path(cr);
  cairo_move_to(cr, cx, top);
  cairo_line_to(cr, cx + head, top + head);
  cairo_line_to(cr, cx + width * 0.4, top + head);
  cairo_line_to(cr, cx + width * 0.4, bottom);
  cairo_line_to(cr, cx - width * 0.4, bottom);
  cairo_line_to(cr, cx - width * 0.4, top + head);
  cairo_line_to(cr, cx - head, top + head);
  cairo_close_path(cr);
}

// ---------------------------------------------------------------------------
// Fills

void artFillShaded(cairo_t* cr, artColour c, double y0, double y1, double outline) {
  // The gradient runs vertically from y0 to y1 in user space, independent of the path's own
  // bounds. Its stops go from lighter at the top, through c at 55 percent, to darker at the
  // bottom.
  cairo_pattern_t* p = cairo_pattern_create_linear(0, y0, 0, y1);
  artColour top = artShade(c, 0.22), bottom = artShade(c, -0.25);
  cairo_pattern_add_color_stop_rgba(p, 0, top.r, top.g, top.b, top.a);
  cairo_pattern_add_color_stop_rgba(p, 0.55, c.r, c.g, c.b, c.a);
  cairo_pattern_add_color_stop_rgba(p, 1, bottom.r, bottom.g, bottom.b, bottom.a);
  cairo_set_source(cr, p);
  // The fill keeps the path so the outline can stroke the same shape. The pattern can be released
  // right after set_source because cairo holds its own reference.
  cairo_fill_preserve(cr);
  cairo_pattern_destroy(p);
  if (outline > 0) {
    // The outline is a much darker shade with alpha raised by 0.2 and capped at 1, so even a
    // translucent fill gets a more solid edge.
    artSet(cr, artAlpha(artShade(c, -0.65), std::min(1.0, c.a + 0.2)));
    cairo_set_line_width(cr, outline);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_stroke_preserve(cr);
  }
  // The path is cleared on both branches, so callers always start the next shape from an empty
  // path.
  cairo_new_path(cr);
}

void artFillBall(cairo_t* cr, artColour c, double cx, double cy, double r, double outline) {
  // The caller must already have built the path. cx, cy and r only place the gradient: a small
  // highlight circle offset up and left, spreading to 1.1 r around the centre.
  cairo_pattern_t* p = cairo_pattern_create_radial(cx - r * 0.35, cy - r * 0.4, r * 0.05, cx, cy, r * 1.1);
  artColour hi = artShade(c, 0.45), lo = artShade(c, -0.3);
  cairo_pattern_add_color_stop_rgba(p, 0, hi.r, hi.g, hi.b, hi.a);
  cairo_pattern_add_color_stop_rgba(p, 0.5, c.r, c.g, c.b, c.a);
  cairo_pattern_add_color_stop_rgba(p, 1, lo.r, lo.g, lo.b, lo.a);
  cairo_set_source(cr, p);
  cairo_fill_preserve(cr);
  cairo_pattern_destroy(p);
  if (outline > 0) {
    artSet(cr, artAlpha(artShade(c, -0.65), std::min(1.0, c.a + 0.2)));
    cairo_set_line_width(cr, outline);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_stroke_preserve(cr);
  }
  cairo_new_path(cr);
}

void artShadow(cairo_t* cr, double cx, double cy, double rx, double ry, double alpha) {
  cairo_save(cr);
  cairo_translate(cr, cx, cy);
  // The unit circle drawn under this scale becomes an ellipse with radii rx and ry. The radial
  // pattern is set in the same scaled space, so its fade follows the ellipse.
  cairo_scale(cr, rx, ry);
  cairo_pattern_t* p = cairo_pattern_create_radial(0, 0, 0, 0, 0, 1);
  cairo_pattern_add_color_stop_rgba(p, 0, 0.02, 0.05, 0.1, alpha);
  cairo_pattern_add_color_stop_rgba(p, 0.6, 0.02, 0.05, 0.1, alpha * 0.6);
  // Alpha drops to 0 at the rim, so the shadow has no visible edge.
  cairo_pattern_add_color_stop_rgba(p, 1, 0.02, 0.05, 0.1, 0);
  cairo_set_source(cr, p);
  cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
  cairo_fill(cr);
  cairo_pattern_destroy(p);
  cairo_restore(cr);
}

void artGlow(cairo_t* cr, double cx, double cy, double r, artColour c) {
  // Unlike artShadow, this leaves the context unsaved and its source set to the pattern. Alpha
  // steps from c.a through 55 percent and 15 percent to zero at radius r.
  cairo_pattern_t* p = cairo_pattern_create_radial(cx, cy, 0, cx, cy, r);
  cairo_pattern_add_color_stop_rgba(p, 0, c.r, c.g, c.b, c.a);
  cairo_pattern_add_color_stop_rgba(p, 0.35, c.r, c.g, c.b, c.a * 0.55);
  cairo_pattern_add_color_stop_rgba(p, 0.7, c.r, c.g, c.b, c.a * 0.15);
  cairo_pattern_add_color_stop_rgba(p, 1, c.r, c.g, c.b, 0);
  cairo_set_source(cr, p);
  cairo_arc(cr, cx, cy, r, 0, 2 * M_PI);
  cairo_fill(cr);
  cairo_pattern_destroy(p);
}

void artGlint(cairo_t* cr, double cx, double cy, double r, double alpha) {
  cairo_save(cr);
  cairo_translate(cr, cx, cy);
  cairo_rotate(cr, -0.6);
  cairo_scale(cr, r, r * 0.6);
  // The path is stored in device space, so the rotated, scaled ellipse survives the restore. The
  // fill then uses the caller's untouched transform and state.
  cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
  cairo_restore(cr);
  cairo_set_source_rgba(cr, 1, 1, 1, alpha);
  cairo_fill(cr);
}

void artBlock(cairo_t* cr, double x, double y, double w, double h, double r, artColour c, double outline) {
  artRoundRectPath(cr, x, y, w, h, r);
  // artFillShaded clears the path, so the highlight strip below is built as a new shape.
  artFillShaded(cr, c, y, y + h, outline);
  // soft inner highlight along the top
  artRoundRectPath(cr, x + w * 0.1, y + h * 0.07, w * 0.8, h * 0.16, r * 0.6);
  cairo_set_source_rgba(cr, 1, 1, 1, 0.22);
  cairo_fill(cr);
}

void artEyes(cairo_t* cr, double cx, double cy, double spacing, double r, bool angry) {
  // s takes the values -1 and 1, giving a left and a right eye spacing / 2 from cx. The brow
  // coordinates are multiplied by s so the two sides mirror.
  for (int s = -1; s <= 1; s += 2) {
    double ex = cx + s * spacing / 2;
    cairo_save(cr);
    cairo_translate(cr, ex, cy);
    // The eye white is an ellipse 0.85 r wide and r tall. The pupil is offset 0.2 r down and
    // right, and a small white catchlight sits near the centre.
    cairo_scale(cr, r * 0.85, r);
    cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
    cairo_restore(cr);
    cairo_set_source_rgba(cr, 1, 1, 1, 1);
    cairo_fill(cr);
    cairo_arc(cr, ex + r * 0.2, cy + r * 0.2, r * 0.55, 0, 2 * M_PI);
    artSet(cr, ART_INK);
    cairo_fill(cr);
    cairo_arc(cr, ex + r * 0.02, cy - r * 0.05, r * 0.2, 0, 2 * M_PI);
    cairo_set_source_rgba(cr, 1, 1, 1, 1);
    cairo_fill(cr);
    if (angry) {
      // The brow runs from 1.1 r toward the face centre at 1.35 r above the eye to 0.9 r outward
      // at 0.75 r above, stroked 0.45 r wide.
      cairo_move_to(cr, ex - s * r * 1.1, cy - r * 1.35);
      cairo_line_to(cr, ex + s * r * 0.9, cy - r * 0.75);
      cairo_set_line_width(cr, r * 0.45);
      cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
      artSet(cr, ART_INK);
      cairo_stroke(cr);
    }
  }
}

// ---------------------------------------------------------------------------
// Text

static std::once_flag s_fontOnce;
// These are filled once by artFontInit and kept for the rest of the process. Index 0 is regular
// and index 1 is bold. An entry stays null when no file for it could be opened.
static FT_Library s_ftLibrary;
static FT_Face s_ftFaces[2];
static cairo_font_face_t* s_fontFaces[2];
// For each weight, the files are tried in order and the first that FreeType opens is used.
static const char* const ART_FONT_FILES[2][2] = {
    {"/usr/share/fonts/truetype/comfortaa/Comfortaa-Regular.ttf",
     "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"},
    {"/usr/share/fonts/truetype/comfortaa/Comfortaa-Bold.ttf",
     "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"},
};

static void artFontInit() {
  // If FreeType fails to start, every face stays null and all text calls quietly draw nothing.
  if (FT_Init_FreeType(&s_ftLibrary) != 0) return;
  for (int i = 0; i < 2; i++) {
    for (const char* file : ART_FONT_FILES[i]) {
      if (FT_New_Face(s_ftLibrary, file, 0, &s_ftFaces[i]) == 0) break;
      s_ftFaces[i] = nullptr;
    }
    if (s_ftFaces[i]) s_fontFaces[i] = cairo_ft_font_face_create_for_ft_face(s_ftFaces[i], 0);
  }
}

static bool artUseFont(cairo_t* cr, double size, bool bold) {
  // call_once makes font loading happen on the first text call only, even when several threads
  // draw.
  std::call_once(s_fontOnce, artFontInit);
  cairo_font_face_t* face = s_fontFaces[bold ? 1 : 0];
  if (!face) return false;
  cairo_set_font_face(cr, face);
  cairo_set_font_size(cr, size);
  cairo_font_options_t* opt = cairo_font_options_create();
  // Hinting and metric rounding are turned off so glyph shapes and advances scale smoothly with
  // size instead of snapping to whole pixels.
  cairo_font_options_set_hint_style(opt, CAIRO_HINT_STYLE_NONE);
  cairo_font_options_set_hint_metrics(opt, CAIRO_HINT_METRICS_OFF);
  cairo_set_font_options(cr, opt);
  cairo_font_options_destroy(opt);
  return true;
}

double artTextWidth(cairo_t* cr, const char* text, double size, bool bold) {
  if (!artUseFont(cr, size, bold)) return 0;
  cairo_text_extents_t ext;
  cairo_text_extents(cr, text, &ext);
  // The result is the pen advance, not the ink bounds, so trailing spaces count. It is 0 when no
  // font is available.
  return ext.x_advance;
}

static void artTextPath(cairo_t* cr, const char* text, double x, double y, double size, double align, bool bold) {
  if (!artUseFont(cr, size, bold)) return;
  cairo_text_extents_t ext;
  cairo_text_extents(cr, text, &ext);
  // align shifts the start left by that fraction of the advance: 0 starts at x, 0.5 centres on x
  // and 1 ends at x. For example, a 60-wide word with align 0.5 starts 30 left of x. y is the
  // baseline.
  cairo_move_to(cr, x - ext.x_advance * align, y);
  cairo_text_path(cr, text);
}

void artText(cairo_t* cr, const char* text, double x, double y, double size, artColour c, double align,
             bool bold) {
  artTextPath(cr, text, x, y, size, align, bold);
  artSet(cr, c);
  cairo_fill(cr);
}

void artTitle(cairo_t* cr, const char* text, double x, double y, double size, artColour fill, artColour outline,
              double align) {
  // The first pass is a drop shadow offset by 4 percent and 7 percent of size. It is stroked thick
  // and then filled in 30 percent black.
  artTextPath(cr, text, x + size * 0.04, y + size * 0.07, size, align, true);
  cairo_set_source_rgba(cr, 0, 0, 0, 0.3);
  cairo_set_line_width(cr, size * 0.14);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_stroke_preserve(cr);
  cairo_fill(cr);
  artTextPath(cr, text, x, y, size, align, true);
  artSet(cr, outline);
  cairo_set_line_width(cr, size * 0.12);
  // The outline is stroked before the fill, and the fill covers its inner half, so about 0.06 *
  // size of outline shows outside the glyphs.
  cairo_stroke_preserve(cr);
  // The gradient spans from 0.75 * size above the baseline, roughly cap height, down to the
  // baseline. It goes from a lighter shade to the plain fill.
  cairo_pattern_t* p = cairo_pattern_create_linear(0, y - size * 0.75, 0, y);
  artColour top = artShade(fill, 0.35);
  cairo_pattern_add_color_stop_rgba(p, 0, top.r, top.g, top.b, top.a);
  cairo_pattern_add_color_stop_rgba(p, 1, fill.r, fill.g, fill.b, fill.a);
  cairo_set_source(cr, p);
  cairo_fill(cr);
  cairo_pattern_destroy(p);
}

// ---------------------------------------------------------------------------
// Noise

double artNoise(uint32_t a, uint32_t b, uint32_t c) {
  // The function is a pure hash of its three inputs, so the same inputs always give the same value
  // and scattered details come out identical on every run.
  uint32_t x = a * 0x9E3779B1u ^ (b + 0x7F4A7C15u) * 0x85EBCA77u ^ (c + 0x165667B1u) * 0xC2B2AE3Du;
  x ^= x >> 15;
  x *= 0x2C1B3C6Du;
  x ^= x >> 12;
  x *= 0x297A2D39u;
  x ^= x >> 15;
  // The low 24 bits are divided by 2^24, so the result lies in [0, 1) and never reaches 1.
  return (x & 0xffffff) / 16777216.0;
}
