// Arbitrary bytes as a string table file: loading must either fail cleanly or give
// a table whose every text can be read in every language.
#include <cstdint>
#include <cstdio>
#include <string>

#include <unistd.h>

#include "base/debug.h"
#include "file/file.h"
#include "util/str_util.h"

static void quietOutput(const char*) {}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static std::string path;
  if (path.empty()) {
    engineSetDebugOutput(quietOutput);
    memInit();
    fileInit(nullptr);
    fileSetup();
    strInit();
    path = "/tmp/strings_fuzz_" + std::to_string((long)getpid()) + ".xml";
  }
  FILE* fp = fopen(path.c_str(), "wb");
  if (!fp) return 0;
  if (size) fwrite(data, 1, size, fp);
  fclose(fp);

  strUnSetup();
  if (strLoadTable(path.c_str())) {
    size_t total = 0;
    for (int id = -1; id <= g_stringTableNum; id++) {
      for (int lang = 0; lang < LANGUAGE_NUM; lang++) {
        const char* text = strGet(id, lang);
        for (const char* p = text; *p; p++) total++;
      }
    }
    if (total == (size_t)-1) return 0;  // keep the reads from being optimised away
  }
  return 0;
}
