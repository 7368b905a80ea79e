// Bitmap fonts: the ".fnt" reader, page registration and reloads, layout (word
// breaks, CJK rules, line feeds, alignment, icons) and the drawing passes, on the
// recording back end. The layout font is synthetic: every narrow glyph advances
// 10 units and every wide one 20, and each glyph sits at its own page column so a
// drawn quad tells which character it is.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

#include "engine/engine.h"
#include "file/file.h"
#include "recordrender.h"
#include "render/rl.h"
#include "render/rlrecord.h"
#include "ui/font.h"
#include "testsupport.h"

namespace {

const vec4 WHITE(1, 1, 1, 1);
const vec4 BLACK(0, 0, 0, 1);
const int ICON_TEXTURE = 7;
rlTextureDef g_iconDef = {0, "tex", "icon", 0x40, 0};

const char* HEADER =
    "info face=\"Fixed\" size=10 outline=2\n"
    "common lineHeight=10 base=8 scaleW=4096 scaleH=64 pages=1 packed=0\n"
    "page id=0 file=\"fixed_0.png\"\n";

std::string utf8(int cp) {
  std::string s;
  if (cp < 0x80) {
    s += (char)cp;
  } else if (cp < 0x800) {
    s += (char)(0xC0 | (cp >> 6));
    s += (char)(0x80 | (cp & 0x3F));
  } else {
    s += (char)(0xE0 | (cp >> 12));
    s += (char)(0x80 | ((cp >> 6) & 0x3F));
    s += (char)(0x80 | (cp & 0x3F));
  }
  return s;
}

const int CJK[] = {0x4E00, 0x4E8C, 0x4E09, 0x56DB, 0x4E94, 0x3002, 0xFF0C, 0x3001, 0xFF1F, 0x30FC, 0x300C, 0x300D,
                   0x300E, 0xFF08, 0x2018, 0x201C, 0x300A, 0x2026, 0x2014, 0x9375};
// Wide: Hangul syllables and kana; narrow: Polish letters past Latin-1.
const int HANGUL[] = {0xAC00, 0xB098, 0xB2E4, 0xB77C, 0xB9C8};
const int KANA[] = {0x3042, 0x3044};
const int LATIN_EXTENDED[] = {0x107, 0x142, 0x15B};

// Column on the page -> character, for reading drawn quads back as text.
std::map<int, int> g_columnToCode;

std::string fixedFont() {
  std::string s = HEADER;
  s += "char id=-1 x=4000 y=0 width=8 height=8 xoffset=0 yoffset=0 xadvance=10 page=0 chnl=15\n";
  g_columnToCode[4000] = '?';
  std::vector<int> codes;
  for (int c = 32; c < 127; c++)
    if (c != '?') codes.push_back(c);
  codes.push_back(0xA0);
  codes.push_back(0xE9);
  codes.push_back(0xFF);
  for (int c : CJK) codes.push_back(c);
  for (int c : HANGUL) codes.push_back(c);
  for (int c : KANA) codes.push_back(c);
  for (int c : LATIN_EXTENDED) codes.push_back(c);
  int column = 1;
  for (int c : codes) {
    const int advance = c >= 0x1100 ? 20 : 10;
    s += "char id=" + std::to_string(c) + " x=" + std::to_string(column) + " y=0 width=" + std::to_string(advance - 2) +
         " height=8 xoffset=0 yoffset=0 xadvance=" + std::to_string(advance) + " page=0 chnl=15\n";
    g_columnToCode[column] = c;
    column += 1;
  }
  return s;
}

void parse(CFont* font, const std::string& text, const char* name = "t.fnt") {
  CFontLoaderTextFormat loader(font, "font", name);
  EXPECT_EQ(0, loader.LoadFromMemory(text.data(), (int)text.size()));
}

struct Quad {
  float x0, y0, x1, y1, u0, v0, u1, v1;
  vec4 top, bottom;
  int texture;
};

std::vector<Quad> drawnQuads() {
  std::vector<Quad> out;
  for (const rlRecordedCall& c : rlRecordGetCalls()) {
    if (c.kind != RL_REC_DRAW || c.vertexFormat != 0x45) continue;
    const size_t stride = 8;
    for (size_t q = 0; q + 4 * stride <= c.vertices.size(); q += 4 * stride) {
      const float* v = &c.vertices[q];
      Quad quad;
      quad.x0 = v[0];
      quad.y0 = v[1];
      quad.u0 = v[2];
      quad.v0 = v[3];
      quad.top = vec4(v[4], v[5], v[6], v[7]);
      const float* br = v + 3 * stride;
      quad.x1 = br[0];
      quad.y1 = br[1];
      quad.u1 = br[2];
      quad.v1 = br[3];
      quad.bottom = vec4(br[4], br[5], br[6], br[7]);
      quad.texture = c.boundTextureIds[0];
      out.push_back(quad);
    }
  }
  return out;
}

struct Line {
  float x, y;
  std::string text;
};

// Glyph quads of one texture grouped into lines by their top edge, left to right.
std::vector<Line> drawnLines(int pageTexture) {
  std::vector<Quad> quads;
  for (const Quad& q : drawnQuads())
    if (q.texture == pageTexture) quads.push_back(q);
  std::stable_sort(quads.begin(), quads.end(), [](const Quad& a, const Quad& b) {
    return a.y0 != b.y0 ? a.y0 < b.y0 : a.x0 < b.x0;
  });
  std::vector<Line> lines;
  for (const Quad& q : quads) {
    if (lines.empty() || lines.back().y != q.y0) lines.push_back({q.x0, q.y0, ""});
    const int column = (int)std::lround(q.u0 * 4096.0f - 0.5f);
    lines.back().text += utf8(g_columnToCode.count(column) ? g_columnToCode[column] : '#');
  }
  return lines;
}

class FontTest : public ::testing::Test {
 protected:
  void SetUp() override {
    memInit();
    ASSERT_TRUE(fileInit(nullptr));
    fileSetup();
    g_engine.flags = ENGINE_FLAGS_INITIAL;
    g_engine.renderRotationType = 0;
    ASSERT_TRUE(testRecordRenderSetup(800, 600));
    rlRegisterInstanceOfTextureID(ICON_TEXTURE, &g_iconDef);
    rlBeginFrame();
    rlBeginRender();
    rlRecordClear();
  }
  void TearDown() override {
    rlEndRender();
    rlEndFrame();
    rlUnSetup();
    rlUseBackend(nullptr);
    fileUnSetup();
  }

  // The synthetic font at scale 1 (size 10), UTF-8, pages registered.
  void makeFixed(CFont* font) {
    parse(font, fixedFont(), "fixed.fnt");
    font->SetLineSpacing(10);
    font->SetHeight(10);
    font->SetTextEncoding(1);
    font->RegisterTextures();
  }
  int pageTexture(const CFont& font) { return font.pages[0].texture->id; }

