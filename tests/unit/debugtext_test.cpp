// Debug text lines: the pool of ten, and what the draw step puts on screen with
// the interface's text font (recording back end), including the flash.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/engine.h"
#include "recordrender.h"
#include "render/rl.h"
#include "render/rlrecord.h"
#include "testsupport.h"
#include "ui/debugtext.h"
#include "ui/font.h"
#include "ui/ui.h"

namespace {

// One 64×64 page with glyphs A and B, each 8×8 and advancing 10, and a line height of 10.
const char* FONT =
    "common lineHeight=10 base=8 scaleW=64 scaleH=64\n"
    "page id=0 file=\"dbg_0.png\"\n"
    "char id=65 x=1 width=8 height=8 xadvance=10\n"
    "char id=66 x=11 width=8 height=8 xadvance=10\n";

// Holds the first vertex's position and colour from one drawn quad, with the first bound texture
// id.
struct Quad {
  float x, y;
  vec4 colour;
  int texture;
};

std::vector<Quad> drawnQuads() {
  std::vector<Quad> out;
  for (const rlRecordedCall& c : rlRecordGetCalls()) {
    if (c.kind != RL_REC_DRAW) continue;
    // Vertices are read in groups of 32 floats, one quad each, with x and y at offsets 0 and 1 and
    // the colour at 4 to 7. A trailing group shorter than 32 is skipped.
    for (size_t q = 0; q + 32 <= c.vertices.size(); q += 32)
      out.push_back({c.vertices[q], c.vertices[q + 1],
                     vec4(c.vertices[q + 4], c.vertices[q + 5], c.vertices[q + 6], c.vertices[q + 7]),
                     c.boundTextureIds[0]});
  }
  return out;
}

class DebugTextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_engine.flags = ENGINE_FLAGS_INITIAL;
    g_engine.platformDeviceType = ENGINE_DEVICE_PC;
    ASSERT_TRUE(testRecordRenderSetup(800, 600));
    // The page texture is registered but not marked as loaded, and font slot 0 is cleared, so no
    // font is usable until useLoadedFont runs.
    CFontLoaderTextFormat loader(&font, "font", "dbg.fnt");
    loader.LoadFromMemory(FONT, (int)strlen(FONT));
    font.SetLineSpacing(10);
    font.RegisterTextures();
    debugTextInit();
    uiRegisterFont(0, nullptr);
  }
  void TearDown() override {
    uiRegisterFont(0, nullptr);
    font.UnregisterAll();
    rlUnSetup();
    rlUseBackend(nullptr);
  }
  void useLoadedFont() {
    // Setting the loaded flag by hand lets the draw step treat the page as ready without decoding
    // any image.
    font.pages[0].texture->internalFlags |= RL_TFINT_LOADED;
    uiRegisterFont(0, &font);
  }
  std::vector<Quad> drawFrame() {
    rlBeginFrame();
    rlBeginRender();
    // The recording is cleared after the begin calls, so only debugTextDraw's calls are returned.
    rlRecordClear();
    debugTextDraw();
    rlEndRender();
    return drawnQuads();
  }
  CFont font;
};

TEST_F(DebugTextTest, ThePoolOfTenLines) {
  // Lines are handed out in index order until the pool is full, and a released line is the next
  // one handed out. Out-of-range indices are ignored by release and set, and text is cut to 255
  // characters.
  for (int i = 0; i < DEBUGTEXT_MAX_LINES; i++) EXPECT_EQ(i, debugTextAlloc());
  EXPECT_EQ(-1, debugTextAlloc());
  debugTextRelease(3);
  EXPECT_EQ(3, debugTextAlloc());
  for (int bad : {-1, 10, 99}) {
    debugTextRelease(bad);
    debugTextSetText(bad, "x");
    EXPECT_FALSE(debugTextIndexValid(bad));
  }
  debugTextSetName(4, "stats");
  EXPECT_EQ(4, debugTextFind("stats"));
  debugTextRelease(4);
  EXPECT_EQ(-1, debugTextFind("stats"));
  debugTextSetText(4, "free line");  // a free line keeps no text
  EXPECT_EQ(4, debugTextAlloc());
  EXPECT_STREQ("", g_debugText.lines[4].text);
  debugTextSetText(4, std::string(300, 'a').c_str());
  EXPECT_EQ(std::string(255, 'a'), g_debugText.lines[4].text);
  debugTextClearAll();
  EXPECT_EQ(0, debugTextAlloc());
}

TEST_F(DebugTextTest, UsedLinesStackFromTheTopLeft) {
  useLoadedFont();
  for (int i = 0; i < 5; i++) debugTextAlloc();
  debugTextSetText(0, "A");
  debugTextSetText(2, "B");
  debugTextSetText(4, "AB");
  debugTextRelease(3);  // no gap is left for it; line 1 is used but empty
  struct Case {
    int device;
    float size;
  } cases[] = {{ENGINE_DEVICE_PC, 27}, {ENGINE_DEVICE_PHONE, 24}};
  for (const Case& c : cases) {
    g_engine.platformDeviceType = c.device;
    std::vector<Quad> quads = drawFrame();
    std::vector<Quad> text;
    for (const Quad& q : quads)
      if (q.colour.x == 1.0f) text.push_back(q);
    ASSERT_EQ(4u, text.size()) << c.size;
    EXPECT_FLOAT_EQ(20, text[0].x);
    EXPECT_FLOAT_EQ(20, text[0].y);
    EXPECT_FLOAT_EQ(20 + 2 * (c.size + 3), text[1].y);  // "B" on the third row
    EXPECT_FLOAT_EQ(20 + 3 * (c.size + 3), text[2].y);  // "AB" on the fourth
    EXPECT_FLOAT_EQ(20 + c.size, text[3].x);
    EXPECT_EQ(8u, quads.size());  // each with its black shadow
    EXPECT_FALSE(font.flags & FONT_FLAG_SHADOW);
  }
}

TEST_F(DebugTextTest, TheFlashDrawsOnceEvenWithoutAFont) {
  debugTextSetText(debugTextAlloc(), "A");
  // The flash is one untextured quad (texture -1) at x 0 in the next frame only, and the next
  // frame is empty. With no usable font the text itself is not drawn.
  debugTextFlash();
  std::vector<Quad> quads = drawFrame();
  ASSERT_EQ(1u, quads.size());
  EXPECT_EQ(-1, quads[0].texture);
  EXPECT_FLOAT_EQ(0, quads[0].x);
  EXPECT_FLOAT_EQ(1.0f, quads[0].colour.x);
  EXPECT_FLOAT_EQ(0.7f, quads[0].colour.y);
  EXPECT_FLOAT_EQ(0.5f, quads[0].colour.w);
  EXPECT_TRUE(drawFrame().empty());
  // A registered font whose page is not loaded yet draws nothing either.
  uiRegisterFont(0, &font);
  EXPECT_TRUE(drawFrame().empty());
}

}  // namespace
