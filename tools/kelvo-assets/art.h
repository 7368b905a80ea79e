// kelvo-assets: the drawing kit shared by every generated picture.
//
// One flat, softly shaded style: rounded shapes, a lighter top and darker
// bottom, a thin dark outline and a faint drop shadow under objects, all from
// one palette (night blue to teal grounds, stone and sand walls, aqua drops,
// warm gold accents, candy sweets, coral danger, pale ice).
#pragma once

#include <cairo.h>

#include <cstdint>

struct artColour {
  double r, g, b, a;
};

artColour artHex(uint32_t rgb, double a = 1.0);
artColour artMix(artColour a, artColour b, double t);
artColour artShade(artColour c, double f);  // f > 0 towards white, f < 0 towards black
artColour artAlpha(artColour c, double a);

// Palette.
extern const artColour ART_NIGHT, ART_DEEP, ART_TEAL, ART_STONE, ART_SAND, ART_AQUA, ART_GOLD, ART_PINK,
    ART_MINT, ART_LEMON, ART_CORAL, ART_ICE, ART_WHITE, ART_INK, ART_HERO, ART_PURPLE, ART_LEAF;

void artSet(cairo_t* cr, artColour c);
void artRoundRectPath(cairo_t* cr, double x, double y, double w, double h, double r);
void artStarPath(cairo_t* cr, double cx, double cy, double r0, double r1, int points, double turn);
void artDropPath(cairo_t* cr, double cx, double cy, double r);  // tear drop, tip up

// Fills the current path top-lit (lighter at y0, darker at y1), then outlines it.
void artFillShaded(cairo_t* cr, artColour c, double y0, double y1, double outline);
// A lit sphere-like fill of the current path centred on (cx, cy) with radius r.
void artFillBall(cairo_t* cr, artColour c, double cx, double cy, double r, double outline);
// Faint soft shadow ellipse.
void artShadow(cairo_t* cr, double cx, double cy, double rx, double ry, double alpha = 0.28);
// Soft radial glow.
void artGlow(cairo_t* cr, double cx, double cy, double r, artColour c);
// Small white glint.
void artGlint(cairo_t* cr, double cx, double cy, double r, double alpha = 0.85);
// A rounded, shaded block (tiles, buttons, plates).
void artBlock(cairo_t* cr, double x, double y, double w, double h, double r, artColour c, double outline);
// Two friendly eyes looking slightly down-right.
void artEyes(cairo_t* cr, double cx, double cy, double spacing, double r, bool angry = false);
// Arrow pointing up through (cx, cy), total length len.
void artArrowPath(cairo_t* cr, double cx, double cy, double len, double width);

// Text in the game's rounded face; align 0 left, 0.5 centre, 1 right; y is the baseline.
void artText(cairo_t* cr, const char* text, double x, double y, double size, artColour c, double align = 0.5,
             bool bold = true);
// Text with a dark outline and a drop shadow, for titles on pictures.
void artTitle(cairo_t* cr, const char* text, double x, double y, double size, artColour fill,
              artColour outline, double align = 0.5);
double artTextWidth(cairo_t* cr, const char* text, double size, bool bold = true);

// Deterministic noise in [0, 1) from integers.
double artNoise(uint32_t a, uint32_t b = 0, uint32_t c = 0);

// ---------------------------------------------------------------------------
// Pictures, by texture id, drawn into a w x h pixel surface that starts clear.

// Board atlases (art_board.cpp): sheets 0, 1, 2, 7 and 8.
bool artIsBoardAtlas(int id);
void artDrawBoardAtlas(cairo_t* cr, int id, int w, int h);
// One sprite into a unit cell block (cellsWide x cellsHigh units), frame f.
void artDrawSprite(cairo_t* cr, int sprite, int frame);

// Interface textures and icons (art_ui.cpp).
bool artDrawUi(cairo_t* cr, int id, int w, int h);
// Menu and game icons by texture name (art_icons.cpp); false when unknown.
bool artDrawIcon(cairo_t* cr, const char* name, double size);

// Pictures, backdrops, logos and banners (art_scenes.cpp).
bool artDrawScene(cairo_t* cr, int id, int w, int h);
