// kelvo-assets: the board's sprite atlases, laid out by the game's own sprite
// table. Every sprite is drawn into a unit square per cell (cellsWide x
// cellsHigh units) and keeps a small margin, because the game insets sprite
// UVs by one texel and filtering must not pull in a neighbour.
#include <cmath>
#include <vector>

#include "art.h"
#include "puzzle/rules/kelvoSprites.h"

// Outline width in sprite units, where one unit is one cell. Smaller parts pass a fraction of it
// (0.6 to 0.8) so their outlines stay thinner than the body's outline.
#define BOARD_LINE 0.035

// The three light colours share one order everywhere: 0 gold, 1 blue, 2 red. Lanterns, beams,
// targets and silhouettes take consecutive sprite numbers in that order, so a sprite's offset from
// its first number picks its colour.
static const artColour LIGHT_GOLD = {0.97, 0.84, 0.42, 1};
static const artColour LIGHT_BLUE = {0.43, 0.73, 0.94, 1};
static const artColour LIGHT_RED = {0.89, 0.39, 0.39, 1};

// Any index other than 0 or 1 gives red. Callers pass sprite minus the first sprite of its group,
// which is always 0 to 2.
static artColour boardLightColour(int i) { return i == 0 ? LIGHT_GOLD : i == 1 ? LIGHT_BLUE : LIGHT_RED; }

static artColour boardHsv(double h, double s, double v) {
  // fmod folds a hue of exactly 1.0 back to 0, so i stays within the six sectors 0 to 5 for the
  // hues passed here.
  h = std::fmod(h, 1.0) * 6;
  int i = (int)h;
  double f = h - i, p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
  // There is one case per sixth of the hue wheel. Sector 5 falls to the default.
  switch (i) {
    case 0: return {v, t, p, 1};
    case 1: return {q, v, p, 1};
    case 2: return {p, v, t, 1};
    case 3: return {p, q, v, 1};
    case 4: return {t, p, v, 1};
    default: return {v, p, q, 1};
  }
}

// ---------------------------------------------------------------------------
// Characters

static void boardHero(cairo_t* cr, bool gold, bool dim) {
  // Every piece is painted over what came before it. The shadow goes first so the body covers its
  // top. Sprites 28 to 31 map to plain, dim, gold, and dim gold.
  artShadow(cr, 0.5, 0.86, 0.3, 0.07);
  artColour body = gold ? artMix(ART_HERO, ART_GOLD, 0.25) : ART_HERO;
  // The glow is drawn before the body, so it shows only as a halo around it. A dim gold hero gets
  // no halo.
  if (gold && !dim) artGlow(cr, 0.5, 0.55, 0.48, artAlpha(ART_GOLD, 0.75));
  // A dim hero's body is mixed with a fixed colour through artMix at 0.55. The sprout gets the
  // same treatment at 0.6 a few lines below.
  if (dim) body = artMix(body, artHex(0x8a93a6), 0.55);
  // sprout on top
  cairo_move_to(cr, 0.5, 0.24);
  // The two curves form a closed leaf shape from the top of the head out to (0.66, 0.1).
  // artFillShaded then fills whatever path is current.
  cairo_curve_to(cr, 0.5, 0.17, 0.56, 0.1, 0.66, 0.1);
  cairo_curve_to(cr, 0.66, 0.18, 0.6, 0.23, 0.5, 0.24);
  // The shading runs from 0.1 to 0.24, which are the sprout's own top and bottom.
  artFillShaded(cr, dim ? artMix(ART_LEAF, artHex(0x8a93a6), 0.6) : ART_LEAF, 0.1, 0.24, BOARD_LINE * 0.7);
  // The scale squashes the circle to an ellipse that is 0.92 as tall as it is wide. Cairo fixes
  // the path's points when they are added, so restoring the transform keeps the squashed shape.
  // The outline that follows is then stroked at its normal width, not squashed.
  cairo_save(cr);
  cairo_translate(cr, 0.5, 0.55);
  cairo_scale(cr, 1.0, 0.92);
  cairo_arc(cr, 0, 0, 0.33, 0, 2 * M_PI);
  cairo_restore(cr);
  // The lighting is centred on the unsquashed circle, radius 0.33, even though the path is the
  // ellipse.
  artFillBall(cr, body, 0.5, 0.55, 0.33, BOARD_LINE);
  // A dim hero has closed eyes. Each is an arc from 0.15π to 0.85π, which in cairo's downward y is
  // the lower half of a circle. Each arc is stroked on its own before the next one begins.
  if (dim) {
    for (int s = -1; s <= 1; s += 2) {
      cairo_arc(cr, 0.5 + s * 0.1, 0.53, 0.05, 0.15 * M_PI, 0.85 * M_PI);
      cairo_set_line_width(cr, 0.025);
      artSet(cr, ART_INK);
      cairo_stroke(cr);
    }
  } else {
    artEyes(cr, 0.5, 0.52, 0.2, 0.07);
  }
  // Two translucent pink cheeks, mirrored 0.2 either side of the middle.
  for (int s = -1; s <= 1; s += 2) {
    cairo_arc(cr, 0.5 + s * 0.2, 0.64, 0.045, 0, 2 * M_PI);
    artSet(cr, artAlpha(ART_PINK, 0.55));
    cairo_fill(cr);
  }
  // The mouth is the lower arc of a small circle, so it reads as a smile.
  cairo_arc(cr, 0.5, 0.64, 0.05, 0.1 * M_PI, 0.9 * M_PI);
  cairo_set_line_width(cr, 0.022);
  artSet(cr, ART_INK);
  cairo_stroke(cr);
  // The glint sits upper left, matching the top lighting of every shaded fill.
  artGlint(cr, 0.37, 0.38, 0.06, 0.6);
  // The crown is drawn last so it overlaps the top of the head. The head reaches up to about 0.55
  // − 0.304 ≈ 0.25, and the crown's base is at 0.3.
  if (gold) {
    // a little crown
    cairo_move_to(cr, 0.33, 0.3);
    cairo_line_to(cr, 0.33, 0.17);
    cairo_line_to(cr, 0.415, 0.24);
    cairo_line_to(cr, 0.5, 0.13);
    cairo_line_to(cr, 0.585, 0.24);
    cairo_line_to(cr, 0.67, 0.17);
    cairo_line_to(cr, 0.67, 0.3);
    cairo_close_path(cr);
    artFillShaded(cr, ART_GOLD, 0.13, 0.3, BOARD_LINE * 0.7);
  }
}

// The outline runs up the left side and over the top as a half circle from π to 2π. It then comes
// down the right side and back along four scallops, each 0.15 wide, to the start. Example: the
// scallops start at x0 = 0.8, 0.65, 0.5 and 0.35. The last one ends at 0.2, where close_path meets
// the start point.
static void boardGhost(cairo_t* cr, artColour c, bool gold) {
  artShadow(cr, 0.5, 0.88, 0.26, 0.06, 0.2);
  cairo_move_to(cr, 0.2, 0.82);
  cairo_line_to(cr, 0.2, 0.48);
  cairo_arc(cr, 0.5, 0.48, 0.3, M_PI, 2 * M_PI);
  cairo_line_to(cr, 0.8, 0.82);
  for (int i = 0; i < 4; i++) {
    double x0 = 0.8 - i * 0.15;
    // Each scallop is two curves: up to 0.74, back down to 0.8, down to 0.86, and up to the hem
    // line at 0.82.
    cairo_curve_to(cr, x0 - 0.03, 0.74, x0 - 0.07, 0.74, x0 - 0.075, 0.8);
    cairo_curve_to(cr, x0 - 0.08, 0.86, x0 - 0.12, 0.86, x0 - 0.15, 0.82);
  }
  cairo_close_path(cr);
  // The shading spans 0.18 to 0.86. That is the top of the arc (0.48 − 0.3) down to the lowest
  // point of the scallops.
  artFillShaded(cr, c, 0.18, 0.86, BOARD_LINE);
  artEyes(cr, 0.5, 0.47, 0.2, 0.075);
  // The mouth is a unit circle scaled to 0.06 by 0.045 and filled after the restore, as with the
  // hero's body.
  cairo_save(cr);
  cairo_translate(cr, 0.5, 0.66);
  cairo_scale(cr, 0.06, 0.045);
  cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
  cairo_restore(cr);
  artSet(cr, ART_INK);
  cairo_fill(cr);
  artGlint(cr, 0.33, 0.32, 0.05, 0.5);
  // A gold ghost carries a gold coin at its lower right. The coin is a lit ball with a paler
  // five-point star on the same centre.
  if (gold) {
    cairo_arc(cr, 0.72, 0.66, 0.12, 0, 2 * M_PI);
    artFillBall(cr, ART_GOLD, 0.72, 0.66, 0.12, BOARD_LINE * 0.8);
    artStarPath(cr, 0.72, 0.66, 0.07, 0.03, 5, 0);
    artSet(cr, artShade(ART_GOLD, 0.5));
    cairo_fill(cr);
  }
}

static void boardImp(cairo_t* cr) {
  // the red wanderer: a spiky-browed blob with horns that never moves
  artShadow(cr, 0.5, 0.86, 0.28, 0.06);
  // The horns are mirrored by s. They are filled before the body so the head covers their roots.
  for (int s = -1; s <= 1; s += 2) {
    cairo_move_to(cr, 0.5 + s * 0.12, 0.3);
    cairo_line_to(cr, 0.5 + s * 0.26, 0.12);
    cairo_line_to(cr, 0.5 + s * 0.24, 0.34);
    cairo_close_path(cr);
    artFillShaded(cr, artShade(ART_CORAL, -0.3), 0.12, 0.34, BOARD_LINE * 0.7);
  }
  cairo_arc(cr, 0.5, 0.56, 0.3, 0, 2 * M_PI);
  artFillBall(cr, ART_CORAL, 0.5, 0.56, 0.3, BOARD_LINE);
  // This is the one character drawn with angry eyes.
  artEyes(cr, 0.5, 0.54, 0.2, 0.07, true);
  // The round cap stays set only until boardCell restores the context after the sprite.
  cairo_move_to(cr, 0.4, 0.7);
  cairo_line_to(cr, 0.6, 0.7);
  cairo_set_line_width(cr, 0.03);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  artSet(cr, ART_INK);
  cairo_stroke(cr);
}

static void boardSilhouette(cairo_t* cr, int kind) {
  // looks in the dark: a dark body whose eyes carry its light
  artColour eye = kind == 0 ? LIGHT_GOLD : kind == 1 ? LIGHT_BLUE : LIGHT_RED;
  cairo_arc(cr, 0.5, 0.55, 0.33, 0, 2 * M_PI);
  // The body is a dark ball, so the only bright parts are the eyes.
  artFillBall(cr, artHex(0x1b2433), 0.5, 0.55, 0.33, BOARD_LINE);
  for (int s = -1; s <= 1; s += 2) {
    // For each eye, a soft glow in the light's colour is drawn first, then a paler solid pupil
    // over it.
    artGlow(cr, 0.5 + s * 0.1, 0.52, 0.12, artAlpha(eye, 0.8));
    cairo_arc(cr, 0.5 + s * 0.1, 0.52, 0.05, 0, 2 * M_PI);
    artSet(cr, artShade(eye, 0.5));
    cairo_fill(cr);
  }
}

