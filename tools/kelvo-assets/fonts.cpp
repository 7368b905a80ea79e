// kelvo-assets: the three main bitmap fonts and the four language fonts.
//
// Glyphs are rendered with FreeType and packed into RGBA pages: white colour
// everywhere, glyph coverage in alpha, so that tinting by vertex colour works
// and bilinear filtering never darkens an edge.
//
// The main fonts draw the languages written in Latin letters: Comfortaa Bold
// (OFL), with DejaVu Sans Bold standing in for any character Comfortaa lacks.
// Their glyph set is every character those languages' texts use plus printable
// ASCII and Latin-1, so a small text change rarely needs a regenerated font.
// A few of those texts are written in another script (the language page names
// each language in its own): their characters come from Noto Sans CJK in the
// form of the language that writes the text so, as tall as the capitals.
//
// Each language with a script of its own (Chinese, Korean, Traditional Chinese,
// Japanese) gets its own font from Noto Sans CJK Bold (OFL) in the regional
// form that language expects, holding only the characters its texts use: a
// whole CJK font would need hundreds of pages. Its texts fall back to English
// where an entry has no translation, so it holds the English characters too.
//
// The description files use the text form the font loader reads: one line per
// record, key=value pairs, no blank line anywhere (a blank line ends reading).
#include "assets.h"

#include "puzzle/app/kelvoFontTables.h"
#include "util/lang.h"
#include "util/xml_util.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <tinyxml.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

// ---------------------------------------------------------------------------
// Settings

static const char* const FONTS_PRIMARY_FILES[] = {
    "/usr/share/fonts/truetype/comfortaa/Comfortaa-Bold.ttf",
    "/usr/share/fonts/truetype/comfortaa/Comfortaa-Regular.ttf",
};
static const char* const FONTS_FALLBACK_FILES[] = {
    "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
};
static const char* const FONTS_CJK_FILES[] = {
    "/usr/share/fonts/opentype/noto/NotoSansCJK-Bold.ttc",
    "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc",
};
static const char* const FONTS_STRINGS_PATH = "data/strings/strings.xml";

// The face of the CJK collection that draws a language in its regional form
// (the same character differs between Japanese, Korean, Simplified and
// Traditional Chinese).
struct fontsCjkFace {
  const char* language;
  int faceIndex;
};
static const fontsCjkFace FONTS_CJK_FACES[] = {
    {"japanese", 0},
    {"korean", 1},
    {"chinese", 2},
    {"taiwanese", 3},
};

// The renderer samples at (x + 0.5, y + 0.5), half a texel right of and below
// each glyph's rectangle, so every glyph keeps this much empty space around it.
static const int FONTS_GLYPH_SPACING = 2;
static const int FONTS_MAX_PAGE_SIZE = 1024;
static const int FONTS_MAX_PAGES = 20;
// Characters the interface may print that never appear in the string table:
// key names on key caps, digits, the icon caret.
static const unsigned FONTS_BASE_RANGES[][2] = {
    {0x20, 0x7e},     // printable ASCII
    {0xa0, 0xff},     // Latin-1 supplement
    {0x152, 0x153},   // OE ligatures
    {0x2013, 0x2014}, // dashes
    {0x2018, 0x201e}, // quotes
    {0x2022, 0x2022}, // bullet
    {0x2026, 0x2026}, // ellipsis
    {0x20ac, 0x20ac}, // euro
    {0x2122, 0x2122}, // trade mark
    {0x2190, 0x2193}, // arrows
};

// ---------------------------------------------------------------------------
// Character set

// Appends the code points of a UTF-8 text; malformed bytes are skipped rather
// than guessed at, since the font only needs characters that can be printed.
static void fontsCollectUtf8(const std::string& text, std::set<unsigned>* out) {
  size_t i = 0;
  while (i < text.size()) {
    unsigned char c = (unsigned char)text[i];
    unsigned cp = 0;
    int extra = 0;
    if (c < 0x80) {
      cp = c;
    } else if ((c & 0xe0) == 0xc0) {
      cp = c & 0x1f;
      extra = 1;
    } else if ((c & 0xf0) == 0xe0) {
      cp = c & 0x0f;
      extra = 2;
    } else if ((c & 0xf8) == 0xf0) {
      cp = c & 0x07;
      extra = 3;
    } else {
      i++;
      continue;
    }
    if (i + extra >= text.size()) break;  // truncated sequence at the end
    bool ok = true;
    for (int k = 1; k <= extra; k++) {
      unsigned char d = (unsigned char)text[i + k];
      if ((d & 0xc0) != 0x80) {
        ok = false;
        break;
      }
      cp = (cp << 6) | (d & 0x3f);
    }
    if (!ok) {
      i++;
      continue;
    }
    i += extra + 1;
    if (cp >= 0x20 && cp != 0x7f) out->insert(cp);
  }
}

