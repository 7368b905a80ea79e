/*
 * Reads bitmap fonts from key=value text lines, keeps their glyphs and page textures, and lays
 * out, measures and draws text with them. Load parses into a scratch CFont through
 * CFontLoaderTextFormat, refuses cut or inconsistent files, then moves glyphs and page names over
 * and reserves page textures whose definitions s_font keeps for the run. GetTextChar reads one
 * character at a time and turns a caret with two digits into a negative control code drawn as an
 * icon. RenderBox lays text out through WriteBox (wrapping) or WriteLines (newlines only) into
 * EmitLine and InternalRender; GetTextBounds runs that path measure-only.
 */
#include "ui/font.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <vector>

#include "base/debug.h"
#include "engine/engine.h"
#include "file/file.h"
#include "render/rl.h"
#include "util/encoding.h"

// Font pages are texture slots shared by every font that names the same file, so a
// slot's definition must outlive the font that registered it first: after that
// font is released or reloaded with other pages, the slot still describes the
// page the other fonts draw with. Page definitions are therefore kept here, one
// per folder and name, for the whole run (a handful of short strings).
struct fontPageDefRecord {
  std::string folder;
  std::string name;
  rlTextureDef def;
};

struct fontGlobals {
  // A deque, because appending to one leaves references to its earlier elements valid: the
  // definitions handed out by fontInternPageDef stay where they are as more pages are added.
  std::deque<fontPageDefRecord> pageDefs;
  // Observation of prints (tests): the observer and the box prints belong to.
  fontPrintObserverFn observer = nullptr;
  // Handed back unchanged to the observer with every record.
  void* observerUser = nullptr;
  // hasBox, box and requestedHeight are set only by fontSetPrintBox and reported in each observed
  // print's record.
  bool hasBox = false;
  vec4 box;
  float requestedHeight = 0.0f;
  // While an observed print is laid out: where its lines go.
  std::vector<fontPrintLine>* lines = nullptr;
};

static fontGlobals s_font;

static const int FONT_PAGE_LOAD_GROUP = 1;
static const int FONT_PAGE_LOAD_FLAGS = 0x1060;
// Starting capacity of the line buffer in LoadFromMemory, so most lines are read without growing
// it.
static const int FONT_LINE_RESERVE = 256;

// Linear search by folder and name, with a null folder matched as an empty one; name is compared
// as a C string, so it must not be null. On a miss a record is appended and its definition built
// from the record's own copies of the strings. Records are never removed.
static rlTextureDef* fontInternPageDef(const char* folder, const char* name) {
  const char* f = folder ? folder : "";
  for (fontPageDefRecord& r : s_font.pageDefs)
    if (r.folder == f && r.name == name) return &r.def;
  s_font.pageDefs.emplace_back();
  fontPageDefRecord& r = s_font.pageDefs.back();
  r.folder = f;
  r.name = name;
  rlSetTextureDef(&r.def, FONT_PAGE_LOAD_GROUP, r.folder.c_str(), r.name.c_str(), FONT_PAGE_LOAD_FLAGS);
  return &r.def;
}

// =============================================================================
// The font record
// =============================================================================

CFont::CFont()
    : lineSpacing(0.0f),
      yOffset(0.0f),
      lineHeight(0.0f),
      base(0.0f),
      scaleW(0.0f),
      scaleH(0.0f),
      defaultChar(),
      textScale(1.0f),
      glyphScale(1.0f),
      iconScale(1.0f),
      hAlign(0),
      vAlign(4),
      flags(FONT_FLAG_CULL),
      shadowColour(0, 0, 0, 1),
      colour(1, 1, 1, 1),
      mirrorSettings(),
      shadowOffset(),
      drawColour(1, 1, 1, 1),
      encoding(FONT_ENCODING_BYTE),
      numPages(0) {
  // Every control code starts unused with texture id -1.
  ClearControlCodes();
  for (int i = 0; i < FONT_NUM_DIRECT_CHARS; i++) chars[i] = nullptr;
  for (int i = 0; i < MAX_FONT_TEXTURE_PAGES; i++) {
    pages[i].textureDef = rlTextureDef();
    pages[i].texture = nullptr;
  }
}

// The font owns its glyphs and holds its page textures, so both are given up here.
CFont::~CFont() { UnregisterAll(); }

// The reason a font file was refused, logged and handed to the caller.
static int fontRefuse(std::string* why, const std::string& text) {
  engineLog("Error: %s\n", text.c_str());
  if (why) *why = text;
  return -1;
}

// Returns -1 with the reason in *why (why may be null) when the file is missing or refused;
// otherwise the parser's result, which the checks below leave only at 0.
int CFont::Load(const char* folder, const char* fileName, std::string* why) {
  // Kept in a string: the format buffers rotate.
  const std::string path = engineMakeAssetPath(folder, fileName);
  const std::string name = fileArchiveEntryName(path.c_str());
  fileHandle* handle = fileLoad(path.c_str());
  if (!handle) {
    engineLog("Error: could not load %s\n", fileName);
    if (why) *why = fileGetLastError();
    return -1;
  }
  // Read into a fresh record first: a file that turns out unusable leaves this
  // font as it was, and a good one replaces every glyph and page of an earlier
  // load instead of mixing with them.
  CFont parsed;
  int result;
  bool endsMidLine;
  int declaredChars, charLines;
  {
    // Scoped so the loader is gone before the file is closed; what it found is copied out first.
    CFontLoaderTextFormat loader(&parsed, folder, fileName);
    result = loader.LoadFromMemory(fileGetData(handle), handle->fileLength);
    endsMidLine = loader.endsMidLine;
    declaredChars = loader.declaredChars;
    charLines = loader.charLines;
  }
  fileClose(handle);
  // A file cut short still reads as a font, one whose missing letters all
  // draw as the default glyph: it is refused, with what was lost.
  if (endsMidLine) {
    return fontRefuse(why, declaredChars >= 0
                               ? engineFormat("%s ends in the middle of a line, after %d of the %d characters it "
                                              "declares",
                                              name.c_str(), charLines, declaredChars)
                               : engineFormat("%s ends in the middle of a line", name.c_str()));
  }
  // A file whose chars line declares 95 while 94 char lines were read is refused as holding 94 of
  // the 95.
  if (declaredChars >= 0 && charLines != declaredChars) {
    return fontRefuse(why, engineFormat("%s holds %d of the %d characters it declares", name.c_str(), charLines,
                                        declaredChars));
  }
  // Written as not-greater-than-zero so a file with no common line, which leaves all three at 0,
  // is refused along with negative values.
  if (!(parsed.lineHeight > 0.0f) || !(parsed.scaleW > 0.0f) || !(parsed.scaleH > 0.0f)) {
    return fontRefuse(why, name + " has no usable line height or page size");
  }
  // Each named page's picture is looked for under the same path the texture layer will load it
  // from; the probe slot carries only the page's definition.
  for (int i = 0; i < parsed.numPages && i < MAX_FONT_TEXTURE_PAGES; i++) {
    if (parsed.pages[i].name.empty()) continue;
    // Where the page's texture will load it from.
    rlTexture probe{};
    probe.textureDef = &parsed.pages[i].textureDef;
    const std::string picture = rlTextureAssetPath(&probe, parsed.pages[i].textureDef.folder,
                                                   parsed.pages[i].name.c_str());
    if (!fileExists(picture.c_str())) {
      return fontRefuse(why, name + " names the page picture " + fileArchiveEntryName(picture.c_str()) +
                                 ", which is missing");
    }
  }

  // Only past every check is the old state dropped: its page textures released and its glyphs
  // deleted.
  UnloadPages();
  DeleteGlyphs();
  lineHeight = parsed.lineHeight;
  base = parsed.base;
  scaleW = parsed.scaleW;
  scaleH = parsed.scaleH;
  defaultChar = parsed.defaultChar;
  // The glyph pointers move here and are nulled in parsed, and the maps are swapped, so parsed's
  // destructor deletes this font's emptied map rather than the new glyphs.
  for (int i = 0; i < FONT_NUM_DIRECT_CHARS; i++) {
    chars[i] = parsed.chars[i];
    parsed.chars[i] = nullptr;
  }
  charMap.swap(parsed.charMap);
  numPages = parsed.numPages;
  // Pages arrive without textures; RegisterTextures reserves them, and parsed, holding none, has
  // nothing to release.
  for (int i = 0; i < MAX_FONT_TEXTURE_PAGES; i++) {
    pages[i].name = parsed.pages[i].name;
    pages[i].textureDef = parsed.pages[i].textureDef;
    pages[i].texture = nullptr;
  }
  // A fresh load resets the spacing to the file's line height and the vertical offset to zero.
  lineSpacing = lineHeight;
  yOffset = 0.0f;
  // The page textures are reserved here but not loaded; LoadTextures does that.
  RegisterTextures();
  return result;
}

