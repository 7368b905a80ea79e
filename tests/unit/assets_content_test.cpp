// The generated fonts and sounds and the authored string table, checked the way
// the game reads them: fonts through the engine's font reader, sounds decoded as
// Ogg Vorbis, strings through the string table loader and its format check.
#include <gtest/gtest.h>
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>
#include <tinyxml.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "puzzle/app/kelvoAudioTables.h"
#include "puzzle/rules/kelvoContent.h"
#include "puzzle/app/kelvoFontTables.h"
#include "puzzle/rules/kelvoMap.h"
#include "puzzle/view/kelvoHeader.h"
#include "testsupport.h"
#include "ui/font.h"
#include "util/lang.h"
#include "util/str_util.h"
#include "util/encoding.h"

namespace {

// The content pack this edition plays.
const int EDITION_PACK = 5;
// The highest string id any screen of the game asks for (the words the
// libraries' terms ask the credits to carry).
const int HIGHEST_STRING_ID = 1453;

std::string treeFile(const std::string& relative) { return testBinaryPath("assets-tree/assets/" + relative); }

bool isPowerOfTwo(int v) { return v > 0 && (v & (v - 1)) == 0; }

// ---------------------------------------------------------------------------
// Fonts

struct loadedFont {
  std::string text;
  CFont font;
};

// Reads a generated .fnt with the engine's text-format reader.
bool loadFont(const char* file, loadedFont* out) {
  if (!testReadFile(treeFile(std::string("font/") + file), &out->text)) return false;
  CFontLoaderTextFormat loader(&out->font, "font", file);
  loader.LoadFromMemory(out->text.data(), (int)out->text.size());
  out->font.SetTextEncoding(1);
  return true;
}

int countGlyphs(const CFont& font) {
  int n = (int)font.charMap.size();
  for (const SCharDescr* c : font.chars) n += c != nullptr;
  return n;
}

// A generated font file as the game reads it: every char line arrives, the
// line height is the one in its name, and its pages are well-formed.
void checkFontFile(const char* file) {
  {
    SCOPED_TRACE(file);
    loadedFont f;
    ASSERT_TRUE(loadFont(file, &f));

    // A blank line stops the reader: every char line of the file must arrive.
    int charLines = 0;
    for (size_t at = f.text.find("\nchar id="); at != std::string::npos; at = f.text.find("\nchar id=", at + 1))
      if (f.text.compare(at + 9, 2, "-1") != 0) charLines++;
    EXPECT_EQ(countGlyphs(f.font), charLines);

    // "main_90.fnt" has lines 90 texels apart; the game sets its spacing from it.
    int size = atoi(strrchr(file, '_') + 1);
    EXPECT_EQ((int)f.font.lineHeight, size);
    EXPECT_GT(f.font.base, 0.0f);
    EXPECT_LT(f.font.base, f.font.lineHeight);
    EXPECT_GT(f.font.defaultChar.width, 0) << "characters the font lacks would vanish";
    ASSERT_NE(f.font.GetChar(' '), nullptr);
    EXPECT_GT(f.font.GetChar(' ')->xadvance, 0);

    int w = (int)f.font.scaleW, h = (int)f.font.scaleH;
    EXPECT_TRUE(isPowerOfTwo(w) && isPowerOfTwo(h)) << w << " x " << h;
    ASSERT_GE(f.font.numPages, 1);
    for (int p = 0; p < f.font.numPages; p++) {
      SCOPED_TRACE(f.font.pages[p].name);
      ASSERT_FALSE(f.font.pages[p].name.empty()) << "page ids must run without gaps";
      int pw = 0, ph = 0, channels = 0;
      unsigned char* rgba = stbi_load(treeFile("font/" + f.font.pages[p].name + ".png").c_str(), &pw, &ph, &channels, 4);
      ASSERT_NE(rgba, nullptr);
      EXPECT_EQ(channels, 4);
      EXPECT_EQ(pw, w);
      EXPECT_EQ(ph, h);
      // White everywhere, coverage in alpha: tinting multiplies by the texel.
      bool white = true;
      for (int i = 0; i < pw * ph && white; i++) white = rgba[i * 4] == 255 && rgba[i * 4 + 1] == 255 && rgba[i * 4 + 2] == 255;
      EXPECT_TRUE(white);
      stbi_image_free(rgba);
    }

    // Glyphs are sampled half a texel right of and below their rectangle, so
    // each needs a free texel on those sides inside its page.
    auto checkGlyph = [&](int id, const SCharDescr& c) {
      if (c.width == 0) return;
      EXPECT_TRUE(c.page >= 0 && c.page < f.font.numPages) << "glyph " << id;
      EXPECT_TRUE(c.x >= 0 && c.y >= 0 && c.x + c.width + 1 <= w && c.y + c.height + 1 <= h) << "glyph " << id;
    };
    checkGlyph(-1, f.font.defaultChar);
    for (int id = 0; id < FONT_NUM_DIRECT_CHARS; id++) {
      if (f.font.chars[id]) checkGlyph(id, *f.font.chars[id]);
    }
    for (const auto& entry : f.font.charMap) checkGlyph(entry.first, *entry.second);
  }
}

TEST(AssetsFonts, MainFontsLoadWithTheirPages) {
  for (const kelvoMainFontFile& row : g_mainFontFiles) checkFontFile(row.file);
}

TEST(AssetsFonts, LanguageFontsLoadWithTheirPages) {
  for (const kelvoLanguageFont& row : g_languageFonts) checkFontFile(row.file);
}

TEST(AssetsFonts, EveryStringPrintsWithRealGlyphs) {
  ASSERT_TRUE(strLoadTable(testSourcePath("data/strings/strings.xml").c_str()));
  for (const kelvoMainFontFile& row : g_mainFontFiles) {
    SCOPED_TRACE(row.file);
    loadedFont f;
    ASSERT_TRUE(loadFont(row.file, &f));
    for (int id = 1; id < g_stringTableNum; id++) {
      // Walked the way drawing walks it: icon codes come back negative, and a
      // line feed breaks the line instead of drawing a glyph.
      const char* text = strGetEnglish(id);
      int len = f.font.GetTextLength(text), pos = 0;
      while (pos < len) {
        int next = pos + 1;
        int code = f.font.GetTextChar(text, pos, &next);
        pos = next;
        if (code >= 0 && code != '\n') {
          EXPECT_NE(f.font.GetChar(code), nullptr) << "U+" << std::hex << code << " in string " << std::dec << id;
        }
      }
    }
  }
  strUnSetup();
}

// Every font the asset tool wrote, by file name.
std::vector<std::string> generatedFonts() {
  std::vector<std::string> files;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(treeFile("font"), error)) {
    if (entry.path().extension() == ".fnt") files.push_back(entry.path().filename().string());
  }
  std::sort(files.begin(), files.end());
  return files;
}

