// Layout and drawing helpers the list-style menu pages share: the panel under
// the header (with or without a tab strip), the shared page background, list
// rows made of pool buttons with an optional button at their right end, rows
// grown to fit wrapped text, row text and icons, and the activity spinner.
// Stateless; sizes are logical units times the ui scale.
#pragma once

#include "puzzle/rules/kelvoTextureIds_gen.h"
#include "util/vector.h"

class CFont;
struct uiButton;

#define KELVO_ROW_TEXT_HEIGHT 22.0f
#define KELVO_ROW_BASE_HEIGHT 44.0f
#define KELVO_TEX_SPINNER KELVOTEX_SYSTEM_ICON_ONLINE

void kelvoLayoutPagePanel(vec4& canvasRect, vec4& tabsRect, bool withTabs, bool belowHeader, float sideMargin);
vec4 kelvoGetPagePanelRect(bool withTabs, bool belowHeader);
// paintBack of the list pages; the outgoing slot (false) draws nothing.
void kelvoDrawPageBackground(bool notOutgoing);

uiButton* kelvoAddLabelRow(int id, float y, float height);
uiButton* kelvoAddLabelRowWithButton(int id, float y, float height, bool withButton, int buttonId,
                                     int buttonStringId, bool withServiceLogo);
uiButton* kelvoAddRowButton(uiButton* row, int id, int stringId, bool withServiceLogo);
void kelvoGrowRow(uiButton* row, float amount, bool moveButton);
void kelvoFitRowToText(uiButton* row, bool withIcon, const char* title, const char* subtitle, bool moveButton);
void kelvoGrowRowToTextHeight(uiButton* row, float textHeight, bool moveButton);
float kelvoMeasureRowText(uiButton* row, bool withIcon, const char* text);
float kelvoMeasureTextHeight(CFont* font, float width, const char* text);
float kelvoRowTextLeft(uiButton* row, bool withIcon);
float kelvoRowTextRight(uiButton* row);

bool kelvoDrawRowText(uiButton* row, int iconTexture, const char* title, const char* subtitle, bool divider,
                      bool withIcon);
void kelvoDrawRowIcon(uiButton* row, int texture);
void kelvoDrawRowIconUV(uiButton* row, int texture, vec4 uv);
void kelvoDrawRowSpinner(uiButton* row);
// Turns 720 degrees a second in whole 45-degree steps, so the motion reads as
// ticks rather than a smear.
void kelvoDrawSpinner(vec2 centre, float size, float alpha);
float kelvoSpinnerAngle(float clockSecs);
