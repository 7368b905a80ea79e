// kelvo-assets: menu icons, in-level buttons, markers and effect sprites,
// drawn on a 128 x 128 design square. Menu icons are white symbols with a dark
// outline and gold accents, so they read on any button; in-level buttons are
// round gold-rimmed discs; effect sprites are white so the game can tint them.
#include <cmath>
#include <cstring>
#include <string>

#include "art.h"

// This is the shared icon outline colour, drawn at 85 percent opacity.
static const artColour IC_OUTLINE = artHex(0x0b1824, 0.85);

// Fills the current path white (or c) with the icon outline and a soft shadow.
static void icFill(cairo_t* cr, artColour c = ART_WHITE) {
  cairo_save(cr);
  cairo_translate(cr, 2, 4);
  cairo_set_source_rgba(cr, 0, 0, 0, 0.3);
  cairo_fill_preserve(cr);
  cairo_restore(cr);
  // The path is copied because the shadow work below clears it. The copy is taken in the current
  // user space, so appending it under the same transform restores the same shape.
  cairo_path_t* path = cairo_copy_path(cr);
  cairo_new_path(cr);
  cairo_save(cr);
  cairo_translate(cr, 2, 4);
  cairo_append_path(cr, path);
  cairo_restore(cr);
  cairo_new_path(cr);
  // The original shape is re-added for the outline and body.
  cairo_append_path(cr, path);
  // The 7-wide outline is centred on the edge, and the fill then covers its inner half, so 3.5
  // units of dark border show outside every icon.
  cairo_set_line_width(cr, 7);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  artSet(cr, IC_OUTLINE);
  cairo_stroke_preserve(cr);
  // The shading ramp is fixed to y 20..108 of the design square rather than each shape's bounds,
  // so all icons share one light direction. A shape high in the square gets mostly the lighter
  // end.
  artFillShaded(cr, c, 20, 108, 0);
  cairo_path_destroy(path);
}

static void icStroke(cairo_t* cr, double width, artColour c = ART_WHITE) {
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  // The path is copied because cairo_stroke consumes it. The copy lets the coloured stroke reuse
  // the identical shape.
  cairo_path_t* path = cairo_copy_path(cr);
  // The dark stroke is 7 wider than the coloured one drawn over it, leaving 3.5 units of border on
  // each side. For example, width 12 gives a 19-wide outline.
  cairo_set_line_width(cr, width + 7);
  artSet(cr, IC_OUTLINE);
  cairo_stroke(cr);
  cairo_append_path(cr, path);
  cairo_set_line_width(cr, width);
  artSet(cr, c);
  cairo_stroke(cr);
  cairo_path_destroy(path);
}

// ---------------------------------------------------------------------------
// Symbols on the 128 square

static void symPlay(cairo_t* cr) {
  cairo_move_to(cr, 44, 28);
  cairo_line_to(cr, 98, 64);
  cairo_line_to(cr, 44, 100);
  cairo_close_path(cr);
  icFill(cr);
}

static void symPause(cairo_t* cr) {
  artRoundRectPath(cr, 36, 30, 20, 68, 6);
  artRoundRectPath(cr, 72, 30, 20, 68, 6);
  icFill(cr);
}

static void symRetry(cairo_t* cr) {
  // The arc leaves a gap on the upper right, where the arrowhead triangle is filled separately.
  cairo_arc(cr, 64, 66, 30, -0.3 * M_PI, 1.35 * M_PI);
  icStroke(cr, 12);
  cairo_move_to(cr, 74, 20);
  cairo_line_to(cr, 100, 38);
  cairo_line_to(cr, 72, 50);
  cairo_close_path(cr);
  icFill(cr);
}

static void symRewind(cairo_t* cr) {
  for (int i = 0; i < 2; i++) {
    // i = 0 gives a triangle spanning x 64..98 and i = 1 one spanning x 30..64, both pointing left
    // and filled in one pass.
    double x = 64 - i * 34;
    cairo_move_to(cr, x + 34, 32);
    cairo_line_to(cr, x, 64);
    cairo_line_to(cr, x + 34, 96);
    cairo_close_path(cr);
  }
  icFill(cr);
}

static void symSkip(cairo_t* cr) {
  for (int i = 0; i < 2; i++) {
    double x = 24 + i * 32;
    cairo_move_to(cr, x, 32);
    cairo_line_to(cr, x + 32, 64);
    cairo_line_to(cr, x, 96);
    cairo_close_path(cr);
  }
  // The bar at x 90..102 sits just right of the second triangle's tip at x 88.
  artRoundRectPath(cr, 90, 32, 12, 64, 4);
  icFill(cr);
}

static void symCross(cairo_t* cr, artColour c = ART_CORAL) {
  cairo_move_to(cr, 38, 38);
  cairo_line_to(cr, 90, 90);
  cairo_move_to(cr, 90, 38);
  cairo_line_to(cr, 38, 90);
  icStroke(cr, 16, c);
}

static void symTick(cairo_t* cr, artColour c = ART_MINT) {
  cairo_move_to(cr, 30, 66);
  cairo_line_to(cr, 54, 90);
  cairo_line_to(cr, 98, 38);
  icStroke(cr, 16, c);
}

static void symBulb(cairo_t* cr) {
  artGlow(cr, 64, 52, 50, artAlpha(ART_GOLD, 0.5));
  // Going from 0.8 pi to 2.2 pi passes over the top, so the open part of the circle faces down and
  // joins the neck at y 86. The glow is drawn first so it stays behind the bulb.
  cairo_arc(cr, 64, 50, 28, 0.8 * M_PI, 2.2 * M_PI);
  cairo_line_to(cr, 76, 86);
  cairo_line_to(cr, 52, 86);
  cairo_close_path(cr);
  icFill(cr, ART_LEMON);
  artRoundRectPath(cr, 50, 90, 28, 16, 5);
  icFill(cr, artHex(0x9aa3b0));
}