// Every character of the given languages' texts in the string table.
static bool fontsCollectStringChars(const std::string& path, const std::set<std::string>& languages,
                                    std::set<unsigned>* out) {
  TiXmlDocument doc;
  if (!xmlLoadFile(&doc, path.c_str()) || doc.Error()) {
    fprintf(stderr, "kelvo-assets: cannot read %s: %s\n", path.c_str(), xmlErrorText(&doc).c_str());
    return false;
  }
  TiXmlElement* table = doc.FirstChildElement("stringtable");
  if (!table) {
    fprintf(stderr, "kelvo-assets: %s has no stringtable\n", path.c_str());
    return false;
  }
  for (TiXmlElement* entry = table->FirstChildElement(); entry; entry = entry->NextSiblingElement()) {
    for (TiXmlElement* lang = entry->FirstChildElement(); lang; lang = lang->NextSiblingElement()) {
      if (lang->GetText() && languages.count(lang->Value())) fontsCollectUtf8(lang->GetText(), out);
    }
  }
  return true;
}

// The characters of other scripts in the given languages' texts, each with the
// language that writes it so: a text that reads exactly as an East Asian
// language's text of the same entry (a language's own name) is in that
// language's script; any other such character takes the first listed form.
static bool fontsCollectForeignChars(const std::string& path, const std::set<std::string>& languages,
                                     unsigned firstForeign, std::map<unsigned, std::string>* out) {
  TiXmlDocument doc;
  if (!xmlLoadFile(&doc, path.c_str()) || doc.Error()) {
    fprintf(stderr, "kelvo-assets: cannot read %s: %s\n", path.c_str(), xmlErrorText(&doc).c_str());
    return false;
  }
  TiXmlElement* table = doc.FirstChildElement("stringtable");
  if (!table) return false;
  for (TiXmlElement* entry = table->FirstChildElement(); entry; entry = entry->NextSiblingElement()) {
    std::map<std::string, std::string> texts;
    for (TiXmlElement* lang = entry->FirstChildElement(); lang; lang = lang->NextSiblingElement()) {
      if (lang->GetText()) texts[lang->Value()] = lang->GetText();
    }
    for (const auto& text : texts) {
      if (!languages.count(text.first)) continue;
      std::set<unsigned> chars;
      fontsCollectUtf8(text.second, &chars);
      std::string writer = FONTS_CJK_FACES[0].language;
      for (const fontsCjkFace& face : FONTS_CJK_FACES) {
        auto own = texts.find(face.language);
        if (own != texts.end() && own->second == text.second) {
          writer = face.language;
          break;
        }
      }
      for (unsigned cp : chars) {
        if (cp >= firstForeign) out->insert({cp, writer});
      }
    }
  }
  return true;
}

// ---------------------------------------------------------------------------
// Glyph rendering

struct fontsGlyph {
  int id = 0;
  int width = 0, height = 0;  // bitmap size in texels
  int xoffset = 0, yoffset = 0, xadvance = 0;
  std::vector<unsigned char> coverage;  // width * height
  int page = 0, x = 0, y = 0;           // placement
};

struct fontsFace {
  FT_Face face;
  bool ok;
};

static bool fontsOpenFace(FT_Library lib, const char* const* files, int count, fontsFace* out, int faceIndex = 0) {
  for (int i = 0; i < count; i++) {
    if (FT_New_Face(lib, files[i], faceIndex, &out->face) == 0) {
      out->ok = true;
      return true;
    }
  }
  out->ok = false;
  return false;
}