// Reserves a texture id for each named page that has none yet, so repeated calls reserve nothing
// twice. The definition is the shared one from fontInternPageDef, which takes the page size of
// whichever font registered it last. Always returns true.
bool CFont::RegisterTextures() {
  for (int i = 0; i < numPages && i < MAX_FONT_TEXTURE_PAGES; i++) {
    SFontPage& page = pages[i];
    if (page.name.empty() || page.texture) continue;
    rlTextureDef* def = fontInternPageDef(page.textureDef.folder, page.name.c_str());
    // A page is as large as the font says: the texture layer refuses a picture far larger.
    def->width = scaleW < (float)INT_MAX ? (int)scaleW : INT_MAX;
    def->height = scaleH < (float)INT_MAX ? (int)scaleH : INT_MAX;
    const int id = rlReserveTextureID(def);
    if (id < 0) ENGINE_ASSERT_MSG(0, "No free texture ids\n");
    page.texture = rlGetTexture(id);
  }
  return true;
}

// Keeps going past a failed page so the others still load; false if any named page has no texture
// or fails to load.
bool CFont::LoadTextures() {
  bool ok = true;
  for (int i = 0; i < numPages && i < MAX_FONT_TEXTURE_PAGES; i++) {
    if (pages[i].name.empty()) continue;
    if (!pages[i].texture || !rlLoadTexture(pages[i].texture, 0)) ok = false;
  }
  return ok;
}

// True only when at least one named page exists among the first numPages and every named page is
// loaded; numPages 2 with page 0 unnamed and page 1 loaded gives true.
bool CFont::IsLoaded() const {
  if (numPages < 1) return false;
  bool anyPage = false;
  for (int i = 0; i < numPages && i < MAX_FONT_TEXTURE_PAGES; i++) {
    if (pages[i].name.empty()) continue;
    if (!rlTextureIsLoaded(pages[i].texture)) return false;
    anyPage = true;
  }
  return anyPage;
}

// Walks every page slot, not only numPages, and gives up this font's hold on each shared texture.
void CFont::UnloadPages() {
  for (int i = 0; i < MAX_FONT_TEXTURE_PAGES; i++) {
    if (!pages[i].texture) continue;
    rlDeregisterInstanceOfTexture(pages[i].texture);
    pages[i].texture = nullptr;
  }
}

// defaultChar is held by value, so it is left as it is.
void CFont::DeleteGlyphs() {
  for (int i = 0; i < FONT_NUM_DIRECT_CHARS; i++) {
    delete chars[i];
    chars[i] = nullptr;
  }
  for (auto& entry : charMap) delete entry.second;
  charMap.clear();
}

void CFont::UnregisterAll() {
  UnloadPages();
  DeleteGlyphs();
}

// Ids below FONT_NUM_DIRECT_CHARS come from the array, others from charMap; AddChar never puts a
// negative id in the map, so control codes find no glyph.
SCharDescr* CFont::GetChar(int id) const {
  if (id >= 0 && id < FONT_NUM_DIRECT_CHARS) return chars[id];
  auto it = charMap.find(id);
  return it == charMap.end() ? nullptr : it->second;
}

// Width and height are in line heights: drawn and measured as iconScale times them times
// lineHeight. Any glow set before is cleared, so SetControlCodeGlow has to follow.
void CFont::SetControlCodeToTextureUV(int index, int textureId, float uMin, float vMin, float uMax, float vMax,
                                      float width, float height, const vec4& inColour) {
  ENGINE_ASSERT(index >= 0 && index < MAX_CONTROL_CODES);
  SControlCode& code = controlCodes[index];
  code.used = true;
  code.textureId = textureId;
  code.uMin = uMin;
  code.vMin = vMin;
  code.uMax = uMax;
  code.vMax = vMax;
  code.width = width;
  code.height = height;
  code.colour = inColour;
  code.glowColour = vec4(0, 0, 0, 0);
}

// Uses the whole texture, from 0,0 to 1,1.
void CFont::SetControlCodeToTexture(int index, int textureId, float width, float height, const vec4& inColour) {
  SetControlCodeToTextureUV(index, textureId, 0.0f, 0.0f, 1.0f, 1.0f, width, height, inColour);
}

// An index out of range is ignored here; the glow is drawn only while its alpha is above zero.
void CFont::SetControlCodeGlow(int index, const vec4& inColour) {
  if (index < 0 || index >= MAX_CONTROL_CODES) return;
  controlCodes[index].glowColour = inColour;
}

// Leaves every code unused with texture id -1, as the constructor needs.
void CFont::ClearControlCodes() {
  for (int i = 0; i < MAX_CONTROL_CODES; i++) {
    controlCodes[i] = SControlCode();
    controlCodes[i].textureId = -1;
  }
}

// =============================================================================
// Loaders
// =============================================================================

CFontLoader::CFontLoader(CFont* inFont, const char* inFolder, const char* inFileName)
    : font(inFont), folder(inFolder), fileName(inFileName), outline(0), declaredChars(-1), charLines(0),
      endsMidLine(false) {}

CFontLoader::~CFontLoader() {}

// Strips one leading and one trailing quote and the last extension: "title_0.png" in quotes gives
// title_0, and a.b.png gives a.b. An empty result means no usable name: any slash, backslash,
// colon or ".." refuses it, as does ".png" alone.
std::string fontPageNameFromFileValue(const std::string& value) {
  std::string name = value;
  if (!name.empty() && name.front() == '"') name.erase(0, 1);
  if (!name.empty() && name.back() == '"') name.pop_back();
  const size_t dot = name.find_last_of('.');
  if (dot != std::string::npos) name.erase(dot);
  // The name becomes part of a path on disk: it must stay inside the font folder.
  if (name.empty() || name.find_first_of("/\\:") != std::string::npos || name.find("..") != std::string::npos)
    return std::string();
  return name;
}

// An id out of range is logged and dropped. numPages grows to the highest id plus one, so a file
// naming only page 3 has pages 0 to 2 left unnamed, which every page loop skips.
void CFontLoader::LoadPage(int id, const char* name) {
  if (id < 0 || id >= MAX_FONT_TEXTURE_PAGES) {
    // Counted wide: the id may be the largest int a damaged file can give.
    engineLog("Too many font texture pages - %lld max = %d\n", (long long)id + 1, MAX_FONT_TEXTURE_PAGES);
    return;
  }
  SFontPage& page = font->pages[id];
  page.name = name;
  page.textureDef = *fontInternPageDef(folder, name);
  font->numPages = std::max(font->numPages, id + 1);
}

// Only the four single values 1, 2, 4 and 8 give a mask; any other value, such as 15, gives 0.
static int32_t fontChannelMask(int chnl) {
  switch (chnl) {
    case 1:
      return 0x10000;
    case 2:
      return 0x100;
    case 4:
      return 0x1;
    case 8:
      return 0x1000000;
    default:
      return 0;
  }
}

// Every value is cut to 16 bits. Id -1 becomes the default glyph; a direct id replaces an earlier
// glyph with that id, so the later line wins; a map id keeps the first glyph, so later duplicates
// are ignored; other negative ids are dropped.
void CFontLoader::AddChar(int id, int x, int y, int w, int h, int xoffset, int yoffset, int xadvance, int page,
                          int chnl) {
  SCharDescr glyph;
  glyph.x = (int16_t)x;
  glyph.y = (int16_t)y;
  glyph.width = (int16_t)w;
  glyph.height = (int16_t)h;
  glyph.xoffset = (int16_t)xoffset;
  glyph.yoffset = (int16_t)yoffset;
  glyph.xadvance = (int16_t)xadvance;
  glyph.page = (int16_t)page;
  glyph.chnl = fontChannelMask(chnl);
  if (id == -1) {
    font->defaultChar = glyph;
  } else if (id >= 0 && id < FONT_NUM_DIRECT_CHARS) {
    delete font->chars[id];
    font->chars[id] = new SCharDescr(glyph);
  } else if (id >= FONT_NUM_DIRECT_CHARS) {
    if (font->charMap.find(id) == font->charMap.end()) font->charMap[id] = new SCharDescr(glyph);
  }
}