static void symPadlock(cairo_t* cr, bool open) {
  // The shackle starts on the left. The closed lock runs the arc to 2 pi and a line down into the
  // body, while the open lock stops at 1.8 pi, leaving a gap on the right. Drawing it before the
  // body lets the body cover its ends.
  cairo_arc(cr, 64, 52, 20, M_PI, open ? 1.8 * M_PI : 2 * M_PI);
  if (!open) cairo_line_to(cr, 84, 62);
  icStroke(cr, 10, artHex(0xc6ccd4));
  artRoundRectPath(cr, 34, 58, 60, 48, 10);
  icFill(cr, ART_GOLD);
  cairo_arc(cr, 64, 78, 7, 0, 2 * M_PI);
  cairo_rectangle(cr, 61, 78, 6, 14);
  artSet(cr, artShade(ART_GOLD, -0.6));
  cairo_fill(cr);
}

static void symGear(cairo_t* cr) {
  cairo_new_path(cr);
  for (int i = 0; i < 16; i++) {
    // Sixteen arcs alternate between radius 44 and 34, each spanning pi/16 either side of i *
    // pi/8. Tooth and gap each take 22.5 degrees, and cairo_arc's joining lines form the flanks.
    double a0 = i * M_PI / 8, r = (i % 2) ? 34 : 44;
    cairo_arc(cr, 64, 64, r, a0 - M_PI / 16, a0 + M_PI / 16);
  }
  cairo_close_path(cr);
  cairo_new_sub_path(cr);
  // The inner circle runs the opposite way. Together with even-odd filling, this cuts the hub
  // hole.
  cairo_arc_negative(cr, 64, 64, 14, 2 * M_PI, 0);
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
  icFill(cr);
  // The fill rule is part of the context's state, so it is put back or later fills would also
  // punch holes.
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
}

static void symSpeaker(cairo_t* cr, bool waves) {
  cairo_move_to(cr, 24, 52);
  cairo_line_to(cr, 42, 52);
  cairo_line_to(cr, 64, 32);
  cairo_line_to(cr, 64, 96);
  cairo_line_to(cr, 42, 76);
  cairo_line_to(cr, 24, 76);
  cairo_close_path(cr);
  icFill(cr);
  if (waves) {
    for (int i = 0; i < 2; i++) {
      // The waves share the cone's centre, with radii 18 and 34, and span 0.3 pi above and below
      // the horizontal, so they fan out to the right.
      cairo_arc(cr, 64, 64, 18 + i * 16, -0.3 * M_PI, 0.3 * M_PI);
      icStroke(cr, 6, ART_GOLD);
    }
  }
}

static void symNote(cairo_t* cr) {
  cairo_save(cr);
  cairo_translate(cr, 44, 90);
  cairo_scale(cr, 1.3, 1);
  // Each note head is a circle stretched 1.3 times in x. The path is built under the transform and
  // keeps its shape after restore.
  cairo_arc(cr, 0, 0, 13, 0, 2 * M_PI);
  cairo_restore(cr);
  cairo_save(cr);
  cairo_translate(cr, 88, 80);
  cairo_scale(cr, 1.3, 1);
  cairo_arc(cr, 0, 0, 13, 0, 2 * M_PI);
  cairo_restore(cr);
  cairo_rectangle(cr, 54, 30, 8, 60);
  cairo_rectangle(cr, 98, 22, 8, 58);
  cairo_move_to(cr, 54, 30);
  cairo_line_to(cr, 106, 18);
  cairo_line_to(cr, 106, 32);
  cairo_line_to(cr, 54, 44);
  // The heads, stems and beam are filled in one pass, where the winding rule merges their overlaps
  // into one outlined shape.
  cairo_close_path(cr);
  icFill(cr, ART_GOLD);
}

static void symPerson(cairo_t* cr, double cx, double scale, artColour c) {
  // The scale blends every y toward 64, so smaller figures shrink about the square's centre. For
  // example, scale 0.8 gives a head at y 49.6 with radius 12.8.
  cairo_arc(cr, cx, 46 * scale + 64 * (1 - scale), 16 * scale, 0, 2 * M_PI);
  icFill(cr, c);
  double top = 68 * scale + 64 * (1 - scale);
  cairo_move_to(cr, cx - 30 * scale, top + 34 * scale);
  cairo_curve_to(cr, cx - 30 * scale, top, cx + 30 * scale, top, cx + 30 * scale, top + 34 * scale);
  cairo_close_path(cr);
  icFill(cr, c);
}

static void symStar(cairo_t* cr, artColour c = ART_GOLD) {
  artStarPath(cr, 64, 66, 44, 20, 5, 0);
  icFill(cr, c);
}

static void symTrophy(cairo_t* cr, bool none) {
  artColour c = none ? artHex(0x8a93a6) : ART_GOLD;
  // The left handle runs through pi, on the left side. The right arc's end angle is below its
  // start, so cairo wraps it through 0, on the right side. Both handles are stroked before the cup
  // covers their inner ends.
  cairo_arc(cr, 40, 44, 14, 0.5 * M_PI, 1.5 * M_PI);
  cairo_arc(cr, 88, 44, 14, 1.5 * M_PI, 0.5 * M_PI);
  icStroke(cr, 6, c);
  cairo_move_to(cr, 36, 26);
  cairo_line_to(cr, 92, 26);
  cairo_curve_to(cr, 92, 62, 80, 74, 64, 76);
  cairo_curve_to(cr, 48, 74, 36, 62, 36, 26);
  cairo_close_path(cr);
  icFill(cr, c);
  artRoundRectPath(cr, 56, 74, 16, 14, 3);
  artRoundRectPath(cr, 40, 88, 48, 14, 5);
  icFill(cr, artShade(c, -0.2));
  // The empty trophy is grey and gets no glint.
  if (!none) artGlint(cr, 50, 40, 6);
}