// ---------------------------------------------------------------------------
// Tiles and objects

static void boardDrop(cairo_t* cr) {
  artShadow(cr, 0.5, 0.84, 0.2, 0.05);
  // The drop path is given radius 0.22. The ball fill is lit as a sphere of radius 0.26 about the
  // same centre.
  artDropPath(cr, 0.5, 0.6, 0.22);
  artFillBall(cr, ART_AQUA, 0.5, 0.6, 0.26, BOARD_LINE);
  artGlint(cr, 0.42, 0.52, 0.06);
  // A small second highlight at the lower right, in plain translucent white.
  cairo_arc(cr, 0.58, 0.68, 0.025, 0, 2 * M_PI);
  cairo_set_source_rgba(cr, 1, 1, 1, 0.7);
  cairo_fill(cr);
}

// Draws n spikes evenly across x0 to x1, each rising from base to tip. Each spike is 0.9 of its
// slot wide, leaving a tenth as a gap. Example: sprite 19 uses n = 3 across 0.12 to 0.88. The slot
// width is about 0.253, giving centres at about 0.247, 0.5 and 0.753.
static void boardSpikeRow(cairo_t* cr, double base, double tip, int n, double x0, double x1, artColour c) {
  double w = (x1 - x0) / n;
  for (int i = 0; i < n; i++) {
    double cx = x0 + w * (i + 0.5);
    cairo_move_to(cr, cx - w * 0.45, base);
    cairo_line_to(cr, cx, tip);
    cairo_line_to(cr, cx + w * 0.45, base);
    cairo_close_path(cr);
    // Each spike is filled and outlined at once. Shading from tip to base keeps the tip lighter.
    artFillShaded(cr, c, tip, base, BOARD_LINE * 0.8);
    // A white highlight runs up the spike's left face, from 20% of its height above the base to
    // 12% below the tip.
    cairo_move_to(cr, cx - w * 0.1, base - (base - tip) * 0.2);
    cairo_line_to(cr, cx, tip + (base - tip) * 0.12);
    cairo_set_line_width(cr, 0.02);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.6);
    cairo_stroke(cr);
  }
}

// A dark plate spanning x 0.1 to 0.9, which raised spikes stand on.
static void boardPlate(cairo_t* cr, double y0, double y1) {
  artBlock(cr, 0.1, y0, 0.8, y1 - y0, 0.07, artHex(0x4a5568), BOARD_LINE);
}

// An eight-point star with outer radius 0.42. The shading range 0.08 to 0.92 is the centre ± 0.42.
static void boardSpikeBlock(cairo_t* cr) {
  artShadow(cr, 0.5, 0.86, 0.34, 0.06);
  artStarPath(cr, 0.5, 0.5, 0.42, 0.2, 8, 0);
  artFillShaded(cr, ART_CORAL, 0.08, 0.92, BOARD_LINE);
  cairo_arc(cr, 0.5, 0.5, 0.16, 0, 2 * M_PI);
  artFillBall(cr, artHex(0x4a5568), 0.5, 0.5, 0.16, BOARD_LINE);
  artGlint(cr, 0.45, 0.44, 0.04, 0.7);
}

// With spike set, the rotator is a dark hub with one coral spike pointing up. Otherwise it is a
// teal hub with a white arrow. A gold ring marks both.
static void boardRotator(cairo_t* cr, bool spike) {
  artShadow(cr, 0.5, 0.84, 0.32, 0.06);
  cairo_arc(cr, 0.5, 0.52, 0.34, 0, 2 * M_PI);
  artFillBall(cr, spike ? artHex(0x4a5568) : ART_TEAL, 0.5, 0.52, 0.34, BOARD_LINE);
  cairo_arc(cr, 0.5, 0.52, 0.27, 0, 2 * M_PI);
  cairo_set_line_width(cr, 0.03);
  artSet(cr, artAlpha(ART_GOLD, 0.9));
  cairo_stroke(cr);
  if (spike) {
    cairo_move_to(cr, 0.36, 0.5);
    cairo_line_to(cr, 0.5, 0.08);
    cairo_line_to(cr, 0.64, 0.5);
    cairo_close_path(cr);
    // The spike runs from the hub's middle at 0.5 up to its tip at 0.08. The shading range follows
    // these two ends.
    artFillShaded(cr, ART_CORAL, 0.08, 0.5, BOARD_LINE);
  } else {
    // The arrow is centred on (0.5, 0.5) with length 0.46. The shading range 0.27 to 0.73 is 0.5 ±
    // 0.23, half the length.
    artArrowPath(cr, 0.5, 0.5, 0.46, 0.16);
    artFillShaded(cr, ART_WHITE, 0.27, 0.73, BOARD_LINE * 0.8);
  }
}

// A hatch in the floor seen from above, as the walls are: a stone frame round
// a square opening, closed by four wooden flaps hinged on its four sides.
// Open, the flaps lie folded back over the frame all round: the door lets a
// mover through from any side, once, and then its flaps shut, so the open
// door shows no way of its own (it looks the same turned a quarter). Shut,
// the four flaps meet over the opening, held by a gold boss.
static void boardDoorFrame(cairo_t* cr, double hole) {
  // The outer rounded square and the opening form one path with two sub-paths. One fill then
  // paints the frame and leaves the middle empty.
  artRoundRectPath(cr, 0.07, 0.07, 0.86, 0.86, 0.14);
  cairo_new_sub_path(cr);
  // The negative width traces this rectangle the opposite way round from a normal one, which lets
  // the fill skip the opening. Example: with hole 0.3 the x runs from 0.7 back to 0.3 and the y
  // from 0.3 to 0.7.
  cairo_rectangle(cr, 1 - hole, hole, 2 * hole - 1, 1 - 2 * hole);  // reversed: the opening
  // A radial gradient, lighter near the middle (radius 0.2) and darker towards the corners (0.62).
  // It gives the stone frame its depth.
  cairo_pattern_t* p = cairo_pattern_create_radial(0.5, 0.5, 0.2, 0.5, 0.5, 0.62);
  const artColour hi = artShade(ART_STONE, 0.18), lo = artShade(ART_STONE, -0.25);
  cairo_pattern_add_color_stop_rgb(p, 0, hi.r, hi.g, hi.b);
  cairo_pattern_add_color_stop_rgb(p, 1, lo.r, lo.g, lo.b);
  cairo_set_source(cr, p);
  // fill_preserve keeps the path, so the stroke outlines both the outer edge and the opening's
  // edge.
  cairo_fill_preserve(cr);
  cairo_pattern_destroy(p);
  cairo_set_line_width(cr, BOARD_LINE);
  artSet(cr, ART_INK);
  cairo_stroke(cr);
  // Four dark rivets: i % 2 picks x 0.17 or 0.83, and i / 2 picks y 0.17 or 0.83.
  for (int i = 0; i < 4; i++) {
    const double cx = i % 2 ? 0.83 : 0.17, cy = i / 2 ? 0.83 : 0.17;
    cairo_arc(cr, cx, cy, 0.03, 0, 2 * M_PI);
    artSet(cr, artShade(ART_STONE, -0.5));
    cairo_fill(cr);
  }
}

// One flap, drawn for the top side (the others turned about the middle):
// from its hinge at y0 to its far edge at y1, inner width w0 at the hinge and
// w1 at the far edge.
static void boardDoorFlap(cairo_t* cr, int side, double y0, double y1, double w0, double w1) {
  // The flap is drawn in the top-side frame, then turned by side quarter turns about the middle.
  // In cairo's downward y a positive angle turns clockwise, so sides 0 to 3 are top, right, bottom
  // and left.
  const artColour wood = artHex(0xa0643c), grain = artHex(0x5e3a22);
  cairo_save(cr);
  cairo_translate(cr, 0.5, 0.5);
  cairo_rotate(cr, side * M_PI / 2);
  cairo_translate(cr, -0.5, -0.5);
  // A trapezoid with width w0 on the hinge line and w1 on the far edge, both centred on x 0.5.
  // With w1 = 0 it closes to a triangle.
  cairo_move_to(cr, 0.5 - w0 / 2, y0);
  cairo_line_to(cr, 0.5 + w0 / 2, y0);
  cairo_line_to(cr, 0.5 + w1 / 2, y1);
  cairo_line_to(cr, 0.5 - w1 / 2, y1);
  cairo_close_path(cr);
  artSet(cr, wood);
  // The grain lines must stay inside the flap. fill_preserve keeps the flap's path so
  // clip_preserve can clip to it, inside a nested save that ends the clip afterwards.
  cairo_fill_preserve(cr);
  cairo_save(cr);
  cairo_clip_preserve(cr);
  cairo_new_path(cr);
  // planks along the hinge
  for (int i = 1; i < 3; i++) {
    const double y = y0 + (y1 - y0) * i / 3;
    cairo_move_to(cr, 0, y);
    cairo_line_to(cr, 1, y);
  }
  cairo_set_line_width(cr, 0.016);
  artSet(cr, grain);
  cairo_stroke(cr);
  cairo_restore(cr);
  cairo_set_line_width(cr, 0.02);
  artSet(cr, ART_INK);
  cairo_stroke(cr);
  // two iron hinges on the hinge line
  for (int s = -1; s <= 1; s += 2) {
    // Two hinge plates, each 0.07 by 0.04, centred on the hinge line at ±0.28·w0 from the middle.
    // With w0 = 0.52 they sit at about 0.354 and 0.646.
    cairo_rectangle(cr, 0.5 + s * w0 * 0.28 - 0.035, y0 - 0.02, 0.07, 0.04);
    artSet(cr, artHex(0x3b4250));
    cairo_fill(cr);
  }
  // The outer restore undoes this side's rotation, so the next side starts from the plain cell
  // again.
  cairo_restore(cr);
}

static void boardDoor(cairo_t* cr, bool closed) {
  // When shut, the four flaps run from the frame's inner edge at 0.24 to a point at the middle.
  // Each is a triangle, for example side 0 is (0.24, 0.24), (0.76, 0.24), (0.5, 0.5). The gold
  // boss covers the point where all four meet.
  if (closed) {
    boardDoorFrame(cr, 0.24);
    for (int side = 0; side < 4; side++) boardDoorFlap(cr, side, 0.24, 0.5, 0.52, 0.0);
    cairo_arc(cr, 0.5, 0.5, 0.075, 0, 2 * M_PI);
    artFillBall(cr, ART_GOLD, 0.5, 0.5, 0.075, BOARD_LINE * 0.7);
    return;
  }
  // the way through: the floor shows, darkened, in the opening
  cairo_rectangle(cr, 0.3, 0.3, 0.4, 0.4);
  artSet(cr, artAlpha(ART_NIGHT, 0.55));
  cairo_fill(cr);
  boardDoorFrame(cr, 0.3);
  // Each open flap runs outward from its hinge at 0.3 to 0.12 and widens from 0.4 to 0.56, so it
  // lies over the frame instead of across the opening.
  for (int side = 0; side < 4; side++) boardDoorFlap(cr, side, 0.3, 0.12, 0.4, 0.56);
}