// A glyph naming a page that is out of range or unnamed is deleted, so drawing never looks up such
// a page. The default glyph is reset only when it has a size or advance; the count of all dropped
// glyphs is logged once.
void CFontLoader::DropGlyphsWithoutPage() {
  auto pageUsable = [this](int page) {
    return page >= 0 && page < MAX_FONT_TEXTURE_PAGES && !font->pages[page].name.empty();
  };
  int dropped = 0;
  for (int i = 0; i < FONT_NUM_DIRECT_CHARS; i++) {
    if (font->chars[i] && !pageUsable(font->chars[i]->page)) {
      delete font->chars[i];
      font->chars[i] = nullptr;
      dropped++;
    }
  }
  for (auto it = font->charMap.begin(); it != font->charMap.end();) {
    if (!pageUsable(it->second->page)) {
      delete it->second;
      it = font->charMap.erase(it);
      dropped++;
    } else {
      ++it;
    }
  }
  const SCharDescr& d = font->defaultChar;
  if ((d.width || d.height || d.xadvance) && !pageUsable(d.page)) {
    font->defaultChar = SCharDescr();
    dropped++;
  }
  if (dropped) engineLog("Error: %s has %d glyphs on pages it does not declare; dropped\n", fileName, dropped);
}

CFontLoaderTextFormat::CFontLoaderTextFormat(CFont* inFont, const char* inFolder, const char* inFileName)
    : CFontLoader(inFont, inFolder, inFileName) {}

CFontLoaderTextFormat::~CFontLoaderTextFormat() {}

// Reads the whole file and closes it; a null file parses as empty input, which reads nothing and
// returns 0.
int CFontLoaderTextFormat::Load(FILE* file) {
  std::string data;
  if (file) {
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, file)) > 0) data.append(buffer, n);
    fclose(file);
  }
  return LoadFromMemory(data.data(), (int)data.size());
}

