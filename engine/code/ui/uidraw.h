// Interface drawing and registries: the two paint passes around the pages' own
// drawing, button bodies, icons and labels from the button atlas, the nine-piece
// panel frame, and the registries the game fills at start-up (fonts, ui sprites,
// the ui sound, the button style, the scale and the state colours).
#pragma once

#include <cstdint>

#include "util/vector.h"

class CFont;
struct rlTexture;
struct uiButton;

#define UI_DEFAULT_FONT_SIZE 22.0f
// Room between a button's icon and its label, in units before the scale.
#define UI_LABEL_ICON_GAP 4.0f
#define UI_NUM_FRAME_PIECES 10
#define UI_PANEL_BORDER 15.0f

enum {
  UI_SPRITE_BUTTON = 0,
  UI_SPRITE_TOGGLE = 1,
  UI_SPRITE_SLIDER = 2,
  UI_SPRITE_POPUP_PANEL = 3,
  UI_SPRITE_PANEL = 4,
  UI_SPRITE_TAB = 5,
  UI_SPRITE_SCROLL_BAR = 6,
  UI_SPRITE_ICON_BOX = 7,
  UI_SPRITE_DIVIDER = 8,
  UI_SPRITE_BOX = 9,
  UI_SPRITE_FRAME = 10,
  UI_SPRITE_ARROW_UP = 11,
  UI_SPRITE_ARROW_DOWN = 12,
};

// Colour roles the toolkit reads.
enum {
  UI_COLOUR_LABEL = 2,
  UI_COLOUR_LABEL_SHADOW = 3,
  UI_COLOUR_BOXED_LABEL = 4,
  UI_COLOUR_BOXED_SHADOW = 5,
  UI_COLOUR_ICON = 12,
};

// Bit of a button style's flag word: labels get the font's mirror pass.
#define UI_BUTTONSTYLE_MIRROR 0x4

struct uiFramePiece {
  vec4 uv;
  int unused;
};

extern const uiFramePiece g_uiFrameUV[UI_NUM_FRAME_PIECES];
extern const vec2 g_uiPanelBorder;
extern const vec4 g_uiPanelInsets;

// ---- registries ---------------------------------------------------------------
// A style outside 0..1 stops the program; a style with no font registered gives null.
bool uiRegisterFont(int fontStyle, CFont* font);
CFont* uiGetFont(int fontStyle);
void uiRegisterSprite(int index, rlTexture* texture);
rlTexture* uiGetSprite(int index);
void uiRegisterSound(int uiSound, int soundId);
void uiPlayUISound(int uiSound);
void uiRegisterButtonStyle(int buttonStyle);
void uiSetButtonStyleEffect(int buttonStyle, bool on, const vec4* settings);
uint32_t uiGetButtonStyleFlags(int buttonStyle);
vec4 uiGetButtonStyleEffect(int buttonStyle);
void uiSetScale(float scale);
float uiGetScale();
float uiGetIconScale();
float uiGetDefaultFontSize();
void uiResetStateColours();
vec4 uiGetColour(int state, int role);
vec4 uiGetColourTinted(vec4* out, int state, int role, float alpha);
void uiSetStateColour(int state, int role, const vec4& colour);
int uiButtonGetVisualState(const uiButton* b);
void uiHideUnflaggedButtons(bool on);
void uiAtlasCellRect(int cell, const vec4& sub, bool mirror, vec4* out);

// ---- paint passes ---------------------------------------------------------------
void uiPaintBack(const vec4& clip);
void uiPaintFront(const vec4& clip);
void uiDrawButtons(uint32_t mask);

// ---- panels ---------------------------------------------------------------------
void uiSetPanel(const vec4& rect);
void uiSetPanelSprite(rlTexture* texture);
vec2 uiGetBorderSize();
vec4 uiGetBorderRect();
vec4 uiGetContentRect();
void uiDrawPanel();

// ---- drawing services for pages -------------------------------------------------
void uiDrawBox(const vec4& rect);
void uiDrawDivider(float x0, float x1, float y);
void uiOutlineRect(rlTexture* t, float x0, float y0, float x1, float y1, const vec4& colour);

// ---- button drawing -------------------------------------------------------------
void uiButtonDrawBody(uiButton* b, float alpha);
void uiButtonDrawForeground(uiButton* b, float alpha);
void uiButtonDraw(uiButton* b, int lookRow, const vec4& colour);
void uiButtonDrawIcon(uiButton* b, float alpha);
float uiButtonGetIconRect(const uiButton* b, vec4& out);
// The box a button's label stays in: the rectangle inside the padding, clear of
// the icon by UI_LABEL_ICON_GAP. A label longer than it is printed smaller.
vec4 uiButtonGetLabelBox(const uiButton* b, const vec4& rect);
// Prints a built label with the look of the button's visual state (the drawing
// half of uiButtonRenderLabel), fitted to the label box at the font's height.
void uiButtonPrintLabel(uiButton* b, CFont* font, const char* text, const vec4& rect, float alpha, float textWidth);
