// kelvo-assets: the interface skin. Button, tab, slider, toggle and frame
// atlases follow the toolkit's own cell table, so every piece lands where the
// toolkit samples it; panels follow its nine-patch (30-texel corners on a
// 256 x 128 texture).
#include <cmath>

#include "art.h"
#include "ui/uiAtlas.h"

// Body fill for the normal look of buttons and boxes; pressed looks use the darker UI_BODY_PRESSED
// instead.
static const artColour UI_BODY = artHex(0x2b8197);
static const artColour UI_BODY_PRESSED = artHex(0x1d5a6e);
// Gold rim stroked around every normal body; pressed bodies darken it with artShade(UI_RIM,
// -0.25).
static const artColour UI_RIM = artHex(0xffc94a);

// A cell in texels, as corners (x0, y0) to (x1, y1) rather than origin and size.
struct uiRect {
  double x0, y0, x1, y1;
};

// The focus look drawn over a button's normal look (the toolkit's look row 2):
// the button lit from inside and ringed in bright lemon with a glow, so the
// focus reads at a glance against the gold rim every button already has.
// Takes the current path as the button's outline.
static void uiFocusMark(cairo_t* cr, double rim) {
  // The path is copied because cairo_fill consumes it, and the same outline is stroked twice
  // afterwards. The caller must have built the path before calling, and the copy is freed at the
  // end.
  cairo_path_t* outline = cairo_copy_path(cr);
  cairo_set_source_rgba(cr, 1, 1, 1, 0.3);
  cairo_fill(cr);
  cairo_append_path(cr, outline);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  // The wide translucent stroke goes first as the glow; the narrow one at the rim width is drawn
  // over its middle as the ring.
  cairo_set_line_width(cr, rim * 2.6);
  artSet(cr, artAlpha(ART_LEMON, 0.45));
  cairo_stroke(cr);
  cairo_append_path(cr, outline);
  cairo_set_line_width(cr, rim);
  artSet(cr, artShade(ART_LEMON, 0.55));
  cairo_stroke(cr);
  cairo_path_destroy(outline);
}

// g_uiAtlasCells holds fractions of the texture, with x, y as the top-left and z, w as the
// bottom-right, scaled here to texels. For example, a cell {0.5, 0.25, 0.75, 0.5} on a 256 x 128
// texture gives {128, 32, 192, 64}.
static uiRect uiCell(int cell, int w, int h) {
  const vec4& c = g_uiAtlasCells[cell];
  return {c.x * w, c.y * h, c.z * w, c.w * h};
}

// One piece of a horizontally stretched body: the body spans [bx0, bx1] and
// the piece shows the part of it inside the cell.
static void uiBodyPiece(cairo_t* cr, const uiRect& cell, double bx0, double bx1, double vy0, double vy1, int look,
                        artColour body) {
  cairo_save(cr);
  cairo_rectangle(cr, cell.x0, cell.y0, cell.x1 - cell.x0, cell.y1 - cell.y0);
  // The clip keeps any part of the body outside this cell from spilling into neighbouring cells of
  // the atlas.
  cairo_clip(cr);
  // vy0 and vy1 are fractions of the cell height. For a cell spanning 0..64 with 0.0625 and
  // 0.9375, y0 = 4 and y1 = 60, so r = 56 * 0.42 = 23.52.
  const double y0 = cell.y0 + (cell.y1 - cell.y0) * vy0, y1 = cell.y0 + (cell.y1 - cell.y0) * vy1;
  const double r = (y1 - y0) * 0.42;
  if (look == 2) {
    artRoundRectPath(cr, bx0 + 3, y0 + 2, bx1 - bx0 - 6, y1 - y0 - 5, r);
    uiFocusMark(cr, 5);
  } else {
    artColour c = look == 1 ? UI_BODY_PRESSED : body;
    // The shadow starts 3 texels lower than the face but ends at y1, while the face ends at y1 -
    // 3. That leaves a 3-texel dark lip under a normal face.
    artRoundRectPath(cr, bx0 + 2, y0 + 3, bx1 - bx0 - 4, y1 - y0 - 3, r);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.3);
    cairo_fill(cr);
    // A pressed face starts 3 texels lower and keeps the same bottom, so it covers the shadow lip
    // and reads as pushed in.
    double top = look == 1 ? y0 + 3 : y0;
    artRoundRectPath(cr, bx0 + 2, top, bx1 - bx0 - 4, y1 - top - 3, r);
    artFillShaded(cr, c, top, y1, 0);
    artRoundRectPath(cr, bx0 + 2, top, bx1 - bx0 - 4, y1 - top - 3, r);
    cairo_set_line_width(cr, 2.5);
    artSet(cr, look == 1 ? artShade(UI_RIM, -0.25) : UI_RIM);
    cairo_stroke(cr);
    // Only the normal look gets the white sheen across the top 28 percent of the face.
    if (look == 0) {
      artRoundRectPath(cr, bx0 + 8, top + 5, bx1 - bx0 - 16, (y1 - top) * 0.28, r * 0.5);
      cairo_set_source_rgba(cr, 1, 1, 1, 0.2);
      cairo_fill(cr);
    }
  }
  cairo_restore(cr);
}