// The first block is teal with a white disc, the second purple with a white diamond. glowOnly
// draws just a broad, pale rounded outline in the block's colour (sprites 166 and 167).
static void boardPairBlock(cairo_t* cr, bool second, bool glowOnly) {
  artColour c = second ? artHex(0xb07cff) : artHex(0x3fc1b0);
  if (glowOnly) {
    // The 0.08 stroke centred on this outline spreads 0.04 to each side of it.
    artRoundRectPath(cr, 0.1, 0.1, 0.8, 0.8, 0.16);
    cairo_set_line_width(cr, 0.08);
    artSet(cr, artAlpha(artShade(c, 0.6), 0.9));
    cairo_stroke(cr);
    return;
  }
  artShadow(cr, 0.5, 0.87, 0.38, 0.06);
  artBlock(cr, 0.12, 0.12, 0.76, 0.72, 0.14, c, BOARD_LINE);
  if (second) {
    cairo_move_to(cr, 0.5, 0.27);
    cairo_line_to(cr, 0.66, 0.48);
    cairo_line_to(cr, 0.5, 0.69);
    cairo_line_to(cr, 0.34, 0.48);
    cairo_close_path(cr);
  } else {
    cairo_arc(cr, 0.5, 0.48, 0.16, 0, 2 * M_PI);
  }
  artFillShaded(cr, ART_WHITE, 0.3, 0.7, BOARD_LINE * 0.7);
}

// Everything is drawn about a translated origin, so the portal is built around (0, 0). The restore
// at the end returns the context to the cell's frame.
static void boardPortal(cairo_t* cr, artColour c) {
  cairo_save(cr);
  cairo_translate(cr, 0.5, 0.5);
  artGlow(cr, 0, 0, 0.46, artAlpha(c, 0.6));
  cairo_arc(cr, 0, 0, 0.36, 0, 2 * M_PI);
  // The radial fill goes from a dark core at the middle to the base colour at 70% of the radius,
  // then to a lighter rim at 0.36.
  cairo_pattern_t* p = cairo_pattern_create_radial(0, 0, 0.02, 0, 0, 0.36);
  artColour inner = artShade(c, -0.7), outer = artShade(c, 0.2);
  cairo_pattern_add_color_stop_rgba(p, 0, inner.r, inner.g, inner.b, 1);
  cairo_pattern_add_color_stop_rgba(p, 0.7, c.r, c.g, c.b, 1);
  cairo_pattern_add_color_stop_rgba(p, 1, outer.r, outer.g, outer.b, 1);
  cairo_set_source(cr, p);
  cairo_fill(cr);
  cairo_pattern_destroy(p);
  // swirl arms
  for (int arm = 0; arm < 3; arm++) {
    cairo_save(cr);
    cairo_rotate(cr, arm * 2 * M_PI / 3);
    cairo_move_to(cr, 0.02, 0);
    for (int i = 1; i <= 20; i++) {
      // Each arm has 20 steps, with the radius growing from 0.02 to 0.32 while the angle grows to
      // 3.2 radians. Example: at i = 10, t = 0.5, giving r = 0.17 and an angle of 1.6.
      double t = i / 20.0;
      double r = 0.02 + t * 0.3, a = t * 3.2;
      cairo_line_to(cr, r * std::cos(a), r * std::sin(a));
    }
    cairo_set_line_width(cr, 0.04);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.55);
    cairo_stroke(cr);
    cairo_restore(cr);
  }
  cairo_arc(cr, 0, 0, 0.36, 0, 2 * M_PI);
  cairo_set_line_width(cr, 0.05);
  artSet(cr, artShade(c, 0.5));
  cairo_stroke(cr);
  cairo_restore(cr);
}

// A translucent disc with a firmer rim and a short label centred on it. Callers pass "x", the
// digits "1" to "6", or "T1" to "T3".
static void boardMark(cairo_t* cr, const char* text, artColour c) {
  cairo_arc(cr, 0.5, 0.5, 0.22, 0, 2 * M_PI);
  artSet(cr, artAlpha(c, 0.35));
  cairo_fill_preserve(cr);
  cairo_set_line_width(cr, 0.03);
  artSet(cr, artAlpha(c, 0.8));
  cairo_stroke(cr);
  // 0.58 is the text baseline, a little below the disc's centre, so text of size 0.22 sits roughly
  // in the middle.
  artText(cr, text, 0.5, 0.58, 0.22, artAlpha(ART_WHITE, 0.9));
}

static void boardGoldPiece(cairo_t* cr) {
  artShadow(cr, 0.5, 0.84, 0.24, 0.05);
  cairo_arc(cr, 0.5, 0.5, 0.27, 0, 2 * M_PI);
  artFillBall(cr, ART_GOLD, 0.5, 0.5, 0.27, BOARD_LINE);
  // A darker ring just inside the coin's edge gives it a rim.
  cairo_arc(cr, 0.5, 0.5, 0.2, 0, 2 * M_PI);
  cairo_set_line_width(cr, 0.02);
  artSet(cr, artShade(ART_GOLD, -0.35));
  cairo_stroke(cr);
  artStarPath(cr, 0.5, 0.5, 0.14, 0.06, 5, 0);
  artFillShaded(cr, artShade(ART_GOLD, 0.45), 0.36, 0.64, 0.015);
  artGlint(cr, 0.4, 0.38, 0.05);
}

static void boardGoldBlock(cairo_t* cr) {
  artShadow(cr, 0.5, 0.88, 0.4, 0.05);
  artBlock(cr, 0.08, 0.08, 0.84, 0.8, 0.1, artShade(ART_GOLD, -0.05), BOARD_LINE);
  // The keyhole is a circle plus a tapering slot. Both go into one path and are filled together in
  // a single dark colour.
  cairo_arc(cr, 0.5, 0.42, 0.08, 0, 2 * M_PI);
  cairo_move_to(cr, 0.46, 0.45);
  cairo_line_to(cr, 0.43, 0.66);
  cairo_line_to(cr, 0.57, 0.66);
  cairo_line_to(cr, 0.54, 0.45);
  artSet(cr, artShade(ART_GOLD, -0.65));
  cairo_fill(cr);
  // Four studs at x 0.2 or 0.8 and y 0.2 or 0.76. The lower pair sits higher because the block
  // ends at 0.88.
  for (int i = 0; i < 4; i++) {
    cairo_arc(cr, i % 2 ? 0.8 : 0.2, i / 2 ? 0.76 : 0.2, 0.03, 0, 2 * M_PI);
    artSet(cr, artShade(ART_GOLD, -0.4));
    cairo_fill(cr);
  }
}

static void boardPusher(cairo_t* cr) {
  artShadow(cr, 0.5, 0.88, 0.38, 0.05);
  artBlock(cr, 0.12, 0.36, 0.76, 0.5, 0.1, ART_STONE, BOARD_LINE);
  // The spikes rise from 0.38, just below the block's top edge at 0.36. Their bases are drawn over
  // the block, so no gap shows between them.
  boardSpikeRow(cr, 0.38, 0.06, 2, 0.2, 0.8, ART_CORAL);
  cairo_arc(cr, 0.5, 0.61, 0.08, 0, 2 * M_PI);
  artSet(cr, artShade(ART_STONE, -0.4));
  cairo_fill(cr);
}

// Raised, three spikes stand on the plate. Lowered, three dark ellipses centred at x 0.26, 0.5 and
// 0.74 show where they sank.
static void boardToggleSpike(cairo_t* cr, bool raised) {
  artShadow(cr, 0.5, 0.88, 0.38, 0.05);
  boardPlate(cr, 0.58, 0.88);
  if (raised) {
    boardSpikeRow(cr, 0.62, 0.12, 3, 0.14, 0.86, ART_CORAL);
  } else {
    for (int i = 0; i < 3; i++) {
      cairo_save(cr);
      cairo_translate(cr, 0.26 + i * 0.24, 0.7);
      cairo_scale(cr, 0.08, 0.04);
      cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
      cairo_restore(cr);
      artSet(cr, artShade(ART_CORAL, -0.5));
      cairo_fill(cr);
    }
  }
}

// Frosted at the rim and clear in the middle, so a hero frozen inside shows
// through with its face (the board draws it, a little smaller, under the ice).
static void boardIce(cairo_t* cr) {
  // The rounded square is both the shape to fill and, later, the outline to stroke. Nothing in the
  // steps between clears it.
  artRoundRectPath(cr, 0.07, 0.07, 0.86, 0.86, 0.12);
  // A diagonal gradient from pale at top left to bluer at bottom right becomes the source. The
  // mask below then decides how much of it shows.
  cairo_pattern_t* p = cairo_pattern_create_linear(0, 0.07, 0.9, 0.93);
  cairo_pattern_add_color_stop_rgba(p, 0, 0.93, 0.98, 1, 0.85);
  cairo_pattern_add_color_stop_rgba(p, 0.5, ART_ICE.r, ART_ICE.g, ART_ICE.b, 0.7);
  cairo_pattern_add_color_stop_rgba(p, 1, 0.6, 0.82, 0.95, 0.75);
  cairo_set_source(cr, p);
  cairo_save(cr);
  // While clipped to the square, the source is painted through a radial mask. The mask's alpha is
  // 0.22 inside radius 0.16, 0.45 partway out, and 1 at radius 0.5. The middle stays mostly clear
  // and the rim frosted.
  cairo_clip_preserve(cr);
  cairo_pattern_t* frost = cairo_pattern_create_radial(0.5, 0.5, 0.16, 0.5, 0.5, 0.5);
  cairo_pattern_add_color_stop_rgba(frost, 0, 0, 0, 0, 0.22);
  cairo_pattern_add_color_stop_rgba(frost, 0.55, 0, 0, 0, 0.45);
  cairo_pattern_add_color_stop_rgba(frost, 1, 0, 0, 0, 1);
  cairo_mask(cr, frost);
  cairo_pattern_destroy(frost);
  // The restore lifts the clip. The path is still the rounded square, so the stroke that follows
  // outlines it.
  cairo_restore(cr);
  cairo_pattern_destroy(p);
  cairo_set_line_width(cr, BOARD_LINE);
  cairo_set_source_rgba(cr, 0.35, 0.6, 0.8, 0.9);
  cairo_stroke(cr);
  // shine streaks across the upper corner, clear of a frozen face, and a crack
  cairo_move_to(cr, 0.17, 0.42);
  cairo_line_to(cr, 0.42, 0.17);
  cairo_move_to(cr, 0.2, 0.55);
  cairo_line_to(cr, 0.55, 0.2);
  cairo_set_line_width(cr, 0.05);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_source_rgba(cr, 1, 1, 1, 0.7);
  cairo_stroke(cr);
  cairo_move_to(cr, 0.62, 0.88);
  cairo_line_to(cr, 0.66, 0.72);
  cairo_line_to(cr, 0.58, 0.64);
  cairo_line_to(cr, 0.7, 0.52);
  cairo_set_line_width(cr, 0.018);
  cairo_set_source_rgba(cr, 1, 1, 1, 0.8);
  cairo_stroke(cr);
}

