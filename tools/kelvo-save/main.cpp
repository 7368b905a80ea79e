// kelvo-save: turns a save file into its keyed text and back, for fixtures and for
// looking into a player's progress.
//
//   kelvo-save decode FILE           prints the save's text
//   kelvo-save encode TEXTFILE FILE  writes FILE as the game writes its saves
//
// Both go through the engine's own serialisation buffer, so a file written here is
// read by the game exactly as one it wrote itself.
#include <cstdio>
#include <cstring>
#include <string>

#include <tinyxml.h>

#include "base/debug.h"
#include "online/storage.h"
#include "util/serialise.h"
#include "util/xml_util.h"

// The game's save: keyed, checksummed and compressed, at this capacity.
#define KELVOSAVE_FLAGS (SERIALISE_FLAG_KEYS | 2 | SERIALISE_FLAG_CHECKSUM | SERIALISE_FLAG_COMPRESSED)
#define KELVOSAVE_CAPACITY 716800

static std::string s_log;

// The engine's progress lines are kept and shown only when something fails.
static void kelvoSaveCollectLog(const char* text) { s_log += text; }

// The write finishes on the storage manager's writer; its outcome comes here.
static bool s_written = false;
static void kelvoSaveWritten(int id) { s_written = localStorageGetManager()->requestHasSucceeded(id); }

static int kelvoSaveFail(const char* message, const char* path) {
  fputs(s_log.c_str(), stderr);
  fprintf(stderr, "kelvo-save: %s: %s\n", path, message);
  return 1;
}

static bool kelvoSaveReadText(const char* path, std::string* text) {
  FILE* f = fopen(path, "rb");
  if (!f) return false;
  char chunk[65536];
  size_t n;
  while ((n = fread(chunk, 1, sizeof(chunk), f)) > 0) text->append(chunk, n);
  bool ok = !ferror(f);
  fclose(f);
  return ok;
}

static int kelvoSaveDecode(const char* path) {
  serialiseBuffer* buffer = g_serialiseBufferPool.createBuffer(KELVOSAVE_FLAGS, KELVOSAVE_CAPACITY);
  bool ok = buffer->loadFromFile(path);
  if (ok && !buffer->begin(SERIALISE_ACTION_LOAD)) ok = false;
  if (!ok) {
    g_serialiseBufferPool.freeBuffer(buffer);
    return kelvoSaveFail("not a readable save file", path);
  }
  buffer->end();
  // The text ends with the printer's ">\n"; anything after it is the checksum byte
  // (a checksum of 0 already ended the text).
  std::string text = buffer->data;
  size_t len = text.size();
  if (len >= 2 && !(text[len - 2] == '>' && text[len - 1] == '\n')) text.resize(len - 1);
  fwrite(text.data(), 1, text.size(), stdout);
  g_serialiseBufferPool.freeBuffer(buffer);
  return 0;
}

static int kelvoSaveEncode(const char* textPath, const char* path) {
  std::string source;
  if (!kelvoSaveReadText(textPath, &source)) return kelvoSaveFail("cannot read", textPath);
  if (source.find('\0') != std::string::npos) return kelvoSaveFail("holds a zero byte", textPath);

  // Printed again the way the buffer prints, so a hand-edited text gives the same
  // file as the game would write for that state.
  TiXmlDocument document;
  xmlParseText(&document, source.c_str());
  if (document.Error()) return kelvoSaveFail(xmlErrorText(&document).c_str(), textPath);
  TiXmlElement* root = document.RootElement();
  if (!root || strcmp(root->Value(), SERIALISE_ROOT_KEY) != 0 || root->NextSiblingElement())
    return kelvoSaveFail("the text must be one \"serialise\" element", textPath);
  TiXmlDocument canonical;
  canonical.InsertEndChild(*root);
  TiXmlPrinter printer;
  canonical.Accept(&printer);
  std::string text = printer.Str();
  if (text.size() + 2 > KELVOSAVE_CAPACITY) return kelvoSaveFail("too large for a save", textPath);
  text += (char)serialiseChecksum(text.data(), (int)text.size());

  // Loading verifies the checksum and the dictionary; saving compresses the whole
  // zero-filled area as the game does.
  serialiseBuffer* buffer = g_serialiseBufferPool.createBuffer(KELVOSAVE_FLAGS, KELVOSAVE_CAPACITY);
  bool ok = buffer->loadFromString(text.c_str()) && buffer->begin(SERIALISE_ACTION_LOAD);
  if (ok) buffer->end();
  if (ok) {
    ok = buffer->saveToFile(path, kelvoSaveWritten);
    localStorageGetManager()->finishPending();
    ok = ok && s_written;
  }
  g_serialiseBufferPool.freeBuffer(buffer);
  if (!ok) return kelvoSaveFail("could not be written", path);
  return 0;
}

int main(int argc, char** argv) {
  engineSetDebugOutput(kelvoSaveCollectLog);
  localStorageGetManager()->setup(4);
  int code;
  if (argc == 3 && strcmp(argv[1], "decode") == 0) {
    code = kelvoSaveDecode(argv[2]);
  } else if (argc == 4 && strcmp(argv[1], "encode") == 0) {
    code = kelvoSaveEncode(argv[2], argv[3]);
  } else {
    fprintf(stderr,
            "usage: kelvo-save decode FILE\n"
            "       kelvo-save encode TEXTFILE FILE\n");
    code = 2;
  }
  localStorageGetManager()->unSetup();
  return code;
}