// Three cells (left cap, middle, right cap) of one look row of a body atlas.
static void uiBodyRow(cairo_t* cr, int left, int mid, int right, int w, int h, int look, double vy0, double vy1,
                      artColour body) {
  uiRect l = uiCell(left, w, h), m = uiCell(mid, w, h), r = uiCell(right, w, h);
  // Each piece is drawn as part of a body stretched a full texture width past its cell, so the
  // clip shows no rounded end there. The left cap shows only its left end, the middle shows none,
  // and the right cap shows only its right end, letting the toolkit stretch the middle seamlessly.
  uiBodyPiece(cr, l, l.x0, l.x1 + w, vy0, vy1, look, body);
  uiBodyPiece(cr, m, m.x0 - w, m.x1 + w, vy0, vy1, look, body);
  uiBodyPiece(cr, r, r.x0 - w, r.x1, vy0, vy1, look, body);
}

static void uiBox(cairo_t* cr, const uiRect& c, int look, bool round) {
  // Padding is 8 percent of the cell width, and the square box's corner radius is 20 percent of
  // it. For a 64-wide cell, pad = 5.12 and a round box has radius 32 - 5.12 = 26.88.
  double w = c.x1 - c.x0, h = c.y1 - c.y0, pad = w * 0.08;
  if (round) {
    double cx = (c.x0 + c.x1) / 2, cy = (c.y0 + c.y1) / 2, r = std::min(w, h) / 2 - pad;
    cairo_arc(cr, cx, cy, r, 0, 2 * M_PI);
  } else {
    artRoundRectPath(cr, c.x0 + pad, c.y0 + pad, w - 2 * pad, h - 2 * pad, w * 0.2);
  }
  if (look == 2) {
    uiFocusMark(cr, 5);
    return;
  }
  artFillShaded(cr, look == 1 ? UI_BODY_PRESSED : UI_BODY, c.y0, c.y1, 0);
  // The outline is built again for the rim stroke after the fill.
  if (round) {
    double cx = (c.x0 + c.x1) / 2, cy = (c.y0 + c.y1) / 2, r = std::min(w, h) / 2 - pad;
    cairo_arc(cr, cx, cy, r, 0, 2 * M_PI);
  } else {
    artRoundRectPath(cr, c.x0 + pad, c.y0 + pad, w - 2 * pad, h - 2 * pad, w * 0.2);
  }
  cairo_set_line_width(cr, 3);
  artSet(cr, look == 1 ? artShade(UI_RIM, -0.25) : UI_RIM);
  cairo_stroke(cr);
}