static void symCoin(cairo_t* cr, double cx, double cy, double r) {
  cairo_save(cr);
  cairo_translate(cr, cx, cy);
  cairo_arc(cr, 0, 0, r, 0, 2 * M_PI);
  cairo_restore(cr);
  icFill(cr, ART_GOLD);
  // A darker ring at 72 percent of the radius and a lighter star are drawn plainly over the
  // outlined coin.
  cairo_arc(cr, cx, cy, r * 0.72, 0, 2 * M_PI);
  cairo_set_line_width(cr, r * 0.1);
  artSet(cr, artShade(ART_GOLD, -0.35));
  cairo_stroke(cr);
  artStarPath(cr, cx, cy, r * 0.45, r * 0.2, 5, 0);
  artSet(cr, artShade(ART_GOLD, 0.5));
  cairo_fill(cr);
}

static void symGem(cairo_t* cr, artColour c) {
  cairo_move_to(cr, 40, 36);
  cairo_line_to(cr, 88, 36);
  cairo_line_to(cr, 106, 56);
  cairo_line_to(cr, 64, 104);
  cairo_line_to(cr, 22, 56);
  cairo_close_path(cr);
  icFill(cr, c);
  // The facet lines are stroked after icFill at 60 percent white, so they sit inside the outline.
  cairo_move_to(cr, 22, 56);
  cairo_line_to(cr, 106, 56);
  cairo_move_to(cr, 52, 36);
  cairo_line_to(cr, 44, 56);
  cairo_line_to(cr, 64, 104);
  cairo_line_to(cr, 84, 56);
  cairo_line_to(cr, 76, 36);
  cairo_set_line_width(cr, 2.5);
  cairo_set_source_rgba(cr, 1, 1, 1, 0.6);
  cairo_stroke(cr);
}

static void symGlobe(cairo_t* cr) {
  cairo_arc(cr, 64, 64, 40, 0, 2 * M_PI);
  icFill(cr, ART_AQUA);
  cairo_save(cr);
  cairo_translate(cr, 64, 64);
  // Scaling x by 0.45 turns the radius-40 circle into the meridian ellipse. It is stroked together
  // with the three latitude lines.
  cairo_scale(cr, 0.45, 1);
  cairo_arc(cr, 0, 0, 40, 0, 2 * M_PI);
  cairo_restore(cr);
  cairo_move_to(cr, 24, 64);
  cairo_line_to(cr, 104, 64);
  cairo_move_to(cr, 30, 44);
  cairo_line_to(cr, 98, 44);
  cairo_move_to(cr, 30, 84);
  cairo_line_to(cr, 98, 84);
  cairo_set_line_width(cr, 4);
  artSet(cr, artShade(ART_AQUA, -0.5));
  cairo_stroke(cr);
}

static void symCloud(cairo_t* cr) {
  cairo_new_path(cr);
  cairo_arc(cr, 46, 70, 20, 0.5 * M_PI, 1.5 * M_PI);
  cairo_arc(cr, 66, 52, 24, 1.1 * M_PI, 1.95 * M_PI);
  cairo_arc(cr, 88, 70, 20, 1.5 * M_PI, 0.5 * M_PI);
  cairo_close_path(cr);
  icFill(cr);
  // The arrow is filled plain teal over the outlined cloud, with no border of its own.
  artArrowPath(cr, 66, 70, 28, 12);
  artSet(cr, ART_TEAL);
  cairo_fill(cr);
}

static void symGamepad(cairo_t* cr, artColour c) {
  artRoundRectPath(cr, 16, 40, 96, 52, 24);
  icFill(cr, c);
  // The two rectangles overlap to form the cross and are filled together.
  cairo_rectangle(cr, 32, 60, 22, 8);
  cairo_rectangle(cr, 39, 53, 8, 22);
  artSet(cr, ART_INK);
  cairo_fill(cr);
  cairo_arc(cr, 84, 58, 5, 0, 2 * M_PI);
  artSet(cr, ART_CORAL);
  cairo_fill(cr);
  cairo_arc(cr, 94, 70, 5, 0, 2 * M_PI);
  artSet(cr, ART_MINT);
  cairo_fill(cr);
}

static void symLines(cairo_t* cr) {
  artRoundRectPath(cr, 28, 22, 72, 86, 10);
  icFill(cr);
  for (int i = 0; i < 4; i++) {
    // The fourth line is drawn shorter, 30 wide instead of 48.
    cairo_rectangle(cr, 40, 38 + i * 16, i == 3 ? 30 : 48, 6);
  }
  artSet(cr, ART_TEAL);
  cairo_fill(cr);
}

static void symText(cairo_t* cr, const char* t, double size, artColour c) {
  cairo_arc(cr, 64, 64, 44, 0, 2 * M_PI);
  icFill(cr, c);
  // The baseline is 0.36 * size below the centre to sit the glyphs near the middle of the disc.
  // For example, size 64 puts it at y 87.
  artText(cr, t, 64, 64 + size * 0.36, size, ART_INK);
}

static void symKey(cairo_t* cr) {
  cairo_arc(cr, 42, 64, 22, 0, 2 * M_PI);
  cairo_new_sub_path(cr);
  // The reversed inner circle plus even-odd filling leaves the hole in the key's bow.
  cairo_arc_negative(cr, 42, 64, 9, 2 * M_PI, 0);
  cairo_move_to(cr, 60, 58);
  cairo_line_to(cr, 110, 58);
  cairo_line_to(cr, 110, 78);
  cairo_line_to(cr, 100, 78);
  cairo_line_to(cr, 100, 70);
  cairo_line_to(cr, 90, 70);
  cairo_line_to(cr, 90, 78);
  cairo_line_to(cr, 80, 78);
  cairo_line_to(cr, 80, 70);
  cairo_line_to(cr, 60, 70);
  cairo_close_path(cr);
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
  icFill(cr, ART_GOLD);
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
}

static void symSliders(cairo_t* cr) {
  for (int i = 0; i < 3; i++) {
    // The knob positions come from (i * 37) mod 50, so x is 40, 77 and 64 for the three sliders.
    double y = 38 + i * 26, k = 40 + ((i * 37) % 50);
    cairo_move_to(cr, 26, y);
    cairo_line_to(cr, 102, y);
    icStroke(cr, 6);
    cairo_arc(cr, k, y, 10, 0, 2 * M_PI);
    icFill(cr, ART_GOLD);
  }
}

