// The main menu's labels and a few in-level texts drawn in each language with
// the font the game picks for it (the main font on a 1280 x 720 screen, or the
// language's own font at its text scale), into a real GL context. Every label
// must leave lit pixels where it is drawn: a missing font page or glyph shows
// as an empty box. The frames go to lang-text/ in the build tree for review.
#include <gtest/gtest.h>

#include <GL/glew.h>
#include <SDL.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

#include "engine/engine.h"
#include "puzzle/app/kelvoFontTables.h"
#include "render/rl.h"
#include "glwindow.h"
#include "testsupport.h"
#include "ui/font.h"
#include "ui/ui.h"
#include "util/encoding.h"
#include "util/lang.h"
#include "util/str_util.h"

namespace {

const int WIDTH = 1280, HEIGHT = 720;
const float TEXT_HEIGHT = 40.0f;

// The main menu's four labels, then the level and stage titles, the result line and a hint.
const int LABELS[] = {1, 46, 15, 620, 35, 38, 40, 298};

void saveFrame(const std::string& name) {
  const std::string folder = testBinaryPath("lang-text");
  mkdir(folder.c_str(), 0755);
  std::vector<uint8_t> pixels((size_t)WIDTH * HEIGHT * 3);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, WIDTH, HEIGHT, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
  stbi_flip_vertically_on_write(1);
  stbi_write_png((folder + "/" + name + ".png").c_str(), WIDTH, HEIGHT, 3, pixels.data(), WIDTH * 3);
  stbi_flip_vertically_on_write(0);
}

// Pixels clearly brighter than the dark background inside a rectangle.
int countLit(int x0, int y0, int x1, int y1) {
  x0 = std::max(0, x0), y0 = std::max(0, y0), x1 = std::min(WIDTH, x1), y1 = std::min(HEIGHT, y1);
  if (x1 <= x0 || y1 <= y0) return 0;
  std::vector<uint8_t> p((size_t)(x1 - x0) * (y1 - y0) * 3);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(x0, HEIGHT - y1, x1 - x0, y1 - y0, GL_RGB, GL_UNSIGNED_BYTE, p.data());
  int lit = 0;
  for (size_t i = 0; i < p.size(); i += 3) lit += (p[i] + p[i + 1] + p[i + 2]) / 3 > 160;
  return lit;
}

class LanguageText : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    ASSERT_NE(getenv("DISPLAY"), nullptr) << "needs a display: run under xvfb-run, as make test does";
    const std::string fonts = testBinaryPath("assets-tree/assets/font");
    ASSERT_EQ(access((fonts + "/main_90.fnt").c_str(), R_OK), 0)
        << "the generated fonts are missing: build the 'assets' target first";
    ASSERT_EQ(system("rm -rf assets && mkdir assets"), 0);
    ASSERT_EQ(symlink(testSourcePath("data").c_str(), "assets/data"), 0);
    ASSERT_EQ(symlink(fonts.c_str(), "assets/font"), 0);
    ASSERT_TRUE(strLoadTable(testSourcePath("data/strings/strings.xml").c_str()));

    window = glTestCreateWindow("languages", WIDTH, HEIGHT);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    g_engine.flags = ENGINE_FLAGS_INITIAL;
    g_engine.renderRotationType = 0;
    g_engine.platformDeviceType = ENGINE_DEVICE_PC;
    engineSetTargetDeviceType(ENGINE_DEVICE_PC);
    ASSERT_TRUE(glTestSetupRenderer(window, WIDTH, HEIGHT));
    uiRegisterFont(0, nullptr);
  }
  void TearDown() override {
    strUnSetup();
    if (!window) return;
    font.UnregisterAll();
    glTestCloseWindow(&window);
  }

  SDL_Window* window = nullptr;
  CFont font;
};