static void uiPanel(cairo_t* cr, int w, int h, artColour top, artColour bottom, artColour rim) {
  // corners of 30 texels hold the whole rounded corner; the rest stretches
  const double inset = 4, r = 24;
  // The shadow is the panel shape shifted 2 texels down; the face above is 2 texels shorter, so
  // the shadow shows only along the bottom.
  artRoundRectPath(cr, inset, inset + 2, w - 2 * inset, h - 2 * inset, r);
  cairo_set_source_rgba(cr, 0, 0, 0, 0.35);
  cairo_fill(cr);
  artRoundRectPath(cr, inset, inset, w - 2 * inset, h - 2 * inset - 2, r);
  cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, 0, h);
  cairo_pattern_add_color_stop_rgba(p, 0, top.r, top.g, top.b, top.a);
  cairo_pattern_add_color_stop_rgba(p, 1, bottom.r, bottom.g, bottom.b, bottom.a);
  cairo_set_source(cr, p);
  // fill_preserve keeps the face path so that the rim is stroked on exactly the filled shape.
  cairo_fill_preserve(cr);
  cairo_pattern_destroy(p);
  cairo_set_line_width(cr, 3);
  artSet(cr, rim);
  cairo_stroke(cr);
  // A faint inner highlight inset 5 texels, with the radius reduced by the same 5 so it runs
  // parallel to the outer corner.
  artRoundRectPath(cr, inset + 5, inset + 5, w - 2 * inset - 10, h - 2 * inset - 12, r - 5);
  cairo_set_line_width(cr, 1.5);
  cairo_set_source_rgba(cr, 1, 1, 1, 0.12);
  cairo_stroke(cr);
}

static void uiTabs(cairo_t* cr, int w, int h) {
  struct tabRow {
    int left;
    double y0, y1;
    int look;
  };
  // selected/pressed, normal, focus; the strip under a selected tab
  const tabRow rows[3] = {{12, 0, 57, 1}, {18, 72, 125, 0}, {21, 134, 191, 2}};
  for (const tabRow& t : rows) {
    // Each tab spans three cells, left, left + 1 and left + 2, clipped as one rectangle from the
    // left cell to the right one.
    uiRect l = uiCell(t.left, w, h), r = uiCell(t.left + 2, w, h);
    cairo_save(cr);
    cairo_rectangle(cr, l.x0, l.y0, r.x1 - l.x0, l.y1 - l.y0);
    cairo_clip(cr);
    // y1 lies 20 texels below the cell, so the tab's bottom edge falls outside the clip and the
    // tab looks open at the bottom.
    double x0 = l.x0 + 3, x1 = r.x1 - 3, y0 = l.y0 + 3, y1 = l.y1 + 20;
    cairo_new_path(cr);
    cairo_arc(cr, x0 + 18, y0 + 18, 18, M_PI, 1.5 * M_PI);
    cairo_arc(cr, x1 - 18, y0 + 18, 18, 1.5 * M_PI, 2 * M_PI);
    // Only the top two corners are rounded, with radius 18; the sides run straight down.
    cairo_line_to(cr, x1, y1);
    cairo_line_to(cr, x0, y1);
    cairo_close_path(cr);
    if (t.look == 2) {
      uiFocusMark(cr, 5);
    } else {
      // The selected tab (look 1) gets a lighter body, while the normal tab gets a darker shade of
      // the pressed colour. The gradient spans only the visible cell height.
      artFillShaded(cr, t.look == 1 ? artShade(UI_BODY, 0.15) : artShade(UI_BODY_PRESSED, -0.15), y0, l.y1, 0);
      cairo_new_path(cr);
      cairo_arc(cr, x0 + 18, y0 + 18, 18, M_PI, 1.5 * M_PI);
      cairo_arc(cr, x1 - 18, y0 + 18, 18, 1.5 * M_PI, 2 * M_PI);
      cairo_line_to(cr, x1, y1);
      // The outline is rebuilt without its bottom edge (move_to breaks the path), so the rim
      // traces only the top and sides.
      cairo_move_to(cr, x0, y1);
      cairo_line_to(cr, x0, y0 + 18);
      cairo_set_line_width(cr, 2.5);
      // The selected tab gets a full gold rim, and the normal tab a rim at 55 percent alpha.
      artSet(cr, t.look == 1 ? UI_RIM : artAlpha(UI_RIM, 0.55));
      cairo_stroke(cr);
    }
    cairo_restore(cr);
  }
  // the strip under the selected tab: a gold line
  uiRect s0 = uiCell(15, w, h), s2 = uiCell(17, w, h);
  cairo_rectangle(cr, s0.x0, s0.y0, s2.x1 - s0.x0, s0.y1 - s0.y0);
  artSet(cr, UI_RIM);
  cairo_fill(cr);
}