static void symArrow(cairo_t* cr, bool down, artColour c = ART_WHITE) {
  cairo_save(cr);
  if (down) {
    cairo_translate(cr, 64, 64);
    cairo_rotate(cr, M_PI);
    cairo_translate(cr, -64, -64);
  }
  // The path keeps the rotated coordinates after restore, so the outline and fill in icFill need
  // no transform.
  artArrowPath(cr, 64, 64, 80, 32);
  cairo_restore(cr);
  icFill(cr, c);
}

static void symCircleArrows(cairo_t* cr) {
  for (int i = 0; i < 2; i++) {
    cairo_save(cr);
    cairo_translate(cr, 64, 64);
    cairo_rotate(cr, i * M_PI);
    // Each half is built in a space rotated by 0 or pi. It draws the lower arc and its arrowhead,
    // and is outlined and filled before the next half is rotated.
    cairo_arc(cr, 0, 0, 32, 0.15 * M_PI, 0.85 * M_PI);
    icStroke(cr, 10);
    cairo_move_to(cr, -44, 18);
    cairo_line_to(cr, -30, 42);
    cairo_line_to(cr, -16, 16);
    cairo_close_path(cr);
    icFill(cr);
    cairo_restore(cr);
  }
}

static void symDisk(cairo_t* cr) {
  artRoundRectPath(cr, 26, 26, 76, 76, 10);
  icFill(cr, artHex(0x5b7bd6));
  cairo_rectangle(cr, 40, 26, 44, 26);
  artSet(cr, ART_WHITE);
  cairo_fill(cr);
  cairo_rectangle(cr, 38, 68, 52, 30);
  artSet(cr, artHex(0xdde6f0));
  cairo_fill(cr);
}

static void symMonitor(cairo_t* cr) {
  artRoundRectPath(cr, 18, 26, 92, 62, 8);
  icFill(cr, artHex(0x3a4352));
  cairo_rectangle(cr, 26, 34, 76, 46);
  artSet(cr, ART_AQUA);
  cairo_fill(cr);
  artRoundRectPath(cr, 46, 94, 36, 10, 4);
  icFill(cr);
}

static void symBolt(cairo_t* cr) {
  cairo_move_to(cr, 72, 16);
  cairo_line_to(cr, 36, 70);
  cairo_line_to(cr, 62, 70);
  cairo_line_to(cr, 54, 112);
  cairo_line_to(cr, 94, 54);
  cairo_line_to(cr, 68, 54);
  cairo_close_path(cr);
  icFill(cr, ART_LEMON);
}

static void symDrop(cairo_t* cr, artColour c) {
  artDropPath(cr, 64, 74, 30);
  icFill(cr, c);
  artGlint(cr, 54, 66, 8);
}

static void symGrid(cairo_t* cr) {
  for (int y = 0; y < 3; y++)
    for (int x = 0; x < 3; x++) artRoundRectPath(cr, 26 + x * 27, 26 + y * 27, 22, 22, 5);
  icFill(cr);
}

static void symBook(cairo_t* cr) {
  cairo_move_to(cr, 64, 36);
  cairo_curve_to(cr, 50, 26, 30, 26, 18, 32);
  cairo_line_to(cr, 18, 96);
  cairo_curve_to(cr, 30, 90, 50, 90, 64, 100);
  cairo_curve_to(cr, 78, 90, 98, 90, 110, 96);
  cairo_line_to(cr, 110, 32);
  cairo_curve_to(cr, 98, 26, 78, 26, 64, 36);
  cairo_close_path(cr);
  icFill(cr);
  cairo_move_to(cr, 64, 36);
  cairo_line_to(cr, 64, 98);
  cairo_set_line_width(cr, 3);
  artSet(cr, ART_TEAL);
  cairo_stroke(cr);
}

static void symFilm(cairo_t* cr) {
  artRoundRectPath(cr, 20, 44, 88, 60, 6);
  icFill(cr, artHex(0x3a4352));
  cairo_move_to(cr, 20, 40);
  cairo_line_to(cr, 102, 22);
  cairo_line_to(cr, 106, 36);
  cairo_line_to(cr, 24, 54);
  cairo_close_path(cr);
  icFill(cr);
  artText(cr, "1", 64, 86, 28, ART_WHITE);
}

static void symNews(cairo_t* cr) {
  artRoundRectPath(cr, 22, 26, 84, 76, 8);
  icFill(cr);
  cairo_rectangle(cr, 32, 36, 64, 14);
  artSet(cr, ART_CORAL);
  cairo_fill(cr);
  for (int i = 0; i < 3; i++) cairo_rectangle(cr, 32, 58 + i * 12, 64, 5);
  artSet(cr, ART_TEAL);
  cairo_fill(cr);
}

static void symBubble(cairo_t* cr, const char* t) {
  artRoundRectPath(cr, 18, 24, 92, 64, 20);
  cairo_move_to(cr, 40, 84);
  cairo_line_to(cr, 34, 106);
  cairo_line_to(cr, 60, 86);
  icFill(cr);
  artText(cr, t, 64, 68, 30, ART_TEAL);
}

static void symCart(cairo_t* cr) {
  cairo_move_to(cr, 14, 30);
  cairo_line_to(cr, 30, 30);
  cairo_line_to(cr, 42, 80);
  cairo_line_to(cr, 96, 80);
  cairo_line_to(cr, 106, 44);
  cairo_line_to(cr, 36, 44);
  icStroke(cr, 8);
  cairo_arc(cr, 48, 96, 9, 0, 2 * M_PI);
  cairo_arc(cr, 90, 96, 9, 0, 2 * M_PI);
  icFill(cr, ART_GOLD);
}

static void symBars(cairo_t* cr) {
  for (int i = 0; i < 3; i++) artRoundRectPath(cr, 26 + i * 28, 80 - i * 22, 20, 26 + i * 22, 4);
  icFill(cr, ART_MINT);
}