static void boardShell(cairo_t* cr) {
  // the glass case around a jewel still in its place
  cairo_move_to(cr, 0.5, 0.08);
  for (int i = 1; i <= 6; i++) {
    double a = -M_PI / 2 + i * M_PI / 3;
    cairo_line_to(cr, 0.5 + 0.42 * std::cos(a), 0.5 + 0.42 * std::sin(a));
  }
  cairo_close_path(cr);
  // The glass is a faint white-blue fill, so whatever lies under the case still shows.
  cairo_set_source_rgba(cr, 0.85, 0.95, 1, 0.28);
  cairo_fill_preserve(cr);
  cairo_set_line_width(cr, 0.05);
  artSet(cr, artAlpha(ART_GOLD, 0.95));
  cairo_stroke(cr);
  cairo_move_to(cr, 0.3, 0.3);
  cairo_line_to(cr, 0.42, 0.2);
  cairo_set_line_width(cr, 0.04);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_source_rgba(cr, 1, 1, 1, 0.8);
  cairo_stroke(cr);
}

// kind is sprite − 50, for sprites 50 to 57. Kinds 0 and 1 are the same pair of stones with stone
// and sand swapped. Kind 7 falls to the default star tile.
static void boardDecor(cairo_t* cr, int kind) {
  switch (kind) {
    case 0:
    case 1: {  // two small standing stones
      artShadow(cr, 0.5, 0.82, 0.3, 0.05);
      artBlock(cr, 0.22, 0.3, 0.24, 0.5, 0.1, kind ? ART_SAND : ART_STONE, BOARD_LINE);
      artBlock(cr, 0.52, 0.45, 0.24, 0.35, 0.1, kind ? ART_STONE : ART_SAND, BOARD_LINE);
      break;
    }
    case 2: {  // flower
      // Each petal gets its own path and its own ball fill centred on that petal, spaced a fifth
      // of a turn apart around the flower's middle.
      for (int i = 0; i < 5; i++) {
        double a = i * 2 * M_PI / 5;
        cairo_arc(cr, 0.5 + 0.16 * std::cos(a), 0.5 + 0.16 * std::sin(a), 0.12, 0, 2 * M_PI);
        artFillBall(cr, ART_PINK, 0.5 + 0.16 * std::cos(a), 0.5 + 0.16 * std::sin(a), 0.12, BOARD_LINE * 0.6);
      }
      cairo_arc(cr, 0.5, 0.5, 0.09, 0, 2 * M_PI);
      artFillBall(cr, ART_LEMON, 0.5, 0.5, 0.09, BOARD_LINE * 0.6);
      break;
    }
    case 3: {  // grass tuft
      // All five blades go into one path and are filled together, so one shading range from 0.25
      // to 0.8 runs over the whole tuft. Blade i leans by (i − 2) steps, so the middle blade
      // stands straight.
      for (int i = 0; i < 5; i++) {
        double x = 0.3 + i * 0.1;
        cairo_move_to(cr, x - 0.05, 0.8);
        cairo_curve_to(cr, x - 0.03, 0.5, x + (i - 2) * 0.05, 0.35, x + (i - 2) * 0.08, 0.25);
        cairo_curve_to(cr, x + 0.02, 0.45, x + 0.04, 0.6, x + 0.05, 0.8);
        cairo_close_path(cr);
      }
      artFillShaded(cr, ART_LEAF, 0.25, 0.8, BOARD_LINE * 0.6);
      break;
    }
    case 4: {  // pebbles
      // Each row is one pebble's centre x, centre y and radius.
      const double p[3][3] = {{0.35, 0.55, 0.13}, {0.62, 0.6, 0.1}, {0.5, 0.36, 0.08}};
      for (const auto& q : p) {
        cairo_arc(cr, q[0], q[1], q[2], 0, 2 * M_PI);
        artFillBall(cr, artHex(0x9aa3b0), q[0], q[1], q[2], BOARD_LINE * 0.6);
      }
      break;
    }
    case 5: {  // mushroom
      artShadow(cr, 0.5, 0.8, 0.2, 0.04);
      artRoundRectPath(cr, 0.43, 0.45, 0.14, 0.33, 0.05);
      artFillShaded(cr, artHex(0xf3ead8), 0.45, 0.78, BOARD_LINE * 0.6);
      // The cap is the upper half circle from π to 2π, closed across its flat base at 0.48. It is
      // drawn after the stem so it covers the stem's top.
      cairo_arc(cr, 0.5, 0.48, 0.24, M_PI, 2 * M_PI);
      cairo_close_path(cr);
      artFillShaded(cr, ART_CORAL, 0.24, 0.48, BOARD_LINE * 0.8);
      cairo_arc(cr, 0.42, 0.38, 0.04, 0, 2 * M_PI);
      cairo_arc(cr, 0.6, 0.36, 0.03, 0, 2 * M_PI);
      cairo_set_source_rgba(cr, 1, 1, 1, 0.9);
      cairo_fill(cr);
      break;
    }
    case 6: {  // shell
      // A fan from the bottom point (0.5, 0.78) along the upper half of an ellipse centred at
      // (0.5, 0.62), 0.3 wide and 0.4 tall. Its highest point is at 0.22.
      cairo_move_to(cr, 0.5, 0.78);
      for (int i = 0; i <= 8; i++) {
        double a = M_PI + i * M_PI / 8;
        cairo_line_to(cr, 0.5 + 0.3 * std::cos(a), 0.62 + 0.4 * std::sin(a));
      }
      cairo_close_path(cr);
      artFillShaded(cr, artHex(0xffd3c2), 0.22, 0.78, BOARD_LINE * 0.7);
      // Seven ribs run from near the bottom point to just inside the rim. The rim's end points, i
      // = 0 and i = 8, get no rib.
      for (int i = 1; i < 8; i++) {
        double a = M_PI + i * M_PI / 8;
        cairo_move_to(cr, 0.5, 0.76);
        cairo_line_to(cr, 0.5 + 0.27 * std::cos(a), 0.62 + 0.36 * std::sin(a));
      }
      cairo_set_line_width(cr, 0.015);
      artSet(cr, artHex(0xd08a7a));
      cairo_stroke(cr);
      break;
    }
    default: {  // star tile
      artRoundRectPath(cr, 0.18, 0.18, 0.64, 0.64, 0.1);
      artSet(cr, artAlpha(ART_TEAL, 0.7));
      cairo_fill(cr);
      artStarPath(cr, 0.5, 0.5, 0.24, 0.1, 5, 0);
      artFillShaded(cr, ART_LEMON, 0.26, 0.74, BOARD_LINE * 0.6);
      break;
    }
  }
}

static void boardCracks(cairo_t* cr, int level, bool mask) {
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  // Six cracks, each four points starting at the middle of the cell.
  const double lines[6][8] = {
      {0.5, 0.5, 0.3, 0.35, 0.22, 0.14, 0.1, 0.1},  {0.5, 0.5, 0.66, 0.34, 0.72, 0.18, 0.9, 0.12},
      {0.5, 0.5, 0.7, 0.62, 0.86, 0.7, 0.92, 0.9},   {0.5, 0.5, 0.36, 0.68, 0.24, 0.8, 0.1, 0.88},
      {0.5, 0.5, 0.52, 0.72, 0.46, 0.84, 0.5, 0.94}, {0.5, 0.5, 0.34, 0.5, 0.2, 0.42, 0.08, 0.5},
  };
  // Levels 0, 1 and 2 (sprites 58 to 60) show 2, 4 and 6 cracks. A mask (sprites 61 and 62) always
  // draws all six. Its stroke widens with level, 0.06 at level 0 and 0.10 at level 1.
  int n = mask ? 6 : 2 + level * 2;
  // The i < 6 check keeps a level above 2 from reading past the table.
  for (int i = 0; i < n && i < 6; i++) {
    cairo_move_to(cr, lines[i][0], lines[i][1]);
    for (int k = 1; k < 4; k++) cairo_line_to(cr, lines[i][k * 2], lines[i][k * 2 + 1]);
  }
  // A mask is drawn in opaque white only, so it carries the cracks' shape and no shading.
  if (mask) {
    cairo_set_line_width(cr, 0.06 + level * 0.04);
    cairo_set_source_rgba(cr, 1, 1, 1, 1);
    cairo_stroke(cr);
    return;
  }
  cairo_set_line_width(cr, 0.045);
  cairo_set_source_rgba(cr, 0.05, 0.08, 0.12, 0.75);
  // The same crack path is stroked twice, first a broad dark line and then a thin light line down
  // its middle, so each crack gets a bright edge.
  cairo_stroke_preserve(cr);
  cairo_set_line_width(cr, 0.015);
  cairo_set_source_rgba(cr, 1, 1, 1, 0.5);
  cairo_stroke(cr);
}

// Sprites 64, 66 and 68 are lit lanterns in the three light colours. Sprites 70 to 72 are the same
// unlit, and 73 is an unlit lantern in a fixed colour.
static void boardLantern(cairo_t* cr, artColour c, bool lit) {
  artShadow(cr, 0.5, 0.88, 0.26, 0.05);
  if (lit) artGlow(cr, 0.5, 0.5, 0.48, artAlpha(c, 0.9));
  // hanging ring and cap
  cairo_arc(cr, 0.5, 0.12, 0.05, 0, 2 * M_PI);
  cairo_set_line_width(cr, 0.025);
  artSet(cr, artHex(0x3b4250));
  cairo_stroke(cr);
  artBlock(cr, 0.3, 0.16, 0.4, 0.12, 0.05, artHex(0x3b4250), BOARD_LINE * 0.8);
  // glass body
  artRoundRectPath(cr, 0.33, 0.28, 0.34, 0.44, 0.1);
  // Unlit glass is the light colour darkened and mixed with a fixed dark colour, so the three
  // unlit lanterns stay told apart.
  artColour glass = lit ? c : artMix(artShade(c, -0.55), artHex(0x3a4352), 0.5);
  artFillShaded(cr, glass, 0.28, 0.72, BOARD_LINE);
  if (lit) {
    artGlow(cr, 0.5, 0.5, 0.13, artAlpha(ART_WHITE, 1));
  } else {
    // a cold wick
    cairo_move_to(cr, 0.5, 0.58);
    cairo_line_to(cr, 0.5, 0.47);
    cairo_set_line_width(cr, 0.03);
    artSet(cr, artHex(0x1b2433));
    cairo_stroke(cr);
  }
  // Two thin bars in one path, stroked together down the glass.
  for (int s = -1; s <= 1; s += 2) {
    cairo_move_to(cr, 0.5 + s * 0.09, 0.3);
    cairo_line_to(cr, 0.5 + s * 0.09, 0.7);
  }
  cairo_set_line_width(cr, 0.02);
  artSet(cr, artAlpha(artHex(0x3b4250), 0.7));
  cairo_stroke(cr);
  artBlock(cr, 0.28, 0.72, 0.44, 0.12, 0.05, artHex(0x3b4250), BOARD_LINE * 0.8);
}