static void uiSlider(cairo_t* cr, int w, int h) {
  for (int look = 0; look < 3; look++) {
    // Thumb cells 26, 27 and 28 hold the normal, pressed and focus looks. The radius is 38 percent
    // of the cell's shorter side.
    uiRect c = uiCell(26 + look, w, h);
    double cx = (c.x0 + c.x1) / 2, cy = (c.y0 + c.y1) / 2, r = std::min(c.x1 - c.x0, c.y1 - c.y0) * 0.38;
    if (look == 2) {
      // The focus thumb is only a glow and a bright ring; it draws no ball.
      artGlow(cr, cx, cy, r * 1.3, artAlpha(UI_RIM, 0.8));
      cairo_arc(cr, cx, cy, r, 0, 2 * M_PI);
      cairo_set_line_width(cr, 3);
      artSet(cr, artShade(UI_RIM, 0.4));
      cairo_stroke(cr);
      continue;
    }
    artShadow(cr, cx, cy + r * 0.3, r, r * 0.9, 0.35);
    cairo_arc(cr, cx, cy, r, 0, 2 * M_PI);
    artFillBall(cr, look == 1 ? artShade(UI_RIM, -0.2) : UI_RIM, cx, cy, r, 2.5);
    artGlint(cr, cx - r * 0.3, cy - r * 0.35, r * 0.25, 0.7);
  }
  // Track cells 24 and 25 are dark and aqua respectively. Each pill is 60 percent of the cell
  // height, vertically centred, with a radius of half its height so the ends are fully round.
  for (int k = 0; k < 2; k++) {
    uiRect c = uiCell(24 + k, w, h);
    double hgt = c.y1 - c.y0;
    artRoundRectPath(cr, c.x0 + 2, c.y0 + hgt * 0.2, c.x1 - c.x0 - 4, hgt * 0.6, hgt * 0.3);
    artFillShaded(cr, k == 0 ? artHex(0x0c1a26) : ART_AQUA, c.y0, c.y1, 1.5);
  }
}

static void uiCheckBox(cairo_t* cr, int w, bool checked, bool readOnly) {
  // Every coordinate scales with w alone, so the box is laid out for a square texture.
  double s = w;
  artColour body = readOnly ? artHex(0x5d6b78) : UI_BODY;
  // The shadow is the box shape 0.02 * s lower; the face is 0.02 * s shorter so the shadow shows
  // along the bottom.
  artRoundRectPath(cr, s * 0.1, s * 0.12, s * 0.8, s * 0.8, s * 0.18);
  cairo_set_source_rgba(cr, 0, 0, 0, 0.3);
  cairo_fill(cr);
  artRoundRectPath(cr, s * 0.1, s * 0.1, s * 0.8, s * 0.78, s * 0.18);
  artFillShaded(cr, body, s * 0.1, s * 0.9, 0);
  artRoundRectPath(cr, s * 0.1, s * 0.1, s * 0.8, s * 0.78, s * 0.18);
  cairo_set_line_width(cr, s * 0.05);
  artSet(cr, readOnly ? artHex(0xaab4be) : UI_RIM);
  cairo_stroke(cr);
  // The tick is a two-segment polyline with round caps and joins, its width 12 percent of the
  // size.
  if (checked) {
    cairo_move_to(cr, s * 0.27, s * 0.5);
    cairo_line_to(cr, s * 0.44, s * 0.67);
    cairo_line_to(cr, s * 0.76, s * 0.3);
    cairo_set_line_width(cr, s * 0.12);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    artSet(cr, readOnly ? artHex(0xd8dee4) : ART_WHITE);
    cairo_stroke(cr);
  }
}