// The rows a glyph inks, from its top (yoffset) to one past its bottom, in
// texels below its line's top.
struct inkRows {
  int top, bottom;
};

// A line of letters, digits and underscores set under another at the font's
// own line height: the lowest ink of the upper line (a descender, the
// underscore of a file name) stays above the highest ink of the lower line,
// with a clear row of texels between them. And the digits stand as tall as the
// capitals, on the same line, so that a name of letters and digits such as
// vedevIzaro18_0.sav reads as one word.
TEST(AssetsFonts, LettersDigitsAndUnderscoresKeepClearOfTheNextLine) {
  const std::vector<std::string> files = generatedFonts();
  ASSERT_GE(files.size(), (size_t)(KELVO_NUM_MAIN_FONT_FILES + KELVO_NUM_LANGUAGE_FONTS));
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    loadedFont f;
    ASSERT_TRUE(loadFont(file.c_str(), &f));
    ASSERT_GT(f.font.lineHeight, 0.0f);
    auto rowsOf = [&](char c) {
      const SCharDescr* g = f.font.GetChar((unsigned char)c);
      return g && g->height > 0 ? inkRows{g->yoffset, g->yoffset + g->height} : inkRows{0, 0};
    };
    std::string set = "_";
    for (char c = 'A'; c <= 'Z'; ++c) set += c;
    for (char c = 'a'; c <= 'z'; ++c) set += c;
    for (char c = '0'; c <= '9'; ++c) set += c;
    char highest = 0, lowest = 0;
    int top = 0, bottom = 0;
    for (char c : set) {
      const inkRows r = rowsOf(c);
      ASSERT_LT(r.top, r.bottom) << "no glyph for '" << c << "'";
      if (!highest || r.top < top) {
        highest = c;
        top = r.top;
      }
      if (!lowest || r.bottom > bottom) {
        lowest = c;
        bottom = r.bottom;
      }
    }
    const int nextTop = (int)f.font.lineHeight + top;
    EXPECT_LT(bottom, nextTop) << "'" << lowest << "' inks down to row " << bottom - 1 << ", and the next line's '"
                               << highest << "' from row " << nextTop << " at a line height of " << f.font.lineHeight;

    const inkRows capital = rowsOf('H');
    for (char c = '0'; c <= '9'; ++c) {
      const inkRows digit = rowsOf(c);
      EXPECT_LE(std::abs(digit.top - capital.top), 1)
          << "'" << c << "' rises to row " << digit.top << ", a capital H to row " << capital.top;
      EXPECT_LE(std::abs(digit.bottom - capital.bottom), 1)
          << "'" << c << "' ends at row " << digit.bottom << ", a capital H at row " << capital.bottom;
    }
  }
}