// Sets a face's pixel size so that its ascender-to-descender span is
// lineHeight pixels, making "main_90" a font whose lines are 90 texels apart.
static void fontsSizeFace(FT_Face face, int lineHeight) {
  int span = face->ascender - face->descender;
  if (span <= 0) span = face->units_per_EM;
  FT_UInt px = (FT_UInt)std::max(1L, lround((double)lineHeight * face->units_per_EM / span));
  FT_Set_Pixel_Sizes(face, 0, px);
}

static bool fontsRenderGlyph(FT_Face face, FT_UInt index, int id, int base, fontsGlyph* g) {
  if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT | FT_LOAD_TARGET_LIGHT) != 0) return false;
  if (FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) != 0) return false;
  FT_Bitmap& bm = face->glyph->bitmap;
  g->id = id;
  g->width = (int)bm.width;
  g->height = (int)bm.rows;
  g->xoffset = face->glyph->bitmap_left;
  g->yoffset = base - face->glyph->bitmap_top;
  g->xadvance = (int)lround(face->glyph->advance.x / 64.0);
  g->coverage.assign((size_t)g->width * g->height, 0);
  for (int y = 0; y < g->height; y++) {
    const unsigned char* row = bm.buffer + (ptrdiff_t)y * bm.pitch;
    memcpy(&g->coverage[(size_t)y * g->width], row, (size_t)g->width);
  }
  // A glyph that covers nothing (space) needs no room on a page.
  bool any = false;
  for (unsigned char c : g->coverage) any = any || c;
  if (!any) {
    g->width = g->height = 0;
    g->coverage.clear();
  }
  return true;
}

// ---------------------------------------------------------------------------
// Page packing

// Shelf packing, tallest glyphs first; returns the number of pages used, or 0
// when a glyph is larger than a page.
static int fontsPack(std::vector<fontsGlyph*>& order, int pageW, int pageH, int maxPages) {
  int page = 0, penX = FONTS_GLYPH_SPACING, penY = FONTS_GLYPH_SPACING, shelfH = 0;
  for (fontsGlyph* g : order) {
    if (g->width == 0) {
      g->page = g->x = g->y = 0;
      continue;
    }
    int w = g->width + FONTS_GLYPH_SPACING, h = g->height + FONTS_GLYPH_SPACING;
    if (w + FONTS_GLYPH_SPACING > pageW || h + FONTS_GLYPH_SPACING > pageH) return 0;
    if (penX + w > pageW) {
      penX = FONTS_GLYPH_SPACING;
      penY += shelfH;
      shelfH = 0;
    }
    if (penY + h > pageH) {
      if (++page >= maxPages) return 0;
      penX = penY = FONTS_GLYPH_SPACING;
      shelfH = 0;
    }
    g->page = page;
    g->x = penX;
    g->y = penY;
    penX += w;
    shelfH = std::max(shelfH, h);
  }
  return page + 1;
}

// ---------------------------------------------------------------------------
// One font

// How one font file draws its characters: each character from the first face
// of its pair that has it, already sized; lines `size` texels apart with the
// baseline `base` texels below a line's top.
struct fontsLayout {
  int size = 0, base = 0;
  FT_Face cjk = nullptr, cjkFallback = nullptr;      // characters of the East Asian scripts
  FT_Face other = nullptr, otherFallback = nullptr;  // everything else
  std::map<unsigned, FT_Face> faceOf;                // characters with a face (or a size) of their own
  std::map<FT_Face, int> baseOf;                     // a face's own baseline, where it differs from `base`
};

// The first CJK character (CJK radicals); below it Latin, digits and the rest.
static const unsigned FONTS_FIRST_CJK = 0x2e80;