// The toolkit prints a key's name over the cap in white with a black shadow, so
// the cap is a dark night-blue key with a gold rim: the letter stands out at
// any size, and the cap still reads as a key by its raised face.
static const artColour UI_KEY_FACE = artHex(0x173a4d);
static const artColour UI_KEY_MARK = artHex(0xffffff);

static void uiKeyCap(cairo_t* cr, double x, double y, double w, double h) {
  // the side of the key, seen below its face
  artRoundRectPath(cr, x + 4, y + 8, w - 8, h - 10, 14);
  artSet(cr, artHex(0x0b1824));
  cairo_fill(cr);
  artRoundRectPath(cr, x + 4, y + 4, w - 8, h - 14, 14);
  artFillShaded(cr, UI_KEY_FACE, y + 4, y + h - 10, 0);
  artRoundRectPath(cr, x + 4, y + 4, w - 8, h - 14, 14);
  cairo_set_line_width(cr, 3);
  artSet(cr, UI_RIM);
  cairo_stroke(cr);
  // a faint light along the top of the face
  artRoundRectPath(cr, x + 12, y + 9, w - 24, (h - 14) * 0.18, 8);
  cairo_set_source_rgba(cr, 1, 1, 1, 0.12);
  cairo_fill(cr);
}

static void uiPadButton(cairo_t* cr, double cx, double cy, double r, artColour c, const char* letter) {
  // The outer dark disc acts as a bezel, and the coloured disc at 82 percent of the radius sits on
  // top of it.
  artShadow(cr, cx, cy + r * 0.15, r * 1.05, r, 0.4);
  cairo_arc(cr, cx, cy, r, 0, 2 * M_PI);
  artFillBall(cr, artHex(0x2a3140), cx, cy, r, 2);
  cairo_arc(cr, cx, cy, r * 0.82, 0, 2 * M_PI);
  artFillBall(cr, c, cx, cy, r * 0.82, 2);
  // The letter is 95 percent of the radius in size and is placed 0.33 r below the centre.
  artText(cr, letter, cx, cy + r * 0.33, r * 0.95, ART_WHITE);
}

