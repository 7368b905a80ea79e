// Bitmap fonts: the ".fnt" text description and its page images, glyph lookup,
// inline icons ("^" and two digits), and the layout and drawing of text with
// optional mirror and shadow passes. The free functions at the end (fontPrint and
// the rest) are what most callers use.
#pragma once

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>

#include "render/rltexture.h"
#include "util/vector.h"

#define MAX_FONT_TEXTURE_PAGES 20
#define MAX_CONTROL_CODES 100
#define FONT_NUM_DIRECT_CHARS 384

// CFont::flags, and the pass flags handed to the line layout.
enum : uint32_t {
  FONT_FLAG_MEASURE_ONLY = 0x1,  // pass flag: lay out, draw nothing
  FONT_FLAG_SHADOW = 0x2,
  FONT_FLAG_MIRROR = 0x4,
  FONT_FLAG_NATIVE_TEXT = 0x8,
  FONT_FLAG_ICON_COLOURS = 0x10,
  FONT_FLAG_CULL = 0x40,
};

enum { FONT_ENCODING_BYTE = 0, FONT_ENCODING_UTF8 = 1, FONT_ENCODING_UTF16 = 2 };

// The code a byte sequence that is not valid in the font's encoding decodes to:
// outside Unicode, so no font has a glyph for it and it draws the default glyph.
#define FONT_CHAR_UNDECODABLE 0x110000

// One glyph.
struct SCharDescr {
  int16_t x, y;
  int16_t width, height;
  int16_t xoffset, yoffset;
  int16_t xadvance;
  int16_t page;
  int32_t chnl;
};

// One inline-icon slot.
struct SControlCode {
  bool used;
  int32_t textureId;
  float uMin, vMin, uMax, vMax;
  float width, height;  // fractions of lineHeight
  vec4 colour;
  vec4 glowColour;
};

// One page image. A page that no "page" line declared has an empty name and is
// never registered or loaded.
struct SFontPage {
  std::string name;
  rlTextureDef textureDef;
  rlTexture* texture;
};

class CFont {
 public:
  float lineSpacing;
  float yOffset;
  float lineHeight;
  float base;
  float scaleW, scaleH;
  SCharDescr defaultChar;
  float textScale;
  float glyphScale;
  float iconScale;
  int32_t hAlign;
  int32_t vAlign;
  uint32_t flags;
  vec4 shadowColour;
  vec4 colour;
  vec4 mirrorSettings;
  vec2 shadowOffset;
  vec4 drawColour;
  int32_t encoding;
  SControlCode controlCodes[MAX_CONTROL_CODES];
  SCharDescr* chars[FONT_NUM_DIRECT_CHARS];
  std::map<int32_t, SCharDescr*> charMap;
  int32_t numPages;
  SFontPage pages[MAX_FONT_TEXTURE_PAGES];

  CFont();
  ~CFont();
  CFont(const CFont&) = delete;
  CFont& operator=(const CFont&) = delete;

  // ---- files and pages (font.cpp, first half) ----
  // Reads folder/fileName, the ".fnt" text description. A file that cannot be
  // read, is cut short (its last line has no line end, or it holds fewer or
  // more "char" lines than its "chars count=" declares), has no line height or
  // page size, or names a page picture that is not there is refused: -1, the
  // font stays as it was, and the reason, naming the file, is logged and
  // stored in *why when given.
  int Load(const char* folder, const char* fileName, std::string* why = nullptr);
  bool RegisterTextures();
  bool LoadTextures();
  bool IsLoaded() const;
  void UnloadPages();
  void UnregisterAll();
  SCharDescr* GetChar(int id) const;
  float GetFontHeight() const { return lineHeight; }
  void SetControlCodeToTextureUV(int index, int textureId, float uMin, float vMin, float uMax, float vMax, float width,
                                 float height, const vec4& colour);
  void SetControlCodeToTexture(int index, int textureId, float width, float height, const vec4& colour);
  void SetControlCodeGlow(int index, const vec4& colour);
  void ClearControlCodes();
  void SetLineSpacing(float value) { lineSpacing = value; }
  float GetLineSpacing() const { return lineSpacing; }
  void SetYOffset(float value) { yOffset = value; }
  void SetTextScale(float value) { textScale = value; }
  void SetTextEncoding(int value) { encoding = value; }