// dir indexes the turn applied to an upward arrow. In cairo's downward y, 0, π, −π/2 and π/2 point
// it up, down, left and right. boardDarkEdge and boardPathMark use the same table.
static void boardArrowMark(cairo_t* cr, int dir, artColour c) {
  cairo_save(cr);
  cairo_translate(cr, 0.5, 0.5);
  const double angle[4] = {0, M_PI, -M_PI / 2, M_PI / 2};
  cairo_rotate(cr, angle[dir]);
  // The arrow is centred on the cell's middle with length 0.5. The fill is half transparent so the
  // tile under it shows.
  artArrowPath(cr, 0, 0, 0.5, 0.16);
  artSet(cr, artAlpha(c, 0.55));
  cairo_fill_preserve(cr);
  cairo_set_line_width(cr, 0.025);
  artSet(cr, artAlpha(artShade(c, -0.3), 0.8));
  cairo_stroke(cr);
  cairo_restore(cr);
}

// An armed bomb gets a coral halo behind it and a spark with a white glow at the fuse's end. The
// unarmed one has neither.
static void boardBomb(cairo_t* cr, bool armed) {
  artShadow(cr, 0.5, 0.86, 0.28, 0.05);
  if (armed) artGlow(cr, 0.5, 0.56, 0.46, artAlpha(ART_CORAL, 0.6));
  cairo_arc(cr, 0.5, 0.58, 0.28, 0, 2 * M_PI);
  artFillBall(cr, artHex(0x2c3445), 0.5, 0.58, 0.28, BOARD_LINE);
  artRoundRectPath(cr, 0.42, 0.24, 0.16, 0.1, 0.03);
  artFillShaded(cr, artHex(0x6b7385), 0.24, 0.34, BOARD_LINE * 0.6);
  cairo_move_to(cr, 0.5, 0.25);
  // The fuse curves from the cap at 0.25 up to (0.66, 0.1). The spark's star is centred at (0.67,
  // 0.1).
  cairo_curve_to(cr, 0.52, 0.15, 0.62, 0.18, 0.66, 0.1);
  cairo_set_line_width(cr, 0.03);
  artSet(cr, artHex(0xc9a36b));
  cairo_stroke(cr);
  if (armed) {
    artStarPath(cr, 0.67, 0.1, 0.09, 0.035, 6, 0);
    artSet(cr, ART_LEMON);
    cairo_fill(cr);
    artGlow(cr, 0.67, 0.1, 0.08, artAlpha(ART_WHITE, 0.9));
  }
  artGlint(cr, 0.4, 0.48, 0.06, 0.6);
}

// Sprites 83 and 84 are the switch off and on. Sprite 85 is only the white glow, placed on the
// lamp at (0.5, 0.36) so it lines up over an on switch.
static void boardSwitch(cairo_t* cr, bool on, bool glowOnly) {
  if (glowOnly) {
    artGlow(cr, 0.5, 0.36, 0.34, artAlpha(ART_WHITE, 0.9));
    return;
  }
  artShadow(cr, 0.5, 0.88, 0.38, 0.05);
  artBlock(cr, 0.1, 0.1, 0.8, 0.76, 0.12, artHex(0x5b6b7e), BOARD_LINE);
  // lamp
  cairo_arc(cr, 0.5, 0.36, 0.14, 0, 2 * M_PI);
  artFillBall(cr, on ? ART_LEMON : artHex(0x3a4352), 0.5, 0.36, 0.14, BOARD_LINE * 0.8);
  if (on) artGlow(cr, 0.5, 0.36, 0.12, artAlpha(ART_WHITE, 0.8));
  // lever slot and knob
  artRoundRectPath(cr, 0.28, 0.6, 0.44, 0.1, 0.05);
  artSet(cr, artHex(0x2a3140));
  cairo_fill(cr);
  // The knob slides to the right when on (mint) and to the left when off (coral).
  double kx = on ? 0.64 : 0.36;
  cairo_arc(cr, kx, 0.65, 0.08, 0, 2 * M_PI);
  artFillBall(cr, on ? ART_MINT : ART_CORAL, kx, 0.65, 0.08, BOARD_LINE * 0.7);
}

// A beam is drawn running down the cell and turned a quarter turn about the middle when
// horizontal. from and to are its ends along its length. Sprites 86 to 91 span the whole cell.
// Sprites 109 to 114 stop at the middle, 0.5, with a flare.
static void boardBeam(cairo_t* cr, artColour c, bool vertical, double from, double to, bool flare) {
  cairo_save(cr);
  if (!vertical) {
    cairo_translate(cr, 0.5, 0.5);
    cairo_rotate(cr, M_PI / 2);
    cairo_translate(cr, -0.5, -0.5);
  }
  // The gradient runs across the beam's width from x 0.3 to 0.7. It is clear at both edges, the
  // light's colour at 0.35 and 0.65, and white at the core.
  cairo_pattern_t* p = cairo_pattern_create_linear(0.3, 0, 0.7, 0);
  cairo_pattern_add_color_stop_rgba(p, 0, c.r, c.g, c.b, 0);
  cairo_pattern_add_color_stop_rgba(p, 0.35, c.r, c.g, c.b, 0.85);
  cairo_pattern_add_color_stop_rgba(p, 0.5, 1, 1, 1, 1);
  cairo_pattern_add_color_stop_rgba(p, 0.65, c.r, c.g, c.b, 0.85);
  cairo_pattern_add_color_stop_rgba(p, 1, c.r, c.g, c.b, 0);
  cairo_rectangle(cr, 0.3, from, 0.4, to - from);
  cairo_set_source(cr, p);
  cairo_fill(cr);
  cairo_pattern_destroy(p);
  if (flare) {
    // The flare is two glows at the beam's end: a wide one in the light's colour and a small white
    // one.
    artGlow(cr, 0.5, to, 0.3, artAlpha(c, 0.9));
    artGlow(cr, 0.5, to, 0.12, artAlpha(ART_WHITE, 1));
  }
  cairo_restore(cr);
}

// A kite shape: top point, right shoulder 0.2r above the centre, bottom point, left shoulder. The
// two strokes after the fill draw one line across the shoulders and one from top to bottom, as
// facets.
static void boardCrystalGem(cairo_t* cr, double cx, double cy, double r, artColour c) {
  cairo_move_to(cr, cx, cy - r);
  cairo_line_to(cr, cx + r * 0.75, cy - r * 0.2);
  cairo_line_to(cr, cx, cy + r);
  cairo_line_to(cr, cx - r * 0.75, cy - r * 0.2);
  cairo_close_path(cr);
  artFillShaded(cr, c, cy - r, cy + r, BOARD_LINE * 0.8);
  cairo_move_to(cr, cx - r * 0.75, cy - r * 0.2);
  cairo_line_to(cr, cx + r * 0.75, cy - r * 0.2);
  cairo_move_to(cr, cx, cy - r);
  cairo_line_to(cr, cx, cy + r);
  cairo_set_line_width(cr, 0.015);
  cairo_set_source_rgba(cr, 1, 1, 1, 0.55);
  cairo_stroke(cr);
}

static void boardLightTarget(cairo_t* cr, artColour c, bool block) {
  // The block form (sprites 95 to 97) sets the gem on a dark block. The other form (92 to 94) sets
  // it in a dark round socket with a ring in the light's colour.
  if (block) {
    artShadow(cr, 0.5, 0.88, 0.38, 0.05);
    artBlock(cr, 0.12, 0.12, 0.76, 0.72, 0.14, artHex(0x4a5568), BOARD_LINE);
    boardCrystalGem(cr, 0.5, 0.47, 0.24, c);
  } else {
    cairo_arc(cr, 0.5, 0.55, 0.32, 0, 2 * M_PI);
    artFillBall(cr, artHex(0x3b4250), 0.5, 0.55, 0.32, BOARD_LINE);
    cairo_arc(cr, 0.5, 0.55, 0.26, 0, 2 * M_PI);
    cairo_set_line_width(cr, 0.04);
    artSet(cr, c);
    cairo_stroke(cr);
    boardCrystalGem(cr, 0.5, 0.5, 0.2, c);
  }
}

// A dark gradient runs in from one edge of the cell, chosen by dir from the same table as the
// arrows. It is 0.9 opaque at the edge and clear 0.4 cells in, or 0.5 cells in for the second set
// (sprites 135 to 138).
static void boardDarkEdge(cairo_t* cr, int dir, bool second) {
  cairo_save(cr);
  cairo_translate(cr, 0.5, 0.5);
  const double angle[4] = {0, M_PI, -M_PI / 2, M_PI / 2};
  cairo_rotate(cr, angle[dir]);
  double depth = second ? 0.5 : 0.4;
  cairo_pattern_t* p = cairo_pattern_create_linear(0, -0.5, 0, -0.5 + depth);
  cairo_pattern_add_color_stop_rgba(p, 0, 0.02, 0.04, 0.08, 0.9);
  cairo_pattern_add_color_stop_rgba(p, 1, 0.02, 0.04, 0.08, 0);
  cairo_rectangle(cr, -0.5, -0.5, 1, depth);
  cairo_set_source(cr, p);
  cairo_fill(cr);
  cairo_pattern_destroy(p);
  cairo_restore(cr);
}

// Two chevrons pointing the way of dir, drawn in white only. The second form sits 0.22 further
// along the pointing direction. With off at 0.08 the chevrons sit at y −0.02 and 0.22. With off at
// −0.14 they sit at −0.24 and 0.0.
static void boardPathMark(cairo_t* cr, int dir, bool second) {
  cairo_save(cr);
  cairo_translate(cr, 0.5, 0.5);
  const double angle[4] = {0, M_PI, -M_PI / 2, M_PI / 2};
  cairo_rotate(cr, angle[dir]);
  double off = second ? -0.14 : 0.08;
  for (int i = 0; i < 2; i++) {
    double y = off + i * 0.24 - 0.1;
    cairo_move_to(cr, -0.16, y + 0.1);
    cairo_line_to(cr, 0, y - 0.05);
    cairo_line_to(cr, 0.16, y + 0.1);
  }
  cairo_set_line_width(cr, 0.08);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_set_source_rgba(cr, 1, 1, 1, 1);
  cairo_stroke(cr);
  cairo_restore(cr);
}