// The fonts' licences reserve their names for the fonts themselves: a font the
// asset tool draws from them goes by the game's name.
TEST(AssetsFonts, NoFontGoesByTheNameOfAFontItIsDrawnFrom) {
  const std::vector<std::string> files = generatedFonts();
  ASSERT_FALSE(files.empty());
  for (const std::string& file : files) {
    std::string text;
    ASSERT_TRUE(testReadFile(treeFile("font") + "/" + file, &text)) << file;
    const std::string info = text.substr(0, text.find('\n'));
    ASSERT_EQ(info.rfind("info face=\"", 0), 0u) << file << ": " << info;
    for (const char* reserved : {"Comfortaa", "Noto", "DejaVu", "Bitstream", "Vera"})
      EXPECT_EQ(info.find(reserved), std::string::npos) << file << " is named for " << reserved << ": " << info;
  }
}

// ---------------------------------------------------------------------------
// Sounds and music

struct memoryStream {
  const std::string* data;
  size_t pos;
};

size_t memRead(void* dst, size_t size, size_t count, void* src) {
  memoryStream* m = (memoryStream*)src;
  size_t n = std::min(size * count, m->data->size() - m->pos);
  memcpy(dst, m->data->data() + m->pos, n);
  m->pos += n;
  return size ? n / size : 0;
}

// Decodes a whole Ogg Vorbis file; false when it is not one.
bool decodeOgg(const std::string& path, double* seconds, int* channels, long* rate) {
  std::string data;
  if (!testReadFile(path, &data)) return false;
  memoryStream m = {&data, 0};
  ov_callbacks callbacks = {memRead, nullptr, nullptr, nullptr};
  OggVorbis_File vf;
  if (ov_open_callbacks(&m, &vf, nullptr, 0, callbacks) != 0) return false;
  vorbis_info* info = ov_info(&vf, -1);
  *channels = info->channels;
  *rate = info->rate;
  char buffer[8192];
  long bytes = 0, n;
  int section = 0;
  while ((n = ov_read(&vf, buffer, sizeof buffer, 0, 2, 1, &section)) > 0) bytes += n;
  ov_clear(&vf);
  if (n < 0) return false;
  *seconds = (double)bytes / (2.0 * *channels * *rate);
  return true;
}