// Loads into `into` the font the game picks for a language on a 1280 x 720
// screen, at its text scale and the given height; false when it will not load.
bool loadLanguageFont(CFont* into, int language, float height) {
  std::string file = g_mainFontFiles[0].file;
  float scale = 1.0f;
  for (const kelvoLanguageFont& row : g_languageFonts) {
    if (row.language == language) {
      file = row.file;
      scale = row.textScale;
    }
  }
  if (into->Load("font", file.c_str()) != 0) return false;
  into->SetTextEncoding(1);
  into->SetTextScale(scale);
  if (!into->LoadTextures()) return false;
  fontSetHeight(into, height);
  return true;
}

// Rows of lit pixels inside a rectangle: from the first to the last row that
// has any, the height a reader sees.
int inkHeight(int x0, int y0, int x1, int y1) {
  int first = -1, last = -1;
  for (int y = y0; y < y1; y++) {
    if (countLit(x0, y, x1, y + 1) == 0) continue;
    if (first < 0) first = y;
    last = y;
  }
  return first < 0 ? 0 : last - first + 1;
}

TEST_P(LanguageText, LabelsDrawInTheLanguagesFont) {
  const int language = langGetFromName(GetParam());
  ASSERT_GE(language, 0);
  ASSERT_TRUE(loadLanguageFont(&font, language, TEXT_HEIGHT));

  struct drawn {
    int id;
    std::string text;
    float x, y, width;
  };
  std::vector<drawn> lines;
  float y = 40;
  for (int id : LABELS) {
    const char* text = strGet(id, language);
    std::string shown = strchr(text, '%') ? strFormat(text, "d", 12) : text;
    lines.push_back({id, shown, 60, y, font.GetTextWidth(shown.c_str(), 0)});
    y += TEXT_HEIGHT * 1.6f;
  }

  rlBeginFrame();
  rlBeginRender();
  rlSetBlendMode(2);
  rlRenderFilledRect(0, 0, WIDTH, HEIGHT, vec4(0.08f, 0.1f, 0.18f, 1));
  for (const drawn& d : lines) fontPrint(&font, d.x, d.y, d.text.c_str(), vec4(1, 1, 1, 1));
  rlEndRender();
  glFinish();
  EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
  saveFrame(GetParam());

  for (const drawn& d : lines) {
    // The inline icon of a hint has no picture here; the letters carry the check.
    int lit = countLit((int)d.x, (int)d.y, (int)(d.x + d.width), (int)(d.y + TEXT_HEIGHT));
    EXPECT_GT(lit, (int)(d.width * TEXT_HEIGHT * 0.04f)) << "string " << d.id << " \"" << d.text << "\"";
    EXPECT_LT(d.width, WIDTH - 2 * d.x) << "string " << d.id << " runs off a 1280 x 720 screen";
  }
  SDL_GL_SwapWindow(window);
}