// kind is sprite − 169: 0 a wrapped candy, 1 a mint with a swirl, 2 a lemon star.
static void boardSweet(cairo_t* cr, int kind) {
  artShadow(cr, 0.5, 0.85, 0.28, 0.05);
  if (kind == 0) {  // wrapped candy
    // The two wrapper ends are filled before the candy's body, so the body covers where they join.
    for (int s = -1; s <= 1; s += 2) {
      cairo_move_to(cr, 0.5 + s * 0.2, 0.5);
      cairo_line_to(cr, 0.5 + s * 0.42, 0.32);
      cairo_line_to(cr, 0.5 + s * 0.38, 0.5);
      cairo_line_to(cr, 0.5 + s * 0.42, 0.68);
      cairo_close_path(cr);
      artFillShaded(cr, artShade(ART_PINK, -0.1), 0.32, 0.68, BOARD_LINE * 0.8);
    }
    cairo_arc(cr, 0.5, 0.5, 0.22, 0, 2 * M_PI);
    artFillBall(cr, ART_PINK, 0.5, 0.5, 0.22, BOARD_LINE);
    // Three slanted stripes are stroked in a clip just inside the body's edge (0.2 against 0.22),
    // so they stop short of the outline.
    for (int i = 0; i < 3; i++) {
      cairo_move_to(cr, 0.38 + i * 0.1, 0.32);
      cairo_line_to(cr, 0.32 + i * 0.1, 0.68);
    }
    cairo_save(cr);
    cairo_arc(cr, 0.5, 0.5, 0.2, 0, 2 * M_PI);
    cairo_clip(cr);
    cairo_set_line_width(cr, 0.04);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.6);
    cairo_stroke(cr);
    cairo_restore(cr);
  } else if (kind == 1) {  // round mint with a swirl
    cairo_arc(cr, 0.5, 0.5, 0.3, 0, 2 * M_PI);
    artFillBall(cr, ART_MINT, 0.5, 0.5, 0.3, BOARD_LINE);
    cairo_move_to(cr, 0.5, 0.5);
    // A spiral of 40 steps, two full turns (4π), growing from the middle to radius 0.24.
    for (int i = 1; i <= 40; i++) {
      double t = i / 40.0, a = t * 4 * M_PI, r = t * 0.24;
      cairo_line_to(cr, 0.5 + r * std::cos(a), 0.5 + r * std::sin(a));
    }
    cairo_set_line_width(cr, 0.04);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.75);
    cairo_stroke(cr);
  } else {  // lemon star drop
    artStarPath(cr, 0.5, 0.52, 0.36, 0.18, 5, 0);
    artFillShaded(cr, artShade(ART_LEMON, -0.05), 0.16, 0.88, BOARD_LINE);
    cairo_arc(cr, 0.5, 0.53, 0.1, 0, 2 * M_PI);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.5);
    cairo_fill(cr);
  }
  artGlint(cr, 0.4, 0.38, 0.05, 0.7);
}

// Drawn pointing right: a conveyor's angle is 0 for right, 90 for down.
static void boardConveyor(cairo_t* cr) {
  // The belt is drawn first, before any rotation. Only the markings below are turned.
  artRoundRectPath(cr, 0.06, 0.16, 0.88, 0.68, 0.12);
  artFillShaded(cr, artHex(0x3a4352), 0.16, 0.84, BOARD_LINE);
  cairo_save(cr);
  cairo_translate(cr, 0.5, 0.5);
  // The chevrons below are built pointing up. A quarter turn clockwise turns them to point right.
  // The same turn makes the four faint rungs, built at y 0.18, 0.40, 0.62 and 0.84, run across the
  // belt.
  cairo_rotate(cr, M_PI / 2);
  cairo_translate(cr, -0.5, -0.5);
  for (int i = 0; i < 4; i++) {
    cairo_move_to(cr, 0.22, 0.18 + i * 0.22);
    cairo_line_to(cr, 0.78, 0.18 + i * 0.22);
  }
  cairo_set_line_width(cr, 0.02);
  cairo_set_source_rgba(cr, 1, 1, 1, 0.15);
  cairo_stroke(cr);
  for (int i = 0; i < 2; i++) {
    double y = 0.38 + i * 0.28;
    cairo_move_to(cr, 0.32, y + 0.08);
    cairo_line_to(cr, 0.5, y - 0.1);
    cairo_line_to(cr, 0.68, y + 0.08);
  }
  cairo_set_line_width(cr, 0.07);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  artSet(cr, ART_GOLD);
  cairo_stroke(cr);
  cairo_restore(cr);
}

static void boardTutorialMark(cairo_t* cr) {
  // Two gold rings, at radius 0.2 (alpha 0.9) and 0.34 (alpha 0.5), around a white dot.
  for (int i = 0; i < 2; i++) {
    cairo_arc(cr, 0.5, 0.5, 0.2 + i * 0.14, 0, 2 * M_PI);
    cairo_set_line_width(cr, 0.05);
    artSet(cr, artAlpha(ART_GOLD, 0.9 - i * 0.4));
    cairo_stroke(cr);
  }
  cairo_arc(cr, 0.5, 0.5, 0.09, 0, 2 * M_PI);
  artSet(cr, ART_WHITE);
  cairo_fill(cr);
}

// ---------------------------------------------------------------------------
// Walls, jewels, dressing and the surround

static artColour boardWallColour(int frame) {
  // A frame picks a base colour with frame % 8. (frame / 8) % 3 − 1 then shades it by −0.12, 0 or
  // +0.12. Example: frame 13 takes entry 5 unshaded, and frame 17 takes entry 1 made lighter. The
  // 40 frames on sheet 1 thus run through five rows of eight bases.
  static const uint32_t hues[8] = {0x8a7b66, 0xc9b48a, 0x6f8a8a, 0x8d7fa6, 0xc49a8a, 0x7f9a6f, 0x6f7f9a, 0xb0906a};
  artColour c = artHex(hues[frame % 8]);
  return artShade(c, ((frame / 8) % 3 - 1) * 0.12);
}

// style is sprite − 14: 0 a carved block, 1 bricks, 2 cobbles. All of them take their colour from
// the frame.
static void boardWall(cairo_t* cr, int style, int frame) {
  artColour c = boardWallColour(frame);
  if (style == 0) {  // carved block
    artBlock(cr, 0.04, 0.04, 0.92, 0.92, 0.12, c, BOARD_LINE);
    artRoundRectPath(cr, 0.2, 0.2, 0.6, 0.56, 0.08);
    // The inner panel's shading runs from 0.76 up to 0.2, the reverse of a raised shape, so the
    // panel is lighter at the bottom and reads as sunk.
    artFillShaded(cr, artShade(c, -0.08), 0.76, 0.2, 0);
    for (int i = 0; i < 6; i++) {
      // Six specks placed by artNoise, keyed on the frame and the speck number. A frame always
      // gets the same specks, somewhere within 0.15 to 0.85.
      cairo_arc(cr, 0.15 + artNoise(frame, i) * 0.7, 0.15 + artNoise(frame, i, 1) * 0.7, 0.018, 0, 2 * M_PI);
      artSet(cr, artAlpha(artShade(c, -0.4), 0.6));
      cairo_fill(cr);
    }
  } else if (style == 1) {  // bricks
    artBlock(cr, 0.04, 0.04, 0.92, 0.92, 0.08, artShade(c, -0.35), BOARD_LINE);
    // Four rows of bricks 0.19 high on a 0.215 pitch, with odd rows shifted right by 0.2.
    for (int row = 0; row < 4; row++) {
      double y = 0.07 + row * 0.215;
      double shift = (row % 2) * 0.2;
      for (int k = -1; k < 3; k++) {
        // Bricks are 0.4 wide on a 0.43 pitch, cut to the inside of 0.07 to 0.93. Pieces narrower
        // than 0.05 are dropped. Example: in row 1, k = −1 gives −0.16 to 0.24, which is cut to
        // 0.07 to 0.24 and kept. In row 0, k = −1 gives 0.07 to 0.04, which is dropped.
        double x0 = 0.07 + k * 0.43 + shift, x1 = x0 + 0.4;
        x0 = std::max(x0, 0.07);
        x1 = std::min(x1, 0.93);
        if (x1 - x0 < 0.05) continue;
        artRoundRectPath(cr, x0, y, x1 - x0, 0.19, 0.04);
        // Each brick's shade varies by up to ±0.075, fixed by frame, row and k.
        artFillShaded(cr, artShade(c, (artNoise(frame, row, k + 5) - 0.5) * 0.15), y, y + 0.19, 0);
      }
    }
  } else {  // cobbles
    artBlock(cr, 0.04, 0.04, 0.92, 0.92, 0.14, artShade(c, -0.3), BOARD_LINE);
    // Each row is a cobble's centre x, centre y and radius. The small fifth cobble fills the gap
    // in the middle.
    const double stones[5][3] = {{0.3, 0.3, 0.17}, {0.7, 0.28, 0.15}, {0.28, 0.7, 0.15}, {0.68, 0.68, 0.18},
                                 {0.5, 0.5, 0.1}};
    for (int i = 0; i < 5; i++) {
      cairo_arc(cr, stones[i][0], stones[i][1], stones[i][2], 0, 2 * M_PI);
      // The cobble shade jitter, (noise − 0.4) × 0.2, ranges from −0.08 to +0.12, so cobbles lean
      // lighter.
      artFillBall(cr, artShade(c, (artNoise(frame, i, 9) - 0.4) * 0.2), stones[i][0], stones[i][1], stones[i][2],
                  0.02);
    }
  }
}

// The jewel's hues, one per stage's hero variant: sapphire and violet blues
// and one leaf green, each 45 degrees or more round the colour wheel from the
// three sweets (pink 330, mint 155, lemon 53) and clear of the aqua drops
// (192), so a jewel on a board of sweets never reads as one more sweet.
static const double BOARD_JEWEL_HUES[8] = {225, 103, 280, 245, 265, 232, 272, 252};