TEST(AssetsAudio, EverySoundAndTrackThisEditionLoadsDecodes) {
  const int packBit = g_contentPacks[EDITION_PACK].contentBit;
  int sounds = 0;
  for (const kelvoSoundDef& def : g_soundDefs) {
    if (!(def.packMask & packBit) || !(def.flags & KELVO_SOUND_EFFECT)) continue;
    std::string folder = def.subfolder[0] ? std::string("audio/") + def.subfolder + "/" : std::string("audio/");
    SCOPED_TRACE(def.name);
    double seconds = 0;
    int channels = 0;
    long rate = 0;
    ASSERT_TRUE(decodeOgg(treeFile(folder + def.name + ".ogg"), &seconds, &channels, &rate));
    EXPECT_TRUE(channels == 1 || channels == 2);
    EXPECT_TRUE(rate == 22050 || rate == 44100);
    EXPECT_GT(seconds, 0.02);
    EXPECT_LT(seconds, 3.0) << "effects stay short";
    sounds++;
  }
  EXPECT_EQ(sounds, 38);

  // The title music and every track a stage of the pack selects.
  std::set<int> tracks = {0};
  const kelvoContentPack& pack = g_contentPacks[EDITION_PACK];
  for (int tier = pack.firstTier; tier <= pack.lastTier; tier++)
    for (int k = 0; k < g_tiers[tier].numStages; k++) tracks.insert(g_stages[g_tiers[tier].stages[k]].musicTrack);
  tracks.erase(-1);
  EXPECT_EQ(tracks, (std::set<int>{0, 3, 8, 9}));
  for (int track : tracks) {
    SCOPED_TRACE(g_musicTracks[track].name);
    double seconds = 0;
    int channels = 0;
    long rate = 0;
    ASSERT_TRUE(decodeOgg(treeFile(std::string("audio/") + g_musicTracks[track].name + ".ogg"), &seconds, &channels,
                          &rate));
    EXPECT_GE(seconds, 20.0);
    EXPECT_LE(seconds, 40.0);
  }
}

TEST(AssetsAudio, NonOggFileIsRejected) {
  std::string dir = testMakeTempDir("notogg");
  ASSERT_TRUE(testWriteFile(dir + "/fake.ogg", "RIFF....WAVEfmt "));
  double seconds;
  int channels;
  long rate;
  EXPECT_FALSE(decodeOgg(dir + "/fake.ogg", &seconds, &channels, &rate));
}

// ---------------------------------------------------------------------------
// Strings

// Every text the game formats, with the values its callers pass (one letter
// per value: d int, f double, s text). Every other text must hold no
// conversion at all, so a table that drifts from its callers shows here.
struct formatCase {
  const char* conversions;
  std::vector<int> ids;
};

const formatCase FORMAT_CASES[] = {
    // moves, best score, par, prices, coin amounts
    {"d", {39, 40, 41, 635, 636, 657, 666, 668, 915, 916, 919, 920}},
    // profile name, chapter pack name, key or pad prompts and the phrases that
    // name their key or button, one objective icon, why progress cannot be
    // saved, a level's name in quotation marks
    {"s", {106, 1318, 703, 1169, 1333, 1170, 1440, 1441, 1442, 1035, 1037, 1385, 1451}},
    // ... and a setting's label with its value, the two save files' names
    {"ss", {1036, 1038, 1040, 1435, 1452}},
    {"sss", {1041}},
    // coin offer: item title, amount
    {"sd", {656}},
    // share texts: edition, chapter, score, link, tag / edition, chapter, link, tag
    {"ssdss", {905}},
    {"ssss", {906}},
    // award targets: int counters
    {"d",
     {135, 137, 139, 141, 143, 145, 147, 149, 151, 173, 175, 177, 179, 187, 189, 191, 193, 195, 205, 207, 209, 211,
      213, 229, 231, 233, 235, 249, 251, 253, 255, 257, 259, 261, 265, 273, 277, 279, 281, 1048, 1049, 1057, 1061,
      1063, 1065, 1067, 1069, 1073, 1075, 1079, 1083, 1085, 1236}},
    // award targets: float counters (seconds)
    {"f", {181, 197, 199, 201}},
};

TEST(AssetsStrings, TableReachesTheHighestIdInOrder) {
  TiXmlDocument doc;
  ASSERT_TRUE(doc.LoadFile(testSourcePath("data/strings/strings.xml").c_str())) << doc.ErrorDesc();
  TiXmlElement* table = doc.FirstChildElement("stringtable");
  ASSERT_NE(table, nullptr);
  // The position is the id; the id attribute is there so a misplaced entry
  // cannot go unnoticed.
  int position = 0;
  for (TiXmlElement* e = table->FirstChildElement(); e; e = e->NextSiblingElement(), position++) {
    EXPECT_STREQ(e->Value(), "stringentry");
    int id = -1;
    EXPECT_EQ(e->QueryIntAttribute("id", &id), TIXML_SUCCESS);
    ASSERT_EQ(id, position);
  }
  EXPECT_GT(position, HIGHEST_STRING_ID);
}