  // ---- layout and drawing (font.cpp, second half) ----
  void SetHeight(float size);
  void HorizontalAlign(int a);
  void VerticalAlign(int a);
  void SetAlign(int h, int v);
  void SetColour(const vec4& c) { colour = c; }
  void EnableShadow(const vec4& c);
  void DisableShadow();
  void EnableMirror(const vec4& settings);
  void DisableMirror();
  void UseIconColours(bool on);
  void UseNativeText(bool on);
  float GetHeight() const { return lineHeight * glyphScale; }
  int GetTextLength(const char* text) const;
  int GetTextChar(const char* text, int pos, int* next) const;
  int FindNextChar(const char* text, int from, int end, int code) const;
  int FindWordBreak(const char* text, int from, int end) const;
  float GetTextWidth(const char* text, int len) const;
  // The rows a one-line text's glyphs cover at the current height, from the top
  // of its line as printed (the quads as drawn, soft edges included); both 0
  // when no glyph of it shows.
  void GetInkRows(const char* text, float* top, float* bottom) const;
  void GetTextBounds(float width, const char* text, float* w, float* h);
  int WriteBox(float x, float y, float width, const char* text, int len, int hAlign, uint32_t passFlags,
               float* maxWidth, float* height);
  int WriteLines(float x, float y, const char* text, int len, int hAlign, uint32_t passFlags, float* maxWidth,
                 float* height);
  void RenderBox(float x, float y, float width, const char* text, int len);
  void Render(float x, float y, const char* text);
  void InternalRender(float x, float y, const char* text, int len, uint32_t passFlags);
  std::string PruneToWidth(const char* text, float width);
  bool ReplaceMissingChars(const char* text, char replacement, char* out, int outLen) const;
  bool ValidateText(const char* text) const;

  // The width one character adds to a line (0 for an unbound icon).
  float GetCharWidth(int code) const;
  // The width of the widest piece of text that wrapping cannot break (a word,
  // or one character of a script without spaces).
  float GetWidestWordWidth(const char* text) const;

 private:
  void DeleteGlyphs();
  void EmitLine(float x, float y, const char* text, int start, int end, float lineWidth, int align,
                uint32_t passFlags);
};

// ---- loaders ------------------------------------------------------------------
class CFontLoader {
 public:
  CFont* font;
  const char* folder;
  const char* fileName;
  int32_t outline;
  int32_t declaredChars;  // of the "chars count=" line; -1 when there is none
  int32_t charLines;      // "char" lines read
  bool endsMidLine;       // the file is cut off inside its last line, which has no line end

  CFontLoader(CFont* inFont, const char* inFolder, const char* inFileName);
  virtual ~CFontLoader();
  virtual int Load(FILE* file) = 0;
  virtual int LoadFromMemory(const char* data, int length) = 0;

 protected:
  void LoadPage(int id, const char* name);
  void AddChar(int id, int x, int y, int w, int h, int xoffset, int yoffset, int xadvance, int page, int chnl);
  // Drops glyphs whose page no "page" line declared, so drawing never reaches an
  // empty page record.
  void DropGlyphsWithoutPage();
};

class CFontLoaderTextFormat : public CFontLoader {
 public:
  CFontLoaderTextFormat(CFont* inFont, const char* inFolder, const char* inFileName);
  ~CFontLoaderTextFormat() override;
  int Load(FILE* file) override;
  // Reads every line into the font; -1 when the text is cut off or its char
  // lines do not match the count it declares (what was read stays in the font).
  int LoadFromMemory(const char* data, int length) override;

 private:
  // `ended`: the line has its line end. False when the file was cut off inside
  // this line: it has no line end and is a char line missing some of its keys,
  // or any other line before every declared character was read.
  bool InterpretLine(const std::string& line, bool ended);
};

// The page name a "file" value names, or "" when the value cannot be used: quotes
// and the extension are dropped, and a name that could leave the font's folder is
// refused.
std::string fontPageNameFromFileValue(const std::string& value);