// frame % 8 picks the hue, and (frame / 8) % 4 picks the cut. Example: frame 9 takes the second
// hue, 103 degrees, with cut 1, a four-sided stone of radius 0.38. The hue is passed to boardHsv
// as a fraction of a turn.
static void boardJewel(cairo_t* cr, int frame) {
  artColour c = boardHsv(BOARD_JEWEL_HUES[frame % 8] / 360.0, 0.62, 0.96);
  int cut = (frame / 8) % 4;
  artGlow(cr, 0.5, 0.5, 0.46, artAlpha(c, 0.45));
  cairo_save(cr);
  cairo_translate(cr, 0.5, 0.52);
  // Cuts 0 to 3 have 8, 4, 6 and 5 sides. Only the four-sided cut is larger and left unsquashed.
  // The others are flattened to 0.95 of their height.
  int sides = cut == 0 ? 8 : cut == 1 ? 4 : cut == 2 ? 6 : 5;
  double r = cut == 1 ? 0.38 : 0.33;
  // new_path clears any current point. The first line_to then starts the polygon, since line_to
  // with no current point acts as a move_to.
  cairo_new_path(cr);
  for (int i = 0; i < sides; i++) {
    // The octagon is turned by π/8 so it has a flat top, not a point.
    double a = -M_PI / 2 + i * 2 * M_PI / sides + (cut == 0 ? M_PI / 8 : 0);
    cairo_line_to(cr, r * std::cos(a), r * std::sin(a) * (cut == 1 ? 1.0 : 0.95));
  }
  cairo_close_path(cr);
  // The shading runs from −r to r because the origin is now the stone's centre.
  artFillShaded(cr, c, -r, r, BOARD_LINE);
  cairo_new_path(cr);
  // The table facet repeats the outline's angles at 0.55 of the radius, without the squash.
  for (int i = 0; i < sides; i++) {
    double a = -M_PI / 2 + i * 2 * M_PI / sides + (cut == 0 ? M_PI / 8 : 0);
    cairo_line_to(cr, r * 0.55 * std::cos(a), r * 0.55 * std::sin(a));
  }
  cairo_close_path(cr);
  artSet(cr, artAlpha(artShade(c, 0.45), 0.9));
  cairo_fill_preserve(cr);
  cairo_set_line_width(cr, 0.015);
  cairo_set_source_rgba(cr, 1, 1, 1, 0.6);
  cairo_stroke(cr);
  // Spokes join each corner of the table to the matching outer corner.
  for (int i = 0; i < sides; i++) {
    double a = -M_PI / 2 + i * 2 * M_PI / sides + (cut == 0 ? M_PI / 8 : 0);
    cairo_move_to(cr, r * 0.55 * std::cos(a), r * 0.55 * std::sin(a));
    cairo_line_to(cr, r * std::cos(a), r * std::sin(a));
  }
  cairo_set_source_rgba(cr, 1, 1, 1, 0.4);
  cairo_stroke(cr);
  cairo_restore(cr);
  artGlint(cr, 0.4, 0.36, 0.06);
  // A small four-point sparkle at the upper right, outside the translated frame.
  artStarPath(cr, 0.7, 0.28, 0.07, 0.02, 4, 0);
  cairo_set_source_rgba(cr, 1, 1, 1, 0.9);
  cairo_fill(cr);
}

static void boardDressing(cairo_t* cr, int variant) {
  // overlay pieces laid over walls: vines along an edge, moss, blossoms and
  // sugar sprinkles, in the sweets' colours
  int kind = variant % 8;
  artColour tone = variant / 8 == 0 ? ART_LEAF : variant / 8 == 1 ? ART_PINK : variant / 8 == 2 ? ART_MINT : ART_LEMON;
  // Kinds 0 to 3 are a vine along one edge, turned kind quarter turns so each kind takes a
  // different side.
  if (kind < 4) {
    cairo_save(cr);
    cairo_translate(cr, 0.5, 0.5);
    cairo_rotate(cr, kind * M_PI / 2);
    cairo_move_to(cr, -0.5, -0.4);
    for (int i = 0; i <= 10; i++) {
      double x = -0.5 + i * 0.1;
      // The vine wobbles ±0.05 around y −0.4. Adding the variant to the sine's phase makes each
      // variant's vine wave differently.
      cairo_line_to(cr, x, -0.4 + 0.05 * std::sin(i * 1.7 + variant));
    }
    cairo_set_line_width(cr, 0.04);
    artSet(cr, artShade(ART_LEAF, -0.3));
    cairo_stroke(cr);
    // Four leaves are scaled circles, tilted alternately. Odd leaves are green and even leaves
    // take the tone.
    for (int i = 0; i < 4; i++) {
      double x = -0.36 + i * 0.24;
      cairo_save(cr);
      cairo_translate(cr, x, -0.34);
      cairo_rotate(cr, (i % 2 ? 0.6 : -0.6));
      cairo_scale(cr, 0.08, 0.045);
      cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
      cairo_restore(cr);
      artFillShaded(cr, i % 2 ? ART_LEAF : tone, -0.4, -0.28, 0.015);
    }
    cairo_restore(cr);
  } else if (kind == 4) {
    // Seven sprinkles with position and tilt from artNoise, keyed on the variant. Their colours
    // cycle pink, mint, lemon.
    for (int i = 0; i < 7; i++) {
      double x = 0.15 + artNoise(variant, i) * 0.7, y = 0.15 + artNoise(variant, i, 3) * 0.7;
      cairo_save(cr);
      cairo_translate(cr, x, y);
      cairo_rotate(cr, artNoise(variant, i, 7) * M_PI);
      artRoundRectPath(cr, -0.06, -0.018, 0.12, 0.036, 0.018);
      cairo_restore(cr);
      artSet(cr, i % 3 == 0 ? ART_PINK : i % 3 == 1 ? ART_MINT : ART_LEMON);
      cairo_fill(cr);
    }
  } else if (kind == 5) {
    // Three blossoms, each five overlapping discs filled together in the tone, with a white
    // centre. Their heights come from artNoise.
    for (int i = 0; i < 3; i++) {
      double x = 0.25 + i * 0.25, y = 0.3 + artNoise(variant, i) * 0.4;
      for (int k = 0; k < 5; k++) {
        double a = k * 2 * M_PI / 5;
        cairo_arc(cr, x + 0.05 * std::cos(a), y + 0.05 * std::sin(a), 0.04, 0, 2 * M_PI);
      }
      artSet(cr, tone);
      cairo_fill(cr);
      cairo_arc(cr, x, y, 0.025, 0, 2 * M_PI);
      artSet(cr, ART_WHITE);
      cairo_fill(cr);
    }
  } else if (kind == 6) {
    // A moss band along the bottom, with six half-circle bumps along its top edge, filled
    // together.
    artRoundRectPath(cr, 0.05, 0.62, 0.9, 0.3, 0.12);
    artFillShaded(cr, artAlpha(artShade(ART_LEAF, -0.15), 0.85), 0.62, 0.92, 0);
    for (int i = 0; i < 6; i++) {
      cairo_arc(cr, 0.12 + i * 0.15, 0.64, 0.06, M_PI, 2 * M_PI);
    }
    artSet(cr, artAlpha(ART_LEAF, 0.85));
    cairo_fill(cr);
  } else {
    // The sparkle's star is turned by variant × 0.3 so each variant sits at a different angle. The
    // glow is drawn over it.
    artStarPath(cr, 0.5, 0.5, 0.16, 0.05, 4, variant * 0.3);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.9);
    cairo_fill(cr);
    artGlow(cr, 0.5, 0.5, 0.3, artAlpha(tone, 0.6));
  }
}

// Border piece shapes: which sides of the cell the frame band runs along.
// Pieces 2-5 are outer corners, 6-9 inner corners, 10-13 the edges.
static void boardBorderPath(cairo_t* cr, int sprite, double band) {
  const double b = band;
  switch (sprite) {
    // An outer corner is a rounded square of side 2b with corner radius b, which makes a circle of
    // radius b centred on a cell corner. The cell clip leaves a quarter of it.
    case 2: artRoundRectPath(cr, 1 - b, 1 - b, b * 2, b * 2, b); break;  // botl: reaches into the board at bottom-right
    case 3: artRoundRectPath(cr, -b, 1 - b, b * 2, b * 2, b); break;
    case 4: artRoundRectPath(cr, 1 - b, -b, b * 2, b * 2, b); break;
    case 5: artRoundRectPath(cr, -b, -b, b * 2, b * 2, b); break;
    // This inner corner is the bottom band and the right band, plus a b-square where they overlap.
    // The overlapping parts wind the same way, so they are filled once.
    case 6: cairo_rectangle(cr, 1 - b, 1 - b, b, b); cairo_rectangle(cr, 0, 1 - b, 1, b); cairo_rectangle(cr, 1 - b, 0, b, 1); break;
    case 7: cairo_rectangle(cr, 0, 1 - b, 1, b); cairo_rectangle(cr, 0, 0, b, 1); break;
    case 8: cairo_rectangle(cr, 0, 0, 1, b); cairo_rectangle(cr, 1 - b, 0, b, 1); break;
    case 9: cairo_rectangle(cr, 0, 0, 1, b); cairo_rectangle(cr, 0, 0, b, 1); break;
    case 10: cairo_rectangle(cr, 0, 1 - b, 1, b); break;  // boho: top edge of the board, band at the cell's bottom
    case 11: cairo_rectangle(cr, 1 - b, 0, b, 1); break;  // bove: left edge
    case 12: cairo_rectangle(cr, 0, 0, 1, b); break;      // bohb: bottom edge
    default: cairo_rectangle(cr, 0, 0, b, 1); break;      // bovr: right edge
  }
}

// style −1 draws the piece's shape in plain white. Styles 0 and 1 draw it in colour. The jubix
// flag, from atlas ids 52 and 53, swaps in a second set of colours.
static void boardBorder(cairo_t* cr, int sprite, int style, bool jubix) {
  if (style < 0) {
    boardBorderPath(cr, sprite, 0.45);
    cairo_set_source_rgba(cr, 1, 1, 1, 1);
    cairo_fill(cr);
    return;
  }
  artColour base = style == 0 ? (jubix ? ART_TEAL : ART_DEEP) : (jubix ? artHex(0x7a5f8f) : ART_STONE);
  cairo_save(cr);
  // The 0.45 band becomes a clip, and the diagonal gradient is painted through it at 0.95 alpha,
  // lighter at the cell's top left.
  boardBorderPath(cr, sprite, 0.45);
  cairo_clip(cr);
  cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, 1, 1);
  artColour hi = artShade(base, 0.25), lo = artShade(base, -0.3);
  cairo_pattern_add_color_stop_rgba(p, 0, hi.r, hi.g, hi.b, 0.95);
  cairo_pattern_add_color_stop_rgba(p, 1, lo.r, lo.g, lo.b, 0.95);
  cairo_set_source(cr, p);
  cairo_paint(cr);
  cairo_pattern_destroy(p);
  // the wrap seam: a dashed glowing line through the band
  cairo_restore(cr);
  cairo_save(cr);
  boardBorderPath(cr, sprite, 0.22);
  artSet(cr, artAlpha(jubix ? ART_GOLD : ART_AQUA, 0.5));
  cairo_fill(cr);
  cairo_restore(cr);
}

// ---------------------------------------------------------------------------
// Dispatch