static void uiPrompts(cairo_t* cr, int w, int h) {
  // Back and Start
  for (int i = 0; i < 2; i++) {
    // Both buttons lie in the right half of the texture, in the first and second quarter-height
    // rows, each a quarter of the width wide.
    double x = w * 0.5, y = h * 0.25 * i, cw = w * 0.25, ch = h * 0.25;
    artRoundRectPath(cr, x + cw * 0.12, y + ch * 0.2, cw * 0.76, ch * 0.6, ch * 0.3);
    artFillShaded(cr, artHex(0x3a4352), y, y + ch, 2);
    // The first button gets a triangle pointing left and the second one pointing right.
    if (i == 0) {
      cairo_move_to(cr, x + cw * 0.62, y + ch * 0.35);
      cairo_line_to(cr, x + cw * 0.38, y + ch * 0.5);
      cairo_line_to(cr, x + cw * 0.62, y + ch * 0.65);
      cairo_close_path(cr);
    } else {
      cairo_move_to(cr, x + cw * 0.4, y + ch * 0.35);
      cairo_line_to(cr, x + cw * 0.64, y + ch * 0.5);
      cairo_line_to(cr, x + cw * 0.4, y + ch * 0.65);
      cairo_close_path(cr);
    }
    artSet(cr, ART_WHITE);
    cairo_fill(cr);
  }
  // B, X, A, Y
  const artColour colours[4] = {artHex(0xe0504a), artHex(0x3f7fe0), artHex(0x4cbf5a), artHex(0xf0b93a)};
  const char* letters[4] = {"B", "X", "A", "Y"};
  // The four pad buttons sit at the centres of the four quarter-width columns along three quarters
  // of the height, with a radius of one tenth of the width.
  for (int i = 0; i < 4; i++)
    uiPadButton(cr, w * (0.125 + 0.25 * i), h * 0.75, w * 0.1, colours[i], letters[i]);
  // shoulders
  const double sh[2][4] = {{0.009765625, 0.015625, 0.509765625, 0.2578125}, {0.009765625, 0.26953125, 0.42647058, 0.51171875}};
  for (int i = 0; i < 2; i++) {
    // The table holds fractions of the texture, converted to texels here. Each shoulder is drawn 6
    // texels inside its rectangle.
    double x0 = sh[i][0] * w, y0 = sh[i][1] * h, x1 = sh[i][2] * w, y1 = sh[i][3] * h;
    artRoundRectPath(cr, x0 + 6, y0 + 6, x1 - x0 - 12, y1 - y0 - 12, (y1 - y0) * 0.4);
    artFillShaded(cr, artHex(0x4a5568), y0, y1, 2);
    artText(cr, i == 0 ? "LB" : "RB", (x0 + x1) / 2, (y0 + y1) / 2 + (y1 - y0) * 0.18, (y1 - y0) * 0.45, ART_WHITE);
  }
}

static void uiKeyboard(cairo_t* cr, int w, int h) {
  // The top-left quarter of the texture holds a plain key with no mark.
  uiKeyCap(cr, 0, 0, w * 0.5, h * 0.5);
  for (int k = 0; k < 2; k++) {
    // Two keys of quarter height are stacked below it, each carrying a white glyph centred at w *
    // 0.25 and 0.11 h below the key's top.
    double y = h * (0.5 + 0.25 * k);
    uiKeyCap(cr, 0, y, w * 0.5, h * 0.25);
    double cx = w * 0.25, cy = y + h * 0.11;
    cairo_set_line_width(cr, 5);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    artSet(cr, UI_KEY_MARK);
    if (k == 0) {  // backspace
      // The glyphs use fixed texel offsets and line widths, so they do not scale with the texture
      // size.
      cairo_move_to(cr, cx + 26, cy);
      cairo_line_to(cr, cx - 22, cy);
      cairo_move_to(cr, cx - 10, cy - 10);
      cairo_line_to(cr, cx - 22, cy);
      cairo_line_to(cr, cx - 10, cy + 10);
    } else {  // enter
      cairo_move_to(cr, cx + 22, cy - 14);
      cairo_line_to(cr, cx + 22, cy + 4);
      cairo_line_to(cr, cx - 20, cy + 4);
      cairo_move_to(cr, cx - 8, cy - 6);
      cairo_line_to(cr, cx - 20, cy + 4);
      cairo_line_to(cr, cx - 8, cy + 14);
    }
    cairo_stroke(cr);
  }
}

