// Arbitrary bytes through every read path of the serialisation buffer: the keyed
// text, the compressed and checksummed save, and the unkeyed token reader. The
// reads mirror what the game asks of a save, so any count, index or token in the
// input reaches the same code a damaged file would.
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/debug.h"
#include "util/serialise.h"

static void fuzzQuiet(const char*) {}

static void fuzzReadState(serialiseBuffer* b, serialiseBuffer* other) {
  int mergeType = other ? SERIALISE_MERGE_HIGHER : 0;
  int result = 0;
  int i = 0, n = 0, ints[8] = {};
  float f = 0, floats[4] = {};
  double d = 0;
  bool flag = false;
  char c = 0, chars[16] = {};
  unsigned char u = 0, uchars[6] = {};
  std::string s;
  b->treatZeroAsHighest(true);
  b->serialiseInt(&i, "version", other, SERIALISE_MERGE_LOWER, &result);
  b->treatZeroAsHighest(false);
  b->serialiseBool(&flag, "flag", other, SERIALISE_MERGE_OR, &result);
  b->serialiseFloat(&f, "f", other, mergeType, &result);
  b->serialiseDouble(&d, "d", other, mergeType, &result);
  b->serialiseChar(&c, "c", other, SERIALISE_MERGE_OR, &result);
  b->serialiseUnsignedChar(&u, "u", other, mergeType, &result);
  if (b->usingKeys()) b->serialiseString(&s, "s", other, SERIALISE_MERGE_OTHER, &result);
  b->serialiseIntArray(&n, ints, 8, "ints", other, mergeType, &result);
  b->serialiseFixedFloatArray(floats, 4, "floats", other, SERIALISE_MERGE_LOWER, &result);
  for (int k = 0; k < 3; k++) {
    if (!b->serialisePushChild("profile", other)) break;
    b->serialiseCharArray(&n, chars, 16, "moves", other, mergeType, &result);
    b->serialiseFixedUnsignedCharArray(uchars, 6, "u", other, mergeType, &result);
    if (b->serialisePushChild("award0", other)) {
      b->serialiseInt(&i, "counterInt", other, mergeType, &result);
      b->serialisePopChild(other);
    }
    b->serialisePopChild(other);
  }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  engineSetDebugOutput(fuzzQuiet);
  std::string text((const char*)bytes, size);
  const int flagSets[] = {
      SERIALISE_FLAG_KEYS,
      SERIALISE_FLAG_KEYS | SERIALISE_FLAG_CHECKSUM | SERIALISE_FLAG_COMPRESSED,
      0,
      SERIALISE_FLAG_CHECKSUM,
  };
  for (int flags : flagSets) {
    serialiseBuffer* b = g_serialiseBufferPool.createBuffer(flags, 4096);
    if (b->loadFromString(text.c_str()) && b->begin(SERIALISE_ACTION_LOAD)) {
      fuzzReadState(b, nullptr);
      b->end();
      // The same text as both sides of a merge.
      serialiseBuffer* other = g_serialiseBufferPool.createBuffer(flags, 4096);
      if (other->loadFromString(text.c_str()) && b->begin(SERIALISE_ACTION_LOAD)) {
        if (other->begin(SERIALISE_ACTION_LOAD)) {
          fuzzReadState(b, other);
          other->end();
        }
        b->end();
      }
      g_serialiseBufferPool.freeBuffer(other);
    }
    g_serialiseBufferPool.freeBuffer(b);
  }
  std::vector<unsigned char> decoded = base64Decode(text.c_str());
  (void)decoded;
  return 0;
}