// name is the file name without ".fnt".
static bool fontsWriteOne(const std::string& assetsDir, const std::string& name, const fontsLayout& layout,
                          const std::set<unsigned>& chars) {
  const int size = layout.size, base = layout.base;

  std::vector<fontsGlyph> glyphs;
  glyphs.reserve(chars.size() + 1);
  for (unsigned cp : chars) {
    const auto own = layout.faceOf.find(cp);
    const bool mapped = own != layout.faceOf.end();
    const bool cjk = cp >= FONTS_FIRST_CJK && (layout.cjk || mapped);
    FT_Face face = mapped ? own->second : cjk ? layout.cjk : layout.other;
    FT_Face fallback = mapped ? nullptr : cjk ? layout.cjkFallback : layout.otherFallback;
    FT_UInt index = FT_Get_Char_Index(face, cp);
    if (index == 0 && fallback) {
      face = fallback;
      index = FT_Get_Char_Index(fallback, cp);
    }
    if (index == 0) {
      // Left to the default glyph, which the loader draws for anything missing.
      fprintf(stderr, "kelvo-assets: no glyph for U+%04X in %s\n", cp, name.c_str());
      continue;
    }
    fontsGlyph g;
    const auto faceBase = layout.baseOf.find(face);
    if (!fontsRenderGlyph(face, index, (int)cp, faceBase != layout.baseOf.end() ? faceBase->second : base, &g)) {
      fprintf(stderr, "kelvo-assets: cannot render U+%04X\n", cp);
      return false;
    }
    glyphs.push_back(g);
  }

  std::vector<fontsGlyph*> order;
  for (fontsGlyph& g : glyphs) order.push_back(&g);
  std::stable_sort(order.begin(), order.end(), [](const fontsGlyph* a, const fontsGlyph* b) {
    if (a->height != b->height) return a->height > b->height;
    return a->id < b->id;
  });

  // The smallest power-of-two page (wider than tall when not square) that
  // holds every glyph; only when even the largest page is too small do the
  // glyphs spread over several pages.
  int pageW = 64, pageH = 64, pages = 0;
  for (;;) {
    pages = fontsPack(order, pageW, pageH, 1);
    if (pages) break;
    if (pageW == FONTS_MAX_PAGE_SIZE && pageH == FONTS_MAX_PAGE_SIZE) break;
    if (pageW <= pageH) pageW *= 2;
    else pageH *= 2;
  }
  if (!pages) pages = fontsPack(order, pageW, pageH, FONTS_MAX_PAGES);
  if (!pages) {
    fprintf(stderr, "kelvo-assets: %s does not fit in %d pages\n", name.c_str(), FONTS_MAX_PAGES);
    return false;
  }

  for (int p = 0; p < pages; p++) {
    std::vector<unsigned char> rgba((size_t)pageW * pageH * 4, 0);
    for (size_t i = 0; i < rgba.size(); i += 4) rgba[i] = rgba[i + 1] = rgba[i + 2] = 255;
    for (const fontsGlyph& g : glyphs) {
      if (g.page != p || g.width == 0) continue;
      for (int y = 0; y < g.height; y++) {
        for (int x = 0; x < g.width; x++) {
          rgba[((size_t)(g.y + y) * pageW + g.x + x) * 4 + 3] = g.coverage[(size_t)y * g.width + x];
        }
      }
    }
    std::string path = assetsDir + "/font/" + name + "_" + std::to_string(p) + ".png";
    if (!assetsWritePng(path, pageW, pageH, rgba.data())) return false;
  }

  // The default glyph is the question mark, so a missing character shows as
  // one instead of vanishing.
  const fontsGlyph* question = nullptr;
  for (const fontsGlyph& g : glyphs) {
    if (g.id == '?') question = &g;
  }
  if (!question) {
    fprintf(stderr, "kelvo-assets: %s has no question mark\n", name.c_str());
    return false;
  }

  // The face is named for the game's own font, never for the fonts it is drawn
  // from: their licences reserve those names for the fonts themselves.
  std::string text;
  char line[512];
  snprintf(line, sizeof line,
           "info face=\"Jubix Kelvo %s\" size=%d bold=1 italic=0 charset=\"\" unicode=1 stretchH=100 smooth=1 aa=1 "
           "padding=0,0,0,0 spacing=%d,%d outline=0\n",
           name.c_str(), size, FONTS_GLYPH_SPACING, FONTS_GLYPH_SPACING);
  text += line;
  snprintf(line, sizeof line, "common lineHeight=%d base=%d scaleW=%d scaleH=%d pages=%d packed=0\n", size, base,
           pageW, pageH, pages);
  text += line;
  for (int p = 0; p < pages; p++) {
    snprintf(line, sizeof line, "page id=%d file=\"%s_%d.png\"\n", p, name.c_str(), p);
    text += line;
  }
  snprintf(line, sizeof line, "chars count=%d\n", (int)glyphs.size() + 1);
  text += line;
  auto charLine = [&](int id, const fontsGlyph& g) {
    snprintf(line, sizeof line,
             "char id=%d x=%d y=%d width=%d height=%d xoffset=%d yoffset=%d xadvance=%d page=%d chnl=15\n", id, g.x,
             g.y, g.width, g.height, g.xoffset, g.yoffset, g.xadvance, g.page);
    text += line;
  };
  charLine(-1, *question);
  for (const fontsGlyph& g : glyphs) charLine(g.id, g);
  text += "kernings count=0\n";

  std::string path = assetsDir + "/font/" + name + ".fnt";
  if (!assetsMakeParentDirs(path)) return false;
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) {
    fprintf(stderr, "kelvo-assets: cannot write %s\n", path.c_str());
    return false;
  }
  bool ok = fwrite(text.data(), 1, text.size(), f) == text.size();
  ok = (fclose(f) == 0) && ok;
  if (!ok) fprintf(stderr, "kelvo-assets: cannot write %s\n", path.c_str());
  return ok;
}