TEST(AssetsStrings, EveryIdTheGameShowsHasEnglishText) {
  ASSERT_TRUE(strLoadTable(testSourcePath("data/strings/strings.xml").c_str()));
  ASSERT_GT(g_stringTableNum, HIGHEST_STRING_ID);
  for (int id = 1; id < g_stringTableNum; id++) EXPECT_STRNE(strGetEnglish(id), "") << "string " << id;

  // The names and clues of the edition's own levels and chapters, taken from
  // the game's tables, must be real texts rather than fillers.
  std::set<int> content = {g_editions[KELVO_NUM_EDITIONS - 1].titleStrId};
  const kelvoContentPack& pack = g_contentPacks[EDITION_PACK];
  for (int tier = pack.firstTier; tier <= pack.lastTier; tier++) {
    content.insert(g_tiers[tier].nameStrId);
    for (int k = 0; k < g_tiers[tier].numStages; k++) {
      for (int level : g_stages[g_tiers[tier].stages[k]].levels) {
        content.insert(g_levelMaps[level].getNameStrId());
        content.insert(g_levelMaps[level].getClueStrId());
      }
    }
  }
  for (int id : content) {
    ASSERT_LT(id, g_stringTableNum);
    EXPECT_GT(strlen(strGetEnglish(id)), 3u) << "string " << id;
  }
  strUnSetup();
}

TEST(AssetsStrings, FormatTextsTakeExactlyTheirCallersValues) {
  ASSERT_TRUE(strLoadTable(testSourcePath("data/strings/strings.xml").c_str()));
  std::set<int> formats;
  for (const formatCase& c : FORMAT_CASES) {
    for (int id : c.ids) {
      ASSERT_LT(id, g_stringTableNum);
      EXPECT_TRUE(strCheckFormat(strGetEnglish(id), c.conversions))
          << "string " << id << " \"" << strGetEnglish(id) << "\" should take " << c.conversions;
      formats.insert(id);
    }
  }
  for (int id = 1; id < g_stringTableNum; id++) {
    if (formats.count(id)) continue;
    EXPECT_TRUE(strCheckFormat(strGetEnglish(id), "")) << "string " << id << " \"" << strGetEnglish(id) << "\"";
  }
  strUnSetup();
}

TEST(AssetsStrings, StoreSettingsKeepServicesOff) {
  TiXmlDocument doc;
  ASSERT_TRUE(doc.LoadFile(testSourcePath("data/store/store.xml").c_str())) << doc.ErrorDesc();
  TiXmlElement* store = doc.FirstChildElement("store");
  ASSERT_NE(store, nullptr);
  // No store, advert or partner service exists on this platform.
  const char* const offSwitches[] = {"storeLinks", "makerLinks", "allowRating", "adverts",
                                     "purchasingEnabled", "checkForUpdates"};
  for (const char* name : offSwitches) {
    const char* value = store->Attribute(name);
    ASSERT_NE(value, nullptr) << name;
    EXPECT_EQ(strstr(value, "true"), nullptr) << name;
    EXPECT_EQ(strstr(value, "TRUE"), nullptr) << name;
  }
  EXPECT_STREQ(store->Attribute("defaultLanguage"), "english");
}

// ---------------------------------------------------------------------------
// Languages

// The languages the store settings offer: the default one, and each group
// whose switch is on.
std::vector<int> offeredLanguages() {
  std::vector<int> out;
  TiXmlDocument doc;
  if (!doc.LoadFile(testSourcePath("data/store/store.xml").c_str())) return out;
  TiXmlElement* store = doc.FirstChildElement("store");
  if (!store) return out;
  auto on = [&](const char* name) { return store->Attribute(name) && strcmp(store->Attribute(name), "true") == 0; };
  for (int language = 0; language < LANGUAGE_NUM; language++) {
    bool offered = strcmp(langGetName(language), store->Attribute("defaultLanguage")) == 0 ||
                   (langUsesLatinScript(language) && on("allowLanguageSelectEuropean")) ||
                   (langIsAsian(language) && on("allowLanguageSelectAsian"));
    if (offered) out.push_back(language);
  }
  return out;
}