static void symFlag(cairo_t* cr) {
  artRoundRectPath(cr, 14, 26, 100, 76, 12);
  icFill(cr, ART_TEAL);
  cairo_rectangle(cr, 14, 52, 100, 24);
  artSet(cr, ART_GOLD);
  cairo_fill(cr);
  artStarPath(cr, 40, 64, 10, 4, 5, 0);
  artSet(cr, ART_WHITE);
  cairo_fill(cr);
}

static void symFeet(cairo_t* cr) {
  for (int i = 0; i < 2; i++) {
    // The second foot sits 40 right and 30 higher. Each foot gets three toe circles 24 above its
    // centre.
    double x = 44 + i * 40, y = 76 - i * 30;
    cairo_save(cr);
    cairo_translate(cr, x, y);
    cairo_scale(cr, 0.7, 1);
    cairo_arc(cr, 0, 0, 16, 0, 2 * M_PI);
    cairo_restore(cr);
    icFill(cr);
    for (int t = 0; t < 3; t++) {
      cairo_arc(cr, x - 8 + t * 8, y - 24, 4, 0, 2 * M_PI);
      icFill(cr);
    }
  }
}

static void symMic(cairo_t* cr) {
  artRoundRectPath(cr, 48, 18, 32, 58, 16);
  icFill(cr);
  // The holder arc sweeps under the capsule. It is stroked together with the stand and base lines
  // in one pass.
  cairo_arc(cr, 64, 56, 28, 0.05 * M_PI, 0.95 * M_PI);
  cairo_move_to(cr, 64, 84);
  cairo_line_to(cr, 64, 104);
  cairo_move_to(cr, 46, 106);
  cairo_line_to(cr, 82, 106);
  icStroke(cr, 6, ART_GOLD);
}

static void symAutosave(cairo_t* cr) {
  cairo_arc(cr, 64, 64, 34, 0.1 * M_PI, 1.7 * M_PI);
  icStroke(cr, 10, ART_AQUA);
  cairo_move_to(cr, 84, 24);
  cairo_line_to(cr, 104, 40);
  cairo_line_to(cr, 78, 48);
  cairo_close_path(cr);
  icFill(cr, ART_AQUA);
}

static void symSignal(cairo_t* cr) {
  cairo_arc(cr, 64, 92, 8, 0, 2 * M_PI);
  icFill(cr, ART_MINT);
  for (int i = 1; i <= 3; i++) {
    cairo_arc(cr, 64, 92, 8 + i * 18, 1.25 * M_PI, 1.75 * M_PI);
    icStroke(cr, 7, ART_MINT);
  }
}

static void symExit(cairo_t* cr) {
  artRoundRectPath(cr, 24, 22, 52, 84, 6);
  icFill(cr, artHex(0xa0643c));
  cairo_arc(cr, 64, 66, 4, 0, 2 * M_PI);
  artSet(cr, ART_GOLD);
  cairo_fill(cr);
  cairo_save(cr);
  cairo_translate(cr, 90, 64);
  cairo_rotate(cr, M_PI / 2);
  // Rotating by pi/2 in y-down space turns artArrowPath's upward arrow to point right, centred at
  // (90, 64).
  artArrowPath(cr, 0, 0, 44, 18);
  cairo_restore(cr);
  icFill(cr, ART_CORAL);
}

static void symHero(cairo_t* cr, double x, double y, double s) {
  cairo_save(cr);
  cairo_translate(cr, x, y);
  cairo_scale(cr, s, s);
  // The sprite comes from artDrawSprite, with its 28 and 0 arguments as they stand, placed at (x,
  // y) and scaled by s.
  artDrawSprite(cr, 28, 0);
  cairo_restore(cr);
}

// ---------------------------------------------------------------------------
// Disc buttons and effect sprites

static void icDisc(cairo_t* cr, bool on, artColour body = artHex(0x2b8197)) {
  // The disc is centred at (64, 62), and its soft shadow sits 8 lower. The lit look uses a gold
  // body with a white rim, and otherwise the given body has a gold rim.
  artShadow(cr, 64, 70, 56, 54, 0.35);
  cairo_arc(cr, 64, 62, 54, 0, 2 * M_PI);
  artFillBall(cr, on ? artShade(ART_GOLD, -0.05) : body, 64, 62, 54, 0);
  cairo_arc(cr, 64, 62, 54, 0, 2 * M_PI);
  cairo_set_line_width(cr, 6);
  artSet(cr, on ? ART_WHITE : ART_GOLD);
  cairo_stroke(cr);
  // This save is deliberately left open and must be matched by icDiscEnd. Until then, symbols
  // drawn in 128-square coordinates shrink to 72 percent about the disc centre. For example, (28,
  // 28) lands at (38.08, 36.08).
  cairo_save(cr);
  cairo_translate(cr, 64, 62);
  cairo_scale(cr, 0.72, 0.72);
  cairo_translate(cr, -64, -64);
}

static void icDiscEnd(cairo_t* cr) { cairo_restore(cr); }

static void fxRadial(cairo_t* cr, double r, double a0, double a1) {
  // The white radial has alpha a0 at the centre and a1 halfway out, falling to zero at radius r,
  // so the game's tint alone sets the colour.
  cairo_pattern_t* p = cairo_pattern_create_radial(64, 64, 0, 64, 64, r);
  cairo_pattern_add_color_stop_rgba(p, 0, 1, 1, 1, a0);
  cairo_pattern_add_color_stop_rgba(p, 0.5, 1, 1, 1, a1);
  cairo_pattern_add_color_stop_rgba(p, 1, 1, 1, 1, 0);
  cairo_set_source(cr, p);
  cairo_arc(cr, 64, 64, r, 0, 2 * M_PI);
  cairo_fill(cr);
  cairo_pattern_destroy(p);
}