// ---------------------------------------------------------------------------

// The line height a font file is named for: "main_90.fnt" has lines 90 texels
// apart, "korean_36.fnt" 36. The name without ".fnt" goes to *name; 0 when the
// file name carries no usable size.
static int fontsSizeFromFile(const char* file, std::string* name) {
  *name = file;
  size_t dot = name->rfind('.'), bar = name->rfind('_');
  if (dot != std::string::npos) name->resize(dot);
  int size = bar == std::string::npos ? 0 : atoi(name->c_str() + bar + 1);
  if (size < 8 || size > 256) {
    fprintf(stderr, "kelvo-assets: no line height in the font name %s\n", file);
    return 0;
  }
  return size;
}

static std::set<unsigned> fontsBaseChars() {
  std::set<unsigned> chars;
  for (const auto& range : FONTS_BASE_RANGES) {
    for (unsigned cp = range[0]; cp <= range[1]; cp++) chars.insert(cp);
  }
  return chars;
}

// The height of a capital H as a fraction of the face's line (ascender to
// descender), which is how tall the main fonts' capitals stand in a line.
static double fontsCapHeight(FT_Face face) {
  const int span = face->ascender - face->descender;
  if (span <= 0 || FT_Load_Char(face, 'H', FT_LOAD_NO_SCALE) != 0) return 0.7;
  return (double)face->glyph->metrics.height / span;
}

// Sets a face's pixel size so that the ink of `sample` is `ink` texels tall;
// returns how far the ink rises above the baseline, in texels.
static double fontsSizeByInk(FT_Face face, unsigned sample, double ink) {
  if (FT_Load_Char(face, sample, FT_LOAD_NO_SCALE) != 0 || face->glyph->metrics.height <= 0) return -1;
  const double height = (double)face->glyph->metrics.height / face->units_per_EM;  // in ems
  const double top = (double)face->glyph->metrics.horiBearingY / face->units_per_EM;
  const FT_UInt px = (FT_UInt)std::max(1L, lround(ink / height));
  FT_Set_Pixel_Sizes(face, 0, px);
  return top * px;
}

// The characters whose ink one line must keep clear of the next line's: the
// Latin letters, the digits and the underscore (file names, key names).
static bool fontsIsLineInk(unsigned cp) {
  return (cp >= 'A' && cp <= 'Z') || (cp >= 'a' && cp <= 'z') || (cp >= '0' && cp <= '9') || cp == '_';
}

// How many texel rows the line ink of a face at its current size spans, from
// the highest ascender to the lowest descender, as the glyphs are rendered;
// -1 when one cannot be rendered.
static int fontsLineInkSpan(FT_Face face) {
  int top = 0, bottom = 0;
  bool any = false;
  for (unsigned cp = 0x20; cp < 0x7f; cp++) {
    if (!fontsIsLineInk(cp)) continue;
    fontsGlyph g;
    const FT_UInt index = FT_Get_Char_Index(face, cp);
    if (index == 0) continue;
    if (!fontsRenderGlyph(face, index, (int)cp, 0, &g)) return -1;
    if (g.height == 0) continue;
    top = any ? std::min(top, g.yoffset) : g.yoffset;
    bottom = any ? std::max(bottom, g.yoffset + g.height) : g.yoffset + g.height;
    any = true;
  }
  return any ? bottom - top : 0;
}