void artDrawSprite(cairo_t* cr, int sprite, int frame) {
  // Sprite numbers follow the game's sprite table. Numbers not handled here fall through to the
  // ranges after the switch, and any number in neither draws nothing.
  switch (sprite) {
    case 0:
      // Sprite 0 is a barely visible rounded square. Sprite 1 is left clear.
      artRoundRectPath(cr, 0.04, 0.04, 0.92, 0.92, 0.12);
      cairo_set_source_rgba(cr, 1, 1, 1, 0.08);
      cairo_fill(cr);
      return;
    case 1: return;
    case 14: case 15: case 16: boardWall(cr, sprite - 14, frame); return;
    case 17: boardDrop(cr); return;
    case 18: boardSpikeBlock(cr); return;
    case 19:
      boardPlate(cr, 0.62, 0.9);
      boardSpikeRow(cr, 0.64, 0.12, 3, 0.12, 0.88, ART_CORAL);
      return;
    // The spike rotator (20) and the arrow rotator (21) share one drawing.
    case 20: boardRotator(cr, true); return;
    case 21: boardRotator(cr, false); return;
    case 22: boardDoor(cr, false); return;
    case 23: boardDoor(cr, true); return;
    case 24: boardPairBlock(cr, false, false); return;
    case 25: boardPairBlock(cr, true, false); return;
    case 26: boardPortal(cr, ART_AQUA); return;
    case 27: boardPortal(cr, artHex(0xc27bff)); return;
    case 28: boardHero(cr, false, false); return;
    case 29: boardHero(cr, false, true); return;
    case 30: boardHero(cr, true, false); return;
    case 31: boardHero(cr, true, true); return;
    case 41: boardGoldPiece(cr); return;
    case 42: boardGoldBlock(cr); return;
    case 43: boardPusher(cr); return;
    case 44: boardImp(cr); return;
    case 45: boardToggleSpike(cr, true); return;
    case 46: boardToggleSpike(cr, false); return;
    case 47: boardIce(cr); return;
    case 48: boardShell(cr); return;
    case 49: boardJewel(cr, frame); return;
    case 58: case 59: case 60: boardCracks(cr, sprite - 58, false); return;
    case 61: case 62: boardCracks(cr, sprite - 61, true); return;
    case 63: boardDressing(cr, frame); return;
    case 64: boardLantern(cr, LIGHT_GOLD, true); return;
    case 66: boardLantern(cr, LIGHT_BLUE, true); return;
    case 68: boardLantern(cr, LIGHT_RED, true); return;
    // This glow is centred at (1.5, 1.5) in cell units with a radius of 1.45, reaching well past a
    // single cell. boardCell clips it to however many cells the sprite's definition spans.
    case 65: case 67: case 69: artGlow(cr, 1.5, 1.5, 1.45, ART_WHITE); return;
    case 70: case 71: case 72: boardLantern(cr, boardLightColour(sprite - 70), false); return;
    case 73: boardLantern(cr, artHex(0x9aa3b0), false); return;
    case 74: boardGhost(cr, ART_CORAL, false); return;
    case 75: boardGhost(cr, ART_CORAL, true); return;
    case 76: case 77: case 78: case 79: boardArrowMark(cr, sprite - 76, ART_CORAL); return;
    case 80:
      boardMark(cr, "x", ART_CORAL);
      return;
    case 81: boardBomb(cr, false); return;
    case 82: boardBomb(cr, true); return;
    case 83: boardSwitch(cr, false, false); return;
    case 84: boardSwitch(cr, true, false); return;
    case 85: boardSwitch(cr, true, true); return;
    case 86: case 87: case 88: boardBeam(cr, boardLightColour(sprite - 86), true, 0, 1, false); return;
    case 89: case 90: case 91: boardBeam(cr, boardLightColour(sprite - 89), false, 0, 1, false); return;
    case 92: case 93: case 94: boardLightTarget(cr, boardLightColour(sprite - 92), false); return;
    case 95: case 96: case 97: boardLightTarget(cr, boardLightColour(sprite - 95), true); return;
    case 98:
      artRoundRectPath(cr, 0.02, 0.02, 0.96, 0.96, 0.1);
      cairo_set_source_rgba(cr, 0.02, 0.04, 0.08, 1);
      cairo_fill(cr);
      return;
    case 99:
      artGlow(cr, 0.5, 0.5, 0.48, ART_WHITE);
      return;
    case 100: boardSilhouette(cr, 0); return;
    case 101: boardSilhouette(cr, 1); return;
    case 102: boardSilhouette(cr, 2); return;
    // Sprites 103 to 108 share one plain white glow.
    case 103: case 104: case 105: case 106: case 107: case 108: artGlow(cr, 0.5, 0.5, 0.48, ART_WHITE); return;
    case 109: case 110: case 111: boardBeam(cr, boardLightColour(sprite - 109), true, 0, 0.5, true); return;
    case 112: case 113: case 114: boardBeam(cr, boardLightColour(sprite - 112), true, 0.2, 0.5, true); return;
    case 164: boardTutorialMark(cr); return;
    case 165: boardPortal(cr, ART_CORAL); return;
    case 166: boardPairBlock(cr, false, true); return;
    case 167: boardPairBlock(cr, true, true); return;
    case 168:
      artStarPath(cr, 0.5, 0.5, 0.4, 0.14, 4, 0);
      artFillShaded(cr, ART_LEMON, 0.1, 0.9, BOARD_LINE);
      return;
    case 169: case 170: case 171: boardSweet(cr, sprite - 169); return;
    case 172: boardConveyor(cr); return;
    default: break;
  }
  // Sprites 32 to 37 are gold marks labelled "1" to "6". Sprites 38 to 40 are mint marks labelled
  // "T1" to "T3". The rest of each four-byte array is zero, which ends the text.
  if (sprite >= 32 && sprite <= 37) {
    char t[4] = {(char)('1' + sprite - 32), 0};
    boardMark(cr, t, ART_GOLD);
  } else if (sprite >= 38 && sprite <= 40) {
    char t[4] = {'T', (char)('1' + sprite - 38), 0};
    boardMark(cr, t, ART_MINT);
  } else if (sprite >= 50 && sprite <= 57) {
    boardDecor(cr, sprite - 50);
  } else if (sprite >= 115 && sprite <= 130) {
    // k = (sprite − 115) % 8, so sprites 115 to 122 and 123 to 130 draw the same eight marks. k %
    // 4 is the direction and k ≥ 4 is the second form.
    int k = (sprite - 115) % 8;
    boardPathMark(cr, k % 4, k >= 4);
  } else if (sprite >= 131 && sprite <= 138) {
    // Sprites 131 to 134 are the shorter dark edges, and 135 to 138 the deeper ones, in the same
    // direction order.
    boardDarkEdge(cr, (sprite - 131) % 4, sprite >= 135);
  }
}

// ---------------------------------------------------------------------------
// Sheets

static int boardSheetOf(int id) {
  // Maps a texture id to its sprite sheet. −1 means the id is not a board atlas.
  switch (id) {
    case 32: case 33: return 0;
    case 38: case 39: return 1;
    case 40: return 2;
    case 48: case 49: return 7;
    case 50: case 51: case 52: case 53: return 8;
    default: return -1;
  }
}

bool artIsBoardAtlas(int id) { return boardSheetOf(id) >= 0; }

// The clip keeps a sprite inside its own cells. The scale makes one unit one cell, so a sprite
// spanning several cells has coordinates up to its width and height in cells.
static void boardCell(cairo_t* cr, double cw, double ch, int x, int y, int wide, int high, int sprite, int frame) {
  // The save and restore also confine any line cap, join or width a sprite sets to that one cell.
  cairo_save(cr);
  cairo_rectangle(cr, x * cw, y * ch, wide * cw, high * ch);
  cairo_clip(cr);
  cairo_translate(cr, x * cw, y * ch);
  cairo_scale(cr, cw, ch);
  // a hair of margin so the texel inset and filtering stay inside the cell
  cairo_translate(cr, wide * 0.02, high * 0.02);
  cairo_scale(cr, 0.96, 0.96);
  artDrawSprite(cr, sprite, frame);
  cairo_restore(cr);
}

// id must be one artIsBoardAtlas accepts, because the sheet it maps to indexes kelvoSpriteSheets
// directly.
void artDrawBoardAtlas(cairo_t* cr, int id, int w, int h) {
  const int sheet = boardSheetOf(id);
  const kelvoSpriteSheet& s = kelvoSpriteSheets[sheet];
  const int cols = (int)s.columns, rows = (int)s.rows;
  // cw and ch are the pixel size of one cell. Every cell position below is multiplied by them.
  const double cw = (double)w / cols, ch = (double)h / rows;
  // Sheet 0 holds every sprite the table places on it, each drawn once at frame 0 in table order.
  // A sprite whose top-left cell an earlier sprite already covers is skipped.
  if (sheet == 0) {
    std::vector<bool> used((size_t)cols * rows, false);
    for (int sp = 0; sp < KELVO_NUM_SPRITES; sp++) {
      const kelvoSpriteDef& d = kelvoSpriteDefs[sp];
      if (d.sheet != 0 || used[(size_t)d.cellY * cols + d.cellX]) continue;
      for (int yy = 0; yy < d.cellsHigh; yy++)
        for (int xx = 0; xx < d.cellsWide; xx++) used[(size_t)(d.cellY + yy) * cols + d.cellX + xx] = true;
      boardCell(cr, cw, ch, d.cellX, d.cellY, d.cellsWide, d.cellsHigh, sp, 0);
    }
  } else if (sheet == 1) {
    // Sheet 1 holds 40 frames for each of the three wall styles. Frame f goes to column cellX +
    // 3·(f % 5) and row cellY + f / 5. Example: frame 12 lands three columns times two to the
    // right, at cellX + 6, and two rows down. Frames that would land outside the sheet are
    // skipped.
    for (int sp = 14; sp <= 16; sp++) {
      const kelvoSpriteDef& d = kelvoSpriteDefs[sp];
      for (int f = 0; f < 40; f++) {
        int x = d.cellX + 3 * (f % 5), y = d.cellY + f / 5;
        if (x < cols && y < rows) boardCell(cr, cw, ch, x, y, 1, 1, sp, f);
      }
    }
  } else if (sheet == 2 || sheet == 7) {
    // Sheets 2 and 7 give every cell a frame of one sprite in row-major order: jewels on sheet 2
    // and dressing on sheet 7. Example: on a sheet 8 columns wide, frame 10 lands at column 2, row
    // 1.
    const int sprite = sheet == 2 ? 49 : 63;
    for (int f = 0; f < cols * rows; f++) boardCell(cr, cw, ch, f % cols, f / cols, 1, 1, sprite, f);
  } else {
    // The border sheets hold pieces 2 to 13, each in three stacked cells. Style −1 goes at cellY,
    // style 0 one row below and style 1 two rows below. They are drawn without boardCell's margin,
    // so each band runs right to its cell's edges.
    const bool jubix = id >= 52;
    for (int sp = 2; sp <= 13; sp++) {
      const kelvoSpriteDef& d = kelvoSpriteDefs[sp];
      for (int style = -1; style <= 1; style++) {
        int y = d.cellY + style + 1;
        cairo_save(cr);
        cairo_rectangle(cr, d.cellX * cw, y * ch, cw, ch);
        cairo_clip(cr);
        cairo_translate(cr, d.cellX * cw, y * ch);
        cairo_scale(cr, cw, ch);
        boardBorder(cr, sp, style, jubix);
        cairo_restore(cr);
      }
    }
  }
}