// The size argument is ignored. Every picture is drawn in 128-unit design space, and the caller
// scales the context. A false result means the name is not an icon handled here.
bool artDrawIcon(cairo_t* cr, const char* rawName, double size) {
  (void)size;
  const std::string name = rawName;
  // in-level disc buttons ("_on" is the pressed or lit look)
  struct discRow {
    const char* name;
    bool on;
    void (*sym)(cairo_t*);
  };
  static const discRow DISCS[] = {
      {"pause", false, symPause},     {"pause_on", true, symPause},       {"retry", false, symRetry},
      {"retry_on", true, symRetry},   {"clue", false, symBulb},           {"clue_on", true, symBulb},
      {"rewind", false, symRewind},   {"rewind_on", true, symRewind},     {"skip1_off", false, symSkip},
      {"skip1_on", true, symSkip},    {"chapter_play_button", false, symPlay},
  };
  // Names are matched by a linear scan of the table. Each hit draws the disc, then the symbol in
  // the shrunken space, then undoes that space.
  for (const discRow& d : DISCS) {
    if (name == d.name) {
      icDisc(cr, d.on);
      d.sym(cr);
      icDiscEnd(cr);
      return true;
    }
  }
  if (name == "clue_cancel" || name == "clue_on_cancel" || name == "hint_cancel") {
    // Only clue_on_cancel uses the lit look, and hint_cancel shows the cross without the bulb.
    icDisc(cr, name == "clue_on_cancel", artHex(0x8a3a4a));
    if (name != "hint_cancel") symBulb(cr);
    symCross(cr);
    icDiscEnd(cr);
    return true;
  }
  if (name == "quit") {
    icDisc(cr, false, artHex(0x8a3a4a));
    symExit(cr);
    icDiscEnd(cr);
    return true;
  }
  if (name == "boilerplate") {
    // A soft dark plate behind the level results: it fades out at every edge,
    // so lines wider than the plate still read as one block.
    cairo_save(cr);
    cairo_translate(cr, 64, 64);
    cairo_scale(cr, 1.0, 0.8);
    cairo_pattern_t* plate = cairo_pattern_create_radial(0, 0, 0, 0, 0, 64);
    cairo_pattern_add_color_stop_rgba(plate, 0.0, 0.04, 0.12, 0.18, 0.7);
    cairo_pattern_add_color_stop_rgba(plate, 0.6, 0.04, 0.12, 0.18, 0.55);
    cairo_pattern_add_color_stop_rgba(plate, 1.0, 0.04, 0.12, 0.18, 0.0);
    cairo_set_source(cr, plate);
    // cairo_paint covers the whole surface. Past the ellipse, which is 64 wide and 51.2 tall, the
    // last stop's zero alpha is padded outward, so the corners stay clear.
    cairo_paint(cr);
    cairo_pattern_destroy(plate);
    cairo_restore(cr);
    return true;
  }
  // level marks
  if (name == "tick") { symTick(cr); return true; }
  if (name == "tick_challenges") { symTick(cr, ART_AQUA); return true; }
  if (name == "tickplus" || name == "tickplus_challenges") {
    symTick(cr, name == "tickplus" ? ART_GOLD : ART_AQUA);
    // A small star is added in the top-right corner over the tick.
    artStarPath(cr, 96, 30, 20, 9, 5, 0);
    icFill(cr, ART_GOLD);
    return true;
  }
  if (name == "ticklocked_challenges") { symPadlock(cr, false); return true; }
  if (name == "tick_available") {
    cairo_arc(cr, 64, 64, 30, 0, 2 * M_PI);
    icStroke(cr, 8, ART_GOLD);
    return true;
  }
  if (name == "hint_token") { symCoin(cr, 64, 64, 46); return true; }
  if (name == "award" || name == "award_none") { symTrophy(cr, name == "award_none"); return true; }
  if (name == "hero_drop_down" || name == "hero_drop_down_grey") {
    symDrop(cr, name == "hero_drop_down" ? ART_AQUA : artHex(0x9aa3b0));
    return true;
  }
  if (name == "hint_arrow") {
    artArrowPath(cr, 64, 64, 104, 40);
    icFill(cr, ART_GOLD);
    return true;
  }
  if (name == "hint_box") {
    artRoundRectPath(cr, 10, 10, 108, 108, 18);
    cairo_set_line_width(cr, 10);
    artSet(cr, ART_GOLD);
    cairo_stroke(cr);
    return true;
  }
  // effects: white so the game tints them
  if (name == "circle") {
    cairo_arc(cr, 64, 64, 58, 0, 2 * M_PI);
    cairo_set_line_width(cr, 6);
    cairo_set_source_rgba(cr, 1, 1, 1, 1);
    cairo_stroke(cr);
    return true;
  }
  if (name == "glow" || name == "dust") { fxRadial(cr, 62, 1, name == "glow" ? 0.45 : 0.2); return true; }
  if (name == "orb_glow") {
    fxRadial(cr, 62, 0.9, 0.35);
    cairo_arc(cr, 64, 64, 40, 0, 2 * M_PI);
    cairo_set_line_width(cr, 4);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.5);
    cairo_stroke(cr);
    return true;
  }
  if (name == "smoke") {
    for (int i = 0; i < 7; i++) {
      // The fixed noise seeds place seven puffs between 40 and 88 on each axis, with radii from 28
      // to 42, and they come out the same on every run.
      double x = 40 + artNoise(i, 1) * 48, y = 40 + artNoise(i, 2) * 48;
      artGlow(cr, x, y, 28 + artNoise(i, 3) * 14, artAlpha(ART_WHITE, 0.45));
    }
    return true;
  }
  if (name == "camsplash" || name == "camsplash_alpha") {
    // A bead of rain sitting on the lens: round-topped and heavier below, as
    // water hangs on glass, never the pointed drop the player collects.
    cairo_move_to(cr, 64, 34);
    cairo_curve_to(cr, 90, 34, 100, 62, 98, 82);
    cairo_curve_to(cr, 96, 100, 82, 106, 64, 106);
    cairo_curve_to(cr, 46, 106, 32, 100, 30, 82);
    cairo_curve_to(cr, 28, 62, 38, 34, 64, 34);
    cairo_close_path(cr);
    cairo_pattern_t* p = cairo_pattern_create_radial(52, 64, 2, 64, 72, 46);
    cairo_pattern_add_color_stop_rgba(p, 0, 1, 1, 1, 1);
    // The plain splash fades to 15 percent at the rim, while the alpha variant stays at 90
    // percent.
    cairo_pattern_add_color_stop_rgba(p, 1, 1, 1, 1, name == "camsplash" ? 0.15 : 0.9);
    cairo_set_source(cr, p);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
    return true;
  }
  if (name == "fingerprint_alpha") {
    for (int i = 0; i < 9; i++) {
      cairo_save(cr);
      cairo_translate(cr, 64, 64);
      cairo_scale(cr, 1, 1.3);
      // Ring i has radius 8 + 5.5 * i, up to 52. Its start angle grows by 0.2 and its end shrinks
      // by 0.1 per ring, so the gaps drift round. The line width is set after restore so it is not
      // stretched.
      cairo_arc(cr, 0, 0, 8 + i * 5.5, 0.1 * M_PI + i * 0.2, 1.9 * M_PI - i * 0.1);
      cairo_restore(cr);
      cairo_set_line_width(cr, 3);
      cairo_set_source_rgba(cr, 1, 1, 1, 0.85);
      cairo_stroke(cr);
    }
    return true;
  }
  if (name == "god_ray") {
    cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, 0, 128);
    cairo_pattern_add_color_stop_rgba(p, 0, 1, 1, 1, 0.9);
    cairo_pattern_add_color_stop_rgba(p, 1, 1, 1, 1, 0);
    cairo_pattern_t* q = cairo_pattern_create_linear(0, 0, 128, 0);
    cairo_pattern_add_color_stop_rgba(q, 0, 0, 0, 0, 0);
    cairo_pattern_add_color_stop_rgba(q, 0.5, 0, 0, 0, 1);
    cairo_pattern_add_color_stop_rgba(q, 1, 0, 0, 0, 0);
    cairo_set_source(cr, p);
    // The vertical white fade is painted through a horizontal mask that is opaque only down the
    // middle, so the ray fades both downward and toward its sides.
    cairo_mask(cr, q);
    cairo_pattern_destroy(p);
    cairo_pattern_destroy(q);
    return true;
  }
  if (name == "ice_shard_2" || name == "shard_mask_2" || name == "padlock_shard") {
    cairo_move_to(cr, 30, 20);
    cairo_line_to(cr, 98, 40);
    cairo_line_to(cr, 84, 108);
    cairo_line_to(cr, 24, 86);
    cairo_close_path(cr);
    // The mask variant is solid white with no shading or highlight.
    if (name == "shard_mask_2") {
      cairo_set_source_rgba(cr, 1, 1, 1, 1);
      cairo_fill(cr);
    } else {
      artFillShaded(cr, name == "padlock_shard" ? ART_GOLD : ART_ICE, 20, 108, 3);
      cairo_move_to(cr, 40, 34);
      cairo_line_to(cr, 80, 48);
      cairo_set_line_width(cr, 5);
      cairo_set_source_rgba(cr, 1, 1, 1, 0.7);
      cairo_stroke(cr);
    }
    return true;
  }
  if (name == "glassshard_overlay" || name == "glassshard_side_overlay") {
    bool side = name == "glassshard_side_overlay";
    for (int i = 0; i < 3; i++) {
      cairo_move_to(cr, 10 + i * 30, side ? 0 : 118);
      cairo_line_to(cr, 50 + i * 30, side ? 128 : 10);
      // The three streaks narrow from 10 to 4 units and fade from 0.5 to 0.26 alpha. The side
      // variant runs from top to bottom instead of bottom to top.
      cairo_set_line_width(cr, 10 - i * 3);
      cairo_set_source_rgba(cr, 1, 1, 1, 0.5 - i * 0.12);
      cairo_stroke(cr);
    }
    return true;
  }
  if (name == "retry_glow") {
    // Twelve thin wedges, 30 degrees apart, reach from the centre to radius 62 and are filled in
    // one pass before the glow is laid over them.
    for (int i = 0; i < 12; i++) {
      cairo_save(cr);
      cairo_translate(cr, 64, 64);
      cairo_rotate(cr, i * M_PI / 6);
      cairo_move_to(cr, 0, 0);
      cairo_line_to(cr, -7, -62);
      cairo_line_to(cr, 7, -62);
      cairo_close_path(cr);
      cairo_restore(cr);
    }
    artSet(cr, artAlpha(ART_GOLD, 0.55));
    cairo_fill(cr);
    artGlow(cr, 64, 64, 50, artAlpha(ART_LEMON, 0.8));
    return true;
  }
  // interface pieces
  if (name == "language_flag_generic") { symFlag(cr); return true; }
  if (name == "system_icon_autosave") { symAutosave(cr); return true; }
  if (name == "system_icon_online") { symSignal(cr); return true; }
  if (name == "jewel_plinth" || name == "jewel_plinth_selection") {
    bool sel = name == "jewel_plinth_selection";
    if (sel) artGlow(cr, 64, 64, 64, artAlpha(ART_GOLD, 0.7));
    artRoundRectPath(cr, 14, 14, 100, 100, 18);
    artFillShaded(cr, artHex(0x173a4d, 0.9), 14, 114, 0);
    // The frame path is rebuilt because artFillShaded cleared it after the fill.
    artRoundRectPath(cr, 14, 14, 100, 100, 18);
    cairo_set_line_width(cr, sel ? 7 : 4);
    artSet(cr, sel ? artShade(ART_GOLD, 0.3) : artAlpha(ART_GOLD, 0.8));
    cairo_stroke(cr);
    return true;
  }
  if (name == "navigation_arrow_up" || name == "navigation_arrow_down") {
    // 128 x 64 texture: the design square is squashed to half height
    bool down = name == "navigation_arrow_down";
    // The y values are spread to 34..94 so the chevron still reads after the square is squashed to
    // half height.
    cairo_move_to(cr, 20, down ? 34 : 94);
    cairo_line_to(cr, 64, down ? 94 : 34);
    cairo_line_to(cr, 108, down ? 34 : 94);
    icStroke(cr, 18, ART_GOLD);
    return true;
  }
  if (name == "profile_active_kt") {
    cairo_arc(cr, 64, 64, 56, 0, 2 * M_PI);
    artFillBall(cr, ART_TEAL, 64, 64, 56, 0);
    cairo_arc(cr, 64, 64, 56, 0, 2 * M_PI);
    cairo_set_line_width(cr, 7);
    artSet(cr, ART_GOLD);
    cairo_stroke(cr);
    symHero(cr, 22, 20, 84);
    return true;
  }
  if (name == "kelvo_ingame_icon" || name == "kelvo2_ingame_icon") {
    artRoundRectPath(cr, 6, 6, 116, 116, 26);
    artFillShaded(cr, name == "kelvo_ingame_icon" ? ART_TEAL : artHex(0x6b58b8), 6, 122, 4);
    symHero(cr, 14, 22, 100);
    return true;
  }
  if (name.compare(0, 11, "logo_icons_") == 0) {
    // The length test keeps the suffix compare inside the string before checking for "_on".
    bool on = name.size() > 3 && name.compare(name.size() - 3, 3, "_on") == 0;
    cairo_arc(cr, 64, 64, 54, 0, 2 * M_PI);
    artFillBall(cr, on ? ART_GOLD : artHex(0x3a6fb0), 64, 64, 54, 4);
    // The symbol is chosen by substring: "maker" gives a star and "twitter" a speech bubble, while
    // any other name gets a person.
    if (name.find("maker") != std::string::npos) symStar(cr, ART_WHITE);
    else if (name.find("twitter") != std::string::npos) symBubble(cr, "...");
    else symPerson(cr, 64, 0.9, ART_WHITE);
    return true;
  }
  if (name == "icon_complete") {
    cairo_arc(cr, 64, 64, 56, 0, 2 * M_PI);
    artFillBall(cr, ART_MINT, 64, 64, 56, 4);
    symTick(cr, ART_WHITE);
    return true;
  }
  if (name == "icon_complete_mask") {
    cairo_arc(cr, 64, 64, 56, 0, 2 * M_PI);
    cairo_set_source_rgba(cr, 1, 1, 1, 1);
    cairo_fill(cr);
    return true;
  }
  // menu icons
  if (name.compare(0, 5, "icon_") != 0) return false;
  const std::string k = name.substr(5);
  if (k == "up" || k == "down") symArrow(cr, k == "down", ART_GOLD);
  else if (k == "achievement") symTrophy(cr, false);
  else if (k == "store") symCart(cr);
  else if (k == "summary") symLines(cr);
  else if (k == "jewel") symGem(cr, artHex(0xff7ab8));
  else if (k == "play") symPlay(cr);
  else if (k == "options") symGear(cr);
  else if (k == "progress") symBars(cr);
  else if (k == "about") symText(cr, "i", 64, ART_AQUA);
  else if (k == "removeads") {
    symText(cr, "AD", 36, ART_WHITE);
    symCross(cr);
  } else if (k == "quoin" || k == "coin3" || k == "coin4") {
    // n is 1 for quoin, 3 for coin3 and 4 for coin4.
    int n = k == "quoin" ? 1 : k == "coin3" ? 3 : 4;
    // The coins are drawn back to front, so coin 0 ends up on top. For n = 3 the centres are (78,
    // 68), (64, 64) and (50, 60) with radius 30, and a single coin sits at (64, 64) with radius
    // 42.
    for (int i = n - 1; i >= 0; i--) symCoin(cr, 64 + (i - (n - 1) / 2.0) * 14, 64 + i * 4 - (n - 1) * 2, n == 1 ? 42 : 30);
  } else if (k == "levelselect") symGrid(cr);
  else if (k == "rate") symStar(cr);
  else if (k == "hint") symBulb(cr);
  else if (k == "clue") symText(cr, "?", 76, ART_LEMON);
  else if (k == "pearl") {
    cairo_arc(cr, 64, 64, 36, 0, 2 * M_PI);
    icFill(cr, artHex(0xdff7ff));
    artGlint(cr, 52, 52, 10);
  } else if (k == "news") symNews(cr);
  else if (k == "makingof") symFilm(cr);
  else if (k == "language") symBubble(cr, "Aa");
  else if (k == "sound") symSpeaker(cr, true);
  else if (k == "tutorial") symBook(cr);
  else if (k == "music") symNote(cr);
  else if (k == "reset") symCircleArrows(cr);
  else if (k == "credits") symStar(cr, ART_WHITE);
  else if (k == "profile") symPerson(cr, 64, 1, ART_WHITE);
  else if (k == "friends") {
    // The smaller, greyer figure is drawn first so the front one overlaps it.
    symPerson(cr, 84, 0.8, artHex(0xcfd8e3));
    symPerson(cr, 50, 0.95, ART_WHITE);
  } else if (k == "moregames" || k == "othergames") symGamepad(cr, ART_PINK);
  else if (k == "controllergeneric" || k == "controllerdevice") symGamepad(cr, k == "controllergeneric" ? ART_WHITE : ART_AQUA);
  else if (k == "key") symKey(cr);
  else if (k == "global") symGlobe(cr);
  else if (k == "24h") symText(cr, "24h", 30, ART_LEMON);
  else if (k == "synctocloud") symCloud(cr);
  else if (k == "gameoptions") symSliders(cr);
  else if (k == "moves") symFeet(cr);
  else if (k == "voice") symMic(cr);
  else if (k == "cancel") symCross(cr);
  else if (k == "save") symDisk(cr);
  else if (k == "rewind") symRewind(cr);
  else if (k == "abilities") symBolt(cr);
  else if (k == "display") symMonitor(cr);
  else return false;
  return true;
}