// A language font is drawn at the text scale its language's row gives (below
// 1 for Japanese, Korean and Traditional Chinese), and its lines are that
// scale of the asked height apart. Its ideographs are sized for that: as tall
// as the main fonts' capitals in the same asked height, but never so tall
// that two lines touch. They sit in the middle of the line.
//
// Everything else (Latin letters for key names, names in a sentence and
// English where a text has no translation; digits, punctuation, symbols)
// comes from the same face in the proportion its makers drew the scripts to
// each other, so that a file name such as vedevIzaro18_0.sav reads as one
// word, its digits as tall as its capitals. At these tight line steps that
// proportion brings a line's descenders down onto the next line's ascenders:
// those characters are drawn a little smaller where they must be, until a
// clear row of texels parts the letters, digits and underscores of two lines.
// Counters that want large digits draw them in the main font.
static bool fontsSizeLanguageFont(FT_Face ideographs, FT_Face others, FT_Face fallback, int lineHeight,
                                  float textScale, double latinCap, fontsLayout* out) {
  if (!(textScale > 0.0f)) return false;
  const double LINE_GAP = 0.1;  // of the line step, between two lines' ideographs
  const double onScreen = std::min(latinCap, (1.0 - LINE_GAP) * textScale);  // of the asked height
  const double ink = onScreen * lineHeight / textScale;                      // in texels
  const double top = fontsSizeByInk(ideographs, 0x4e2d, ink);  // the ideograph "middle"
  if (top < 0) return false;
  FT_UInt px = ideographs->size->metrics.x_ppem;
  for (;;) {
    FT_Set_Pixel_Sizes(others, 0, px);
    const int span = fontsLineInkSpan(others);
    if (span < 0) return false;
    if (span < lineHeight || px == 1) break;
    px--;
  }
  // DejaVu's capitals are about as tall in their em as the face's Latin ones.
  if (fallback) FT_Set_Pixel_Sizes(fallback, 0, px);
  out->size = lineHeight;
  out->base = (int)lround((lineHeight - ink) / 2 + top);
  out->cjk = ideographs;
  out->other = others;
  out->otherFallback = fallback;
  return true;
}

// One language font: its language's characters plus English (the fallback of
// any entry without a translation) and the base set, from the language's face.
static bool fontsWriteLanguageFont(FT_Library lib, const std::string& assetsDir, const std::string& strings,
                                   const kelvoLanguageFont& row, FT_Face fallback, double latinCap) {
  const char* language = langGetName(row.language);
  int faceIndex = -1;
  for (const fontsCjkFace& f : FONTS_CJK_FACES) {
    if (strcmp(f.language, language) == 0) faceIndex = f.faceIndex;
  }
  if (faceIndex < 0) {
    fprintf(stderr, "kelvo-assets: no face is chosen for the language font of %s\n", language);
    return false;
  }
  std::string name;
  int size = fontsSizeFromFile(row.file, &name);
  if (!size) return false;
  std::set<unsigned> chars = fontsBaseChars();
  if (!fontsCollectStringChars(strings, {"english", language}, &chars)) return false;
  // Two instances of the face, for the two sizes above.
  fontsFace faces[2] = {};
  bool opened = true;
  for (fontsFace& face : faces) opened = opened && fontsOpenFace(lib, FONTS_CJK_FILES, 2, &face, faceIndex);
  if (!opened) {
    fprintf(stderr, "kelvo-assets: Noto Sans CJK not found (package fonts-noto-cjk)\n");
    for (fontsFace& face : faces) {
      if (face.ok) FT_Done_Face(face.face);
    }
    return false;
  }
  fontsLayout layout;
  const bool sized =
      fontsSizeLanguageFont(faces[0].face, faces[1].face, fallback, size, row.textScale, latinCap, &layout);
  if (!sized) fprintf(stderr, "kelvo-assets: cannot size the language font %s\n", name.c_str());
  bool ok = sized && fontsWriteOne(assetsDir, name, layout, chars);
  for (fontsFace& face : faces) FT_Done_Face(face.face);
  return ok;
}

