// Interface drawing on the recording back end: button looks by state, sliders,
// the panel frame, what the outgoing page still shows, the draw filter and the
// prompt glyph's flash. Quads are read back from the recorded sprite batches.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "engine/engine.h"
#include "input/input.h"
#include "render/rl.h"
#include "render/rlrecord.h"
#include "ui/font.h"
#include "ui/ui.h"
#include "ui/uiAtlas.h"

namespace {

const int SPRITE_BASE = 100;  // ui sprite i is texture 100 + i
const int GLYPH_TEXTURE = 120;
// One definition per UI sprite texture plus one more: SetUp registers entries 0 to UI_SPRITE_NUM-1
// as textures SPRITE_BASE+i and the last entry as GLYPH_TEXTURE.
rlTextureDef g_defs[UI_SPRITE_NUM + 1];

// The page enter callbacks run these, so each test builds its page by assigning a lambda; SetUp
// resets both to null, and a page entered with none set builds nothing.
std::function<void()> g_buildA, g_buildB;
void enterA() {
  if (g_buildA) g_buildA();
}
void enterB() {
  if (g_buildB) g_buildB();
}
// Page 1 builds through g_buildA and page 2 through g_buildB; only page 2 sets the last field, to
// 1.0f.
const uiPageDef PAGES[3] = {
    {0, -1, nullptr, 0, nullptr, nullptr, nullptr, 0},
    {0, -1, enterA, 0, nullptr, nullptr, nullptr, 0},
    {0, -1, enterB, 0, nullptr, nullptr, nullptr, 1.0f},
};

// One recorded sprite quad: rect and uv come from the first and fourth vertices, colour from the
// first vertex, texture from unit 0.
struct Quad {
  vec4 rect, uv, colour;
  int texture;
  int blend;
};

// Flushes the sprite batch first so pending sprites reach the recorder, then reads only draw calls
// of vertex format 0x45 as runs of four 8-float vertices (position, uv, colour).
std::vector<Quad> drawnQuads() {
  rlFlushBatch();
  std::vector<Quad> out;
  for (const rlRecordedCall& c : rlRecordGetCalls()) {
    if (c.kind != RL_REC_DRAW || c.vertexFormat != 0x45) continue;
    const size_t stride = 8;
    // Takes only whole quads: with 70 floats, quads start at 0 and 32, and the 6 floats left over
    // are skipped.
    for (size_t q = 0; q + 4 * stride <= c.vertices.size(); q += 4 * stride) {
      const float* tl = &c.vertices[q];
      // The fourth vertex of each quad is read as the bottom-right corner.
      const float* br = tl + 3 * stride;
      out.push_back({vec4(tl[0], tl[1], br[0], br[1]), vec4(tl[2], tl[3], br[2], br[3]),
                     vec4(tl[4], tl[5], tl[6], tl[7]), c.boundTextureIds[0], c.blendMode});
    }
  }
  return out;
}

// Keeps recording order, which the tests rely on when they index quads by position.
std::vector<Quad> quadsOf(int texture) {
  std::vector<Quad> out;
  for (const Quad& q : drawnQuads())
    if (q.texture == texture) out.push_back(q);
  return out;
}

// A font whose every character advances 10 units at height 10, drawn on page
// texture FONT_PAGE: at the labels' height of 22 a character is 22 wide.
const int FONT_PAGE_ID = 121;
// Characters 32 to 126 each take an 8x8 cell at x = code*8 (for example 'A', code 65, sits at x
// 520), so the last cell ends at 1016, inside scaleW 1024.
std::string labelFont() {
  std::string s =
      "common lineHeight=10 base=8 scaleW=1024 scaleH=16 pages=1 packed=0\n"
      "page id=0 file=\"label_0.png\"\n";
  for (int c = 32; c < 127; c++)
    s += "char id=" + std::to_string(c) + " x=" + std::to_string(c * 8) +
         " y=0 width=8 height=8 xoffset=1 yoffset=1 xadvance=10 page=0 chnl=15\n";
  return s;
}

// The fields of one fontPrintRecord, copied so they remain readable after the print.
struct labelPrint {
  std::string text;
  vec4 bounds, box;
  bool hasBox;
  float height;
};

// Print observer; user is the vector that was passed to fontSetPrintObserver.
void logLabel(const fontPrintRecord& r, void* user) {
  static_cast<std::vector<labelPrint>*>(user)->push_back({r.text, r.bounds, r.box, r.hasBox, r.height});
}

// Rects are (left, top, right, bottom); the comparison is strict, so rects that only touch, where
// a.z equals b.x, do not overlap.
bool overlapsX(const vec4& a, const vec4& b) { return a.x < b.z && b.x < a.z; }

class UiDrawTest : public ::testing::Test {
 protected:
  // The recorder is configured before the record back end is chosen and initialised, and textures
  // are registered before uiRegisterSprite fetches them with rlGetTexture.
  void SetUp() override {
    g_engine.flags = ENGINE_FLAGS_INITIAL;
    g_engine.renderRotationType = 0;
    g_engine.logicalWidth = 480;
    g_engine.logicalHeight = 320;
    rlRecordSetContextResult(true, true);
    rlRecordSetInitResult(true);
    rlRecordSetCapture(true);
    rlRecordSetDrawsOnly(false);
    rlUseBackend(rlGetRecordBackend());
    rlInit();
    ASSERT_TRUE(rlSetup());
    // Pixel size equals the logical size, so recorded positions read directly in logical units.
    rlGetDefaultRenderTarget()->setPixelSize(480, 320);
    for (int i = 0; i <= UI_SPRITE_NUM; i++) {
      g_defs[i] = {0, "tex", "ui", 0x40, 0};
      rlRegisterInstanceOfTextureID(i == UI_SPRITE_NUM ? GLYPH_TEXTURE : SPRITE_BASE + i, &g_defs[i]);
    }
    inputInit();
    inputSetup();
    uiInit();
    uiSetup();
    glyphInit();
    glyphSetup();
    for (int i = 0; i < UI_SPRITE_NUM; i++) uiRegisterSprite(i, rlGetTexture(SPRITE_BASE + i));
    uiRegisterPages(PAGES, 3);
    g_buildA = g_buildB = nullptr;
    // A frame and render are left open so tests can draw; TearDown closes them before rlUnSetup.
    rlBeginFrame();
    rlBeginRender();
  }
  void TearDown() override {
    rlEndRender();
    rlEndFrame();
    rlUnSetup();
    rlUseBackend(nullptr);
    uiUnSetup();
    uiInit();
  }
  // uiTick reads the frame time from the pushed value, and it is popped again afterwards.
  void tick(float dt = 1.0f / 60.0f) {
    enginePushDeltaSecs(dt);
    uiTick();
    enginePopDeltaSecs();
  }
  // Clears the recording so that drawnQuads sees only this paint's calls, back pass before front
  // pass.
  void paint() {
    rlRecordClear();
    const vec4 clip(0, 0, 480, 320);
    uiPaintBack(clip);
    uiPaintFront(clip);
  }
  // Each button is 200 wide (100 to 300) and 40 tall starting at y.
  static uiButton* button(int id, float y) {
    uiButton* b = uiAddButton(id, 0, 0);
    uiButtonSetRectEdges(b, 100, y, 300, y + 40);
    return b;
  }
  // The u range is checked with min and max so a quad whose u runs right to left still passes; v
  // must run top to bottom.
  static bool uvInCell(const vec4& uv, int cell) {
    const vec4& c = g_uiAtlasCells[cell];
    const float e = 1e-5f;
    return std::min(uv.x, uv.z) >= c.x - e && std::max(uv.x, uv.z) <= c.z + e && uv.y >= c.y - e && uv.w <= c.w + e;
  }
};

TEST_F(UiDrawTest, ADisabledButtonDrawsItsBodyGrey) {
  g_buildA = [] { uiButtonSetEnabled(button(1, 50), false); };
  uiEnterPage(1, false);
  tick();
  paint();
  const std::vector<Quad> body = quadsOf(SPRITE_BASE + UI_SPRITE_BUTTON);
  // Each quad in the disabled button's body is tinted 0.75 in red and alpha.
  ASSERT_EQ(body.size(), 9u);  // three columns of three strips
  for (const Quad& q : body) {
    EXPECT_NEAR(q.colour.x, 0.75f, 1e-5);
    EXPECT_NEAR(q.colour.w, 0.75f, 1e-5);
  }
  EXPECT_EQ(uiButtonGetVisualState(uiFindButton(1)), 3);
  EXPECT_NEAR(uiGetColour(3, UI_COLOUR_LABEL).x, 0.75f, 1e-6);
}

TEST_F(UiDrawTest, AFocusedButtonDrawsTheFocusRowOverTheNormalRow) {
  g_buildA = [] { button(1, 50); };
  uiEnterPage(1, false);
  inputSetLastDevice(INPUT_DEVICE_KEYBOARD);
  uiSetFocusVisible(true);
  tick();
  paint();
  const std::vector<Quad> body = quadsOf(SPRITE_BASE + UI_SPRITE_BUTTON);
  // Nine quads for the normal look plus nine for the focus look.
  ASSERT_EQ(body.size(), 18u);
  const int cells[6] = {2, 1, 3, 10, 9, 11};  // middle, left, right of rows 0 and 2
  for (int i = 0; i < 18; i++) EXPECT_TRUE(uvInCell(body[i].uv, cells[i / 3])) << i;
  // Caps are 16 units wide; strips 8 units high at the edges.
  EXPECT_EQ(body[0].rect.x, 116);
  EXPECT_EQ(body[0].rect.z, 284);
  EXPECT_EQ(body[0].rect.w, 58);
}

TEST_F(UiDrawTest, ASliderDrawsItsTrackAroundTheKnob) {
  g_buildA = [] {
    uiButton* s = uiAddSlider(1, 0);
    uiButtonSetRectEdges(s, 100, 50, 200, 90);
    uiButtonSetSliderValue(s, 0.25f);
  };
  uiEnterPage(1, false);
  inputSetLastDevice(INPUT_DEVICE_KEYBOARD);
  uiSetFocusVisible(true);
  tick();
  paint();
  // Value 0.25 on 100 to 200 splits the track at 125, and the 25-wide knob is centred there (112.5
  // to 137.5).
  const std::vector<Quad> q = quadsOf(SPRITE_BASE + UI_SPRITE_SLIDER);
  ASSERT_EQ(q.size(), 4u);  // track before and after, knob, focus knob
  EXPECT_EQ(q[0].rect.x, 100);
  EXPECT_EQ(q[0].rect.z, 125);
  EXPECT_TRUE(uvInCell(q[0].uv, 25));
  EXPECT_EQ(q[1].rect.z, 200);
  EXPECT_TRUE(uvInCell(q[1].uv, 24));
  EXPECT_EQ(q[2].rect.x, 112.5f);
  EXPECT_EQ(q[2].rect.z, 137.5f);
  EXPECT_TRUE(uvInCell(q[3].uv, 28));
}

TEST_F(UiDrawTest, PanelBorderAndContentRectangles) {
  g_buildA = [] { uiSetPanel(vec4(100, 50, 300, 250)); };
  uiEnterPage(1, false);
  // The panel 100,50 to 300,250 gives a border 5 outward (95, 255) and content 8 inward (108,
  // 292).
  const vec4 border = uiGetBorderRect(), content = uiGetContentRect();
  EXPECT_NEAR(border.x, 95, 1e-4);
  EXPECT_NEAR(border.w, 255, 1e-4);
  EXPECT_NEAR(content.x, 108, 1e-4);
  EXPECT_NEAR(content.z, 292, 1e-4);
  tick();
  paint();
  const std::vector<Quad> frame = quadsOf(SPRITE_BASE + UI_SPRITE_PANEL);
  ASSERT_EQ(frame.size(), 9u);
  // The 15-wide corner runs from the border's left edge at 95 to 110.
  EXPECT_NEAR(frame[1].rect.x, 95, 1e-4);  // top-left corner
  EXPECT_NEAR(frame[1].rect.z, 110, 1e-4);
}

TEST_F(UiDrawTest, TheOutgoingPageShowsOnlyButtonsFlaggedToStay) {
  g_buildA = [] {
    button(1, 50);
    uiButtonSetFlags(button(2, 150), UIBUTTON_FLAG_DRAW_OUTGOING, true);
  };
  uiEnterPage(1, false);
  tick();
  // Page 2 has no builder, so any quads painted 0.1 s later come from page 1; only button 2, at y
  // 150, may show.
  uiEnterPage(2, false);
  tick(0.1f);
  paint();
  const std::vector<Quad> body = quadsOf(SPRITE_BASE + UI_SPRITE_BUTTON);
  ASSERT_FALSE(body.empty());
  for (const Quad& q : body) EXPECT_GE(q.rect.y, 150);
}

TEST_F(UiDrawTest, TheDrawFilterKeepsOnlyFlaggedButtons) {
  g_buildA = [] {
    button(1, 50);
    uiButtonSetFlags(button(2, 150), UIBUTTON_FLAG_DRAW_FILTERED | UIBUTTON_FLAG_BACK_PASS, true);
  };
  uiEnterPage(1, false);
  tick();
  // Only button 2 carries UIBUTTON_FLAG_DRAW_FILTERED, so exactly its nine body quads remain.
  uiHideUnflaggedButtons(true);
  paint();
  const std::vector<Quad> body = quadsOf(SPRITE_BASE + UI_SPRITE_BUTTON);
  ASSERT_EQ(body.size(), 9u);
  for (const Quad& q : body) EXPECT_GE(q.rect.y, 150);
}

// A label longer than its button is printed smaller inside its label box, and
// the box keeps clear of the icon (the boxed icons reach past the padding);
// a short one keeps the toolkit's size and place.
TEST_F(UiDrawTest, LabelsStayInsideTheirButtonsClearOfTheirIcons) {
  CFont font;
  // A zero return from LoadFromMemory is taken as success.
  CFontLoaderTextFormat loader(&font, "font", "label.fnt");
  const std::string text = labelFont();
  ASSERT_EQ(0, loader.LoadFromMemory(text.data(), (int)text.size()));
  font.SetLineSpacing(10);
  uiRegisterFont(0, &font);
  std::vector<labelPrint> prints;
  fontSetPrintObserver(logLabel, &prints);
  const struct {
    int kind;
    uint32_t flags;
    const char* label;
    bool shrinks;
  } cases[] = {
      {UIBUTTON_TEXT, 0, "OK", false},
      {UIBUTTON_TEXT, 0, "SETTINGS AND MORE", true},
      {UIBUTTON_BOXED_LEFT, 0, "OK", false},
      {UIBUTTON_BOXED_LEFT, 0, "EINSTELLUNGEN", true},
      {UIBUTTON_BOXED_RIGHT, 0, "EINSTELLUNGEN", true},
      {UIBUTTON_BOXED_LEFT, UIBUTTON_FLAG_GROW_RIGHT, "EINSTELLUNGEN", false},  // the button grows instead
      {UIBUTTON_ICON, UIBUTTON_FLAG_ALIGN_LEFT, "EINSTELLUNGEN", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.kind << " " << c.label);
    // c is captured by reference; this is sound because uiEnterPage runs the builder at once,
    // inside the same iteration.
    g_buildA = [&] {
      uiButton* b = uiAddButton(1, c.flags, 0);
      uiButtonSetLabel(b, c.label);
      if (c.kind == UIBUTTON_BOXED_LEFT) uiButtonMakeBoxedLeft(b, rlGetTexture(SPRITE_BASE));
      if (c.kind == UIBUTTON_BOXED_RIGHT) uiButtonMakeBoxedRight(b, rlGetTexture(SPRITE_BASE));
      if (c.kind == UIBUTTON_ICON) uiButtonMakeIcon(b, rlGetTexture(SPRITE_BASE));
      uiButtonSetRectEdges(b, 100, 100, 300, 135);
    };
    uiEnterPage(1, false);
    tick();
    prints.clear();
    paint();
    uiButton* b = uiFindButton(1);
    ASSERT_EQ(prints.size(), 1u);
    const labelPrint& p = prints[0];
    const vec4 box = uiButtonGetLabelBox(b, uiButtonGetDrawRect(b));
    EXPECT_TRUE(p.hasBox);
    EXPECT_FLOAT_EQ(p.box.x, box.x);
    EXPECT_GE(p.bounds.x, box.x - 1e-3f);
    EXPECT_LE(p.bounds.z, box.z + 1e-3f);
    // At height 22, "OK" is 44 wide and fits in the 200-wide button, while "SETTINGS AND MORE"
    // would need 374 and so has to shrink.
    EXPECT_EQ(p.height < 22.0f, c.shrinks) << p.height;
    if (c.kind == UIBUTTON_BOXED_LEFT || c.kind == UIBUTTON_BOXED_RIGHT) {
      vec4 icon;
      uiButtonGetIconRect(b, icon);
      EXPECT_FALSE(overlapsX(box, icon));
      EXPECT_FALSE(overlapsX(p.bounds, icon));
    }
    if (c.kind == UIBUTTON_TEXT && !c.shrinks) {
      // An unshrunk plain label is centred on 200, the middle of 100 to 300.
      EXPECT_FLOAT_EQ(0.5f * (p.bounds.x + p.bounds.z), 200);
    }
    if (c.flags & UIBUTTON_FLAG_GROW_RIGHT) {
      EXPECT_GT(uiButtonGetRect(b).z, 300);
    }
  }
  // font and prints are locals, so both registrations are cleared before they go out of scope.
  fontSetPrintObserver(nullptr, nullptr);
  uiRegisterFont(0, nullptr);
}

TEST_F(UiDrawTest, AHeldPadButtonFlashesWhiteAndFades) {
  glyphSetTexture(4, rlGetTexture(GLYPH_TEXTURE));
  const struct {
    float idle;
    size_t quads;
    float flashAlpha;
  } cases[] = {{0.0f, 2, 0.5f}, {0.125f, 2, 0.25f}, {0.3f, 1, 0}};
  for (const auto& c : cases) {
    // The idle time is written straight into the global, so no input is needed to reach each case.
    g_glyphKeyTimes.pad[INPUT_PAD_B] = c.idle;
    // Cleared on each case so quadsOf counts only this render's quads.
    rlRecordClear();
    glyphRenderButton(INPUT_DEVICE_GAMEPAD, INPUT_PAD_B, 200, 100, 40, 0.5f);
    const std::vector<Quad> q = quadsOf(GLYPH_TEXTURE);
    ASSERT_EQ(q.size(), c.quads) << c.idle;
    EXPECT_NEAR(rectWidth(q[0].rect), 50, 1e-4);  // 1.25 x the size
    EXPECT_NEAR(rectHeight(q[0].rect), 45, 1e-4);
    EXPECT_EQ(q[0].blend, 2);
    if (c.quads == 2) {
      EXPECT_EQ(q[1].blend, 3);
      EXPECT_NEAR(q[1].colour.w, c.flashAlpha, 1e-4) << c.idle;
    }
  }
}

}  // namespace