// The names, clues and tutorial prompts of this edition's levels and chapters.
std::set<int> editionContentIds() {
  std::set<int> ids;
  const kelvoContentPack& pack = g_contentPacks[EDITION_PACK];
  for (int tier = pack.firstTier; tier <= pack.lastTier; tier++) {
    ids.insert(g_tiers[tier].nameStrId);
    ids.insert(g_tiers[tier].titleStrId);
    for (int k = 0; k < g_tiers[tier].numStages; k++) {
      for (int level : g_stages[g_tiers[tier].stages[k]].levels) {
        if (level < 0) continue;
        ids.insert(g_levelMaps[level].getNameStrId());
        ids.insert(g_levelMaps[level].getClueStrId());
        int prompt = g_levelMaps[level].getTutorialPrompt();
        if (prompt > 0 && prompt < KELVO_HUD_NUM_TUTORIAL_PROMPTS) {
          for (int text : g_tutorialPrompts[prompt].texts) ids.insert(text);
        }
      }
    }
  }
  ids.erase(0);
  return ids;
}

// Every entry this edition can show: each one with a real English text, less
// the names and clues that only other packs' levels and chapters use.
std::set<int> editionShownIds() {
  std::set<int> others;
  for (int level = 0; level < KELVO_NUM_LEVELS; level++) {
    others.insert(g_levelMaps[level].getNameStrId());
    others.insert(g_levelMaps[level].getClueStrId());
  }
  for (int tier = 0; tier < KELVO_NUM_TIERS; tier++) {
    others.insert(g_tiers[tier].nameStrId);
    others.insert(g_tiers[tier].titleStrId);
  }
  for (int id : editionContentIds()) others.erase(id);
  std::set<int> shown;
  for (int id = 1; id < g_stringTableNum; id++) {
    const char* english = strGetEnglish(id);
    if (english[0] && strcmp(english, "...") != 0 && !others.count(id)) shown.insert(id);
  }
  return shown;
}

// The inline icons ("^NN") of a text, in order.
std::vector<std::string> iconMarkers(const char* text) {
  std::vector<std::string> out;
  for (const char* p = text; *p; p++) {
    if (p[0] == '^' && isdigit((unsigned char)p[1]) && isdigit((unsigned char)p[2])) out.push_back(std::string(p, 3));
  }
  return out;
}

std::vector<unsigned> codePoints(const char* text) {
  std::vector<unsigned> out;
  for (const char* p = text; *p;) {
    int n = 0;
    int cp = decodeUTF8(p, &n);
    if (cp < 0) {
      out.push_back(0xfffd);
      p++;
    } else {
      out.push_back((unsigned)cp);
      p += n;
    }
  }
  return out;
}

TEST(AssetsLanguages, StoreSettingsOfferAllElevenLanguages) {
  EXPECT_EQ(offeredLanguages().size(), (size_t)LANGUAGE_NUM);
}

// An entry missing from a language falls back to English in the game, so the
// check reads the table itself: each shown entry carries its own text.
TEST(AssetsLanguages, EveryShownEntryHasItsOwnTextInEachOfferedLanguage) {
  ASSERT_TRUE(strLoadTable(testSourcePath("data/strings/strings.xml").c_str()));
  const std::set<int> shown = editionShownIds();
  strUnSetup();
  EXPECT_GT(shown.size(), 600u);
  TiXmlDocument doc;
  ASSERT_TRUE(doc.LoadFile(testSourcePath("data/strings/strings.xml").c_str())) << doc.ErrorDesc();
  std::vector<TiXmlElement*> entries;
  for (TiXmlElement* e = doc.FirstChildElement("stringtable")->FirstChildElement(); e; e = e->NextSiblingElement())
    entries.push_back(e);
  for (int language : offeredLanguages()) {
    std::vector<int> missing;
    for (int id : shown) {
      TiXmlElement* text = entries[id]->FirstChildElement(langGetName(language));
      if (!text || !text->GetText() || !text->GetText()[0]) missing.push_back(id);
    }
    EXPECT_TRUE(missing.empty()) << langGetName(language) << ": " << missing.size() << " entries, the first "
                                 << missing.front();
  }
}