// Draws the interface piece for the given id into the texture of size w x h and returns true. For
// any other id it draws nothing and returns false.
bool artDrawUi(cairo_t* cr, int id, int w, int h) {
  switch (id) {
    case 22: uiPrompts(cr, w, h); return true;
    case 25: uiKeyboard(cr, w, h); return true;
    case 164:
      for (int look = 0; look < 3; look++)
        uiBodyRow(cr, 1 + look * 4, 2 + look * 4, 3 + look * 4, w, h, look, 0.0625, 0.9375, UI_BODY);
      return true;
    case 165:
      for (int look = 0; look < 3; look++)
        uiBodyRow(cr, 29 + look * 3, 30 + look * 3, 31 + look * 3, w, h, look, 0.1, 0.9, artHex(0x6b58b8));
      return true;
    case 167:
      // Square boxes use cells 38 to 40, and round boxes use cells 41 to 43, both in the order
      // normal, pressed, focus.
      for (int look = 0; look < 3; look++) uiBox(cr, uiCell(38 + look, w, h), look, false);
      return true;
    case 169: uiSlider(cr, w, h); return true;
    case 171:
      for (int look = 0; look < 3; look++) uiBox(cr, uiCell(41 + look, w, h), look, true);
      return true;
    case 175: uiPanel(cr, w, h, artHex(0x1f5a6b, 0.96), artHex(0x0f2233, 0.96), UI_RIM); return true;
    case 176: uiPanel(cr, w, h, artHex(0x2b6f80, 0.97), artHex(0x173a4d, 0.97), artShade(UI_RIM, 0.2)); return true;
    // The card and stage title panel: dark, so that their white and gold lines read on it.
    case 177: uiPanel(cr, w, h, artHex(0x34506b, 0.97), artHex(0x182a3d, 0.97), artHex(0xd8a941)); return true;
    case 179:
      // A tall dark translucent pill and a shorter gold pill, side by side.
      artRoundRectPath(cr, w * 0.3, h * 0.06, w * 0.12, h * 0.88, w * 0.06);
      artFillShaded(cr, artHex(0x0c1a26, 0.8), 0, h, 1.5);
      artRoundRectPath(cr, w * 0.6, h * 0.2, w * 0.12, h * 0.4, w * 0.06);
      artFillShaded(cr, UI_RIM, h * 0.2, h * 0.6, 1.5);
      return true;
    case 181: uiTabs(cr, w, h); return true;
    case 182: {
      cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, w, 0);
      // The alpha rises from 0 at the edges to full between 20 and 80 percent of the width, so the
      // line fades out at both ends.
      cairo_pattern_add_color_stop_rgba(p, 0, UI_RIM.r, UI_RIM.g, UI_RIM.b, 0);
      cairo_pattern_add_color_stop_rgba(p, 0.2, UI_RIM.r, UI_RIM.g, UI_RIM.b, 1);
      cairo_pattern_add_color_stop_rgba(p, 0.8, UI_RIM.r, UI_RIM.g, UI_RIM.b, 1);
      cairo_pattern_add_color_stop_rgba(p, 1, UI_RIM.r, UI_RIM.g, UI_RIM.b, 0);
      cairo_rectangle(cr, 0, h * 0.35, w, h * 0.3);
      cairo_set_source(cr, p);
      cairo_fill(cr);
      cairo_pattern_destroy(p);
      return true;
    }
    case 183:
      // A translucent dark rounded box with a faint white border, drawn 3 texels inside the edges.
      artRoundRectPath(cr, 3, 3, w - 6, h - 6, w * 0.14);
      cairo_set_source_rgba(cr, 0.04, 0.1, 0.16, 0.55);
      cairo_fill_preserve(cr);
      cairo_set_line_width(cr, 2);
      cairo_set_source_rgba(cr, 1, 1, 1, 0.25);
      cairo_stroke(cr);
      return true;
    case 237:
      // a focus outline: the same bright lemon ring as the buttons' focus look
      cairo_rectangle(cr, 2.5, 2.5, w - 5, h - 5);
      cairo_set_line_width(cr, 5);
      artSet(cr, artAlpha(ART_LEMON, 0.7));
      cairo_stroke(cr);
      cairo_rectangle(cr, 2.5, 2.5, w - 5, h - 5);
      cairo_set_line_width(cr, 3);
      artSet(cr, artShade(ART_LEMON, 0.55));
      cairo_stroke(cr);
      return true;
    // Ids 245 to 248 cover the four combinations of checked and read-only, in that order.
    case 245: uiCheckBox(cr, w, false, false); return true;
    case 246: uiCheckBox(cr, w, true, false); return true;
    case 247: uiCheckBox(cr, w, false, true); return true;
    case 248: uiCheckBox(cr, w, true, true); return true;
    default: return false;
  }
}