// Asked for the same height, a language's text reads as large as English: in
// the languages written in Latin letters its numbers as tall as the English
// digits, and in the languages with a font of their own the ideographs or
// syllables of its words as tall as English capitals. In every font the digits
// stand as tall as the Latin capitals beside them, so that a name of letters
// and digits reads as one word (the header's counts, numbers alone, are drawn
// in the main font). Each stands in its own line's box.
TEST_P(LanguageText, TextIsAsLargeAsEnglishAtTheSameHeight) {
  const int language = langGetFromName(GetParam());
  ASSERT_GE(language, 0);
  CFont english;
  ASSERT_TRUE(loadLanguageFont(&english, langGetFromName("english"), TEXT_HEIGHT));
  ASSERT_TRUE(loadLanguageFont(&font, language, TEXT_HEIGHT));

  const char* digits = "0123456789";
  const std::string word = strGet(46, language);  // the main menu's Settings
  const float box = TEXT_HEIGHT * 2.0f;           // room above and below a line
  rlBeginFrame();
  rlBeginRender();
  rlSetBlendMode(2);
  rlRenderFilledRect(0, 0, WIDTH, HEIGHT, vec4(0.08f, 0.1f, 0.18f, 1));
  const vec4 white(1, 1, 1, 1);
  fontPrint(&english, 60, 100, digits, white);
  fontPrint(&english, 60, 100 + box, "H", white);
  fontPrint(&font, 60, 100 + 2 * box, digits, white);
  fontPrint(&font, 60, 100 + 3 * box, word.c_str(), white);
  fontPrint(&font, 60, 100 + 4 * box, "H", white);
  rlEndRender();
  glFinish();
  saveFrame(std::string("size-") + GetParam());
  // Each line's box runs from half a text height above its top to a line and a half below.
  auto inkOfLine = [&](int line) {
    const float top = 100 + line * box;
    return inkHeight(40, (int)(top - TEXT_HEIGHT * 0.5f), WIDTH - 40, (int)(top + TEXT_HEIGHT * 1.5f));
  };
  const int englishDigits = inkOfLine(0), englishCapital = inkOfLine(1);
  const int ownDigits = inkOfLine(2), ownWord = inkOfLine(3), ownCapital = inkOfLine(4);
  ASSERT_GT(englishDigits, TEXT_HEIGHT * 0.5f);
  ASSERT_GT(ownCapital, 0);
  // A pixel or two of rounding, and a little below for ideographs that must
  // still leave a gap between two lines at their language's tighter line step.
  if (langUsesLatinScript(language)) {
    EXPECT_GE(ownDigits, englishDigits * 0.85f) << "digits drawn " << ownDigits << " high, English " << englishDigits;
  }
  EXPECT_NEAR(ownDigits, ownCapital, 2) << "digits drawn " << ownDigits << " high beside a capital H " << ownCapital
                                        << " high";
  if (!langUsesLatinScript(language)) {
    EXPECT_GE(ownWord, englishCapital * 0.85f)
        << "\"" << word << "\" drawn " << ownWord << " high, an English capital " << englishCapital;
  }
  SDL_GL_SwapWindow(window);
  english.UnregisterAll();
}

// In a line that mixes scripts (the main menu's credit line: the language's
// own words and the team's name in Latin letters), the language's letters are
// not smaller than the Latin capitals beside them.
// The languages with a script of their own.
class MixedScriptText : public LanguageText {};

TEST_P(MixedScriptText, OwnLettersStandAsTallAsTheLatinCapitalsBesideThem) {
  const int language = langGetFromName(GetParam());
  ASSERT_GE(language, 0);
  ASSERT_FALSE(langUsesLatinScript(language));
  ASSERT_TRUE(loadLanguageFont(&font, language, TEXT_HEIGHT));
  // The credit line's capitals, and its own letters (no punctuation, no
  // long-vowel mark, which is a dash).
  const char* line = strGet(1368, language);
  std::vector<std::string> capitals, own;
  for (const char* p = line; *p;) {
    int count = 0;
    const unsigned cp = (unsigned)decodeUTF8(p, &count);
    if (count <= 0) break;
    const std::string glyph(p, (size_t)count);
    p += count;
    if (cp >= 'A' && cp <= 'Z') capitals.push_back(glyph);
    const bool punctuation = (cp >= 0x3000 && cp <= 0x303f) || (cp >= 0xff00 && cp <= 0xffef) || cp == 0x30fc;
    if (cp >= 0x3040 && !punctuation) own.push_back(glyph);
  }
  ASSERT_FALSE(capitals.empty()) << line;
  ASSERT_FALSE(own.empty()) << line;
  const float step = TEXT_HEIGHT * 1.5f, rowStep = TEXT_HEIGHT * 3.0f;
  rlBeginFrame();
  rlBeginRender();
  rlSetBlendMode(2);
  rlRenderFilledRect(0, 0, WIDTH, HEIGHT, vec4(0.08f, 0.1f, 0.18f, 1));
  const std::vector<std::string>* rows[2] = {&capitals, &own};
  for (int row = 0; row < 2; ++row) {
    for (size_t i = 0; i < rows[row]->size(); ++i)
      fontPrint(&font, 40 + i * step, 100 + row * rowStep, (*rows[row])[i].c_str(), vec4(1, 1, 1, 1));
  }
  rlEndRender();
  glFinish();
  saveFrame(std::string("mixed-") + GetParam());
  float mean[2] = {0, 0};
  for (int row = 0; row < 2; ++row) {
    const float top = 100 + row * rowStep;
    for (size_t i = 0; i < rows[row]->size(); ++i) {
      const int x = (int)(40 + i * step);
      mean[row] += inkHeight(x - 2, (int)(top - TEXT_HEIGHT * 0.5f), x + (int)step - 2, (int)(top + TEXT_HEIGHT * 1.5f));
    }
    mean[row] /= rows[row]->size();
  }
  EXPECT_LE(mean[0], 1.06f * mean[1]) << "Latin capitals " << mean[0] << " high beside the language's letters, "
                                      << mean[1] << " high, in \"" << line << "\"";
  SDL_GL_SwapWindow(window);
}