  static void writeAsset(const std::string& name, const std::string& text) {
    mkdir("assets", 0755);
    mkdir("assets/font", 0755);
    ASSERT_TRUE(testWriteFile("assets/font/" + name, text));
  }
  // A font file with every page picture it names beside it (a load checks
  // that they are there; nothing here draws them).
  static void writeFont(const std::string& name, const std::string& text) {
    writeAsset(name, text);
    for (size_t at = text.find("file=\""); at != std::string::npos; at = text.find("file=\"", at + 1)) {
      const size_t start = at + 6;
      writeAsset(text.substr(start, text.find('"', start) - start), "picture");
    }
  }
};

// =============================================================================
// The reader
// =============================================================================

TEST_F(FontTest, CharLinesStoreTheirFieldsAndChannelMasks) {
  struct Case {
    const char* line;
    int id;
    int x, y, xoffset, xadvance;
    int32_t chnl;
  } cases[] = {
      {"char id=65 x=10 y=20 width=5 height=7 xoffset=-1 yoffset=3 xadvance=6 page=0 chnl=15", 65, 10, 20, -1, 6, 0},
      {"char id=65 x=10 y=20 width=5 height=7 xoffset=-1 yoffset=3 xadvance=6 page=0 chnl=4", 65, 10, 20, -1, 6, 0x1},
      {"char id=66 chnl=1", 66, 0, 0, 0, 0, 0x10000},
      {"char id=67 chnl=2", 67, 0, 0, 0, 0, 0x100},
      {"char id=68 chnl=8", 68, 0, 0, 0, 0, 0x1000000},
      // A value without digits reads as 0; spaces around "=" are allowed; CR LF ends.
      {"char id=69 x=abc y = 12 xadvance=7\r", 69, 0, 12, 0, 7, 0},
      // A key with no "=" ends the line: what follows it is not read.
      {"char id=70 x=4 width y=9", 70, 4, 0, 0, 0, 0},
      // The last direct id and the first mapped one.
      {"char id=383 x=1", 383, 1, 0, 0, 0, 0},
      {"char id=384 x=2", 384, 2, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    CFont font;
    parse(&font, std::string(HEADER) + c.line + "\n");
    const SCharDescr* g = font.GetChar(c.id);
    ASSERT_NE(nullptr, g);
    EXPECT_EQ(c.x, g->x);
    EXPECT_EQ(c.y, g->y);
    EXPECT_EQ(c.xoffset, g->xoffset);
    EXPECT_EQ(c.xadvance, g->xadvance);
    EXPECT_EQ(c.chnl, g->chnl);
  }
}

TEST_F(FontTest, CommonInfoAndUnknownLines) {
  CFont font;
  CFontLoaderTextFormat loader(&font, "font", "t.fnt");
  const std::string text = std::string(HEADER) + "kerning first=65 second=66 amount=-1\nchars count=1\n";
  loader.LoadFromMemory(text.data(), (int)text.size());
  EXPECT_EQ(2, loader.outline);
  EXPECT_EQ(10.0f, font.lineHeight);
  EXPECT_EQ(8.0f, font.base);
  EXPECT_EQ(4096.0f, font.scaleW);
  EXPECT_EQ(64.0f, font.scaleH);
  EXPECT_EQ(1, font.numPages);
}

TEST_F(FontTest, ABlankLineEndsTheFile) {
  for (const char* blank : {"\n", "  \t\r\n"}) {
    CFont font;
    parse(&font, std::string(HEADER) + blank + "char id=65 x=1\n");
    EXPECT_EQ(nullptr, font.GetChar(65));
    EXPECT_EQ(10.0f, font.lineHeight);
  }
}

TEST_F(FontTest, DefaultGlyphAndRepeatedIds) {
  CFont font;
  parse(&font, std::string(HEADER) +
                   "char id=-1 x=5 xadvance=9\n"
                   "char id=-2 x=6 xadvance=1\n"
                   "char id=65 x=1\nchar id=65 x=2\n"
                   "char id=20013 x=3\nchar id=20013 x=4\n");
  EXPECT_EQ(5, font.defaultChar.x);
  EXPECT_EQ(9, font.defaultChar.xadvance);
  EXPECT_EQ(2, font.GetChar(65)->x);      // direct table: the later line replaces
  EXPECT_EQ(3, font.GetChar(20013)->x);   // map: the first line stays
  EXPECT_EQ(1u, font.charMap.size());
  EXPECT_EQ(nullptr, font.GetChar(-2));
}

TEST_F(FontTest, PageLines) {
  logCapture log;
  CFont font;
  parse(&font,
        "common lineHeight=90 base=72 scaleW=1024 scaleH=512 pages=2 packed=0\n"
        "page id=0 file=\"main_90_0.png\"\n"
        "page id=2 file=\"main_90_2.png\"\n"
        "page id=20 file=\"main_90_20.png\"\n"
        "page id=2147483647 file=\"main_90_big.png\"\n"
        "page id=99999999999 file=\"main_90_huge.png\"\n"
        "char id=65 page=0\nchar id=66 page=1\nchar id=67 page=2\nchar id=68 page=25\nchar id=-1 page=1 xadvance=3\n");
  EXPECT_TRUE(log.contains("Too many font texture pages - 21 max = 20\n"));
  EXPECT_TRUE(log.contains("Too many font texture pages - 2147483648 max = 20\n"));
  EXPECT_EQ(3, font.numPages);
  EXPECT_EQ("main_90_0", font.pages[0].name);
  EXPECT_EQ("", font.pages[1].name);
  EXPECT_EQ("main_90_2", font.pages[2].name);
  EXPECT_EQ(1, font.pages[0].textureDef.group);
  EXPECT_EQ(0x1060, font.pages[0].textureDef.loadFlags);
  EXPECT_STREQ("font", font.pages[0].textureDef.folder);
  EXPECT_STREQ("main_90_0", font.pages[0].textureDef.name);
  // Glyphs on a page nobody declared are dropped, never drawn from an empty page.
  EXPECT_NE(nullptr, font.GetChar(65));
  EXPECT_EQ(nullptr, font.GetChar(66));
  EXPECT_NE(nullptr, font.GetChar(67));
  EXPECT_EQ(nullptr, font.GetChar(68));
  EXPECT_EQ(0, font.defaultChar.xadvance);
  // Only declared pages take a texture slot.
  font.RegisterTextures();
  EXPECT_NE(nullptr, font.pages[0].texture);
  EXPECT_EQ(nullptr, font.pages[1].texture);
  EXPECT_NE(nullptr, font.pages[2].texture);
}

TEST_F(FontTest, PageNamesStayInsideTheFontFolder) {
  struct Case {
    const char* value;
    const char* name;
  } cases[] = {
      {"\"main_90_0.png\"", "main_90_0"}, {"main_90_0.png", "main_90_0"}, {"\"a.b.png\"", "a.b"},
      {"\"x\"", "x"},                     {"\"../evil.png\"", ""},        {"\"/etc/passwd\"", ""},
      {"\"sub\\\\x.png\"", ""},          {"\"c:x.png\"", ""},            {"\"\"", ""},
      {"\".png\"", ""},                   {"\"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(c.name, fontPageNameFromFileValue(c.value)) << c.value;

  logCapture log;
  CFont font;
  parse(&font, std::string("common lineHeight=10 base=8 scaleW=64 scaleH=64\npage id=0 file=\"../../x.png\"\n"));
  EXPECT_EQ("", font.pages[0].name);
  EXPECT_EQ(0, font.numPages);
  EXPECT_TRUE(log.contains("page 0 names no usable file"));
}

// =============================================================================
// Loading files and pages
// =============================================================================

TEST_F(FontTest, LoadFailuresLeaveTheFontAsItWas) {
  writeFont("good.fnt", std::string(HEADER) + "char id=65 x=1 xadvance=10\n");
  writeAsset("nocommon.fnt", "page id=0 file=\"x_0.png\"\nchar id=66 x=1\n");
  writeAsset("zeropage.fnt", "common lineHeight=10 base=8 scaleW=0 scaleH=64\npage id=0 file=\"x_0.png\"\n");
  CFont font;
  ASSERT_EQ(0, font.Load("font", "good.fnt"));
  logCapture log;
  EXPECT_EQ(-1, font.Load("font", "missing.fnt"));
  EXPECT_TRUE(log.contains("Error: could not load missing.fnt\n"));
  EXPECT_EQ(-1, font.Load("font", "nocommon.fnt"));
  EXPECT_EQ(-1, font.Load("font", "zeropage.fnt"));
  EXPECT_NE(nullptr, font.GetChar(65));
  EXPECT_EQ(nullptr, font.GetChar(66));
  EXPECT_EQ("fixed_0", font.pages[0].name);
  EXPECT_NE(nullptr, font.pages[0].texture);
}

// A font file damaged on the disk or cut off in a download is refused with the
// reason, naming the file; the font keeps what it had. The char lines are
// counted against "chars count=", which a file may leave out. A file whose
// last line has no line end is whole when it holds every character it
// declares, its last char line with every key of one.
TEST_F(FontTest, DamagedFilesAreRefusedWithTheReason) {
  const std::string glyphs = "char id=65 x=1 xadvance=10\nchar id=233 x=2 xadvance=10\n";
  const std::string fullChar = "char id=65 x=1 y=0 width=5 height=8 xoffset=0 yoffset=1 xadvance=6 page=0 chnl=15";
  struct Case {
    const char* name;
    std::string text;
    bool pictures;       // its page pictures are there
    const char* reason;  // "" when the file is taken
  } cases[] = {
      {"whole", std::string(HEADER) + "chars count=2\n" + glyphs + "kernings count=0\n", true, ""},
      {"without a count", std::string(HEADER) + glyphs, true, ""},
      {"windows line ends", "common lineHeight=10 base=8 scaleW=64 scaleH=64\r\npage id=0 file=\"w_0.png\"\r\n"
                            "chars count=1\r\nchar id=65 x=1 xadvance=10\r\n", true, ""},
      {"whole, no line end after the last line", std::string(HEADER) + "chars count=2\n" + glyphs + "kernings count=0",
       true, ""},
      {"whole, no line end after its one char line", std::string(HEADER) + "chars count=1\n" + fullChar, true, ""},
      {"cut inside a char line", std::string(HEADER) + "chars count=2\nchar id=65 x=1 xadvance=10\nchar id=23", true,
       "assets/font/f.fnt ends in the middle of a line, after 1 of the 2 characters it declares"},
      {"cut inside the last char line's keys",
       std::string(HEADER) + "chars count=1\n" + fullChar.substr(0, fullChar.find(" page=")), true,
       "assets/font/f.fnt ends in the middle of a line, after 0 of the 1 characters it declares"},
      {"cut inside the count", std::string(HEADER) + "chars count=1", true,
       "assets/font/f.fnt ends in the middle of a line, after 0 of the 1 characters it declares"},
      {"cut inside the header", "info face=\"Fixed\" size=10\ncommon lineHeight=10 ba", true,
       "assets/font/f.fnt ends in the middle of a line"},
      {"cut after a whole line", std::string(HEADER) + "chars count=2\nchar id=65 x=1 xadvance=10\n", true,
       "assets/font/f.fnt holds 1 of the 2 characters it declares"},
      {"more lines than declared", std::string(HEADER) + "chars count=1\n" + glyphs, true,
       "assets/font/f.fnt holds 2 of the 1 characters it declares"},
      {"a blank line before the chars", std::string(HEADER) + "chars count=2\n\n" + glyphs, true,
       "assets/font/f.fnt holds 0 of the 2 characters it declares"},
      {"no line height", "common lineHeight=0 base=8 scaleW=64 scaleH=64\npage id=0 file=\"f_0.png\"\n", true,
       "assets/font/f.fnt has no usable line height or page size"},
      {"page picture missing", std::string(HEADER) + glyphs, false,
       "assets/font/f.fnt names the page picture assets/font/fixed_0.png, which is missing"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    unlink("assets/font/fixed_0.png");
    unlink("assets/font/w_0.png");
    if (c.pictures) {
      writeFont("f.fnt", c.text);
    } else {
      writeAsset("f.fnt", c.text);
    }
    writeFont("before.fnt", "common lineHeight=20 base=16 scaleW=64 scaleH=64\npage id=0 file=\"before_0.png\"\n"
                            "char id=66 x=5 xadvance=12\n");
    CFont font;
    ASSERT_EQ(0, font.Load("font", "before.fnt"));
    logCapture log;
    std::string why = "unchanged";
    const int result = font.Load("font", "f.fnt", &why);
    if (!*c.reason) {
      EXPECT_EQ(0, result) << why;
      EXPECT_EQ("unchanged", why);
      EXPECT_NE(nullptr, font.GetChar(65));
      EXPECT_EQ(nullptr, font.GetChar(66));
      continue;
    }
    EXPECT_EQ(-1, result);
    EXPECT_EQ(c.reason, why);
    EXPECT_TRUE(log.contains("Error: " + why + "\n")) << log.text();
    // Nothing of the refused file was taken.
    EXPECT_EQ(20.0f, font.lineHeight);
    EXPECT_EQ(12, font.GetChar(66)->xadvance);
    EXPECT_EQ(nullptr, font.GetChar(65));
    EXPECT_EQ("before_0", font.pages[0].name);
  }
  // A file that is not there says so, by its path.
  CFont font;
  std::string why;
  EXPECT_EQ(-1, font.Load("font", "missing.fnt", &why));
  EXPECT_EQ("assets/font/missing.fnt is missing", why);
}

TEST_F(FontTest, LoadSetsSpacingAndRegistersPages) {
  writeFont("main_90.fnt",
            "common lineHeight=90 base=72 scaleW=1024 scaleH=512 pages=2 packed=0\n"
            "page id=0 file=\"main_90_0.png\"\npage id=1 file=\"main_90_1.png\"\n");
  CFont font;
  font.SetYOffset(5);
  ASSERT_EQ(0, font.Load("font", "main_90.fnt"));
  EXPECT_EQ(90.0f, font.GetLineSpacing());
  EXPECT_EQ(0.0f, font.yOffset);
  EXPECT_EQ(90.0f, font.GetHeight());
  ASSERT_NE(nullptr, font.pages[1].texture);
  EXPECT_NE(font.pages[0].texture, font.pages[1].texture);
  EXPECT_EQ(1, font.pages[0].texture->instanceCount);
  EXPECT_FALSE(font.IsLoaded());
  EXPECT_FALSE(fontIsLoaded(nullptr));
  font.SetHeight(45);
  EXPECT_EQ(45.0f, font.GetHeight());
}

TEST_F(FontTest, ReloadingReplacesPagesGlyphsAndDefaultGlyph) {
  writeFont("a.fnt",
            "common lineHeight=10 base=8 scaleW=64 scaleH=64\n"
            "page id=0 file=\"a_0.png\"\npage id=1 file=\"a_1.png\"\n"
            "char id=-1 x=3 xadvance=7 page=1\nchar id=65 x=1 page=0\nchar id=20013 x=2 page=1\n");
  writeFont("b.fnt",
            "common lineHeight=20 base=16 scaleW=64 scaleH=64\n"
            "page id=0 file=\"b_0.png\"\nchar id=66 x=1 page=0\nchar id=20013 x=9 page=0\n");
  CFont font;
  ASSERT_EQ(0, font.Load("font", "a.fnt"));
  rlTexture* oldSecond = font.pages[1].texture;
  ASSERT_NE(nullptr, oldSecond);
  ASSERT_EQ(0, font.Load("font", "b.fnt"));
  EXPECT_EQ(1, font.numPages);
  EXPECT_EQ("", font.pages[1].name);
  EXPECT_EQ(nullptr, font.pages[1].texture);
  EXPECT_EQ(0, oldSecond->instanceCount);
  EXPECT_EQ(nullptr, font.GetChar(65));
  EXPECT_EQ(9, font.GetChar(20013)->x);
  EXPECT_EQ(0, font.defaultChar.xadvance);
  EXPECT_EQ(20.0f, font.GetLineSpacing());
}

TEST_F(FontTest, FontsNamingTheSamePageShareOneSlot) {
  writeFont("a.fnt", std::string(HEADER));
  writeFont("b.fnt", "common lineHeight=10 base=8 scaleW=64 scaleH=64\npage id=0 file=\"other_0.png\"\n");
  CFont first, second;
  ASSERT_EQ(0, first.Load("font", "a.fnt"));
  ASSERT_EQ(0, second.Load("font", "a.fnt"));
  rlTexture* slot = first.pages[0].texture;
  ASSERT_EQ(slot, second.pages[0].texture);
  EXPECT_EQ(2, slot->instanceCount);
  first.UnregisterAll();
  EXPECT_EQ(1, slot->instanceCount);
  // The released font loads other pages; the shared slot still names its own file.
  ASSERT_EQ(0, first.Load("font", "b.fnt"));
  EXPECT_STREQ("fixed_0", slot->textureDef->name);
  EXPECT_STREQ("font", slot->textureDef->folder);
}

TEST_F(FontTest, LoadTexturesLoadsOnlyDeclaredPages) {
  std::string png;
  const unsigned char white[4] = {255, 255, 255, 255};
  stbi_write_png_to_func(
      [](void* context, void* data, int size) { static_cast<std::string*>(context)->append((const char*)data, size); },
      &png, 1, 1, 4, white, 4);
  writeAsset("gap.fnt",
             "common lineHeight=10 base=8 scaleW=64 scaleH=64\n"
             "page id=0 file=\"gap_0.png\"\npage id=2 file=\"gap_2.png\"\n");
  writeAsset("gap_0.png", png);
  writeAsset("gap_2.png", png);
  CFont font;
  ASSERT_EQ(0, font.Load("font", "gap.fnt"));
  EXPECT_FALSE(fontIsLoaded(&font));
  EXPECT_TRUE(font.LoadTextures());
  EXPECT_TRUE(fontIsLoaded(&font));
}

// A page picture is as large as its font says, or a step sharper; one far
// larger is refused by name, as any damaged picture is.
TEST_F(FontTest, APageFarLargerThanItsFontSaysIsRefused) {
  const struct {
    const char* page;
    int width, height;
    bool loads;
  } cases[] = {
      {"as_said", 64, 32, true},
      {"sharper", 128, 64, true},
      {"too_wide", 256, 32, false},
      {"too_high", 64, 128, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.page);
    std::string png;
    const std::vector<unsigned char> white((size_t)c.width * c.height * 4, 255);
    auto append = [](void* context, void* data, int size) {
      static_cast<std::string*>(context)->append((const char*)data, size);
    };
    stbi_write_png_to_func(append, &png, c.width, c.height, 4, white.data(), c.width * 4);
    writeAsset(std::string(c.page) + ".fnt", std::string("common lineHeight=10 base=8 scaleW=64 scaleH=32\npage id=0 "
                                                         "file=\"") + c.page + "_0.png\"\n");
    writeAsset(std::string(c.page) + "_0.png", png);
    CFont font;
    ASSERT_EQ(0, font.Load("font", (std::string(c.page) + ".fnt").c_str()));
    logCapture log;
    EXPECT_EQ(font.LoadTextures(), c.loads);
    EXPECT_EQ(log.contains(std::string("assets/font/") + c.page + "_0.png is not a picture the game can read (the "
                                                                  "picture is far larger than the game draws it)"),
              !c.loads)
        << log.text();
  }
}

// =============================================================================
// Characters and layout
// =============================================================================

TEST_F(FontTest, DecodingIconsAndUndecodableBytes) {
  CFont font;
  makeFixed(&font);
  font.SetControlCodeToTexture(7, ICON_TEXTURE, 1.5f, 1.0f, WHITE);
  font.SetControlCodeToTexture(0, ICON_TEXTURE, 3.0f, 1.0f, WHITE);
  struct Case {
    std::string text;
    float width;
  } cases[] = {
      {"a ^07 b", 10 + 10 + 15 + 10 + 10},
      {"a ^08 b", 40},         // slot 8 unbound: takes no room
      {"a^0b", 40},            // caret, digit, letter: ordinary characters
      {"a^", 20},              // a caret at the end
      {"\xff", 10},            // not UTF-8: the default glyph, never icon 0
      {"\xc3", 10},            // a sequence cut short
      {utf8(0xE9) + "a", 20},  // two bytes, one character
      {utf8(0x4E00), 20},
  };
  for (const Case& c : cases) EXPECT_FLOAT_EQ(c.width, fontTextWidth(&font, c.text.c_str())) << c.text;
  int next;
  EXPECT_EQ(-8, font.GetTextChar("^07", 0, &next));
  EXPECT_EQ(3, next);
  EXPECT_EQ(FONT_CHAR_UNDECODABLE, font.GetTextChar("\xff", 0, &next));
}

struct WrapCase {
  std::string text;
  float width;
  std::vector<std::string> lines;
  float maxWidth;
};

TEST_F(FontTest, WrappingBreaksWordsAndCarriesThem) {
  const std::string one = utf8(0x4E00), two = utf8(0x4E8C), three = utf8(0x4E09), four = utf8(0x56DB),
                    five = utf8(0x4E94), stop = utf8(0x3002), comma = utf8(0xFF0C), ideoComma = utf8(0x3001),
                    question = utf8(0xFF1F), longVowel = utf8(0x30FC), open = utf8(0x300C), close = utf8(0x300D),
                    ellipsis = utf8(0x2026), dash = utf8(0x2014), key = utf8(0x9375);
  const WrapCase cases[] = {
      // The first word of a paragraph is cut by characters.
      {"aaaaaaaaaaaa", 50, {"aaaaa", "aaaaa", "aa"}, 50},
      // A carried word stays whole and overflows.
      {"ab aaaaaaaaaaaa", 50, {"ab", "aaaaaaaaaaaa"}, 120},
      {"ab cd ef", 50, {"ab cd", "ef"}, 50},
      // The carried word's space counts before the next word on its new line.
      {"abc defg h", 60, {"abc", "defg h"}, 60},
      {"abc defg hi", 60, {"abc", "defg", "hi"}, 40},
      // A no-break space joins the words either side of it, as Polish binds a
      // one-letter word to the next one: no line ends on it.
      {"ab i cd", 50, {"ab i", "cd"}, 40},
      {"ab i" + utf8(0xA0) + "cd", 50, {"ab", "i" + utf8(0xA0) + "cd"}, 40},
      {"ab\ncd", 100, {"ab", "cd"}, 20},
      // CJK text breaks between any two characters, never before the full stop
      // or the fullwidth comma.
      {one + two + three + four + stop + five, 60, {one + two + three, four + stop + five}, 60},
      {one + two + three + comma + four, 60, {one + two, three + comma + four}, 60},
      // Nor before the ideographic comma, a question mark, a closing bracket or
      // the long vowel mark; an opening bracket may begin a line.
      {one + two + three + ideoComma + four, 60, {one + two, three + ideoComma + four}, 60},
      {one + two + three + question + four, 60, {one + two, three + question + four}, 60},
      {one + two + three + close + four, 60, {one + two, three + close + four}, 60},
      {one + two + three + longVowel + four, 60, {one + two, three + longVowel + four}, 60},
      {one + two + three + open + four, 60, {one + two + three, open + four}, 60},
      // No opening mark ends a line: it goes on with what it opens, a second
      // one with it.
      {one + two + open + three + four, 60, {one + two, open + three + four}, 60},
      {one + two + utf8(0x300E) + three + four, 60, {one + two, utf8(0x300E) + three + four}, 60},
      {one + two + utf8(0xFF08) + three + four, 60, {one + two, utf8(0xFF08) + three + four}, 60},
      {one + two + utf8(0x2018) + three + four, 60, {one + two, utf8(0x2018) + three + four}, 60},
      {one + two + utf8(0x201C) + three + four, 60, {one + two, utf8(0x201C) + three + four}, 60},
      {one + two + utf8(0x300A) + three + four, 60, {one + two, utf8(0x300A) + three + four}, 60},
      {one + utf8(0x300E) + open + three + four, 60, {one, utf8(0x300E) + open + three, four}, 60},
      // The ellipsis and the dash written doubled stay whole.
      {one + two + ellipsis + ellipsis + three, 60, {one + two, ellipsis + ellipsis + three}, 60},
      {one + two + dash + dash + three, 60, {one + two, dash + dash + three}, 60},
      // A Latin name joined to the word after it ("Enter鍵") stays on one line
      // with it; a space between them is a place to break.
      {one + two + "Enter" + key + three, 100, {one, two + "Enter" + key, three}, 90},
      {one + two + "Enter " + key + three, 100, {one + two + "Enter", key + three}, 90},
      // No break between a wide and a narrow character.
      {"ab" + one + "cd", 50, {"ab" + one + "c", "d"}, 50},
      // After an ideographic comma a line may break whatever follows, so Latin
      // names joined by such commas wrap name by name.
      {"ab" + ideoComma + "cd" + ideoComma + "ef", 60, {"ab" + ideoComma, "cd" + ideoComma + "ef"}, 60},
      {"ab" + ideoComma + "cd" + ideoComma + "ef", 100, {"ab" + ideoComma + "cd" + ideoComma + "ef"}, 100},
  };
  for (const WrapCase& c : cases) {
    SCOPED_TRACE(c.text);
    CFont font;
    makeFixed(&font);
    float w, h;
    font.GetTextBounds(c.width, c.text.c_str(), &w, &h);
    EXPECT_FLOAT_EQ(c.maxWidth, w);
    EXPECT_FLOAT_EQ(10.0f * c.lines.size(), h);
    rlRecordClear();
    font.RenderBox(100, 100, c.width, c.text.c_str(), 0);
    std::vector<Line> lines = drawnLines(pageTexture(font));
    std::vector<std::string> texts;
    for (const Line& l : lines) texts.push_back(l.text);
    // Spaces are drawn too, so a line that keeps a trailing space shows it.
    EXPECT_EQ(c.lines, texts);
  }
}

// Korean is written with spaces between its words: it wraps at them as Latin
// text does, never between two syllables of a word, while Chinese and
// Japanese still break between any two characters. Polish letters beyond
// Latin-1 are letters of a word like any other.
TEST_F(FontTest, KoreanWrapsAtSpacesWhereChineseAndJapaneseBreakAnywhere) {
  const std::string ga = utf8(0xAC00), na = utf8(0xB098), da = utf8(0xB2E4), ra = utf8(0xB77C), ma = utf8(0xB9C8);
  const std::string one = utf8(0x4E00), two = utf8(0x4E8C), three = utf8(0x4E09), four = utf8(0x56DB),
                    a = utf8(0x3042), i = utf8(0x3044), stop = utf8(0x3002);
  const std::string c = utf8(0x107), l = utf8(0x142), s = utf8(0x15B);
  const WrapCase cases[] = {
      // Korean: the word that does not fit goes to the next line whole.
      {ga + na + " " + da + ra + ma, 80, {ga + na, da + ra + ma}, 60},
      {ga + na + " " + da + ra + ".", 80, {ga + na, da + ra + "."}, 50},
      {ga + " " + na + da + " " + ra + ma, 100, {ga + " " + na + da, ra + ma}, 70},
      // With Latin letters and digits inside a word, and a key icon's name.
      {"R" + ga + na + " " + da + ra, 80, {"R" + ga + na, da + ra}, 50},
      {ga + na + " 12" + da + ra, 70, {ga + na, "12" + da + ra}, 60},
      {"(R) " + ga + na + da, 80, {"(R)", ga + na + da}, 60},
      // A word longer than the whole line is cut between syllables where it
      // opens a paragraph; carried to a new line it stays whole, as a Latin
      // word does (a text fitted to its box is made smaller instead).
      {ga + na + da + ra + ma, 60, {ga + na + da, ra + ma}, 60},
      {"a " + ga + na + da + ra + ma, 60, {"a", ga + na + da + ra + ma}, 100},
      // Chinese and Japanese: between any two characters, kana too.
      {one + two + three + four, 60, {one + two + three, four}, 60},
      {a + i + a + i + stop, 60, {a + i + a, i + stop}, 60},
      {one + a + two + i, 60, {one + a + two, i}, 60},
      // Polish letters stay in their word.
      {"ab " + l + s + c, 40, {"ab", l + s + c}, 30},
      {"m" + l + s + c + " " + s + c, 60, {"m" + l + s + c, s + c}, 40},
  };
  for (const WrapCase& k : cases) {
    SCOPED_TRACE(k.text);
    CFont font;
    makeFixed(&font);
    float w, h;
    font.GetTextBounds(k.width, k.text.c_str(), &w, &h);
    EXPECT_FLOAT_EQ(k.maxWidth, w);
    EXPECT_FLOAT_EQ(10.0f * k.lines.size(), h);
    rlRecordClear();
    font.RenderBox(100, 100, k.width, k.text.c_str(), 0);
    std::vector<std::string> texts;
    for (const Line& line : drawnLines(pageTexture(font))) texts.push_back(line.text);
    EXPECT_EQ(k.lines, texts);
  }
  // What a fit must keep whole: a Korean word, one CJK character.
  CFont font;
  makeFixed(&font);
  EXPECT_FLOAT_EQ(60, font.GetWidestWordWidth((ga + " " + na + da + ra + " " + ma).c_str()));
  EXPECT_FLOAT_EQ(20, font.GetWidestWordWidth((one + two + three).c_str()));
  EXPECT_FLOAT_EQ(30, font.GetWidestWordWidth(("a " + l + s + c).c_str()));
}

TEST_F(FontTest, UnwrappedLinesSplitAtLineFeeds) {
  struct Case {
    std::string text;
    int lines;
    float maxWidth;
  } cases[] = {{"a\n\nb", 3, 10}, {"a\n", 1, 10}, {"abc\nd", 2, 30}, {"", 0, 0}};
  for (const Case& c : cases) {
    CFont font;
    makeFixed(&font);
    float maxWidth = 0, height = 0;
    EXPECT_EQ(c.lines, font.WriteLines(0, 0, c.text.c_str(), 0, 0, FONT_FLAG_MEASURE_ONLY, &maxWidth, &height))
        << c.text;
    EXPECT_FLOAT_EQ(c.maxWidth, maxWidth);
    EXPECT_FLOAT_EQ(10.0f * c.lines, height);
  }
  CFont font;
  makeFixed(&font);
  float w, h;
  font.GetTextBounds(-1, "abc", &w, &h);
  EXPECT_EQ(0.0f, w);
  EXPECT_EQ(0.0f, h);
  font.RenderBox(0, 0, -1, "abc", 0);
  EXPECT_TRUE(drawnQuads().empty());
}

TEST_F(FontTest, AlignmentsPlaceEachLine) {
  struct Case {
    int h, v;
    float width;
    std::vector<float> xs;
    float firstY;
  } cases[] = {
      {0, 4, 0, {200, 200}, 100},
      {1, 4, 0, {170, 190}, 100},  // "abcdef" 60 wide, "gh" 20
      {2, 4, 0, {140, 180}, 100},
      {2, 5, 0, {140, 180}, 80},   // two lines moved up by two line steps
      {1, 1, 0, {170, 190}, 90},
      // Wrapped: the carried word and the word after it, measured with their space.
      {2, 4, 60, {170, 140}, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.h << "/" << c.v << "/" << c.width);
    CFont font;
    makeFixed(&font);
    font.SetAlign(c.h, c.v);
    rlRecordClear();
    font.RenderBox(200, 100, c.width, c.width > 0 ? "abc defg h" : "abcdef\ngh", 0);
    std::vector<Line> lines = drawnLines(pageTexture(font));
    ASSERT_EQ(c.xs.size(), lines.size());
    for (size_t i = 0; i < lines.size(); i++) EXPECT_FLOAT_EQ(c.xs[i], lines[i].x);
    EXPECT_FLOAT_EQ(c.firstY, lines[0].y);
  }
}

TEST_F(FontTest, PruneToWidthCutsWholeCharacters) {
  CFont font;
  makeFixed(&font);
  font.SetControlCodeToTexture(7, ICON_TEXTURE, 1.0f, 1.0f, WHITE);
  EXPECT_EQ("abc", font.PruneToWidth("abc", 30));
  EXPECT_EQ(std::string(10, 'a'), font.PruneToWidth(std::string(30, 'a').c_str(), 100));
  EXPECT_EQ(std::string(8, 'a'), font.PruneToWidth(std::string(11, 'a').c_str(), 100));

  std::string accents;
  for (int i = 0; i < 15; i++) accents += utf8(0xE9);
  std::string icons;
  for (int i = 0; i < 10; i++) icons += "^07";
  for (const std::string& text : {accents, icons}) {
    for (float width : {15.0f, 35.0f, 55.0f, 75.0f}) {
      const std::string cut = font.PruneToWidth(text.c_str(), width);
      EXPECT_EQ(0u, text.compare(0, cut.size(), cut));
      int pos = 0;
      while (pos < (int)cut.size()) {
        const int code = font.GetTextChar(cut.c_str(), pos, &pos);
        EXPECT_NE(FONT_CHAR_UNDECODABLE, code) << width;
      }
      EXPECT_EQ((int)cut.size(), pos) << "cut inside a character at width " << width;
      EXPECT_LE(fontTextWidth(&font, cut.c_str()), width);
    }
  }
}

TEST_F(FontTest, ReplaceMissingCharsAndValidateText) {
  CFont font;
  makeFixed(&font);
  delete font.chars['z'];
  font.chars['z'] = nullptr;
  const std::string text = "a" + utf8(0xFF) + "z^07" + utf8(0x4E00);
  char out[16];
  EXPECT_TRUE(font.ReplaceMissingChars(text.c_str(), '_', out, 15));
  EXPECT_STREQ("a\xff__", out);
  // A full buffer stops writing; nothing was replaced within it.
  EXPECT_FALSE(font.ReplaceMissingChars(text.c_str(), '_', out, 2));
  EXPECT_STREQ("a\xff", out);

  logCapture log;
  EXPECT_TRUE(font.ValidateText("ab ^07c"));
  EXPECT_EQ("", log.text());
  EXPECT_FALSE(font.ValidateText("a^07z"));
  EXPECT_TRUE(log.contains("Error character id 122 = z not found\n"));
  EXPECT_TRUE(log.contains("az\n"));
}

// =============================================================================
// Drawing passes
// =============================================================================

TEST_F(FontTest, ShadowAndTextPassesAndIcons) {
  CFont font;
  makeFixed(&font);
  font.SetControlCodeToTexture(7, ICON_TEXTURE, 1.0f, 0.5f, vec4(1, 0, 0, 1));
  font.shadowOffset = vec2(3, 4);
  fontPrintShadowed(&font, 50, 60, "a^07b", vec4(1, 1, 1, 0.5f), BLACK);
  EXPECT_FALSE(font.flags & FONT_FLAG_SHADOW);
  std::vector<Quad> quads = drawnQuads();
  std::vector<Quad> glyphs, icons;
  for (const Quad& q : quads) (q.texture == ICON_TEXTURE ? icons : glyphs).push_back(q);
  ASSERT_EQ(4u, glyphs.size());
  // Shadow first, at the offset, then the text; the icon only in the text pass.
  EXPECT_FLOAT_EQ(53, glyphs[0].x0);
  EXPECT_FLOAT_EQ(64, glyphs[0].y0);
  EXPECT_FLOAT_EQ(0, glyphs[0].top.x);
  EXPECT_FLOAT_EQ(50, glyphs[2].x0);
  EXPECT_FLOAT_EQ(60, glyphs[2].y0);
  EXPECT_FLOAT_EQ(0.5f, glyphs[2].top.w);
  EXPECT_FLOAT_EQ(70, glyphs[3].x0);  // a, the icon's 10 units, b
  ASSERT_EQ(1u, icons.size());
  // Centred on y + (base + lineHeight) / 4 = 64.5, half a line high.
  EXPECT_FLOAT_EQ(60, icons[0].x0);
  EXPECT_FLOAT_EQ(62, icons[0].y0);
  EXPECT_FLOAT_EQ(67, icons[0].y1);
  EXPECT_FLOAT_EQ(0.5f, icons[0].top.w);
  EXPECT_FLOAT_EQ(0.0f, icons[0].top.y);
}

TEST_F(FontTest, MirrorPassCropsAtTheBaselineAndFades) {
  CFont font;
  makeFixed(&font);
  // 'g' reaches 2 units below the baseline (base 8).
  delete font.chars['g'];
  font.chars['g'] = new SCharDescr{200, 0, 8, 8, 0, 2, 10, 0, 0};
  font.EnableMirror(vec4(0.5f, 0.5f, 0.25f, 2.0f));
  font.Render(0, 100, "g");
  std::vector<Quad> quads = drawnQuads();
  ASSERT_EQ(2u, quads.size());
  const Quad& m = quads[0];
  // The copy starts at the baseline plus the gap and ends base x 0.5 below it.
  EXPECT_FLOAT_EQ(110, m.y0);
  EXPECT_FLOAT_EQ(114, m.y1);
  const float vT = 0.5f / 64.0f;
  EXPECT_FLOAT_EQ(vT + 8 * 0.75f / 64.0f, m.v0);  // the part below the baseline is cropped
  EXPECT_FLOAT_EQ(vT + 8 * 0.25f / 64.0f, m.v1);
  EXPECT_FLOAT_EQ(0.5f, m.top.w);
  EXPECT_FLOAT_EQ(0.5f * 0.25f, m.bottom.w);
  EXPECT_FLOAT_EQ(102, quads[1].y0);
  EXPECT_FLOAT_EQ(1.0f, quads[1].top.w);
}

TEST_F(FontTest, GlowIconsDrawAdditiveAndRestoreTheBlendMode) {
  CFont font;
  makeFixed(&font);
  font.SetControlCodeToTexture(3, ICON_TEXTURE, 1.0f, 1.0f, WHITE);
  font.SetControlCodeGlow(3, vec4(1, 1, 0, 0.5f));
  font.SetControlCodeToTexture(4, 9999, 1.0f, 1.0f, WHITE);  // no such texture: skipped
  rlSetBlendMode(2);
  rlRecordClear();
  font.Render(0, 0, "^03^04a");
  std::vector<int> blends;
  for (const rlRecordedCall& c : rlRecordGetCalls())
    if (c.kind == RL_REC_BLEND) blends.push_back(c.a[0]);
  EXPECT_EQ((std::vector<int>{3, 2}), blends);
  std::vector<Quad> quads = drawnQuads();
  ASSERT_EQ(3u, quads.size());
  EXPECT_FLOAT_EQ(0.5f, quads[1].top.w);
  EXPECT_FLOAT_EQ(20, quads[2].x0);  // both icons took their room
  EXPECT_EQ(2, g_rl.blendMode);
}

TEST_F(FontTest, LinesAreSkippedWhenCulledOrWithoutAContext) {
  CFont font;
  makeFixed(&font);
  font.Render(0, -1000, "abc");
  EXPECT_TRUE(drawnQuads().empty());
  rlSetScissorCoords(0, 0, 100, 100);
  rlRecordClear();
  font.Render(95, 50, "abc");
  EXPECT_EQ(1u, drawnQuads().size());
  // Text drawn while a caller holds a context: the line is left out, nothing stops.
  rlContext* held = rlStartContext();
  rlRecordClear();
  fontPrint(&font, 0, 0, "abc", WHITE);
  EXPECT_TRUE(drawnQuads().empty());
  EXPECT_FLOAT_EQ(30, fontTextWidth(&font, "abc"));
  rlEndContext(held);
}

// =============================================================================
// Fitting text to a box, and what prints report
// =============================================================================

// The block of glyph quads drawn on the font's page: where the text really is.
vec4 drawnBlock(int pageTexture) {
  vec4 r(1e9f, 1e9f, -1e9f, -1e9f);
  for (const Quad& q : drawnQuads()) {
    if (q.texture != pageTexture) continue;
    r = vec4(std::min(r.x, q.x0), std::min(r.y, q.y0), std::max(r.z, q.x1), std::max(r.w, q.y1));
  }
  return r;
}

bool within(const vec4& inner, const vec4& outer) {
  const float e = 1e-3f;
  return inner.x >= outer.x - e && inner.y >= outer.y - e && inner.z <= outer.z + e && inner.w <= outer.w + e;
}

// Narrow glyphs advance 10 units at height 10, so a text of n of them is n x
// height wide, and one line is as high as the font.
TEST_F(FontTest, ATextTooLongForItsBoxShrinksToFitIt) {
  const struct {
    const char* text;
    bool wrap;
    vec4 box;
    float height;  // asked for
    float fitted;  // printed at
  } cases[] = {
      {"abcdef", false, vec4(0, 0, 100, 20), 10, 10},       // fits: kept
      {"abc", false, vec4(0, 0, 30, 10), 10, 10},           // exactly as wide: kept
      {"abcdef", false, vec4(0, 0, 30, 20), 10, 4.995f},    // half as wide, less rounding room
      {"abc", false, vec4(0, 0, 100, 5), 10, 4.995f},       // a box lower than a line
      {"abcdefghij", false, vec4(0, 0, 10, 20), 10, 2.5f},  // never below a quarter
      {"ab cd ef", true, vec4(0, 0, 50, 30), 10, 10},       // wrapped to two lines at full size
      {"ab cd ef", true, vec4(0, 0, 50, 10), 10, 6.25f},    // one line only: smaller
      {"ab abcdefghij", true, vec4(0, 0, 50, 100), 10, 5},  // no word is cut
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.text << " in " << c.box.z << "x" << c.box.w);
    CFont font;
    makeFixed(&font);
    const float fitted = c.wrap ? fontFitWrappedHeight(&font, c.height, c.box.z, c.box.w, c.text)
                                : fontFitHeight(&font, c.height, c.box.z, c.box.w, c.text);
    EXPECT_NEAR(c.fitted, fitted, 0.01f);
    // Printed in a box away from the origin, every glyph stays inside it.
    if (c.fitted < c.height * 0.3f) continue;  // at the floor it cannot fit
    const vec4 box(200 + c.box.x, 100 + c.box.y, 200 + c.box.z, 100 + c.box.w);
    for (int align = 0; align < 3; ++align) {
      rlRecordClear();
      fontPrintInBox(&font, box, c.height, align, 1, c.wrap, c.text, WHITE, vec4(0, 0, 0, 0));
      EXPECT_TRUE(within(drawnBlock(pageTexture(font)), box)) << "align " << align;
    }
  }
}

TEST_F(FontTest, CjkTextWrapsBetweenCharactersBeforeItShrinks) {
  const std::string text = utf8(0x4E00) + utf8(0x4E8C) + utf8(0x4E09) + utf8(0x56DB);  // 80 wide at 10
  CFont font;
  makeFixed(&font);
  EXPECT_FLOAT_EQ(10, fontFitWrappedHeight(&font, 10, 40, 20, text.c_str()));
  EXPECT_NEAR(5, fontFitWrappedHeight(&font, 10, 40, 10, text.c_str()), 0.01f);
  // The widest unbreakable piece is one character.
  font.SetHeight(10);
  EXPECT_FLOAT_EQ(20, font.GetWidestWordWidth(text.c_str()));
  EXPECT_FLOAT_EQ(40, font.GetWidestWordWidth("ab abcd\nabc"));
}

struct printLog {
  std::vector<fontPrintRecord> records;
  std::vector<std::string> texts;
  // Each print's lines (their text and bounds), kept past the call.
  std::vector<std::vector<std::string>> lines;
  std::vector<std::vector<vec4>> lineBounds;
};

void logPrint(const fontPrintRecord& record, void* user) {
  auto* log = static_cast<printLog*>(user);
  log->records.push_back(record);
  log->texts.push_back(record.text);
  log->lines.emplace_back();
  log->lineBounds.emplace_back();
  for (int i = 0; i < record.numLines; ++i) {
    const fontPrintLine& l = record.lines[i];
    log->lines.back().emplace_back(record.text + l.start, record.text + l.end);
    log->lineBounds.back().push_back(l.bounds);
  }
}

TEST_F(FontTest, EveryPrintReportsItsBlockAndTheBoxItBelongsTo) {
  CFont font;
  makeFixed(&font);
  printLog log;
  fontSetPrintObserver(logPrint, &log);
  // Without a box: the block follows the alignment.
  font.SetAlign(1, 1);
  fontPrint(&font, 200, 100, "abcd", vec4(1, 1, 1, 0.5f));
  // In a box: shrunk to it, the box and the height asked for come along.
  fontPrintInBox(&font, vec4(0, 0, 20, 40), 10, 2, 4, false, "abcd", WHITE, BLACK);
  // A box named around a caller's own print, then ended.
  const vec4 named(50, 50, 150, 70);
  fontSetPrintBox(&named, 12);
  font.SetHeight(12);
  font.SetAlign(0, 4);
  fontPrint(&font, 60, 55, "ab", WHITE);
  fontSetPrintBox(nullptr, 0);
  fontPrint(&font, 0, 0, "c", WHITE);
  fontSetPrintObserver(nullptr, nullptr);
  fontPrint(&font, 0, 0, "unseen", WHITE);

  ASSERT_EQ(log.texts, (std::vector<std::string>{"abcd", "abcd", "ab", "c"}));
  ASSERT_EQ(log.lines.size(), log.records.size());
  EXPECT_EQ(log.lines[0], (std::vector<std::string>{"abcd"}));
  const fontPrintRecord& free = log.records[0];
  EXPECT_FALSE(free.hasBox);
  EXPECT_TRUE(within(free.bounds, vec4(180, 95, 220, 105)) && within(vec4(180, 95, 220, 105), free.bounds));
  EXPECT_FLOAT_EQ(free.alpha, 0.5f);
  EXPECT_FLOAT_EQ(free.height, free.requestedHeight);
  const fontPrintRecord& boxed = log.records[1];
  EXPECT_TRUE(boxed.hasBox);
  EXPECT_NEAR(boxed.height, 4.995f, 0.01f);
  EXPECT_FLOAT_EQ(boxed.requestedHeight, 10);
  EXPECT_NEAR(boxed.bounds.z, 20, 1e-3);  // right-aligned at the box's edge
  EXPECT_TRUE(within(boxed.bounds, boxed.box));
  EXPECT_TRUE(log.records[2].hasBox);
  EXPECT_FLOAT_EQ(log.records[2].box.z, 150);
  EXPECT_FLOAT_EQ(log.records[2].requestedHeight, 12);
  EXPECT_FALSE(log.records[3].hasBox);
}

// A wrapped print reports each of its lines where it is laid out, with its
// part of the text, and the scissor it is drawn through: what a reader sees of
// a block that scrolls under a clip.
TEST_F(FontTest, EveryPrintReportsItsLinesAndItsClip) {
  CFont font;
  makeFixed(&font);
  printLog log;
  fontSetPrintObserver(logPrint, &log);
  font.SetAlign(1, 4);
  rlSetScissorCoords(0, 120, 800, 600);
  fontPrintWrapped(&font, 200, 100, 50, "ab cd ef\ng");
  rlSetScissorCoords(0, 0, 800, 600);
  font.SetAlign(0, 4);
  fontPrint(&font, 10, 20, "one\ntwo", WHITE);
  fontSetPrintObserver(nullptr, nullptr);

  ASSERT_EQ(log.records.size(), 2u);
  EXPECT_EQ(log.lines[0], (std::vector<std::string>{"ab cd", "ef", "g"}));
  // Centred on x = 200, one line step (10) each, from the top down.
  const std::vector<vec4> wrapped = {vec4(175, 100, 225, 110), vec4(190, 110, 210, 120), vec4(195, 120, 205, 130)};
  ASSERT_EQ(log.lineBounds[0].size(), wrapped.size());
  for (size_t i = 0; i < wrapped.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(within(log.lineBounds[0][i], wrapped[i]) && within(wrapped[i], log.lineBounds[0][i]));
  }
  EXPECT_FLOAT_EQ(log.records[0].clip.y, 120);
  EXPECT_FLOAT_EQ(log.records[0].clip.w, 600);
  EXPECT_EQ(log.lines[1], (std::vector<std::string>{"one", "two"}));
  EXPECT_FLOAT_EQ(log.lineBounds[1][1].y, 30);
  EXPECT_FLOAT_EQ(log.records[1].clip.y, 0);
}

}  // namespace