static bool fontIsWhite(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

static size_t fontSkipWhite(const std::string& line, size_t p) {
  while (p < line.size() && fontIsWhite(line[p])) p++;
  return p;
}

// The token starting at p; p moves past it.
static std::string fontReadToken(const std::string& line, size_t* p) {
  const size_t start = *p;
  size_t end;
  if (start < line.size() && line[start] == '"') {
    const size_t quote = line.find('"', start + 1);
    end = quote == std::string::npos ? line.size() : quote + 1;
  } else {
    end = start;
    while (end < line.size() && !fontIsWhite(line[end]) && line[end] != '=') end++;
  }
  *p = end;
  return line.substr(start, end - start);
}

// The keys a char line carries; one cut off short of its line end lacks some.
const char* const FONT_CHAR_KEYS[] = {"id", "x", "y", "width", "height", "xoffset", "yoffset", "xadvance", "page", "chnl"};
const int FONT_CHAR_KEY_COUNT = (int)(sizeof(FONT_CHAR_KEYS) / sizeof(FONT_CHAR_KEYS[0]));

// strtol reads the leading decimal number, 0 when there is none; the result is clamped because
// long can be wider than int, so 99999999999 gives INT_MAX where long has 64 bits.
static int fontReadInt(const std::string& value) {
  const long v = std::strtol(value.c_str(), nullptr, 10);
  if (v > INT_MAX) return INT_MAX;
  if (v < INT_MIN) return INT_MIN;
  return (int)v;
}

// Splits the data at '\n'; a trailing '\r' stays in the line but reads as whitespace. Each line is
// told whether it had its line end. Glyphs on undeclared pages are dropped even on failure, and -1
// comes back when any line was cut or the char count differs from the one declared.
int CFontLoaderTextFormat::LoadFromMemory(const char* data, int length) {
  std::string line;
  line.reserve(FONT_LINE_RESERVE);
  int pos = 0;
  while (data && pos < length) {
    const char* lf = static_cast<const char*>(std::memchr(data + pos, '\n', (size_t)(length - pos)));
    const int end = lf ? (int)(lf - data) : length;
    line.assign(data + pos, (size_t)(end - pos));
    pos = end + 1;
    // A blank line ends the description: whatever follows it is not read.
    if (fontSkipWhite(line, 0) >= line.size()) break;
    // Once a line is found cut the flag stays set for the rest of the file.
    if (!InterpretLine(line, lf != nullptr)) endsMidLine = true;
  }
  DropGlyphsWithoutPage();
  return endsMidLine || (declaredChars >= 0 && charLines != declaredChars) ? -1 : 0;
}

// The next key=value pair of a line from byte *p on; false at the line's end
// or where no pair follows.
static bool fontReadPair(const std::string& line, size_t* p, std::string* key, std::string* value) {
  *p = fontSkipWhite(line, *p);
  if (*p >= line.size()) return false;
  *key = fontReadToken(line, p);
  *p = fontSkipWhite(line, *p);
  if (*p >= line.size() || line[*p] != '=') return false;
  *p = fontSkipWhite(line, *p + 1);
  if (*p >= line.size()) return false;
  *value = fontReadToken(line, p);
  return true;
}

// Returns false only for a line judged cut off. A final "char id=65 x=0 y=0" without its line end
// lacks seven keys and is not counted; the same line ending in '\n' is counted, its missing keys
// read as 0.
bool CFontLoaderTextFormat::InterpretLine(const std::string& line, bool ended) {
  // A last line without its line end is whole when it shows it: a char line
  // that holds every key (below), or any other line once every declared
  // character has been read. Else the file was cut off inside it.
  const auto whole = [&] { return ended || (declaredChars >= 0 && charLines >= declaredChars); };
  size_t p = fontSkipWhite(line, 0);
  const std::string kind = fontReadToken(line, &p);
  const bool isInfo = kind == "info", isCommon = kind == "common", isChar = kind == "char", isPage = kind == "page";
  if (kind == "chars") {
    // The count the rest of the file is checked against.
    std::string key, value;
    while (fontReadPair(line, &p, &key, &value)) {
      // A negative count is taken as 0; a later chars line replaces the count.
      if (key == "count") declaredChars = std::max(0, fontReadInt(value));
    }
    return whole();
  }
  // Other kinds of line are ignored but still checked for being whole.
  if (!isInfo && !isCommon && !isChar && !isPage) return whole();

  // Keys that never appear read as 0.
  int id = 0, x = 0, y = 0, width = 0, height = 0, xoffset = 0, yoffset = 0, xadvance = 0, page = 0, chnl = 0;
  int lineHeight = 0, base = 0, scaleW = 0, scaleH = 0, outlineValue = 0;
  std::string file;
  std::string key, value;
  unsigned charKeys = 0;  // one bit for each of the ten keys of a char line
  // A key given twice keeps its last value.
  while (fontReadPair(line, &p, &key, &value)) {
    if (isChar) {
      for (int i = 0; i < FONT_CHAR_KEY_COUNT; i++)
        if (key == FONT_CHAR_KEYS[i]) charKeys |= 1u << i;
    }
    if (isInfo) {
      if (key == "outline") outlineValue = fontReadInt(value);
    } else if (isCommon) {
      if (key == "lineHeight") lineHeight = fontReadInt(value);
      else if (key == "base") base = fontReadInt(value);
      else if (key == "scaleW") scaleW = fontReadInt(value);
      else if (key == "scaleH") scaleH = fontReadInt(value);
    } else if (isChar) {
      if (key == "id") id = fontReadInt(value);
      else if (key == "x") x = fontReadInt(value);
      else if (key == "y") y = fontReadInt(value);
      else if (key == "width") width = fontReadInt(value);
      else if (key == "height") height = fontReadInt(value);
      else if (key == "xoffset") xoffset = fontReadInt(value);
      else if (key == "yoffset") yoffset = fontReadInt(value);
      else if (key == "xadvance") xadvance = fontReadInt(value);
      else if (key == "page") page = fontReadInt(value);
      else if (key == "chnl") chnl = fontReadInt(value);
    } else {
      if (key == "id") id = fontReadInt(value);
      else if (key == "file") file = value;
    }
  }

  if (isInfo) {
    outline = outlineValue;
  } else if (isCommon) {
    // A later common line replaces all four values, setting any it lacks to 0.
    font->lineHeight = (float)lineHeight;
    font->base = (float)base;
    font->scaleW = (float)scaleW;
    font->scaleH = (float)scaleH;
  } else if (isChar) {
    // A char line cut off is not one read.
    if (!ended && charKeys != (1u << FONT_CHAR_KEY_COUNT) - 1) return false;
    charLines++;
    AddChar(id, x, y, width, height, xoffset, yoffset, xadvance, page, chnl);
    return true;
  } else {
    const std::string name = fontPageNameFromFileValue(file);
    // A page with an id in range but no usable file name is logged and skipped; an id out of range
    // goes to LoadPage, which logs it.
    if (id >= 0 && id < MAX_FONT_TEXTURE_PAGES && name.empty()) {
      engineLog("Error: %s page %d names no usable file (%s)\n", fileName, id, file.c_str());
      return whole();
    }
    LoadPage(id, name.c_str());
  }
  return whole();
}

// =============================================================================
// Settings
// =============================================================================

void CFont::SetHeight(float size) {
  // An empty font has no line height to scale from; its scales stay as they are.
  if (!(lineHeight > 0.0f)) return;
  // With lineHeight 32, size 24 and textScale 2, glyphScale is 1.5 while iconScale stays 0.75:
  // textScale enlarges letters, not icons.
  glyphScale = size / lineHeight * textScale;
  iconScale = size / lineHeight;
}

// Only 0, 1 and 2 are taken (EmitLine keeps x as the left edge, centre or right edge); anything
// else keeps the previous alignment.
void CFont::HorizontalAlign(int a) {
  if (a == 0 || a == 1 || a == 2) hAlign = a;
}

void CFont::VerticalAlign(int a) {
  // Only 1, 4 and 5 are taken: RenderBox centres on y for 1, ends the text at y for 5 and starts
  // it at y for 4.
  if (a == 1 || a == 4 || a == 5) vAlign = a;
}

void CFont::SetAlign(int h, int v) {
  HorizontalAlign(h);
  VerticalAlign(v);
}

void CFont::EnableShadow(const vec4& c) {
  flags |= FONT_FLAG_SHADOW;
  shadowColour = c;
}

void CFont::DisableShadow() { flags &= ~FONT_FLAG_SHADOW; }

void CFont::EnableMirror(const vec4& settings) {
  flags |= FONT_FLAG_MIRROR;
  mirrorSettings = settings;
}

void CFont::DisableMirror() { flags &= ~FONT_FLAG_MIRROR; }

void CFont::UseIconColours(bool on) {
  if (on) flags |= FONT_FLAG_ICON_COLOURS;
  else flags &= ~FONT_FLAG_ICON_COLOURS;
}

void CFont::UseNativeText(bool on) {
  if (on) flags |= FONT_FLAG_NATIVE_TEXT;
  else flags &= ~FONT_FLAG_NATIVE_TEXT;
}

// =============================================================================
// Characters
// =============================================================================

int CFont::GetTextLength(const char* text) const {
  if (!text) return 0;
  // Counts bytes; UTF-16 text ends at the first zero code unit, so two zero bytes in one unit:
  // "A\0B\0\0\0" gives 4.
  if (encoding != FONT_ENCODING_UTF16) return (int)std::strlen(text);
  int n = 0;
  while (text[n] || text[n + 1]) n += 2;
  return n;
}

static bool fontIsDigit(char c) { return c >= '0' && c <= '9'; }

// Returns the character at byte pos and sets *next past it. An undecodable sequence becomes
// FONT_CHAR_UNDECODABLE and steps one code unit, so scans always advance. A caret and two digits
// make a control code: "^07" gives -(7 + 1) = -8, the icon at index 7; a caret without two digits
// stays a caret.
int CFont::GetTextChar(const char* text, int pos, int* next) const {
  const char* p = text + pos;
  int code, used;
  if (encoding == FONT_ENCODING_UTF8) {
    used = 1;
    code = decodeUTF8(p, &used);
    if (code < 0) {
      code = FONT_CHAR_UNDECODABLE;
      used = 1;
    }
  } else if (encoding == FONT_ENCODING_UTF16) {
    used = 2;
    code = decodeUTF16(p, &used, false);
    if (code < 0) {
      code = FONT_CHAR_UNDECODABLE;
      used = 2;
    }
  } else {
    code = (unsigned char)*p;
    used = 1;
  }
  if (code == '^') {
    if (encoding == FONT_ENCODING_UTF16) {
      // Two code units, each an ASCII digit.
      const char* d = p + used;
      if (fontIsDigit(d[0]) && d[1] == 0 && fontIsDigit(d[2]) && d[3] == 0) {
        code = -((d[0] - '0') * 10 + (d[2] - '0') + 1);
        used += 4;
      }
    } else if (fontIsDigit(p[used]) && fontIsDigit(p[used + 1])) {
      code = -((p[used] - '0') * 10 + (p[used + 1] - '0') + 1);
      used += 2;
    }
  }
  *next = pos + used;
  return code;
}

// Steps by whole characters, so a byte inside a multi-byte sequence is never matched; returns a
// byte offset or -1.
int CFont::FindNextChar(const char* text, int from, int end, int code) const {
  int pos = from;
  while (pos < end) {
    int next;
    if (GetTextChar(text, pos, &next) == code) return pos;
    pos = next;
  }
  return -1;
}

// Characters that may never begin a line, as Chinese and Japanese set text:
// the marks that close what comes before them (commas, stops, question and
// exclamation marks, colons, closing brackets and quotes) and the Japanese
// long vowel and repeat marks, which belong to the character before them.
static bool fontIsLineStartForbidden(int code) {
  switch (code) {
    case 0x3001:  // 、 ideographic comma
    case 0x3002:  // 。 ideographic full stop
    case 0xFF0C:  // ， fullwidth comma
    case 0xFF0E:  // ． fullwidth full stop
    case 0xFF01:  // ！
    case 0xFF1F:  // ？
    case 0xFF1A:  // ：
    case 0xFF1B:  // ；
    case 0xFF09:  // ）
    case 0x300D:  // 」
    case 0x300F:  // 』
    case 0x201D:  // ”
    case 0x30FC:  // ー long vowel mark
    case 0x3005:  // 々 repeat mark
      return true;
    default:
      return false;
  }
}

// Characters that may never end a line: the marks that open what follows them
// (quotes and brackets). Left at a line's end they would stand apart from the
// name or the phrase they open.
static bool fontIsLineEndForbidden(int code) {
  switch (code) {
    case 0x2018:  // ‘
    case 0x201C:  // “
    case 0x3008:  // 〈
    case 0x300A:  // 《
    case 0x300C:  // 「
    case 0x300E:  // 『
    case 0x3010:  // 【
    case 0x3014:  // 〔
    case 0x3016:  // 〖
    case 0x3018:  // 〘
    case 0x301D:  // 〝
    case 0xFF08:  // （
    case 0xFF3B:  // ［
    case 0xFF5B:  // ｛
    case 0xFF62:  // ｢ half-width
      return true;
    default:
      return false;
  }
}

// Marks written doubled as one sign, the ellipsis "……" and the dash "——":
// never split between their halves.
static bool fontIsDoubledMark(int previous, int code) {
  return previous == code && (code == 0x2026 || code == 0x2025 || code == 0x2014 || code == 0x2015);
}

// Marks after which a line may break whatever follows them: the ideographic
// comma and full stop and the fullwidth comma. A list of Latin names joined by
// ideographic commas has no spaces, yet breaks after each name.
static bool fontIsBreakAfter(int code) { return code == 0x3001 || code == 0x3002 || code == 0xFF0C; }

// Hangul: the jamo, the compatibility jamo, the syllables and their
// half-width forms.
static bool fontIsHangul(int code) {
  return (code >= 0x1100 && code <= 0x11FF) || (code >= 0x3130 && code <= 0x318F) ||
         (code >= 0xA960 && code <= 0xA97F) || (code >= 0xAC00 && code <= 0xD7FF) ||
         (code >= 0xFFA0 && code <= 0xFFDC);
}

// Characters of writing set without spaces between words, which may break
// between any two of them: the ideographs, kana, their punctuation and the
// marks around them. Korean puts spaces between its words, so Hangul breaks
// only at them, as Latin text does; and the Latin letters beyond Latin-1
// (Polish ł, ś, ć...) are letters of a word like any other.
static bool fontIsSetWithoutSpaces(int code) { return code >= 0x2000 && !fontIsHangul(code); }

// Returns the offset of a space or newline, or of a character a line may start before; previous
// starts as a space, so from itself is returned only for a space or newline. In UTF-8 "一二" from 0
// gives 3, the second ideograph; after a 、 a break falls before whatever follows. Returns end when
// none is found.
int CFont::FindWordBreak(const char* text, int from, int end) const {
  int previous = ' ';
  int pos = from;
  while (pos < end) {
    int next;
    const int code = GetTextChar(text, pos, &next);
    if (code == '\n' || code == ' ') return pos;
    if (fontIsLineStartForbidden(code) || fontIsLineEndForbidden(previous) || fontIsDoubledMark(previous, code)) {
      previous = code;
      pos = next;
      continue;
    }
    if ((fontIsSetWithoutSpaces(previous) && fontIsSetWithoutSpaces(code)) || fontIsBreakAfter(previous)) return pos;
    previous = code;
    pos = next;
  }
  return end;
}

// A character without its own glyph takes the default glyph's advance. An icon measures iconScale
// times its width times lineHeight: 0.75, 1 and 32 give 24; an unused or out-of-range code
// measures 0.
float CFont::GetCharWidth(int code) const {
  if (code >= 0) {
    const SCharDescr* glyph = GetChar(code);
    if (!glyph) glyph = &defaultChar;
    return glyph->xadvance * glyphScale;
  }
  const int n = -code - 1;
  if (n >= MAX_CONTROL_CODES || !controlCodes[n].used) return 0.0f;
  return iconScale * controlCodes[n].width * lineHeight;
}

// Where FindWordBreak returns pos itself, pos holds a space or newline, which is stepped over; the
// max keeps the scan moving.
float CFont::GetWidestWordWidth(const char* text) const {
  if (!text) return 0.0f;
  const int len = GetTextLength(text);
  float widest = 0.0f;
  int pos = 0;
  while (pos < len) {
    const int end = FindWordBreak(text, pos, len);
    if (end > pos) {
      widest = std::max(widest, GetTextWidth(text + pos, end - pos));
      pos = end;
    } else {
      // A space or a line end: the break itself.
      int next;
      GetTextChar(text, pos, &next);
      pos = std::max(next, pos + 1);
    }
  }
  return widest;
}

// Rows of the glyphs' drawn pixels relative to the print's y, scaled; both stay 0 when nothing has
// ink. Icons and zero-height glyphs are skipped.
void CFont::GetInkRows(const char* text, float* top, float* bottom) const {
  *top = *bottom = 0.0f;
  if (!text) return;
  bool any = false;
  const int len = GetTextLength(text);
  for (int pos = 0; pos < len;) {
    int next = pos + 1;
    const int code = GetTextChar(text, pos, &next);
    pos = next > pos ? next : pos + 1;
    if (code < 0) continue;
    const SCharDescr* glyph = GetChar(code);
    if (!glyph) glyph = &defaultChar;
    if (glyph->height <= 0) continue;
    const float y0 = (yOffset + glyph->yoffset) * glyphScale, y1 = y0 + glyph->height * glyphScale;
    *top = any ? std::min(*top, y0) : y0;
    *bottom = any ? std::max(*bottom, y1) : y1;
    any = true;
  }
}

// A len of zero or less measures the whole text, so callers measuring a span check that it is not
// empty first.
float CFont::GetTextWidth(const char* text, int len) const {
  if (len <= 0) len = GetTextLength(text);
  float width = 0.0f;
  int pos = 0;
  while (pos < len) {
    int next;
    width += GetCharWidth(GetTextChar(text, pos, &next));
    pos = next;
  }
  return width;
}

// =============================================================================
// Layout
// =============================================================================

void CFont::EmitLine(float x, float y, const char* text, int start, int end, float lineWidth, int align,
                     uint32_t passFlags) {
  float lx = x;
  if (align == 1) lx = x - lineWidth * 0.5f;
  else if (align == 2) lx = x - lineWidth;
  // The line's box is recorded while a print is observed, in measure-only passes too.
  if (s_font.lines) s_font.lines->push_back({start, end, vec4(lx, y, lx + lineWidth, y + lineSpacing * glyphScale)});
  if (passFlags & FONT_FLAG_MEASURE_ONLY) return;
  InternalRender(lx, y + yOffset * glyphScale, text + start, end - start, passFlags);
}

// Fills lines no wider than width and returns their count, adding the widest line to *maxWidth and
// each line's step to *height, which both accumulate. lineStart and lineEnd hold the current
// line's bytes, wordStart and wordEnd the word being placed, words the count on the line and
// spaceBefore whether a space led into the word.
int CFont::WriteBox(float x, float y, float width, const char* text, int len, int align, uint32_t passFlags,
                    float* maxWidth, float* height) {
  if (len <= 0) len = GetTextLength(text);
  const float spaceWidth = GetCharWidth(' ');
  const float lineStep = lineSpacing * glyphScale;
  int lineStart = 0, lineEnd = 0, wordStart = 0, wordEnd = 0;
  int words = 0, lines = 0;
  float lineWidth = 0.0f;
  bool spaceBefore = false, wrapped = false;
  // The carried word of a wrap: where it ends and whether a space followed it.
  int carriedEnd = 0;
  bool carriedSpace = false;

  // Emits the current line and sets up the next, advancing y and *height one step.
  auto emit = [&]() {
    lines++;
    EmitLine(x, y, text, lineStart, lineEnd, lineWidth, align, passFlags);
    if (wrapped) {
      int next;
      // A line broken by a wrap skips the one space at its end, so the next line does not begin
      // with it.
      if (lineEnd < len && GetTextChar(text, lineEnd, &next) == ' ') lineEnd = next;
      lineStart = lineEnd;
      // The word that did not fit opens the new line. Its line ends before the
      // space that followed it, and that space counts as the separator of the
      // next word, so the width measured is the width drawn.
      lineWidth = carriedEnd > wordStart ? GetTextWidth(text + wordStart, carriedEnd - wordStart) : 0.0f;
      *maxWidth = std::max(*maxWidth, lineWidth);
      lineEnd = carriedEnd;
      spaceBefore = carriedSpace;
      wordStart = wordEnd;
      words = 1;
    } else {
      int next;
      // A line ended by a newline consumes it.
      if (lineEnd < len && GetTextChar(text, lineEnd, &next) == '\n') lineEnd = next;
      lineWidth = 0.0f;
      words = 0;
      lineStart = lineEnd;
      wordStart = wordEnd;
    }
    y += lineStep;
    *height += lineStep;
  };

  while (lineStart < len) {
    wordEnd = FindWordBreak(text, wordEnd, len);
    float wordWidth = 0.0f;
    if (wordEnd > wordStart) {
      words++;
      wordWidth = GetTextWidth(text + wordStart, wordEnd - wordStart);
    }
    // Only a second or later word on a line pays for the space before it, counted as one space
    // width.
    const float separator = (spaceBefore && words > 1) ? spaceWidth : 0.0f;

    // With a width of 50 and a word of four characters of 20 each, 40 fits and 60 does not: a line
    // of two characters is emitted and scanning resumes at the third.
    if (words == 1 && wordWidth > width) {
      // The first word of a line is wider than the box: cut it by characters.
      int c = wordStart;
      float cutWidth = 0.0f;
      while (c < wordEnd) {
        int next;
        const float w = cutWidth + GetCharWidth(GetTextChar(text, c, &next));
        if (w > width) break;
        cutWidth = w;
        *maxWidth = std::max(*maxWidth, cutWidth);
        c = next;
      }
      if (c > wordStart) {
        lineWidth = cutWidth;
        lineEnd = wordEnd = c;
        wrapped = false;
        spaceBefore = false;
        emit();
        continue;
      }
      // Not even one character fits: the whole word goes on the line and overflows.
    }

    int next;
    const int atEnd = wordEnd < len ? GetTextChar(text, wordEnd, &next) : -1;
    // A first word always takes the line, even one too wide that could not be cut.
    if (words == 1 || lineWidth + separator + wordWidth <= width) {
      lineEnd = wordEnd;
      lineWidth += separator + wordWidth;
      *maxWidth = std::max(*maxWidth, lineWidth);
      if (wordEnd >= len || atEnd == '\n') {
        wrapped = false;
        spaceBefore = false;
        if (wordEnd < len) wordEnd = next;
        emit();
      } else {
        spaceBefore = atEnd == ' ';
        if (spaceBefore) wordEnd = next;
        wordStart = wordEnd;
      }
    } else {
      // With width 100 and a space of 10, "aa bb" at 60 a word gives 130 for both: "aa" is emitted
      // and "bb" opens the next line at 60.
      wrapped = true;
      spaceBefore = false;
      carriedEnd = wordEnd;
      carriedSpace = atEnd == ' ';
      if (carriedSpace) wordEnd = next;
      emit();
    }
  }
  return lines;
}

// One line per newline, never wrapped: "a\n\nb" gives three lines, the empty one included, while a
// single trailing newline adds none.
int CFont::WriteLines(float x, float y, const char* text, int len, int align, uint32_t passFlags, float* maxWidth,
                      float* height) {
  if (len <= 0) len = GetTextLength(text);
  const float lineStep = lineSpacing * glyphScale;
  int lines = 0, pos = 0;
  while (pos < len) {
    int end = FindNextChar(text, pos, len, '\n');
    if (end < 0) end = len;
    const float lineWidth = end > pos ? GetTextWidth(text + pos, end - pos) : 0.0f;
    *maxWidth = std::max(*maxWidth, lineWidth);
    EmitLine(x, y, text, pos, end, lineWidth, align, passFlags);
    *height += lineStep;
    lines++;
    if (end >= len) break;
    int next;
    GetTextChar(text, end, &next);
    pos = next;
    y += lineStep;
  }
  return lines;
}

// A positive width wraps, zero does not, and a negative width or null text gives zeros. The height
// is the line count times the scaled spacing.
void CFont::GetTextBounds(float width, const char* text, float* w, float* h) {
  *w = *h = 0.0f;
  if (width < 0.0f || !text) return;
  float maxWidth = 0.0f, height = 0.0f;
  const int lines = width > 0.0f ? WriteBox(0, 0, width, text, 0, 0, FONT_FLAG_MEASURE_ONLY, &maxWidth, &height)
                                 : WriteLines(0, 0, text, 0, 0, FONT_FLAG_MEASURE_ONLY, &maxWidth, &height);
  *w = maxWidth;
  *h = lines * lineSpacing * glyphScale;
}

// =============================================================================
// Drawing
// =============================================================================

int fontMissingGlyphs(const CFont* font, const char* text) {
  // Counts characters with no glyph of their own, which the default glyph draws instead; newlines,
  // carriage returns and icons are not counted.
  if (!font || !text) return 0;
  int missing = 0;
  const int len = font->GetTextLength(text);
  int pos = 0;
  while (pos < len) {
    int next;
    const int code = font->GetTextChar(text, pos, &next);
    pos = std::max(next, pos + 1);
    if (code >= 0 && code != '\n' && code != '\r' && !font->GetChar(code)) ++missing;
  }
  return missing;
}

// Text is measured only when vAlign needs it or a print is observed; vAlign 5 moves y up by the
// height, 1 by half. A negative width leaves without drawing. Each pass lays the text out again:
// the mirror first, then the shadow, then the text last so it lies on top.
void CFont::RenderBox(float x, float y, float width, const char* text, int len) {
  if (!text) return;
  float w = 0.0f, h = 0.0f;
  if (vAlign != 4 || s_font.observer) GetTextBounds(width, text, &w, &h);
  if (vAlign == 5) y -= h;
  else if (vAlign == 1) y -= h * 0.5f;
  if (width < 0.0f) return;
  if (s_font.observer) {
    const float x0 = hAlign == 1 ? x - w * 0.5f : hAlign == 2 ? x - w : x;
    // The height reported has textScale taken out of it.
    const float height = textScale > 0.0f ? GetHeight() / textScale : GetHeight();
    std::vector<fontPrintLine> lines;
    // The list lives only for this call, so the record's line pointer is good only inside the
    // observer.
    s_font.lines = &lines;
    float lineWidth = 0.0f, blockHeight = 0.0f;
    if (width > 0.0f) WriteBox(x, y, width, text, len, hAlign, FONT_FLAG_MEASURE_ONLY, &lineWidth, &blockHeight);
    else WriteLines(x, y, text, len, hAlign, FONT_FLAG_MEASURE_ONLY, &lineWidth, &blockHeight);
    s_font.lines = nullptr;
    // Without a scissor the clip reported is unbounded.
    const vec4 clip = g_rl.scissorUnset ? vec4(-FLT_MAX, -FLT_MAX, FLT_MAX, FLT_MAX) : g_rl.scissorRect;
    fontPrintRecord record = {this,
                              text,
                              vec4(x0, y, x0 + w, y + h),
                              s_font.hasBox,
                              s_font.box,
                              height,
                              s_font.hasBox ? s_font.requestedHeight : height,
                              colour.w,
                              fontMissingGlyphs(this, text),
                              lines.data(),
                              (int)lines.size(),
                              clip};
    s_font.observer(record, s_font.observerUser);
  }
  auto layout = [&](float lx, float ly, uint32_t passFlags) {
    float maxWidth = 0.0f, height = 0.0f;
    if (width > 0.0f) WriteBox(lx, ly, width, text, len, hAlign, passFlags, &maxWidth, &height);
    else WriteLines(lx, ly, text, len, hAlign, passFlags, &maxWidth, &height);
  };
  if (flags & FONT_FLAG_MIRROR) {
    drawColour = colourWithAlpha(colour, mirrorSettings.y);
    // The mirror starts at the scaled baseline, moved by mirrorSettings.w, drawn in the text
    // colour with the alpha in mirrorSettings.y.
    layout(x, y + glyphScale * base + mirrorSettings.w, flags & ~FONT_FLAG_SHADOW);
  }
  if (flags & FONT_FLAG_SHADOW) {
    drawColour = shadowColour;
    layout(x + shadowOffset.x, y + shadowOffset.y, flags & ~FONT_FLAG_MIRROR);
  }
  drawColour = colour;
  layout(x, y, flags & ~(FONT_FLAG_SHADOW | FONT_FLAG_MIRROR));
}

void CFont::Render(float x, float y, const char* text) { RenderBox(x, y, 0.0f, text, 0); }

// The four corners go top-left, top-right, bottom-left, bottom-right; the upper pair takes top and
// the lower pair bottom, which lets the mirror fade.
static void fontAddQuad(rlTexture* texture, float x0, float y0, float x1, float y1, float uL, float vTop, float uR,
                        float vBottom, const vec4& top, const vec4& bottom) {
  rlContext* ctx = rlManagedPrimitiveGetContext(texture);
  rlVertex2f(ctx, x0, y0);
  rlTexCoord2f(ctx, 0, uL, vTop);
  rlColour4v(ctx, top);
  rlVertex2f(ctx, x1, y0);
  rlTexCoord2f(ctx, 0, uR, vTop);
  rlColour4v(ctx, top);
  rlVertex2f(ctx, x0, y1);
  rlTexCoord2f(ctx, 0, uL, vBottom);
  rlColour4v(ctx, bottom);
  rlVertex2f(ctx, x1, y1);
  rlTexCoord2f(ctx, 0, uR, vBottom);
  rlColour4v(ctx, bottom);
  rlManagedPrimitiveAdded(ctx);
}

// Each vertex carries a 2D position, one texture coordinate and a colour, as fontAddQuad writes
// them.
static const int FONT_VERTEX_FORMAT = RL_VF_POS2 | RL_VF_TEX1 | RL_VF_COLOUR;

// With culling on, a line more than two scaled line heights above or below the clip is skipped
// whole. Glyphs go into one managed primitive; a glyph is added only if it has a size, its page
// has a texture and it meets the clip, while the pen advances in every case.
void CFont::InternalRender(float x, float y, const char* text, int len, uint32_t passFlags) {
  const vec4 clip = g_rl.scissorRect;
  const bool cull = (flags & FONT_FLAG_CULL) != 0;
  if (cull) {
    const float margin = 2.0f * lineHeight * glyphScale;
    if (y < clip.y - margin || y > clip.w + margin) return;
  }
  // When the platform can draw text itself, the line is handed over whole and no glyph is drawn.
  if ((passFlags & FONT_FLAG_NATIVE_TEXT) && engineCanDrawSystemText()) {
    engineFontDrawSystemText(x, y, std::string(text, (size_t)len).c_str(), lineHeight * glyphScale * 0.76f,
                             drawColour);
    return;
  }
  if (!rlBeginManagedPrimitive(4, RL_PRIM_QUADS, FONT_VERTEX_FORMAT)) return;
  auto visible = [&](float x0, float y0, float x1, float y1) {
    return !cull || (x1 >= clip.x && clip.z >= x0 && y1 >= clip.y && clip.w >= y0);
  };

  const float s = glyphScale;
  float pen = x;
  int pos = 0;
  while (pos < len) {
    int next;
    const int code = GetTextChar(text, pos, &next);
    pos = next;
    if (code >= 0) {
      const SCharDescr* glyph = GetChar(code);
      if (!glyph) glyph = &defaultChar;
      const float advance = glyph->xadvance * s;
      const float w = glyph->width * s, h = glyph->height * s;
      const float ox = glyph->xoffset * s, oy = glyph->yoffset * s;
      const float x0 = pen + ox, x1 = x0 + w;
      float y0 = y + oy, y1 = y0 + h;
      // Texture coordinates are offset half a texel: a glyph at x 10 on a 256-wide page starts at
      // u = 10.5 / 256.
      const float uL = (glyph->x + 0.5f) / scaleW, vT = (glyph->y + 0.5f) / scaleH;
      const float uR = uL + glyph->width / scaleW, vB = vT + glyph->height / scaleH;
      float vTop = vT, vBottom = vB;
      vec4 bottomColour = drawColour;
      bool draw = glyph->width > 0 && glyph->height > 0;
      // The glyph is flipped about the baseline: top and bottom are its rows measured down from
      // it, and the v coordinates run reversed. Rows above that line are cropped, rows past m
      // (base times mirrorSettings.x) are cut.
      if (draw && (passFlags & FONT_FLAG_MIRROR)) {
        const float m = base * s * mirrorSettings.x, z = mirrorSettings.z;
        float top = base * s - oy - h, bottom = base * s - oy;
        float cropTop = 0.0f, keep = 1.0f;
        if (top < 0.0f) {
          cropTop = -top / h;
          top = 0.0f;
        }
        if (bottom > m) {
          keep = 1.0f - (bottom - m) / h;
          bottom = m;
        }
        y0 = y + top;
        y1 = y + bottom;
        if (!(m > 0.0f) || y1 <= y0) draw = false;
        else bottomColour.w = drawColour.w * z + (1.0f - bottom / m) * drawColour.w * (1.0f - z);
        vTop = vT + glyph->height * (1.0f - cropTop) / scaleH;
        vBottom = vT + glyph->height * (1.0f - keep) / scaleH;
      }
      const int page = glyph->page;
      rlTexture* texture = (page >= 0 && page < MAX_FONT_TEXTURE_PAGES) ? pages[page].texture : nullptr;
      if (draw && texture && visible(x0, y0, x1, y1))
        fontAddQuad(texture, x0, y0, x1, y1, uL, vTop, uR, vBottom, drawColour, bottomColour);
      pen += advance;
      continue;
    }

    const int n = -code - 1;
    if (n >= MAX_CONTROL_CODES || !controlCodes[n].used) continue;
    const SControlCode& icon = controlCodes[n];
    const float w = iconScale * icon.width * lineHeight, h = iconScale * icon.height * lineHeight;
    rlTexture* texture = rlGetTexture(icon.textureId);
    // Icons are left out of the mirror and shadow passes but still move the pen there.
    if (!(passFlags & (FONT_FLAG_MIRROR | FONT_FLAG_SHADOW)) && texture) {
      const float cy = y + glyphScale * (base + lineHeight) / 4.0f;
      const float x0 = pen, y0 = cy - h * 0.5f, x1 = pen + w, y1 = cy + h * 0.5f;
      vec4 iconColour = icon.colour, glowColour = icon.glowColour;
      // With icon colours on, only the alpha follows the text; otherwise the icon is tinted by the
      // whole draw colour.
      if (passFlags & FONT_FLAG_ICON_COLOURS) {
        iconColour.w *= drawColour.w;
        glowColour.w *= drawColour.w;
      } else {
        iconColour *= drawColour;
        glowColour *= drawColour;
      }
      if (visible(x0, y0, x1, y1)) {
        fontAddQuad(texture, x0, y0, x1, y1, icon.uMin, icon.vMin, icon.uMax, icon.vMax, iconColour, iconColour);
        if (icon.glowColour.w > 0.0f) {
          // The glow needs its own primitive with blend mode 3; afterwards the previous blend (2
          // when none was set) and shader are put back and a new primitive begun for the rest of
          // the line.
          rlEndManagedPrimitive();
          const int blend = g_rl.blendMode, shader = g_rl.textureShaderMode;
          rlSetBlendMode(3);
          if (rlBeginManagedPrimitive(4, RL_PRIM_QUADS, FONT_VERTEX_FORMAT)) {
            fontAddQuad(texture, x0, y0, x1, y1, icon.uMin, icon.vMin, icon.uMax, icon.vMax, glowColour,
                        glowColour);
            rlEndManagedPrimitive();
          }
          rlSetBlendMode(blend >= 0 ? blend : 2);
          rlSetTextureShader(shader);
          if (!rlBeginManagedPrimitive(4, RL_PRIM_QUADS, FONT_VERTEX_FORMAT)) return;
        }
      }
    }
    pen += w;
  }
  rlEndManagedPrimitive();
}

// =============================================================================
// Text utilities
// =============================================================================

std::string CFont::PruneToWidth(const char* text, float width) {
  if (!text) return std::string();
  const int length = GetTextLength(text);
  // Two zero bytes after the kept text end it in every encoding.
  std::string work(text, (size_t)length);
  // Two zero bytes end the text in every encoding, so each measure stops at the cut.
  work.append(2, '\0');
  int used = length;
  for (int pass = 0; pass < 2; pass++) {
    float w, h;
    GetTextBounds(0.0f, work.c_str(), &w, &h);
    if (!(w > width)) break;
    const int target = (int)(used * std::min(width / w, 0.8f));
    // Cut at the last whole character (an icon marker counts as one) that ends
    // within the target, never inside one.
    int cut = 0, pos = 0;
    while (pos < used) {
      int next;
      GetTextChar(work.c_str(), pos, &next);
      if (next > target) break;
      cut = next;
      pos = next;
    }
    used = cut;
    work.replace((size_t)used, std::string::npos, 2, '\0');
  }
  return work.substr(0, (size_t)used);
}

// Writes one byte per character: codes above 255 or without a glyph become the replacement, icons
// are dropped. Up to outLen bytes are written and then a terminator after them, so out needs
// outLen + 1 bytes.
bool CFont::ReplaceMissingChars(const char* text, char replacement, char* out, int outLen) const {
  bool replaced = false;
  int written = 0;
  const int len = GetTextLength(text);
  int pos = 0;
  while (pos < len && written < outLen) {
    int next;
    const int code = GetTextChar(text, pos, &next);
    pos = next;
    if (code < 0) continue;
    if (code <= 255 && GetChar(code)) {
      out[written++] = (char)code;
    } else {
      out[written++] = replacement;
      replaced = true;
    }
  }
  if (out && outLen >= 0) out[written] = '\0';
  return replaced;
}

// Logs each character without a glyph, then the whole text with icons removed and each code cut to
// a byte; icons are never reported missing.
bool CFont::ValidateText(const char* text) const {
  const int len = GetTextLength(text);
  bool allFound = true;
  int pos = 0;
  while (pos < len) {
    int next;
    const int code = GetTextChar(text, pos, &next);
    pos = next;
    if (code < 0 || GetChar(code)) continue;
    engineLog("Error character id %d = %c not found\n", code, (char)(code & 0xFF));
    allFound = false;
  }
  if (allFound) return true;
  std::string shown;
  pos = 0;
  while (pos < len) {
    int next;
    const int code = GetTextChar(text, pos, &next);
    pos = next;
    if (code >= 0) shown += (char)code;
  }
  engineLog("%s\n", shown.c_str());
  return false;
}

// =============================================================================
// Free functions
// =============================================================================

bool fontIsLoaded(const CFont* font) { return font && font->IsLoaded(); }

void fontSetHeight(CFont* font, float size) {
  if (font) font->SetHeight(size);
}

void fontSetAlign(CFont* font, int h, int v) {
  if (font) font->SetAlign(h, v);
}

void fontSetColour(CFont* font, const vec4& colour) {
  if (font) font->SetColour(colour);
}

void fontShadowOn(CFont* font, const vec4& colour) {
  if (font) font->EnableShadow(colour);
}

void fontShadowOff(CFont* font) {
  if (font) font->DisableShadow();
}

void fontMirrorOn(CFont* font, const vec4& settings) {
  if (font) font->EnableMirror(settings);
}

void fontMirrorOff(CFont* font) {
  if (font) font->DisableMirror();
}

float fontHeight(CFont* font) { return font ? font->GetHeight() : 0.0f; }

// A null font measures zero.
void fontMeasure(CFont* font, float width, const char* text, float* w, float* h) {
  *w = *h = 0.0f;
  if (font) font->GetTextBounds(width, text, w, h);
}

float fontWrappedWidth(CFont* font, float width, const char* text) {
  float w, h;
  fontMeasure(font, width, text, &w, &h);
  return w;
}

// A width of 0 measures the text unwrapped.
float fontTextWidth(CFont* font, const char* text) { return fontWrappedWidth(font, 0.0f, text); }

void fontPrintAt(CFont* font, float x, float y, const char* text) {
  if (font) font->Render(x, y, text);
}

void fontPrint(CFont* font, float x, float y, const char* text, const vec4& colour) {
  if (!font) return;
  font->SetColour(colour);
  font->Render(x, y, text);
}

// The colour stays set afterwards and the shadow ends off, whatever it was before.
void fontPrintShadowed(CFont* font, float x, float y, const char* text, const vec4& colour, const vec4& shadowColour) {
  if (!font) return;
  font->SetColour(colour);
  font->EnableShadow(shadowColour);
  font->Render(x, y, text);
  font->DisableShadow();
}

void fontPrintWrapped(CFont* font, float x, float y, float width, const char* text) {
  if (font) font->RenderBox(x, y, width, text, 0);
}

void fontPrintWrappedShadowed(CFont* font, float x, float y, float width, const char* text, const vec4& colour,
                              const vec4& shadowColour) {
  if (!font) return;
  font->SetColour(colour);
  font->EnableShadow(shadowColour);
  font->RenderBox(x, y, width, text, 0);
  font->DisableShadow();
}

// =============================================================================
// Fitting text to a box
// =============================================================================

// Texts are never drawn smaller than this share of the height asked for: past
// it a text is no longer read, and the box is what has to change.
static const float FONT_FIT_MIN_SHARE = 0.25f;
// Measures come from sums of glyph advances: a box made to the text's own
// width keeps it as it is, and a shrunk text leaves room for their rounding.
static const float FONT_FIT_TOLERANCE = 1.0001f;
// Shares are taken 0.1% under their exact value, so the shrunk text fits after rounding.
static const float FONT_FIT_SLACK = 0.999f;

// Measured unwrapped: at height 30 a text 300 wide in a box 200 wide gets share 0.666, a height of
// 19.98. A share below 0.25 is raised to it, so the text can still overflow. The font is left set
// to the height returned.
float fontFitHeight(CFont* font, float height, float width, float boxHeight, const char* text) {
  if (!font || !text || !*text || !(height > 0.0f)) return height;
  float w, h;
  font->SetHeight(height);
  font->GetTextBounds(0.0f, text, &w, &h);
  float share = 1.0f;
  if (w > width * FONT_FIT_TOLERANCE) share = std::min(share, width / w * FONT_FIT_SLACK);
  if (h > boxHeight * FONT_FIT_TOLERANCE) share = std::min(share, boxHeight / h * FONT_FIT_SLACK);
  share = std::max(share, FONT_FIT_MIN_SHARE);
  font->SetHeight(height * share);
  return height * share;
}

float fontFitWrappedHeight(CFont* font, float height, float width, float boxHeight, const char* text) {
  if (!font || !text || !*text || !(height > 0.0f) || !(width > 0.0f)) return height;
  auto fits = [&](float size) {
    font->SetHeight(size);
    // A size at which any word is wider than the box fails, so words are never cut by WriteBox.
    if (font->GetWidestWordWidth(text) > width * FONT_FIT_TOLERANCE) return false;
    float w, h;
    font->GetTextBounds(width, text, &w, &h);
    return h <= boxHeight * FONT_FIT_TOLERANCE;
  };
  if (fits(height)) return height;
  // The wrapped height does not follow the size smoothly (lines break
  // elsewhere), so search for the largest size that fits.
  float lo = height * FONT_FIT_MIN_SHARE, hi = height;
  // When even the smallest share does not fit, it is used anyway.
  if (!fits(lo)) {
    font->SetHeight(lo);
    return lo;
  }
  // Twelve halvings from 0.25 to 1 of the height leave a range of 0.75 / 4096 of it; at height 40
  // that is under 0.008. lo, a size that fit, is kept.
  for (int i = 0; i < 12; i++) {
    const float mid = 0.5f * (lo + hi);
    if (fits(mid)) lo = mid;
    else hi = mid;
  }
  font->SetHeight(lo);
  return lo;
}

// Fits the height first, then anchors the print at the box's left, centre or right and top, centre
// or bottom to match the alignment. The box is set for the observer during the print and the
// earlier box put back after; the shadow ends off.
void fontPrintInBox(CFont* font, const vec4& box, float height, int hAlign, int vAlign, bool wrap, const char* text,
                    const vec4& colour, const vec4& shadowColour) {
  if (!font || !text) return;
  const float width = box.z - box.x, boxHeight = box.w - box.y;
  if (wrap) fontFitWrappedHeight(font, height, width, boxHeight, text);
  else fontFitHeight(font, height, width, boxHeight, text);
  font->SetAlign(hAlign, vAlign);
  const float x = hAlign == 1 ? 0.5f * (box.x + box.z) : hAlign == 2 ? box.z : box.x;
  const float y = vAlign == 1 ? 0.5f * (box.y + box.w) : vAlign == 5 ? box.w : box.y;
  const bool hadBox = s_font.hasBox;
  const vec4 outerBox = s_font.box;
  const float outerHeight = s_font.requestedHeight;
  fontSetPrintBox(&box, height);
  font->SetColour(colour);
  if (shadowColour.w > 0.0f) font->EnableShadow(shadowColour);
  font->RenderBox(x, y, wrap ? width : 0.0f, text, 0);
  font->DisableShadow();
  if (hadBox) fontSetPrintBox(&outerBox, outerHeight);
  else fontSetPrintBox(nullptr, 0.0f);
}

// =============================================================================
// Observation
// =============================================================================

void fontSetPrintObserver(fontPrintObserverFn observer, void* user) {
  // A null observer stops the observation of prints.
  s_font.observer = observer;
  s_font.observerUser = user;
}

// A null box clears it; the height asked for is kept either way.
void fontSetPrintBox(const vec4* box, float requestedHeight) {
  s_font.hasBox = box != nullptr;
  s_font.box = box ? *box : vec4();
  s_font.requestedHeight = requestedHeight;
}