// The credits name the libraries in Latin letters, under a heading in the
// language's own script and above its thanks. The names must not read larger
// than those lines: as the language's font lays them out, their capitals stand
// no taller than four fifths of the ideographs around them, about the
// proportion its typeface's makers drew the two scripts in (capitals as tall as
// the ideographs made the whole line look a size larger).
class LibraryLineText : public LanguageText {};

TEST_P(LibraryLineText, LibraryNamesStandNoLargerThanTheLinesAroundThem) {
  const int language = langGetFromName(GetParam());
  ASSERT_GE(language, 0);
  ASSERT_TRUE(loadLanguageFont(&font, language, TEXT_HEIGHT));
  const std::string credit = strGet(51, language);
  const size_t heading = credit.find('\n');
  ASSERT_NE(heading, std::string::npos) << credit;
  // The height a character is laid out at, from its glyph.
  auto drawnHeight = [&](unsigned cp) {
    const SCharDescr* glyph = font.GetChar((int)cp);
    return glyph ? glyph->height * font.glyphScale : 0.0f;
  };
  auto meanHeight = [&](const std::string& text, bool (*counts)(unsigned)) {
    float sum = 0;
    int n = 0;
    for (const char* p = text.c_str(); *p;) {
      int count = 0;
      const int cp = decodeUTF8(p, &count);
      if (count <= 0) break;
      p += count;
      if (cp < 0 || !counts((unsigned)cp)) continue;
      sum += drawnHeight((unsigned)cp);
      ++n;
    }
    return n ? sum / n : 0.0f;
  };
  const float capitals = meanHeight(credit.substr(heading + 1), [](unsigned cp) { return cp >= 'A' && cp <= 'Z'; });
  const std::string around = credit.substr(0, heading) + strGet(52, language);
  const float ideographs = meanHeight(around, [](unsigned cp) { return cp >= 0x4E00 && cp <= 0x9FFF; });
  ASSERT_GT(capitals, 0.0f) << credit;
  ASSERT_GT(ideographs, 0.0f) << around;
  EXPECT_LE(capitals, 0.8f * ideographs) << "the library names' capitals " << capitals << " high beside ideographs "
                                         << ideographs << " high in \"" << around << "\"";
}

INSTANTIATE_TEST_SUITE_P(Languages, LanguageText,
                         ::testing::Values("english", "french", "german", "italian", "spanish", "polish",
                                           "portuguese", "chinese", "korean", "taiwanese", "japanese"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });
INSTANTIATE_TEST_SUITE_P(Languages, MixedScriptText, ::testing::Values("chinese", "korean", "taiwanese", "japanese"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

// The languages whose credit lines around the library names hold ideographs.
INSTANTIATE_TEST_SUITE_P(Languages, LibraryLineText, ::testing::Values("chinese", "taiwanese", "japanese"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

}  // namespace