TEST(AssetsLanguages, TranslationsKeepTheConversionsAndIconsOfEnglish) {
  ASSERT_TRUE(strLoadTable(testSourcePath("data/strings/strings.xml").c_str()));
  std::map<int, const char*> conversions;
  for (const formatCase& c : FORMAT_CASES)
    for (int id : c.ids) conversions[id] = c.conversions;
  for (int language : offeredLanguages()) {
    SCOPED_TRACE(langGetName(language));
    for (int id = 1; id < g_stringTableNum; id++) {
      const char* text = strGet(id, language);
      const char* wanted = conversions.count(id) ? conversions[id] : "";
      EXPECT_TRUE(strCheckFormat(text, wanted)) << "string " << id << " \"" << text << "\" should take " << wanted;
      EXPECT_EQ(iconMarkers(text), iconMarkers(strGetEnglish(id))) << "string " << id << " \"" << text << "\"";
    }
  }
  strUnSetup();
}

// The Latin-letter languages share the main font: a look-alike letter from
// another script (a Cyrillic a in a Polish word) would print from a fallback
// face or not at all. A text written exactly as another language writes the
// same entry (that language's own name on the language page) is that
// language's text, whose characters the main font takes from its face.
TEST(AssetsLanguages, LatinLanguagesUseLatinCharactersOnly) {
  ASSERT_TRUE(strLoadTable(testSourcePath("data/strings/strings.xml").c_str()));
  auto latin = [](unsigned cp) {
    return cp < 0x250 || (cp >= 0x2000 && cp <= 0x206f) || cp == 0x20ac || cp == 0x2122 ||
           (cp >= 0x2190 && cp <= 0x2193);
  };
  auto anotherScriptsOwn = [](int id, const char* text) {
    for (int other : offeredLanguages()) {
      if (!langUsesLatinScript(other) && strcmp(strGet(id, other), text) == 0) return true;
    }
    return false;
  };
  for (int language : offeredLanguages()) {
    if (!langUsesLatinScript(language)) continue;
    for (int id = 1; id < g_stringTableNum; id++) {
      if (anotherScriptsOwn(id, strGet(id, language))) continue;
      for (unsigned cp : codePoints(strGet(id, language)))
        EXPECT_TRUE(latin(cp)) << langGetName(language) << " string " << id << ": U+" << std::hex << cp;
    }
  }
  strUnSetup();
}

// The text font of a language: its own font, or the main font files.
std::vector<std::string> textFontFiles(int language) {
  for (const kelvoLanguageFont& row : g_languageFonts) {
    if (row.language == language) return {row.file};
  }
  std::vector<std::string> out;
  for (const kelvoMainFontFile& row : g_mainFontFiles) out.push_back(row.file);
  return out;
}

TEST(AssetsLanguages, EveryTextPrintsWithItsLanguagesFont) {
  ASSERT_TRUE(strLoadTable(testSourcePath("data/strings/strings.xml").c_str()));
  for (int language : offeredLanguages()) {
    for (const std::string& file : textFontFiles(language)) {
      SCOPED_TRACE(std::string(langGetName(language)) + " " + file);
      loadedFont f;
      ASSERT_TRUE(loadFont(file.c_str(), &f));
      int missing = 0;
      for (int id = 1; id < g_stringTableNum; id++) {
        const char* text = strGet(id, language);
        int len = f.font.GetTextLength(text), pos = 0;
        while (pos < len) {
          int next = pos + 1;
          int code = f.font.GetTextChar(text, pos, &next);
          pos = next;
          if (code >= 0 && code != '\n' && !f.font.GetChar(code) && missing++ < 10)
            ADD_FAILURE() << "U+" << std::hex << code << " in string " << std::dec << id;
        }
      }
      EXPECT_EQ(missing, 0);
    }
  }
  strUnSetup();
}

// The game's name is one name: wherever a text naming it wraps, in any
// language, its two words stay on one line. The check asks the wrapper of the
// language's own font where the piece of text that starts with the name ends.
TEST(AssetsLanguages, TheGamesNameNeverBreaksAcrossLines) {
  ASSERT_TRUE(strLoadTable(testSourcePath("data/strings/strings.xml").c_str()));
  const std::string first = "Jubix", last = "Kelvo";
  int named = 0;
  for (int language : offeredLanguages()) {
    loadedFont f;
    ASSERT_TRUE(loadFont(textFontFiles(language).front().c_str(), &f));
    for (int id = 1; id < g_stringTableNum; id++) {
      const std::string text = strGet(id, language);
      for (size_t at = text.find(first); at != std::string::npos; at = text.find(first, at + 1)) {
        const size_t end = text.find(last, at);
        ASSERT_NE(end, std::string::npos) << langGetName(language) << " string " << id << " \"" << text << "\"";
        const int unbroken = f.font.FindWordBreak(text.c_str(), (int)at, (int)text.size());
        EXPECT_GE(unbroken, (int)(end + last.size()))
            << langGetName(language) << " string " << id << " may break after \"" << text.substr(at, unbroken - at)
            << "\" in \"" << text << "\"";
        ++named;
      }
    }
  }
  EXPECT_GT(named, 0);
  strUnSetup();
}

