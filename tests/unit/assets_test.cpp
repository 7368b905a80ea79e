// The generated textures, window icon and archive, checked against the game's
// own tables the way the game reads them: every row this edition can request,
// under the name each device class asks for, decodes, is a power of two and
// has the channels its load flags expect.
#include <gtest/gtest.h>
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "file/archive.h"
#include "puzzle/rules/kelvoPackVisuals.h"
#include "puzzle/rules/kelvoSprites.h"
#include "puzzle/view/kelvoBackdrop.h"
#include "puzzle/view/kelvoCamera.h"
#include "puzzle/view/kelvoHeader.h"
#include "puzzle/app/kelvoTextures.h"
#include "render/rldecode.h"
#include "testsupport.h"
#include "ui/uiAtlas.h"

namespace {

// This edition's wanted bits, plus the making-of and Korean bits that the
// store settings may switch on.
const int EDITION_WANTED = 0x42001;
const int SWITCHABLE_WANTED = KELVO_TEXMASK_MAKING_OF | KELVO_TEXMASK_KOREAN;

bool requested(int mask, int wanted) {
  if ((mask & KELVO_TEXMASK_PACKS) && !(mask & KELVO_TEXMASK_PACKS & wanted)) return false;
  if ((mask & KELVO_TEXMASK_PLATFORMS) && !(mask & KELVO_TEXMASK_PLATFORMS & wanted)) return false;
  return (mask & KELVO_TEXMASK_FEATURES & wanted) == (mask & KELVO_TEXMASK_FEATURES);
}

bool isPowerOfTwo(int v) { return v > 0 && (v & (v - 1)) == 0; }

// The path exactly as the game builds it: "assets/" + folder + "/" + file.
std::string gamePath(int id, int device) {
  const rlTextureDef& def = g_textureDefs[id];
  const char* suffix = rlGetTextureVariantSuffix(&def, 0, device, false);
  if (!suffix) return "";
  const bool jpeg = (def.loadFlags & (RL_TDF_JPEG | RL_TDF_JPEG_ALT)) && !(def.loadFlags & RL_TDF_PNG);
  return std::string("assets/") + def.folder + "/" + def.name + suffix + (jpeg ? ".jpg" : ".png");
}

std::string treePath(const std::string& gameRelative) { return testBinaryPath("assets-tree/" + gameRelative); }

struct decoded {
  int w = 0, h = 0, channels = 0;
  std::vector<unsigned char> rgba;
};

bool decode(const std::string& path, decoded* out) {
  unsigned char* px = stbi_load(path.c_str(), &out->w, &out->h, &out->channels, 4);
  if (!px) return false;
  out->rgba.assign(px, px + (size_t)out->w * out->h * 4);
  stbi_image_free(px);
  return true;
}

// ---------------------------------------------------------------------------
// The tables the art follows

TEST(AssetTables, TextureTableMatchesTheEditionInventory) {
  std::map<int, int> groups;
  int loadedAtStart = 0;
  for (const rlTextureDef& def : g_textureDefs) {
    groups[def.group]++;
    if (def.group != 5 && requested(def.requireMask, EDITION_WANTED)) loadedAtStart++;
  }
  EXPECT_EQ(groups, (std::map<int, int>{{0, 1}, {1, 18}, {2, 119}, {4, 241}, {5, 191}}));
  EXPECT_EQ(loadedAtStart, 175);
  // never-wanted bits keep a row out even when its pack is owned
  EXPECT_FALSE(requested(0x4000 | 0x40000, EDITION_WANTED | SWITCHABLE_WANTED));
  EXPECT_TRUE(requested(0x50000, EDITION_WANTED));
  EXPECT_FALSE(requested(0x100, EDITION_WANTED));
}

TEST(AssetTables, EverySpriteLiesInsideItsSheet) {
  for (int s = 0; s < KELVO_NUM_SPRITES; s++) {
    SCOPED_TRACE(s);
    const kelvoSpriteDef& d = kelvoSpriteDefs[s];
    ASSERT_GE(d.sheet, 0);
    ASSERT_LT(d.sheet, KELVO_NUM_SPRITE_SHEETS);
    const kelvoSpriteSheet& sheet = kelvoSpriteSheets[d.sheet];
    EXPECT_GE(d.cellX, 0);
    EXPECT_GE(d.cellY, 0);
    EXPECT_LE(d.cellX + d.cellsWide, (int)sheet.columns);
    EXPECT_LE(d.cellY + d.cellsHigh, (int)sheet.rows);
  }
  // wall blocks step three columns per frame and wrap every five frames: the
  // highest wall frame a stage uses must still be on the sheet
  for (int s = 14; s <= 16; s++) {
    const kelvoSpriteDef& d = kelvoSpriteDefs[s];
    const int frame = 39;
    EXPECT_LT(d.cellX + 3 * (frame % 5), (int)kelvoSpriteSheets[1].columns) << s;
    EXPECT_LT(d.cellY + frame / 5, (int)kelvoSpriteSheets[1].rows) << s;
  }
}

TEST(AssetTables, InterfaceCellsAndPackTexturesAreInRange) {
  for (const vec4& c : g_uiAtlasCells) {
    EXPECT_TRUE(c.x >= 0 && c.x < c.z && c.z <= 1) << c.x << " " << c.z;
    EXPECT_TRUE(c.y >= 0 && c.y < c.w && c.w <= 1) << c.y << " " << c.w;
  }
  for (const kelvoPackVisuals& row : g_packVisuals)
    for (int t : row.textures) EXPECT_TRUE(t == -1 || (t >= 0 && t < KELVO_NUM_TEXTURE_DEFS)) << t;
}

// ---------------------------------------------------------------------------
// The generated tree

TEST(AssetTextures, EveryRequestableRowDecodesInEveryVariant) {
  const int devices[2] = {ENGINE_DEVICE_PC, ENGINE_DEVICE_PHONE};
  int checked = 0;
  for (int id = 0; id < KELVO_NUM_TEXTURE_DEFS; id++) {
    const rlTextureDef& def = g_textureDefs[id];
    if (!requested(def.requireMask, EDITION_WANTED | SWITCHABLE_WANTED)) continue;
    for (int device : devices) {
      const std::string rel = gamePath(id, device);
      if (rel.empty()) continue;
      SCOPED_TRACE(rel);
      int w = 0, h = 0, channels = 0;
      ASSERT_TRUE(stbi_info(treePath(rel).c_str(), &w, &h, &channels)) << "missing or undecodable";
      EXPECT_TRUE(isPowerOfTwo(w) && isPowerOfTwo(h)) << w << " x " << h;
      const bool jpeg = rel.compare(rel.size() - 4, 4, ".jpg") == 0;
      EXPECT_EQ(channels, jpeg ? 3 : 4);
      checked++;
    }
  }
  EXPECT_GE(checked, 175);
}

// The game refuses a picture far larger than its row's size: every picture it
// ships must pass, and none may be larger than the size its row gives (the
// art is drawn at that size; some files are written smaller).
TEST(AssetTextures, EveryPictureFitsTheSizeItsRowGives) {
  const int devices[2] = {ENGINE_DEVICE_PC, ENGINE_DEVICE_PHONE};
  int checked = 0;
  for (int id = 0; id < KELVO_NUM_TEXTURE_DEFS; id++) {
    const rlTextureDef& def = g_textureDefs[id];
    if (!requested(def.requireMask, EDITION_WANTED | SWITCHABLE_WANTED)) continue;
    rlTexture slot{};
    slot.textureDef = &def;
    int maxWidth = 0, maxHeight = 0;
    rlTexturePictureBound(&slot, &maxWidth, &maxHeight);
    ASSERT_GT(maxWidth, 0) << id;
    for (int device : devices) {
      const std::string rel = gamePath(id, device);
      if (rel.empty()) continue;
      SCOPED_TRACE(rel);
      std::string bytes;
      ASSERT_TRUE(testReadFile(treePath(rel), &bytes));
      const uint8_t* data = reinterpret_cast<const uint8_t*>(bytes.data());
      EXPECT_EQ(rlDecodeRefusedPastBound(data, bytes.size(), maxWidth, maxHeight), nullptr);
      int w = 0, h = 0, channels = 0;
      ASSERT_TRUE(stbi_info_from_memory(data, (int)bytes.size(), &w, &h, &channels));
      EXPECT_LE(w, def.width);
      EXPECT_LE(h, def.height);
      checked++;
    }
  }
  EXPECT_GE(checked, 175);
}

TEST(AssetTextures, SolidFillsAreExact) {
  struct fillCase {
    int id;
    unsigned char rgba[4];
  };
  const fillCase cases[] = {{0, {255, 255, 255, 255}}, {1, {0, 0, 0, 0}}};
  for (const fillCase& c : cases) {
    decoded img;
    ASSERT_TRUE(decode(treePath(gamePath(c.id, ENGINE_DEVICE_PC)), &img)) << c.id;
    for (size_t i = 0; i < img.rgba.size(); i += 4)
      ASSERT_EQ(0, memcmp(&img.rgba[i], c.rgba, 4)) << "texture " << c.id << " pixel " << i / 4;
  }
}

TEST(AssetTextures, TransparentEdgesCarryNeighbourColour) {
  // Filtering mixes a visible texel with its invisible neighbour: an invisible
  // texel left black would draw a dark fringe round every sprite.
  // 147 and 226 are written smaller than they are drawn: the reduction must keep it.
  const int ids[] = {32, 38, 164, 175, 147, 226};
  for (int id : ids) {
    decoded img;
    ASSERT_TRUE(decode(treePath(gamePath(id, ENGINE_DEVICE_PC)), &img)) << id;
    int edges = 0, far = 0;
    for (int y = 0; y < img.h; y++) {
      for (int x = 0; x + 1 < img.w; x++) {
        const unsigned char* p = &img.rgba[((size_t)y * img.w + x) * 4];
        const unsigned char* q = p + 4;
        if ((p[3] == 0) == (q[3] == 0)) continue;
        const unsigned char* hidden = p[3] == 0 ? p : q;
        const unsigned char* shown = p[3] == 0 ? q : p;
        edges++;
        if (abs(hidden[0] - shown[0]) + abs(hidden[1] - shown[1]) + abs(hidden[2] - shown[2]) > 120) far++;
      }
    }
    EXPECT_GT(edges, 0) << id;
    EXPECT_LE(far * 10, edges) << "texture " << id << ": " << far << " of " << edges << " edge texels unbled";
  }
}

// ---------------------------------------------------------------------------
// What a player reads in the pictures

// Share of the opaque texels of a region (fractions of the picture) that pass a test.
template <typename Pred>
float shareIn(const decoded& img, float fx0, float fy0, float fx1, float fy1, Pred pred) {
  int hit = 0, all = 0;
  for (int y = (int)(fy0 * img.h); y < (int)(fy1 * img.h); y++) {
    for (int x = (int)(fx0 * img.w); x < (int)(fx1 * img.w); x++) {
      const unsigned char* p = &img.rgba[((size_t)y * img.w + x) * 4];
      if (p[3] < 128) continue;
      all++;
      hit += pred(p);
    }
  }
  return all ? (float)hit / all : 0.0f;
}

bool isGold(const unsigned char* p) { return p[0] > 200 && p[1] > 150 && p[1] < 235 && p[2] < 140; }
bool isLight(const unsigned char* p) { return p[0] > 200 && p[1] > 200 && p[2] > 200; }

// Relative luminance as contrast ratios are reckoned (sRGB).
double luminance(const unsigned char* p) {
  double c[3];
  for (int i = 0; i < 3; i++) {
    const double v = p[i] / 255.0;
    c[i] = v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
  }
  return 0.2126 * c[0] + 0.7152 * c[1] + 0.0722 * c[2];
}

// The result banners are shown in English only and say so in words; a row of
// stars on them read as a rating they do not give (two stars after a perfect
// stage). The tray's summary button and the card's masthead carry a symbol.
TEST(AssetPictures, TitlesAndButtonsCarryWordsOrSymbolsNotStarCounts) {
  const struct {
    int id;
    const char* what;
    bool words;  // English lettering across the middle, else a symbol there
  } cases[] = {
      {218, "level complete", true},
      {222, "stage complete", true},
      {226, "chapter complete", true},
      {310, "chapter card masthead", false},
      {318, "chapter summary button", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    decoded img;
    ASSERT_TRUE(decode(treePath(gamePath(c.id, ENGINE_DEVICE_PC)), &img));
    // The middle of the picture, inside any frame or rim.
    const float gold = shareIn(img, 0.3f, 0.3f, 0.7f, 0.65f, isGold);
    const float light = shareIn(img, 0.2f, 0.25f, 0.8f, 0.7f, isLight);
    EXPECT_LT(gold, 0.03f) << "gold shapes across the middle";
    EXPECT_GT(light, c.words ? 0.06f : 0.12f) << "nothing to read in the middle";
  }
}

// The board turns a conveyor's picture by the tile's angle, which is 0 for a
// conveyor that carries to the right: drawn pointing any other way, every
// conveyor shows the wrong direction (up read as left, down as right).
TEST(AssetPictures, ConveyorPointsTheWayItsAngleZeroCarries) {
  const int conveyorSprite = 172;
  const kelvoSpriteDef& d = kelvoSpriteDefs[conveyorSprite];
  const kelvoSpriteSheet& sheet = kelvoSpriteSheets[d.sheet];
  ASSERT_GE(sheet.texture, 0);
  decoded img;
  ASSERT_TRUE(decode(treePath(gamePath(sheet.texture, ENGINE_DEVICE_PC)), &img));
  const float x0 = d.cellX / sheet.columns, w = d.cellsWide / sheet.columns;
  const float y0 = d.cellY / sheet.rows, h = d.cellsHigh / sheet.rows;
  // Chevrons pointing right put their gold on the right in the middle rows
  // and on the left in the top and bottom rows.
  auto goldCentre = [&](float fy0, float fy1) {
    double sum = 0.0;
    int n = 0;
    for (int y = (int)((y0 + fy0 * h) * img.h); y < (int)((y0 + fy1 * h) * img.h); y++) {
      for (int x = (int)(x0 * img.w); x < (int)((x0 + w) * img.w); x++) {
        const unsigned char* p = &img.rgba[((size_t)y * img.w + x) * 4];
        if (p[3] < 128 || !isGold(p)) continue;
        sum += (x - x0 * img.w) / (w * img.w);
        n++;
      }
    }
    return n ? sum / n : -1.0;
  };
  const double middle = goldCentre(0.44f, 0.56f);
  const double top = goldCentre(0.25f, 0.38f), bottom = goldCentre(0.62f, 0.75f);
  ASSERT_GE(middle, 0.0) << "no gold across the middle";
  ASSERT_GE(top, 0.0) << "no gold in the upper rows";
  ASSERT_GE(bottom, 0.0) << "no gold in the lower rows";
  EXPECT_GT(middle, top + 0.08) << "the chevrons do not point right";
  EXPECT_GT(middle, bottom + 0.08) << "the chevrons do not point right";
}

// The toolkit prints a key's name in white (with a black shadow) over the key
// cap, at 15 ui units on the in-level buttons: the cap's face must let white
// letters read (a contrast of 4.5 to 1 at least).
TEST(AssetPictures, KeyCapsLetWhiteKeyNamesRead) {
  decoded img;
  ASSERT_TRUE(decode(treePath(gamePath(25, ENGINE_DEVICE_PC)), &img));
  const unsigned char white[3] = {255, 255, 255};
  // The cap is the top-left quarter (the prompt layout's glyph 0): its face's middle.
  for (float fx : {0.15f, 0.25f, 0.35f}) {
    for (float fy : {0.15f, 0.22f, 0.3f}) {
      const unsigned char* p = &img.rgba[((size_t)(fy * img.h) * img.w + (size_t)(fx * img.w)) * 4];
      ASSERT_GT(p[3], 200) << "no cap face at " << fx << ", " << fy;
      const double ratio = (luminance(white) + 0.05) / (luminance(p) + 0.05);
      EXPECT_GE(ratio, 4.5) << "at " << fx << ", " << fy << ": face " << (int)p[0] << " " << (int)p[1] << " "
                            << (int)p[2];
    }
  }
}

// A button is drawn from three cells of its atlas (left cap, stretched middle,
// right cap), each sampled with filtering up to its edge. Across each join the
// texels, the gap between the cells included, must carry the body on
// unchanged: an empty gap draws a dark seam down the button, a strip painted
// twice a bright or dark stripe.
TEST(AssetPictures, ButtonBodiesRunOnUnchangedAcrossTheJoinsOfTheirPieces) {
  const struct {
    int id;
    int firstCell, lookStride;  // cells of look 0 (left, middle, right); the next look's further on
  } cases[] = {{164, 1, 4}, {165, 29, 3}};
  for (const auto& c : cases) {
    decoded img;
    ASSERT_TRUE(decode(treePath(gamePath(c.id, ENGINE_DEVICE_PC)), &img)) << c.id;
    for (int look = 0; look < 3; look++) {
      for (int join = 0; join < 2; join++) {
        const vec4& a = g_uiAtlasCells[c.firstCell + look * c.lookStride + join];
        const vec4& b = g_uiAtlasCells[c.firstCell + look * c.lookStride + join + 1];
        SCOPED_TRACE("texture " + std::to_string(c.id) + " look " + std::to_string(look) + " join " +
                     std::to_string(join));
        // A few texels into each cell, past what filtering and the first
        // mipmap levels reach.
        const int x0 = (int)std::lround(a.z * img.w) - 4, x1 = (int)std::lround(b.x * img.w) + 4;
        const int y0 = (int)std::lround(a.y * img.h), y1 = (int)std::lround(a.w * img.h);
        int seams = 0;
        for (int y = y0; y < y1 && seams < 5; y++) {
          const unsigned char* first = &img.rgba[((size_t)y * img.w + x0) * 4];
          for (int x = x0 + 1; x < x1; x++) {
            const unsigned char* p = &img.rgba[((size_t)y * img.w + x) * 4];
            int diff = abs(p[3] - first[3]);
            if (p[3] > 0 && first[3] > 0)
              for (int i = 0; i < 3; i++) diff = std::max(diff, abs(p[i] - first[i]));
            if (diff > 3) {
              ADD_FAILURE() << "row " << y << " changes at x " << x << " (from " << x0 << ")";
              seams++;
              break;
            }
          }
        }
      }
    }
  }
}

// The texels of one atlas cell block, top row first.
decoded cellOf(const decoded& sheetImg, const kelvoSpriteSheet& sheet, int cellX, int cellY, int wide, int high) {
  decoded out;
  const int x0 = (int)std::lround(cellX * sheetImg.w / sheet.columns);
  const int y0 = (int)std::lround(cellY * sheetImg.h / sheet.rows);
  out.w = (int)std::lround((cellX + wide) * sheetImg.w / sheet.columns) - x0;
  out.h = (int)std::lround((cellY + high) * sheetImg.h / sheet.rows) - y0;
  out.channels = 4;
  for (int y = 0; y < out.h; y++) {
    const unsigned char* row = &sheetImg.rgba[((size_t)(y0 + y) * sheetImg.w + x0) * 4];
    out.rgba.insert(out.rgba.end(), row, row + (size_t)out.w * 4);
  }
  return out;
}

decoded spriteCell(int sprite, int frame) {
  const kelvoSpriteDef& d = kelvoSpriteDefs[sprite];
  const kelvoSpriteSheet& sheet = kelvoSpriteSheets[d.sheet];
  decoded img;
  if (sheet.texture < 0 || !decode(treePath(gamePath(sheet.texture, ENGINE_DEVICE_PC)), &img)) return img;
  const int cols = (int)sheet.columns;
  const int x = d.cellX + frame % cols, y = d.cellY + frame / cols;
  return cellOf(img, sheet, x, y, d.cellsWide, d.cellsHigh);
}

// Hue in degrees of a colour; saturation and value in [0, 1].
void hsv(const unsigned char* p, double* h, double* s, double* v) {
  const double r = p[0] / 255.0, g = p[1] / 255.0, b = p[2] / 255.0;
  const double mx = std::max(r, std::max(g, b)), mn = std::min(r, std::min(g, b)), c = mx - mn;
  *v = mx;
  *s = mx > 0 ? c / mx : 0;
  if (c <= 0) {
    *h = 0;
  } else if (mx == r) {
    *h = 60 * std::fmod((g - b) / c + 6, 6);
  } else if (mx == g) {
    *h = 60 * ((b - r) / c + 2);
  } else {
    *h = 60 * ((r - g) / c + 4);
  }
}

// The hue a player sees a sprite in: the mean hue of its opaque, coloured
// texels (glints, outlines and shadows left out); -1 when it has none.
double spriteHue(const decoded& cell) {
  double x = 0, y = 0;
  for (size_t i = 0; i < cell.rgba.size(); i += 4) {
    const unsigned char* p = &cell.rgba[i];
    double h, s, v;
    hsv(p, &h, &s, &v);
    if (p[3] < 200 || s < 0.3 || v < 0.45) continue;
    x += std::cos(h * M_PI / 180);
    y += std::sin(h * M_PI / 180);
  }
  if (x == 0 && y == 0) return -1;
  return std::fmod(std::atan2(y, x) * 180 / M_PI + 360, 360);
}

double hueDistance(double a, double b) {
  const double d = std::fabs(a - b);
  return std::min(d, 360 - d);
}

// A jewel is the stage's prize, shown in its hero variant's frame; on a board
// with sweets of the same colour it reads as one more sweet to push. Every
// frame's colour lies well round the colour wheel from each of the sweets.
TEST(AssetPictures, JewelsShareNoColourWithTheSweets) {
  const int sweets[] = {169, 170, 171};
  double sweetHue[3];
  for (int i = 0; i < 3; i++) {
    const decoded cell = spriteCell(sweets[i], 0);
    ASSERT_FALSE(cell.rgba.empty()) << "sweet " << sweets[i];
    sweetHue[i] = spriteHue(cell);
    ASSERT_GE(sweetHue[i], 0.0) << "sweet " << sweets[i] << " has no colour";
  }
  const kelvoSpriteSheet& sheet = kelvoSpriteSheets[kelvoSpriteDefs[49].sheet];
  const int frames = (int)(sheet.columns * sheet.rows);
  for (int f = 0; f < frames; f++) {
    const decoded cell = spriteCell(49, f);
    ASSERT_FALSE(cell.rgba.empty()) << "jewel frame " << f;
    const double hue = spriteHue(cell);
    ASSERT_GE(hue, 0.0) << "jewel frame " << f << " has no colour";
    for (int i = 0; i < 3; i++)
      EXPECT_GE(hueDistance(hue, sweetHue[i]), 45.0)
          << "jewel frame " << f << " (hue " << hue << ") looks like sweet " << sweets[i] << " (hue " << sweetHue[i]
          << ")";
  }
}

// The open one-way door lets a mover through from any side, once, and shuts
// behind it: its picture gives no way (an arrow up read as "only upwards").
// Turned a quarter, it looks the same.
TEST(AssetPictures, OpenDoorShowsNoDirection) {
  const decoded cell = spriteCell(22, 0);
  ASSERT_FALSE(cell.rgba.empty());
  ASSERT_EQ(cell.w, cell.h);
  const int n = cell.w;
  double diff = 0, ink = 0;
  for (int y = 0; y < n; y++) {
    for (int x = 0; x < n; x++) {
      const unsigned char* p = &cell.rgba[((size_t)y * n + x) * 4];
      const unsigned char* q = &cell.rgba[((size_t)x * n + (n - 1 - y)) * 4];  // a quarter turn on
      for (int c = 0; c < 3; c++) diff += std::fabs(p[c] * p[3] - q[c] * q[3]) / 255.0;
      diff += std::fabs(p[3] - q[3]);
      ink += p[3];
    }
  }
  ASSERT_GT(ink, 0.2 * 255 * n * n) << "no door drawn";
  EXPECT_LT(diff / (4 * ink), 0.03) << "the open door changes when turned a quarter";
}

// The stage paintings lie behind the boards, in grey under the floor and in
// colour round it. Nothing in them may look like a piece a player goes for
// or steers round: no patch in the colour of a hero, drop, gold piece, sweet,
// jewel or spike of about a piece's size (from under half the smallest cell a
// painting shows, about 14 texels, to three of the largest, about 40).
// Scenery far larger (a whole range of hills) or far smaller (a star) is not
// taken for a piece.
TEST(AssetPictures, StagePaintingsHoldNoPieces) {
  const unsigned char pieces[][3] = {
      {0x6f, 0xe3, 0xff},  // drop
      {0xff, 0xc9, 0x4a},  // gold piece
      {0xff, 0x8f, 0xc7},  // the three sweets
      {0x7f, 0xf0, 0xc0},
      {0xff, 0xf0, 0x7a},
      {0xff, 0x5d, 0x5d},  // spikes
      {0xb9, 0x9c, 0xff},  // hero
      {0x5d, 0x83, 0xf5},  // jewels: the blues, the green and the violets
      {0x88, 0xf5, 0x5d},
      {0x9c, 0x5d, 0xf5},
  };
  const int minSide = 6, maxSide = 120;
  for (int id = 493; id <= 507; id += 2) {
    SCOPED_TRACE("painting " + std::to_string(id));
    decoded img;
    ASSERT_TRUE(decode(treePath(gamePath(id, ENGINE_DEVICE_PC)), &img));
    for (const auto& piece : pieces) {
      double ph, ps, pv;
      hsv(piece, &ph, &ps, &pv);
      std::vector<int> mark((size_t)img.w * img.h, 0);
      for (size_t i = 0; i < mark.size(); i++) {
        double h, s, v;
        hsv(&img.rgba[i * 4], &h, &s, &v);
        // the piece's hue, about as strong and as light
        mark[i] = hueDistance(h, ph) < 20 && std::fabs(s - ps) < 0.12 && std::fabs(v - pv) < 0.25 ? 1 : 0;
      }
      // connected patches of the colour, by their bounding boxes
      std::vector<int> stack;
      for (int start = 0; start < (int)mark.size(); start++) {
        if (mark[start] != 1) continue;
        int x0 = img.w, y0 = img.h, x1 = -1, y1 = -1;
        stack.assign(1, start);
        mark[start] = 2;
        while (!stack.empty()) {
          const int at = stack.back();
          stack.pop_back();
          const int x = at % img.w, y = at / img.w;
          x0 = std::min(x0, x);
          x1 = std::max(x1, x);
          y0 = std::min(y0, y);
          y1 = std::max(y1, y);
          for (int dy = -1; dy <= 1; dy++) {
            for (int dx = -1; dx <= 1; dx++) {
              const int nx = x + dx, ny = y + dy;
              if (nx < 0 || ny < 0 || nx >= img.w || ny >= img.h) continue;
              const int next = ny * img.w + nx;
              if (mark[next] != 1) continue;
              mark[next] = 2;
              stack.push_back(next);
            }
          }
        }
        const int w = x1 - x0 + 1, h = y1 - y0 + 1;
        EXPECT_FALSE(w >= minSide && h >= minSide && w <= maxSide && h <= maxSide)
            << "a " << w << " x " << h << " patch at " << x0 << "," << y0 << " in the colour of a piece ("
            << (int)piece[0] << "," << (int)piece[1] << "," << (int)piece[2] << ")";
      }
    }
  }
}

// The grey painting under the floor is the colour one, quiet: the same
// picture (the two fade into each other when a level ends, and must not make a
// double image), grey, and of low contrast, so the pieces stand out from it.
TEST(AssetPictures, FloorPaintingsAreTheColourPaintingQuietAndGrey) {
  for (int id = 493; id <= 507; id += 2) {
    SCOPED_TRACE("painting " + std::to_string(id));
    decoded colour, grey;
    ASSERT_TRUE(decode(treePath(gamePath(id, ENGINE_DEVICE_PC)), &colour));
    ASSERT_TRUE(decode(treePath(gamePath(id + 1, ENGINE_DEVICE_PC)), &grey));
    ASSERT_EQ(colour.w, grey.w);
    ASSERT_EQ(colour.h, grey.h);
    std::vector<double> a, b;
    int tinted = 0;
    for (size_t i = 0; i < grey.rgba.size(); i += 4 * 3) {
      const unsigned char* g = &grey.rgba[i];
      a.push_back(luminance(&colour.rgba[i]));
      b.push_back(luminance(g));
      if (std::max({g[0], g[1], g[2]}) - std::min({g[0], g[1], g[2]}) > 10) tinted++;
    }
    EXPECT_LT(tinted, (int)b.size() / 100) << "the floor's painting is not grey";
    // the same picture: the grey follows the colour one's light and dark
    double ma = 0, mb = 0;
    for (size_t i = 0; i < a.size(); i++) ma += a[i], mb += b[i];
    ma /= a.size();
    mb /= b.size();
    double sab = 0, saa = 0, sbb = 0;
    for (size_t i = 0; i < a.size(); i++) {
      sab += (a[i] - ma) * (b[i] - mb);
      saa += (a[i] - ma) * (a[i] - ma);
      sbb += (b[i] - mb) * (b[i] - mb);
    }
    ASSERT_GT(saa * sbb, 0.0);
    EXPECT_GT(sab / std::sqrt(saa * sbb), 0.9) << "the grey painting is another picture";
    // quiet: nine tenths of it within a narrow band of greys
    std::vector<double> sorted = b;
    std::sort(sorted.begin(), sorted.end());
    const double low = sorted[sorted.size() / 20], high = sorted[sorted.size() * 19 / 20];
    const double contrast = (high + 0.05) / (low + 0.05);
    EXPECT_LT(contrast, 2.0) << "its greys run from " << low << " to " << high;
  }
}

// The main menu's night landscape is laid from pieces side by side. Put
// together as the game draws them on the menu (its camera, the 16:9 and 4:3
// screen shapes), the hills' outline must run on across the screen: a ridge
// that ends in a vertical cliff (the sky beside hill for many rows between two
// neighbouring columns) shows a piece's edge.
TEST(AssetPictures, MenuMountainsRunOnAcrossTheScreen) {
  // the edition's scenery row: the one whose pieces this edition ships
  int row = -1;
  for (int r = 0; r < KELVO_NUM_PACK_VISUALS && row < 0; r++) {
    bool all = true;
    for (int i = 0; i < KELVO_BACKDROP_PIECES; i++) {
      const int id = g_packVisuals[r].textures[KELVO_BACKDROP_SET_A + i];
      all = all && id >= 0 && requested(g_textureDefs[id].requireMask, EDITION_WANTED);
    }
    if (all) row = r;
  }
  ASSERT_GE(row, 0);
  decoded pieces[KELVO_BACKDROP_PIECES];
  for (int i = 0; i < KELVO_BACKDROP_PIECES; i++)
    ASSERT_TRUE(decode(treePath(gamePath(g_packVisuals[row].textures[KELVO_BACKDROP_SET_A + i], ENGINE_DEVICE_PC)),
                       &pieces[i]));
  const struct {
    int w, h;
  } screens[] = {{1280, 720}, {1920, 1080}, {1024, 768}};
  for (const auto& screen : screens) {
    SCOPED_TRACE(std::to_string(screen.w) + "x" + std::to_string(screen.h));
    g_engine.logicalWidth = (float)screen.w;
    g_engine.logicalHeight = (float)screen.h;
    g_engine.referenceWidth = KELVO_BACKDROP_REF_W;
    g_engine.referenceHeight = KELVO_BACKDROP_REF_H;
    g_kelvoHud.headerCurrent = 0.0f;  // the main menu shows no header
    g_kelvoCamera.current = g_packVisuals[row].placements[0];
    g_kelvoCamera.breathingOffset = 0.0f;
    std::vector<unsigned char> shot((size_t)screen.w * screen.h * 3, 0);
    for (int i = 0; i < KELVO_BACKDROP_PIECES; i++) {
      kelvoBackdropPiece piece = {0, vec4(1, 1, 1, 1), KELVO_BACKDROP_PIECE_WIDTH[i], 1.0f, KELVO_BACKDROP_PIECE_X[i],
                                  0.0f, false, false, nullptr, -1};
      vec4 rect, uv;
      if (!kelvoBackdropPieceRect(piece, &rect, &uv)) continue;
      const decoded& t = pieces[i];
      // every pixel whose centre the piece's rectangle covers, sampled nearest
      const int x0 = std::max(0, (int)std::ceil(rect.x - 0.5f)), x1 = std::min(screen.w, (int)std::ceil(rect.z - 0.5f));
      const int y0 = std::max(0, (int)std::ceil(rect.y - 0.5f)), y1 = std::min(screen.h, (int)std::ceil(rect.w - 0.5f));
      for (int y = y0; y < y1; y++) {
        for (int x = x0; x < x1; x++) {
          const float u = uv.x + (x + 0.5f - rect.x) / (rect.z - rect.x) * (uv.z - uv.x);
          const float v = uv.y + (y + 0.5f - rect.y) / (rect.w - rect.y) * (uv.w - uv.y);
          const int tx = std::min(t.w - 1, std::max(0, (int)(u * t.w)));
          const int ty = std::min(t.h - 1, std::max(0, (int)(v * t.h)));
          memcpy(&shot[((size_t)y * screen.w + x) * 3], &t.rgba[((size_t)ty * t.w + tx) * 4], 3);
        }
      }
    }
    // Sky and hills are blue-green; the stones standing on the ground and the
    // moon are warm, and have upright edges of their own.
    auto warmNear = [&](int x, int y) {
      for (int i = std::max(0, x - 4); i <= std::min(screen.w - 1, x + 5); i++) {
        const unsigned char* p = &shot[((size_t)y * screen.w + i) * 3];
        if (p[2] <= p[0] + 12) return true;
      }
      return false;
    };
    const int cliff = screen.h / 50;
    int worst = 0, at = -1;
    for (int x = 0; x + 1 < screen.w; x++) {
      int run = 0;
      for (int y = 0; y < screen.h; y++) {
        const unsigned char* a = &shot[((size_t)y * screen.w + x) * 3];
        const unsigned char* b = a + 3;
        const int d = abs(a[0] - b[0]) + abs(a[1] - b[1]) + abs(a[2] - b[2]);
        run = (d > 40 && !warmNear(x, y)) ? run + 1 : 0;
        if (run > worst) worst = run, at = x;
      }
    }
    EXPECT_LT(worst, cliff) << "a vertical step " << worst << " rows high at x " << at;
  }
}

TEST(AssetPackage, IconHoldsA256PixelPng) {
  std::string ico;
  ASSERT_TRUE(testReadFile(testBinaryPath("game/resources/vedevizaro.ico"), &ico));
  ASSERT_GT(ico.size(), 22u);
  const unsigned char* b = (const unsigned char*)ico.data();
  EXPECT_EQ(b[2] | b[3] << 8, 1);  // an icon
  EXPECT_EQ(b[4] | b[5] << 8, 1);  // one image
  EXPECT_EQ(b[6], 0);              // 0 means 256 wide
  EXPECT_EQ(b[7], 0);
  const uint32_t size = b[14] | b[15] << 8 | b[16] << 16 | (uint32_t)b[17] << 24;
  const uint32_t offset = b[18] | b[19] << 8 | b[20] << 16 | (uint32_t)b[21] << 24;
  ASSERT_EQ((size_t)offset + size, ico.size());
  int w = 0, h = 0, channels = 0;
  unsigned char* px = stbi_load_from_memory(b + offset, (int)size, &w, &h, &channels, 4);
  ASSERT_NE(px, nullptr);
  stbi_image_free(px);
  EXPECT_EQ(w, 256);
  EXPECT_EQ(h, 256);
}

TEST(AssetPackage, ArchiveHoldsEveryTextureOfTheTree) {
  std::vector<archiveEntry> entries;
  std::string error;
  ASSERT_TRUE(archiveReadFile(testBinaryPath("game/resources/vedevizaro.dat").c_str(), &entries, &error)) << error;
  std::set<std::string> names;
  for (const archiveEntry& e : entries) names.insert(e.name);
  for (int id = 0; id < KELVO_NUM_TEXTURE_DEFS; id++) {
    if (!requested(g_textureDefs[id].requireMask, EDITION_WANTED)) continue;
    std::string rel = gamePath(id, ENGINE_DEVICE_PC);
    // the archive stores paths with the doubled slashes collapsed
    for (size_t p; (p = rel.find("//")) != std::string::npos;) rel.erase(p, 1);
    EXPECT_TRUE(names.count(rel)) << rel;
  }
}

}  // namespace