// ---- free functions -------------------------------------------------------------
bool fontIsLoaded(const CFont* font);
void fontSetHeight(CFont* font, float size);
void fontSetAlign(CFont* font, int h, int v);
void fontSetColour(CFont* font, const vec4& colour);
void fontShadowOn(CFont* font, const vec4& colour);
void fontShadowOff(CFont* font);
void fontMirrorOn(CFont* font, const vec4& settings);
void fontMirrorOff(CFont* font);
float fontHeight(CFont* font);
void fontMeasure(CFont* font, float width, const char* text, float* w, float* h);
float fontWrappedWidth(CFont* font, float width, const char* text);
float fontTextWidth(CFont* font, const char* text);
// Characters of a text the font has no glyph for (it draws its default glyph
// instead); line breaks and inline icons are not counted.
int fontMissingGlyphs(const CFont* font, const char* text);
void fontPrintAt(CFont* font, float x, float y, const char* text);
void fontPrint(CFont* font, float x, float y, const char* text, const vec4& colour);
void fontPrintShadowed(CFont* font, float x, float y, const char* text, const vec4& colour, const vec4& shadowColour);
void fontPrintWrapped(CFont* font, float x, float y, float width, const char* text);
void fontPrintWrappedShadowed(CFont* font, float x, float y, float width, const char* text, const vec4& colour,
                              const vec4& shadowColour);

// ---- fitting text to a box --------------------------------------------------------
// A text longer than the box it was made for is drawn smaller, never past the box.
// The largest height, at most `height`, at which the text's lines (as written,
// not wrapped) fit a box of width x boxHeight.
float fontFitHeight(CFont* font, float height, float width, float boxHeight, const char* text);
// The largest height, at most `height`, at which the text wrapped at `width`
// fits boxHeight without a word being cut.
float fontFitWrappedHeight(CFont* font, float height, float width, float boxHeight, const char* text);
// Prints a text inside `box` at `height`, or at the fitting height when it would
// not fit, with its shadow (none when the shadow colour is transparent). hAlign:
// 0 at the box's left edge, 1 centred, 2 at its right edge; vAlign: 4 top,
// 1 centred, 5 bottom. With `wrap` the text is wrapped at the box's width first,
// and shrinks only when its lines still do not fit the box's height.
void fontPrintInBox(CFont* font, const vec4& box, float height, int hAlign, int vAlign, bool wrap, const char* text,
                    const vec4& colour, const vec4& shadowColour);

// ---- observing what is printed --------------------------------------------------------
// Every print reports the block its lines cover, in the units it was drawn in,
// each line of it, the box its caller meant it to stay in and the scissor it is
// drawn through. Tests use it to check that every text fits its button, card or
// panel, and that no line is drawn where something else is; the game sets no
// observer.
struct fontPrintLine {
  int start, end;  // the line's part of the text, in bytes, without the break
  vec4 bounds;     // x0, y0, x1, y1 as laid out (one line step high)
};
struct fontPrintRecord {
  const CFont* font;
  const char* text;
  vec4 bounds;           // x0, y0, x1, y1 of the laid-out lines (measured, not inked)
  bool hasBox;
  vec4 box;              // the box the caller named, when hasBox
  float height;          // the font height it was printed at
  float requestedHeight; // the height its caller asked for before fitting (= height without a box)
  float alpha;           // of its colour: 0 is not seen
  int missingGlyphs;     // characters the font has no glyph for (drawn as its default glyph)
  const fontPrintLine* lines;  // the lines as laid out, top first; valid during the call
  int numLines;
  vec4 clip;             // the scissor (logical units) the print is drawn through
};
typedef void (*fontPrintObserverFn)(const fontPrintRecord& record, void* user);
void fontSetPrintObserver(fontPrintObserverFn observer, void* user);
// Names the box the following prints belong to, and the height asked for before
// the text was fitted to it; null ends it. Callers that place a text themselves
// (button labels) name the box around their print.
void fontSetPrintBox(const vec4* box, float requestedHeight);