// Texts laid out in boxes of a fixed size: popup buttons, the two-button
// prompts and the level result panel. The value of a format is its widest
// likely one.
struct fixedBoxCase {
  std::vector<int> ids;
  float height;  // text height, in units of the interface scale
  float width;   // room for the text, same units
  const char* conversions;
};

const fixedBoxCase FIXED_BOX_CASES[] = {
    // popup buttons: 140 wide; a label past 120 breaks the side-by-side layout
    {{3, 5, 7, 8, 9, 127, 129, 655, 660, 661, 917, 921, 922, 953, 1224, 1324, 1439}, 22, 120, ""},
    // the pad popup's second button: its labels are wider than 120 in the
    // Latin languages, so the popup stacks its buttons and widens them to the
    // label; the widest it has been seen to carry at 1024x768 and 1280x720
    {{1315}, 22, 190, ""},
    // clear-profile button: 120 wide
    {{12}, 22, 110, ""},
    // share prompt buttons: 200 wide
    {{110, 111}, 22, 190, ""},
    // rating prompt and store advert buttons: 170 wide
    {{114, 115}, 22, 160, ""},
    // level result panel: 300 wide
    {{39, 40}, 35, 290, "d"},
    {{41}, 25, 290, "d"},
    {{42, 43}, 25, 290, ""},
};

struct screenCase {
  int width, height;
};

TEST(AssetsLanguages, FixedBoxTextsFitAtPhoneAndPcSizes) {
  ASSERT_TRUE(strLoadTable(testSourcePath("data/strings/strings.xml").c_str()));
  const screenCase screens[] = {{1024, 768}, {1280, 720}};
  for (const screenCase& screen : screens) {
    int longSide = std::max(screen.width, screen.height);
    const char* mainFile = nullptr;
    for (const kelvoMainFontFile& row : g_mainFontFiles) {
      if (!mainFile && longSide >= row.minLongSide) mainFile = row.file;
    }
    ASSERT_NE(mainFile, nullptr);
    std::map<int, float> englishWidth;
    for (int language : offeredLanguages()) {
      std::string file = mainFile;
      float scale = 1.0f;
      for (const kelvoLanguageFont& row : g_languageFonts) {
        if (row.language == language) {
          file = row.file;
          scale = row.textScale;
        }
      }
      SCOPED_TRACE(std::string(langGetName(language)) + " at " + std::to_string(screen.width) + " x " +
                   std::to_string(screen.height));
      loadedFont f;
      ASSERT_TRUE(loadFont(file.c_str(), &f));
      f.font.SetTextScale(scale);
      // The coin icon of the result panel, as the game binds it.
      f.font.SetControlCodeToTexture(9, -1, 0.83f, 0.83f, vec4(1, 1, 1, 1));
      for (const fixedBoxCase& c : FIXED_BOX_CASES) {
        f.font.SetHeight(c.height);
        // Where the English text is already wider than its box, the layout
        // has been seen to cope with that much; a translation may not take more.
        if (language == 0) {
          for (int id : c.ids) {
            std::string english = c.conversions[0] ? strFormat(strGetEnglish(id), c.conversions, 99) : strGetEnglish(id);
            englishWidth[id] = f.font.GetTextWidth(english.c_str(), 0);
          }
        }
        for (int id : c.ids) {
          const char* text = strGet(id, language);
          std::string shown = c.conversions[0] ? strFormat(text, c.conversions, 99) : text;
          float w = f.font.GetTextWidth(shown.c_str(), 0);
          EXPECT_LE(w, std::max(c.width, englishWidth[id])) << "string " << id << " \"" << shown << "\"";
        }
      }
    }
  }
  strUnSetup();
}

}  // namespace