bool assetsWriteFonts(const std::string& assetsDir) {
  // The authored table (the tool runs from the repository root), else a copy
  // already placed in the tree.
  std::string strings = FONTS_STRINGS_PATH;
  if (FILE* probe = fopen(strings.c_str(), "rb")) fclose(probe);
  else strings = assetsDir + "/" + FONTS_STRINGS_PATH;
  // The main fonts draw every language written in Latin letters.
  std::set<std::string> latin;
  for (int i = 0; i < LANGUAGE_NUM; i++) {
    if (langUsesLatinScript(i)) latin.insert(langGetName(i));
  }
  std::set<unsigned> chars = fontsBaseChars();
  if (!fontsCollectStringChars(strings, latin, &chars)) return false;

  FT_Library lib;
  if (FT_Init_FreeType(&lib) != 0) {
    fprintf(stderr, "kelvo-assets: FreeType does not start\n");
    return false;
  }
  fontsFace primary, fallback;
  if (!fontsOpenFace(lib, FONTS_PRIMARY_FILES, 2, &primary)) {
    fprintf(stderr, "kelvo-assets: Comfortaa not found (package fonts-comfortaa)\n");
    FT_Done_FreeType(lib);
    return false;
  }
  if (!fontsOpenFace(lib, FONTS_FALLBACK_FILES, 2, &fallback)) {
    fprintf(stderr, "kelvo-assets: DejaVu Sans not found (package fonts-dejavu-core)\n");
  }
  bool ok = true;
  const double latinCap = fontsCapHeight(primary.face);
  // The other scripts' characters of those texts, from the face of the
  // language that writes them.
  std::map<unsigned, std::string> foreign;
  if (!fontsCollectForeignChars(strings, latin, FONTS_FIRST_CJK, &foreign)) ok = false;
  std::map<std::string, fontsFace> foreignFaces;
  for (const auto& c : foreign) {
    if (foreignFaces.count(c.second)) continue;
    int faceIndex = 0;
    for (const fontsCjkFace& f : FONTS_CJK_FACES) {
      if (c.second == f.language) faceIndex = f.faceIndex;
    }
    fontsFace face;
    if (!fontsOpenFace(lib, FONTS_CJK_FILES, 2, &face, faceIndex)) {
      fprintf(stderr, "kelvo-assets: Noto Sans CJK not found (package fonts-noto-cjk)\n");
      ok = false;
      break;
    }
    foreignFaces[c.second] = face;
  }
  for (int i = 0; i < KELVO_NUM_MAIN_FONT_FILES && ok; i++) {
    std::string name;
    fontsLayout layout;
    layout.size = fontsSizeFromFile(g_mainFontFiles[i].file, &name);
    if (!layout.size) {
      ok = false;
      break;
    }
    layout.other = primary.face;
    layout.otherFallback = fallback.ok ? fallback.face : nullptr;
    fontsSizeFace(primary.face, layout.size);
    if (fallback.ok) fontsSizeFace(fallback.face, layout.size);
    layout.base = (int)lround(primary.face->size->metrics.ascender / 64.0);
    // Ideographs as tall as the capitals and level with them (an ideograph
    // reaches below the baseline): the same top, the same height.
    const double capInk = latinCap * layout.size;
    for (auto& face : foreignFaces) {
      const double top = fontsSizeByInk(face.second.face, 0x4e2d, capInk);
      if (top < 0) ok = false;
      layout.baseOf[face.second.face] = layout.base - (int)lround(capInk - top);
    }
    for (const auto& c : foreign) layout.faceOf[c.first] = foreignFaces[c.second].face;
    ok = ok && fontsWriteOne(assetsDir, name, layout, chars);
  }
  for (auto& face : foreignFaces) FT_Done_Face(face.second.face);
  for (int i = 0; i < KELVO_NUM_LANGUAGE_FONTS && ok; i++) {
    ok = fontsWriteLanguageFont(lib, assetsDir, strings, g_languageFonts[i], fallback.ok ? fallback.face : nullptr,
                                latinCap);
  }
  if (fallback.ok) FT_Done_Face(fallback.face);
  FT_Done_Face(primary.face);
  FT_Done_FreeType(lib);
  return ok;
}
