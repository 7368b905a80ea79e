// The serialisation buffer: both text forms, checksum, compression, merges, and
// saves and loads of whole files through the local storage manager.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "online/storage.h"
#include "testsupport.h"
#include "util/serialise.h"

#include <zlib.h>

namespace {

// The flags the save-file tests use: keyed text, checksum and compression, plus the flag value 2
// as it stands, which the slot and unkeyed-token tests also pass on its own.
const int SAVE_FLAGS = SERIALISE_FLAG_KEYS | 2 | SERIALISE_FLAG_CHECKSUM | SERIALISE_FLAG_COMPRESSED;
// Capacity of a save buffer. The compressed form carries the whole area of this size, so a buffer
// even one byte smaller cannot load it (CompressedRoundTrip checks this).
const int SAVE_CAPACITY = 716800;

// The stored form of a buffer: its text up to the first zero byte, or its base64.
std::string stored(serialiseBuffer* b) {
  // The vector is zero-filled and one byte longer than the limit passed to saveToString, so the
  // string built from it always ends at a zero, even if saveToString fills every byte it may.
  std::vector<char> out((size_t)b->maxBufferLength_ + 1);
  b->saveToString(out.data(), b->maxBufferLength_);
  // The copy stops at the first zero byte. For checksummed plain text, a non-zero checksum byte is
  // kept at the end of the string; a zero checksum byte ends the text there.
  return std::string(out.data());
}

// Sum of the bytes modulo 256, the rule the checksum keeps: the text plus its checksum byte sums
// to 0. For example, "ab" gives 97 + 98 = 195, so its checksum byte would be 61.
unsigned byteSum(const std::string& s) {
  unsigned sum = 0;
  for (unsigned char c : s) sum += c;
  // Masking after the loop gives the same result as wrapping at each step, because only the low
  // eight bits of an unsigned sum depend on the low eight bits of each addend.
  return sum & 0xff;
}

// A keyed buffer already in a load of the given text.
serialiseBuffer* loaded(const std::string& xml, int flags = SERIALISE_FLAG_KEYS, int capacity = 4096) {
  // The buffer comes from the pool, and the caller must free it, or SerialiseTest's TearDown finds
  // a buffer still counted.
  serialiseBuffer* b = g_serialiseBufferPool.createBuffer(flags, capacity);
  // EXPECT rather than ASSERT, because gtest's ASSERT macros can only be used in functions
  // returning void. A failed load still returns the buffer so that it can be freed.
  EXPECT_TRUE(b->loadFromString(xml.c_str())) << xml;
  // The buffer is returned already begun for loading, so callers read keys straight away and must
  // call end() themselves.
  EXPECT_TRUE(b->begin(SERIALISE_ACTION_LOAD)) << xml;
  return b;
}

// A small state standing in for a game save.
struct sampleState {
  int level = 42;
  bool tutorial = true;
  float volume = 0.75f;
  // A quote, angle brackets, an ampersand and a newline, so the keyed form must escape and restore
  // each of them.
  std::string name = "Kel \"vo\" <&>\n";
  int scores[5] = {3, 0, 17, 9, 1};
  int numMoves = 4;
  // Only the first numMoves (4) entries are set; the rest are zero. The round trip compares only
  // those four.
  char moves[8] = {1, -2, 3, 4};
};

// One routine both writes and reads, depending on the action given to begin(). Save and load
// therefore always visit the same keys in the same order, which the unkeyed form needs because it
// has no names to match.
void serialiseSample(serialiseBuffer* b, sampleState* s) {
  b->serialiseInt(&s->level, "level");
  b->serialiseBool(&s->tutorial, "tutorial");
  b->serialiseFloat(&s->volume, "volume");
  // Strings are only written in the keyed form; the unkeyed form carries no string here.
  if (b->usingKeys()) b->serialiseString(&s->name, "name");
  // On load, a missing child makes the push fail, so its fields keep their values and no pop is
  // made. A pop happens only after a successful push, keeping the child stack balanced.
  if (b->serialisePushChild("profile")) {
    b->serialiseFixedIntArray(s->scores, 5, "scores");
    b->serialiseCharArray(&s->numMoves, s->moves, 8, "moves");
    b->serialisePopChild();
  }
}

class SerialiseTest : public ::testing::Test {
 protected:
  // Each test gets a fresh local storage manager, set up with the value 4 as it stands, which
  // every file save and load goes through.
  void SetUp() override { localStorageGetManager()->setup(4); }
  void TearDown() override {
    localStorageGetManager()->unSetup();
    // Every buffer a test takes from the pool must be freed by the end of the test, including
    // those used only for failure cases.
    EXPECT_EQ(g_serialiseBufferPool.numBuffers, 0);
  }
};

// ---- text forms ---------------------------------------------------------------

TEST_F(SerialiseTest, KeyedTextIsTinyXmlPrinterOutput) {
  // The same save is made without and with a checksum, to show that the checksum only appends
  // bytes and never changes the printed text.
  for (bool checksum : {false, true}) {
    serialiseBuffer* b =
        g_serialiseBufferPool.createBuffer(SERIALISE_FLAG_KEYS | (checksum ? SERIALISE_FLAG_CHECKSUM : 0), 1024);
    ASSERT_TRUE(b->begin(SERIALISE_ACTION_SAVE));
    int a = 5, v[3] = {1, 2, 3}, n = 3;
    b->serialiseInt(&a, "a");
    ASSERT_TRUE(b->serialisePushChild("c"));
    b->serialisePopChild();
    b->serialiseIntArray(&n, v, 3, "v");
    EXPECT_TRUE(b->end());
    const std::string xml =
        "<serialise a=\"5\">\n"
        "    <c />\n"
        "    <v array_size=\"3\" array_ints=\"1 2 3 \" />\n"
        "</serialise>\n";
    if (!checksum) {
      EXPECT_EQ(std::string(b->data), xml);
      // Without a checksum, dataPos_ ends exactly at the end of the text.
      EXPECT_EQ(b->dataPos_, (int)xml.size());
    } else {
      // The checksum adds two bytes after the text: the checksum byte and a terminating zero.
      EXPECT_EQ(b->dataPos_, (int)xml.size() + 2);
      EXPECT_EQ(std::string(b->data, xml.size()), xml);
      // The checksum byte is chosen so that the text's bytes plus it sum to 0 modulo 256.
      EXPECT_EQ((byteSum(xml) + (unsigned char)b->data[xml.size()]) & 0xff, 0u);
      EXPECT_EQ(b->data[xml.size() + 1], 0);
    }
    g_serialiseBufferPool.freeBuffer(b);
  }
}

TEST_F(SerialiseTest, UnkeyedTokens) {
  // The flag value 2 as it stands, without keys: values become space-ended tokens with no names.
  serialiseBuffer* b = g_serialiseBufferPool.createBuffer(2, 1024);
  ASSERT_TRUE(b->begin(SERIALISE_ACTION_SAVE));
  int i = 7, n = 3, v[3] = {1, 2, 3};
  float f = 0.5f;
  double d = 2;
  char c = -3;
  unsigned char u = 200;
  b->serialiseInt(&i, nullptr);
  b->serialiseFloat(&f, nullptr);
  b->serialiseDouble(&d, nullptr);
  b->serialiseIntArray(&n, v, 3, nullptr);
  b->serialiseChar(&c, nullptr);
  b->serialiseUnsignedChar(&u, nullptr);
  EXPECT_TRUE(b->end());
  // Floats print with five decimals and doubles with six; an array is its count followed by its
  // values, and every token ends with a space. So {1, 2, 3} becomes "3 1 2 3 ".
  EXPECT_STREQ(b->data, "7 0.50000 2.000000 3 1 2 3 -3 200 ");

  int i2 = 0, n2 = 0, v2[3] = {};
  float f2 = 0;
  double d2 = 0;
  char c2 = 0;
  unsigned char u2 = 0;
  // The same buffer is begun again for loading and reads back the tokens it has just written.
  ASSERT_TRUE(b->begin(SERIALISE_ACTION_LOAD));
  b->serialiseInt(&i2, nullptr);
  b->serialiseFloat(&f2, nullptr);
  b->serialiseDouble(&d2, nullptr);
  EXPECT_TRUE(b->serialiseIntArray(&n2, v2, 3, nullptr));
  b->serialiseChar(&c2, nullptr);
  b->serialiseUnsignedChar(&u2, nullptr);
  b->end();
  EXPECT_EQ(i2, 7);
  EXPECT_EQ(f2, 0.5f);
  EXPECT_EQ(d2, 2.0);
  EXPECT_EQ(n2, 3);
  EXPECT_EQ(v2[2], 3);
  EXPECT_EQ(c2, -3);
  EXPECT_EQ(u2, 200);
  g_serialiseBufferPool.freeBuffer(b);
}

TEST_F(SerialiseTest, RoundTripInBothForms) {
  // Keyed and unkeyed, each with and without a checksum.
  for (int flags : {(int)SERIALISE_FLAG_KEYS, 0, SERIALISE_FLAG_KEYS | SERIALISE_FLAG_CHECKSUM, (int)SERIALISE_FLAG_CHECKSUM}) {
    SCOPED_TRACE(flags);
    serialiseBuffer* b = g_serialiseBufferPool.createBuffer(flags, 4096);
    sampleState out;
    ASSERT_TRUE(b->begin(SERIALISE_ACTION_SAVE));
    serialiseSample(b, &out);
    ASSERT_TRUE(b->end());

    serialiseBuffer* r = g_serialiseBufferPool.createBuffer(flags, 4096);
    // The load goes through the stored string form rather than the buffer's own data, as a save
    // file would.
    ASSERT_TRUE(r->loadFromString(stored(b).c_str()));
    sampleState in;
    // Every field is cleared first, so each value checked below can only have come from the load.
    in.level = 0;
    in.tutorial = false;
    in.volume = 0;
    in.name.clear();
    memset(in.scores, 0, sizeof(in.scores));
    in.numMoves = 0;
    memset(in.moves, 0, sizeof(in.moves));
    ASSERT_TRUE(r->begin(SERIALISE_ACTION_LOAD));
    serialiseSample(r, &in);
    r->end();
    EXPECT_EQ(in.level, 42);
    EXPECT_TRUE(in.tutorial);
    EXPECT_EQ(in.volume, 0.75f);
    // Only the keyed form carries the name (see serialiseSample).
    if (flags & SERIALISE_FLAG_KEYS) {
      EXPECT_EQ(in.name, out.name);
    }
    EXPECT_EQ(0, memcmp(in.scores, out.scores, sizeof(in.scores)));
    EXPECT_EQ(in.numMoves, 4);
    EXPECT_EQ(0, memcmp(in.moves, out.moves, 4));
    g_serialiseBufferPool.freeBuffer(b);
    g_serialiseBufferPool.freeBuffer(r);
  }
}

TEST_F(SerialiseTest, KeyedLoadMissingKeysAndChildren) {
  serialiseBuffer* b = loaded("<serialise a=\"x\" b=\"3\"><c /></serialise>");
  int a = 9, missing = 9, n = 9, arr[2] = {9, 9};
  // A key that is present but cannot be parsed fails like a missing one, and the target keeps its
  // value.
  EXPECT_FALSE(b->serialiseInt(&a, "a"));  // does not parse
  EXPECT_FALSE(b->serialiseInt(&missing, "zz"));
  EXPECT_FALSE(b->serialisePushChild("nothere"));
  // A child with the array's name but no array_size attribute is not taken as an array.
  EXPECT_FALSE(b->serialiseIntArray(&n, arr, 2, "c"));  // a child without array_size
  EXPECT_EQ(a, 9);
  EXPECT_EQ(missing, 9);
  EXPECT_EQ(n, 9);
  b->end();
  g_serialiseBufferPool.freeBuffer(b);

  // The captured log keeps the expected error messages out of the test output.
  logCapture log;
  serialiseBuffer* none = g_serialiseBufferPool.createBuffer(SERIALISE_FLAG_KEYS, 64);
  ASSERT_TRUE(none->loadFromString("<other />"));
  // The text parses, but its root is not "serialise", so begin() refuses and the buffer is left
  // not loading.
  EXPECT_FALSE(none->begin(SERIALISE_ACTION_LOAD));
  EXPECT_FALSE(none->isLoading());
  g_serialiseBufferPool.freeBuffer(none);
}

// Children with the same name are handed out in document order, each push taking the next unused
// one and skipping the "q" in between. A third push finds none left.
TEST_F(SerialiseTest, SameNamedChildrenReadInOrder) {
  serialiseBuffer* b = loaded("<serialise><p v=\"1\" /><q /><p v=\"2\" /></serialise>");
  for (int expected : {1, 2}) {
    int v = 0;
    ASSERT_TRUE(b->serialisePushChild("p"));
    EXPECT_TRUE(b->serialiseInt(&v, "v"));
    b->serialisePopChild();
    EXPECT_EQ(v, expected);
  }
  EXPECT_FALSE(b->serialisePushChild("p"));
  b->end();
  g_serialiseBufferPool.freeBuffer(b);
}

// Reading past the end of unkeyed text still returns true. Ints and floats keep their values,
// while chars and unsigned chars are set to 0.
TEST_F(SerialiseTest, UnkeyedReadPastTheEnd) {
  serialiseBuffer* b = g_serialiseBufferPool.createBuffer(0, 16);
  ASSERT_TRUE(b->loadFromString("4 "));
  ASSERT_TRUE(b->begin(SERIALISE_ACTION_LOAD));
  int i = 0, extra = 77;
  float f = 1.5f;
  char c = 5;
  unsigned char u = 6;
  EXPECT_TRUE(b->serialiseInt(&i, nullptr));
  EXPECT_TRUE(b->serialiseInt(&extra, nullptr));
  EXPECT_TRUE(b->serialiseFloat(&f, nullptr));
  EXPECT_TRUE(b->serialiseChar(&c, nullptr));
  EXPECT_TRUE(b->serialiseUnsignedChar(&u, nullptr));
  EXPECT_EQ(i, 4);
  EXPECT_EQ(extra, 77);
  EXPECT_EQ(f, 1.5f);
  EXPECT_EQ(c, 0);
  EXPECT_EQ(u, 0);
  b->end();
  g_serialiseBufferPool.freeBuffer(b);
}

// A token that is not a number still returns true but leaves the value alone and does not move
// dataPos_, not even past the leading spaces.
TEST_F(SerialiseTest, UnkeyedBadTokenDoesNotAdvance) {
  serialiseBuffer* b = g_serialiseBufferPool.createBuffer(0, 64);
  ASSERT_TRUE(b->loadFromString("  x 5 "));
  ASSERT_TRUE(b->begin(SERIALISE_ACTION_LOAD));
  int v = 3;
  EXPECT_TRUE(b->serialiseInt(&v, nullptr));
  EXPECT_EQ(v, 3);
  EXPECT_EQ(b->dataPos_, 0);
  b->end();
  g_serialiseBufferPool.freeBuffer(b);
}

// Counts larger than the caller's capacity, and negative counts, are refused in both forms before
// any element is written.
TEST_F(SerialiseTest, ArrayCountsAboveCapacityAreRejected) {
  logCapture log;
  int n = 1, arr[2] = {8, 8};
  serialiseBuffer* k = loaded("<serialise><v array_size=\"5\" array_ints=\"1 2 3 4 5 \" /></serialise>");
  EXPECT_FALSE(k->serialiseIntArray(&n, arr, 2, "v"));
  k->end();
  g_serialiseBufferPool.freeBuffer(k);

  serialiseBuffer* neg = loaded("<serialise><v array_size=\"-1\" array_ints=\"\" /></serialise>");
  EXPECT_FALSE(neg->serialiseIntArray(&n, arr, 2, "v"));
  neg->end();
  g_serialiseBufferPool.freeBuffer(neg);

  serialiseBuffer* u = g_serialiseBufferPool.createBuffer(0, 64);
  ASSERT_TRUE(u->loadFromString("1000000 1 2 7 "));
  ASSERT_TRUE(u->begin(SERIALISE_ACTION_LOAD));
  // The unkeyed count of 1000000 is refused, and the buffer then treats the rest of the text as
  // unreadable.
  EXPECT_FALSE(u->serialiseIntArray(&n, arr, 2, nullptr));
  int after = 0;
  EXPECT_FALSE(u->serialiseInt(&after, nullptr));  // the rest of a damaged text is not read
  u->end();
  g_serialiseBufferPool.freeBuffer(u);

  // None of the three refusals changed the count or the elements.
  EXPECT_EQ(n, 1);
  EXPECT_EQ(arr[0], 8);
  EXPECT_EQ(arr[1], 8);
  EXPECT_TRUE(log.contains("array"));
}

// array_size claims 3 values but the text holds only 2. The call returns false, reports the 2 it
// read, and leaves arr[2] untouched.
TEST_F(SerialiseTest, ShortArrayTextGivesTheCountActuallyRead) {
  serialiseBuffer* b = loaded("<serialise><v array_size=\"3\" array_floats=\"0.5 1.25 \" /></serialise>");
  int n = 0;
  float arr[4] = {9, 9, 9, 9};
  EXPECT_FALSE(b->serialiseFloatArray(&n, arr, 4, "v"));
  EXPECT_EQ(n, 2);
  EXPECT_EQ(arr[1], 1.25f);
  EXPECT_EQ(arr[2], 9.0f);
  b->end();
  g_serialiseBufferPool.freeBuffer(b);
}

// ---- checksum -----------------------------------------------------------------

TEST_F(SerialiseTest, AnyTrailingChecksumByteLeavesTheTextReadable) {
  // Keyed text without the checksum flag must parse whatever single byte follows it. Byte 0 is
  // left out because it would simply end the string.
  for (int c = 1; c < 256; c++) {
    std::string text = "<serialise a=\"5\" />\n";
    text += (char)c;
    serialiseBuffer* b = g_serialiseBufferPool.createBuffer(SERIALISE_FLAG_KEYS, 64);
    ASSERT_TRUE(b->loadFromString(text.c_str())) << c;
    ASSERT_TRUE(b->begin(SERIALISE_ACTION_LOAD)) << c;
    int a = 0;
    EXPECT_TRUE(b->serialiseInt(&a, "a"));
    EXPECT_EQ(a, 5) << c;
    b->end();
    g_serialiseBufferPool.freeBuffer(b);
  }
}

// Shows that loading accepts a checksummed text whose checksum byte is 0. Such a byte ends the
// string, so only the text itself is present.
TEST_F(SerialiseTest, ChecksumVerification) {
  logCapture log;
  const int flags = SERIALISE_FLAG_KEYS | SERIALISE_FLAG_CHECKSUM;
  // Pad the text until its bytes alone sum to 0: the checksum byte is then 0 and
  // ends the text.
  std::string text;
  // Each added 'a' adds 97, which is odd and so coprime with 256. Pad counts from 0 to 255
  // therefore reach every sum modulo 256, including 0.
  for (int pad = 0; pad < 256; pad++) {
    text = "<serialise p=\"" + std::string(pad, 'a') + "\" />\n";
    if (byteSum(text) == 0) break;
  }
  ASSERT_EQ(byteSum(text), 0u);
  serialiseBuffer* zero = g_serialiseBufferPool.createBuffer(flags, 1024);
  EXPECT_TRUE(zero->loadFromString(text.c_str()));
  g_serialiseBufferPool.freeBuffer(zero);

  serialiseBuffer* b = g_serialiseBufferPool.createBuffer(flags, 1024);
  ASSERT_TRUE(b->begin(SERIALISE_ACTION_SAVE));
  int v = 1234;
  b->serialiseInt(&v, "v");
  ASSERT_TRUE(b->end());
  std::string good = stored(b);
  g_serialiseBufferPool.freeBuffer(b);

  std::string flipped = good;
  // '1' becomes '5', which raises the byte sum by 4. The XML stays valid, so only the checksum
  // shows the damage.
  flipped[good.find("1234")] = '5';  // still well-formed: only the checksum can tell
  serialiseBuffer* r = g_serialiseBufferPool.createBuffer(flags, 1024);
  log.clear();
  EXPECT_FALSE(r->loadFromString(flipped.c_str()));
  EXPECT_TRUE(log.contains("Checksum incorrect\n"));
  // A rejected text leaves nothing loaded that begin() could read.
  EXPECT_FALSE(r->begin(SERIALISE_ACTION_LOAD));  // nothing of the bad text is left to read
  // After a rejected load, the same buffer still accepts a good text.
  EXPECT_TRUE(r->loadFromString(good.c_str()));
  g_serialiseBufferPool.freeBuffer(r);
}

// ---- compression --------------------------------------------------------------

TEST_F(SerialiseTest, CompressedRoundTrip) {
  logCapture log;
  // The capture must start before saving, because the save itself logs that it is compressing.
  serialiseBuffer* b = g_serialiseBufferPool.createBuffer(SAVE_FLAGS, SAVE_CAPACITY);
  sampleState out;
  ASSERT_TRUE(b->begin(SERIALISE_ACTION_SAVE));
  serialiseSample(b, &out);
  ASSERT_TRUE(b->end());
  std::string text = stored(b);
  EXPECT_TRUE(log.contains("Serialise - saving compressed\n"));
  // The compressed base64 is far shorter than the capacity, because the zero-filled area
  // compresses to almost nothing.
  EXPECT_LT(text.size(), 4096u);
  for (char c : text) ASSERT_TRUE(isBase64Char(c) || c == '=');

  // A compressed save loads whether or not the reader asks for a checksum.
  for (int flags : {SERIALISE_FLAG_KEYS | SERIALISE_FLAG_COMPRESSED, SAVE_FLAGS}) {
    log.clear();
    serialiseBuffer* r = g_serialiseBufferPool.createBuffer(flags, SAVE_CAPACITY);
    ASSERT_TRUE(r->loadFromString(text.c_str()));
    // The base64 text is first checked as plain data, and that check's failure is logged before
    // the compressed load is reported. The test requires that order.
    size_t fail = log.text().find("CheckDataInBuffer failed: dictionary did not exist\n");
    size_t ok = log.text().find("Serialise - loaded compressed\n");
    ASSERT_NE(fail, std::string::npos);
    ASSERT_NE(ok, std::string::npos);
    EXPECT_LT(fail, ok);
    sampleState in;
    in.level = 0;
    in.name.clear();
    ASSERT_TRUE(r->begin(SERIALISE_ACTION_LOAD));
    serialiseSample(r, &in);
    r->end();
    EXPECT_EQ(in.level, 42);
    EXPECT_EQ(in.name, out.name);
    g_serialiseBufferPool.freeBuffer(r);
  }

  log.clear();
  // One byte less capacity than the area that was compressed makes uncompressing fail, and both
  // layers log the failure.
  serialiseBuffer* small = g_serialiseBufferPool.createBuffer(SERIALISE_FLAG_KEYS | SERIALISE_FLAG_COMPRESSED,
                                                              SAVE_CAPACITY - 1);
  EXPECT_FALSE(small->loadFromString(text.c_str()));
  EXPECT_TRUE(log.contains("Error uncompressing string\n"));
  EXPECT_TRUE(log.contains("strUncompress failed\n"));
  g_serialiseBufferPool.freeBuffer(small);
  g_serialiseBufferPool.freeBuffer(b);
}

TEST_F(SerialiseTest, NumbersArePrintedAsPrintfPrintsThem) {
  const float floats[] = {0.0f, -0.0f, 1.0f / 64, -1.0f / 64, 0.1f, 1.0f / 3, 2.5e-6f, 0.0000049f, 123456.789f,
                          -1.5f, 99.999995f, 1e30f, 3.4028235e38f, 1e-40f, 16777217.0f};
  // The smallest int is written as -2147483647 - 1 because the literal 2147483648 does not fit in
  // an int.
  const int ints[] = {0, 1, -1, 42, -2147483647 - 1, 2147483647};
  serialiseBuffer* b = g_serialiseBufferPool.createBuffer(SERIALISE_FLAG_KEYS, 65536);
  ASSERT_TRUE(b->begin(SERIALISE_ACTION_SAVE));
  std::string floatTokens, intTokens;
  // 512 bytes is ample for "%f" of the largest float, which prints 39 integer digits plus
  // ".000000".
  char text[512];
  for (size_t i = 0; i < sizeof(floats) / sizeof(floats[0]); i++) {
    float value = floats[i];
    b->serialiseFloat(&value, engineFormat("f%d", (int)i));
    // Array tokens use "%.5f " while single attributes use "%f", so the two are built separately.
    snprintf(text, sizeof(text), "%.5f ", floats[i]);
    floatTokens += text;
  }
  for (size_t i = 0; i < sizeof(ints) / sizeof(ints[0]); i++) {
    int value = ints[i];
    b->serialiseInt(&value, engineFormat("i%d", (int)i));
    snprintf(text, sizeof(text), "%d ", ints[i]);
    intTokens += text;
  }
  int numFloats = (int)(sizeof(floats) / sizeof(floats[0])), numInts = (int)(sizeof(ints) / sizeof(ints[0]));
  std::vector<float> floatArray(floats, floats + numFloats);
  std::vector<int> intArray(ints, ints + numInts);
  b->serialiseFloatArray(&numFloats, floatArray.data(), numFloats, "floats");
  b->serialiseIntArray(&numInts, intArray.data(), numInts, "ints");
  ASSERT_TRUE(b->end());
  TiXmlDocument doc;
  // TinyXml reads the attributes back, so the checks compare attribute values rather than the
  // layout of the whole text.
  doc.Parse(b->data);
  TiXmlElement* root = doc.RootElement();
  ASSERT_NE(root, nullptr);
  for (size_t i = 0; i < sizeof(floats) / sizeof(floats[0]); i++) {
    snprintf(text, sizeof(text), "%f", floats[i]);
    EXPECT_STREQ(root->Attribute(engineFormat("f%d", (int)i)), text) << i;
  }
  for (size_t i = 0; i < sizeof(ints) / sizeof(ints[0]); i++) {
    snprintf(text, sizeof(text), "%d", ints[i]);
    EXPECT_STREQ(root->Attribute(engineFormat("i%d", (int)i)), text) << i;
  }
  ASSERT_NE(root->FirstChildElement("floats"), nullptr);
  ASSERT_NE(root->FirstChildElement("ints"), nullptr);
  EXPECT_EQ(root->FirstChildElement("floats")->Attribute("array_floats"), floatTokens);
  EXPECT_EQ(root->FirstChildElement("ints")->Attribute("array_ints"), intTokens);
  g_serialiseBufferPool.freeBuffer(b);
}

// The zlib stream of an area, whole: every byte, and no more, or empty when
// the stream is not valid (its checksum included).
std::string unpackedArea(const std::string& text, size_t length) {
  std::vector<unsigned char> packed = base64Decode(text.c_str());
  // One byte more than expected, filled with a non-zero value. A stream holding more than length
  // bytes then unpacks to length + 1 and cannot equal the area.
  std::string area(length + 1, '\x7f');
  uLongf unpacked = (uLongf)area.size();
  // zlib's uncompress fails on a corrupt stream, a bad checksum, or output that does not fit.
  if (uncompress((Bytef*)&area[0], &unpacked, packed.data(), (uLong)packed.size()) != Z_OK) return "";
  area.resize(unpacked);
  return area;
}

TEST_F(SerialiseTest, CompressedFormUnpacksToTheWholeArea) {
  // The zeros after the text are stored in runs of 16384 and a remainder.
  const int run = 16384;
  struct Case {
    int length;
    int text;   // bytes of text from the start
    int extra;  // a lone non-zero byte further on, or -1
  } cases[] = {
      {SAVE_CAPACITY, 40000, -1},
      {SAVE_CAPACITY, SAVE_CAPACITY - 3 * run, -1},  // the zeros are whole runs
      {SAVE_CAPACITY, SAVE_CAPACITY - 3 * run - 1, -1},
      {SAVE_CAPACITY, SAVE_CAPACITY - 1, -1},
      {SAVE_CAPACITY, SAVE_CAPACITY, -1},  // no zero at all
      {SAVE_CAPACITY, 100, SAVE_CAPACITY - 5},
      {4 * run + 1, 10, 2 * run + 7},
      {1024, 3, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.length) + "/" + std::to_string(c.text) + "/" + std::to_string(c.extra));
    std::string area(c.length, '\0');
    // Varied letters, never zero, so the text itself is not one long run.
    for (int i = 0; i < c.text; i++) area[i] = (char)('a' + (i * 7 + i / 13) % 26);
    if (c.extra >= 0) area[c.extra] = 'X';
    std::vector<char> out((size_t)c.length + 1);
    // The output is one byte longer than the area, so the zero-ended base64 always fits.
    ASSERT_TRUE(strCompress(out.data(), area.c_str(), c.length));
    std::string text(out.data());
    EXPECT_TRUE(unpackedArea(text, area.size()) == area);
    // and the game's own reading of it
    std::vector<char> back((size_t)c.length + 1, 'x');
    ASSERT_TRUE(strUncompress(back.data(), text.c_str(), c.length));
    EXPECT_EQ(memcmp(back.data(), area.data(), area.size()), 0);
    // strUncompress fills exactly length bytes and ends them with a zero.
    EXPECT_EQ(back[(size_t)c.length], 0);
  }
}

TEST_F(SerialiseTest, SavedFileIsTheCompressedFormOfTheWholeArea) {
  // Saved twice from one buffer: the second save clears only what the first wrote.
  const std::string dir = testMakeTempDir("area");
  serialiseBuffer* b = g_serialiseBufferPool.createBuffer(SAVE_FLAGS, SAVE_CAPACITY);
  // 5000 values first, then 20 in the same buffer. The second, much shorter save must leave
  // nothing of the first in the area.
  for (int levels : {5000, 20}) {
    ASSERT_TRUE(b->begin(SERIALISE_ACTION_SAVE));
    std::vector<int> values((size_t)levels);
    for (int i = 0; i < levels; i++) values[(size_t)i] = i * 31 % 977;
    b->serialiseIntArray(&levels, values.data(), levels, "levels");
    ASSERT_TRUE(b->end());
    const std::string path = dir + "/a" + std::to_string(levels) + ".sav";
    ASSERT_TRUE(b->saveToFile(path.c_str()));
    // Read back before it is on disk: the form the writer is making of it.
    int load = localStorageGetManager()->requestLoad(path.c_str(), SAVE_CAPACITY, 0, nullptr);
    ASSERT_TRUE(localStorageGetManager()->requestHasSucceeded(load));
    EXPECT_EQ(std::string(localStorageGetManager()->getDataPtr(load)), stored(b));
    localStorageGetManager()->removeRequest(load);
    localStorageGetManager()->finishPending();
    std::string file;
    ASSERT_TRUE(testReadFile(path, &file));
    std::string area(b->data, (size_t)SAVE_CAPACITY);
    // After the text and its two trailing bytes, the rest of the area is all zeros again.
    EXPECT_EQ(area.find_first_not_of('\0', strlen(b->data) + 2), std::string::npos);
    EXPECT_TRUE(unpackedArea(file, area.size()) == area) << levels;
    // The file holds exactly the stored base64 form, with nothing added.
    EXPECT_EQ(file, stored(b));
  }
  g_serialiseBufferPool.freeBuffer(b);
}

TEST_F(SerialiseTest, DamagedCompressedTextIsRejected) {
  serialiseBuffer* b = g_serialiseBufferPool.createBuffer(SAVE_FLAGS, 8192);
  sampleState out;
  ASSERT_TRUE(b->begin(SERIALISE_ACTION_SAVE));
  serialiseSample(b, &out);
  ASSERT_TRUE(b->end());
  std::string text = stored(b);
  g_serialiseBufferPool.freeBuffer(b);

  std::string flipped = text;
  // One character in the middle is changed, always to a different base64 character, so the text
  // still decodes but the stream no longer holds together.
  flipped[text.size() / 2] = flipped[text.size() / 2] == 'A' ? 'B' : 'A';
  // Cut in half, changed in the middle, empty, outside the base64 alphabet, and a short text
  // inside the alphabet that is not a zlib stream.
  const std::string cases[] = {text.substr(0, text.size() / 2), flipped, "", "!!!!", "QUJD"};
  for (const std::string& bad : cases) {
    logCapture log;
    serialiseBuffer* r = g_serialiseBufferPool.createBuffer(SAVE_FLAGS, 8192);
    EXPECT_FALSE(r->loadFromString(bad.c_str())) << bad;
    EXPECT_FALSE(r->begin(SERIALISE_ACTION_LOAD));
    g_serialiseBufferPool.freeBuffer(r);
  }
}

TEST_F(SerialiseTest, IncompressibleTextIsStoredPlain) {
  // A tiny capacity leaves no room for zlib's header plus base64's growth.
  serialiseBuffer* b = g_serialiseBufferPool.createBuffer(SERIALISE_FLAG_KEYS | SERIALISE_FLAG_COMPRESSED, 24);
  ASSERT_TRUE(b->begin(SERIALISE_ACTION_SAVE));
  int v = 1;
  b->serialiseInt(&v, "v");
  ASSERT_TRUE(b->end());
  // The compressed form would not fit in 24 bytes, so the text is stored as it is.
  EXPECT_EQ(stored(b), "<serialise v=\"1\" />\n");
  // A buffer that expects compression still reads plain text.
  serialiseBuffer* r = loaded(stored(b), SERIALISE_FLAG_KEYS | SERIALISE_FLAG_COMPRESSED, 24);
  int w = 0;
  EXPECT_TRUE(r->serialiseInt(&w, "v"));
  EXPECT_EQ(w, 1);
  r->end();
  g_serialiseBufferPool.freeBuffer(r);
  g_serialiseBufferPool.freeBuffer(b);
}

TEST(SerialiseBase64, EncodeDecode) {
  struct {
    const char* bytes;
    const char* text;
  } cases[] = {{"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}};
  for (auto& c : cases) {
    EXPECT_EQ(base64Encode((const unsigned char*)c.bytes, (int)strlen(c.bytes)), c.text);
    std::vector<unsigned char> back = base64Decode(c.text);
    EXPECT_EQ(std::string(back.begin(), back.end()), c.bytes);
  }
  // Decoding stops at the first character outside the alphabet, a partial group included.
  std::vector<unsigned char> partial = base64Decode("Zm9vYg!Zm9v");
  // The bytes of whole groups before '!' are kept, and so is the partial group "Yg", which gives
  // its one byte.
  EXPECT_EQ(std::string(partial.begin(), partial.end()), "foob");
}

// ---- capacity -----------------------------------------------------------------

TEST_F(SerialiseTest, TextTooLargeForTheBuffer) {
  logCapture log;
  serialiseBuffer* b = g_serialiseBufferPool.createBuffer(0, 4);
  // Four characters fit a capacity of 4 exactly.
  ASSERT_TRUE(b->loadFromString("1 2 "));
  // Five characters do not fit; the load is refused and the previous text stays.
  EXPECT_FALSE(b->loadFromString("1 2 3"));
  EXPECT_TRUE(log.contains("Error: buffer too large\n"));
  EXPECT_STREQ(b->data, "1 2 ");  // unchanged
  g_serialiseBufferPool.freeBuffer(b);
}

TEST_F(SerialiseTest, SaveThatOutgrowsItsBufferFailsAndKeepsTheOldFile) {
  const std::string dir = testMakeTempDir("outgrow");
  const std::string path = dir + "/state.sav";
  struct {
    int flags;
    int capacity;
    int values;
  } cases[] = {
      {SERIALISE_FLAG_KEYS, 200, 40},                                     // printed text too long
      {SERIALISE_FLAG_KEYS | SERIALISE_FLAG_CHECKSUM, 22, 1},             // text fits, checksum does not
      {0, 16, 10},                                                        // unkeyed tokens run out of room
      {SERIALISE_FLAG_CHECKSUM, 11, 5},                                   // unkeyed text fits, checksum does not
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.capacity);
    // The file is reset each time, so "old" can only survive if the failed save really wrote
    // nothing.
    ASSERT_TRUE(testWriteFile(path, "old"));
    logCapture log;
    serialiseBuffer* b = g_serialiseBufferPool.createBuffer(c.flags, c.capacity);
    ASSERT_TRUE(b->begin(SERIALISE_ACTION_SAVE));
    // On save, each call reads the loop counter, so the values are 0, 1, 2 and so on.
    for (int i = 0; i < c.values; i++) b->serialiseInt(&i, engineFormat("k%d", i));
    EXPECT_FALSE(b->end());
    // A failed end() empties the data, so no part of the text is left to be saved.
    EXPECT_STREQ(b->data, "");
    EXPECT_FALSE(b->saveToFile(path.c_str()));
    std::string content;
    ASSERT_TRUE(testReadFile(path, &content));
    EXPECT_EQ(content, "old");
    // The buffer stays usable for the next, smaller save.
    ASSERT_TRUE(b->begin(SERIALISE_ACTION_SAVE));
    EXPECT_TRUE(b->end());
    // An empty save now fits, showing that the failure left the buffer able to begin again.
    EXPECT_TRUE(b->saveToFile(path.c_str()));
    // The write is waited for before the next case overwrites the file.
    localStorageGetManager()->finishPending();
    g_serialiseBufferPool.freeBuffer(b);
  }
}

// ---- merges -------------------------------------------------------------------

TEST_F(SerialiseTest, IntMergeTable) {
  // A value that marks a side with no "v" key at all.
  const int NONE = -100;  // the key is missing on that side
  struct {
    int type;
    bool zeroRule;
    int local, other;
    int expected, result;
  } cases[] = {
      {SERIALISE_MERGE_LOWER, true, 0, 12, 12, SERIALISE_MERGED_OTHER},
      {SERIALISE_MERGE_LOWER, true, 9, 12, 9, SERIALISE_MERGED_LOCAL},
      {SERIALISE_MERGE_LOWER, false, 0, 12, 0, SERIALISE_MERGED_LOCAL},
      {SERIALISE_MERGE_LOWER, true, -1, 0, -1, SERIALISE_MERGED_LOCAL},
      {SERIALISE_MERGE_LOWER, false, 4, 4, 4, SERIALISE_MERGED_LOCAL},
      {SERIALISE_MERGE_HIGHER, false, 3, 8, 8, SERIALISE_MERGED_OTHER},
      {SERIALISE_MERGE_HIGHER, true, 5, 0, 0, SERIALISE_MERGED_OTHER},
      {SERIALISE_MERGE_LOCAL, false, 1, 2, 1, SERIALISE_MERGED_LOCAL},
      {SERIALISE_MERGE_OTHER, false, 1, 2, 2, SERIALISE_MERGED_OTHER},
      {7, false, 1, 2, 2, SERIALISE_MERGED_OTHER},
      {SERIALISE_MERGE_OR, false, 5, 3, 7, SERIALISE_MERGED_OTHER},
      {SERIALISE_MERGE_OR, false, 7, 3, 7, SERIALISE_MERGED_LOCAL},
      {SERIALISE_MERGE_LOWER, false, NONE, 6, 6, SERIALISE_MERGED_OTHER},
      {SERIALISE_MERGE_LOCAL, false, 6, NONE, 6, SERIALISE_MERGED_LOCAL},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.type << " " << c.local << " " << c.other);
    auto xml = [&](int v) {
      return v == NONE ? std::string("<serialise />") : "<serialise v=\"" + std::to_string(v) + "\" />";
    };
    serialiseBuffer* local = loaded(xml(c.local));
    serialiseBuffer* other = loaded(xml(c.other));
    // The zero rule is set on the local buffer, which is the one doing the merge.
    local->treatZeroAsHighest(c.zeroRule);
    // Starts at -55, so every expected value must come from one of the two texts.
    int v = -55, result = 0;
    EXPECT_TRUE(local->serialiseInt(&v, "v", other, c.type, &result));
    EXPECT_EQ(v, c.expected);
    EXPECT_EQ(result, c.result);
    local->end();
    other->end();
    g_serialiseBufferPool.freeBuffer(local);
    g_serialiseBufferPool.freeBuffer(other);
  }
}

TEST_F(SerialiseTest, MergeOfOtherKinds) {
  // Both buffers are read again for each merge type without a new begin(), so the same keys can be
  // merged repeatedly.
  serialiseBuffer* local = loaded("<serialise f=\"1.5\" s=\"mine\" b=\"0\" c=\"-3\" u=\"200\" />");
  serialiseBuffer* other = loaded("<serialise f=\"0.5\" s=\"theirs\" b=\"1\" c=\"4\" u=\"100\" />");
  struct {
    int type;
    float f;
    const char* s;
    bool b;
    char c;
    unsigned char u;
  } cases[] = {
      {SERIALISE_MERGE_LOWER, 0.5f, "mine", false, -3, 100},
      {SERIALISE_MERGE_HIGHER, 1.5f, "mine", true, 4, 200},
      {SERIALISE_MERGE_OR, 0.5f, "mine", true, -3 | 4, 200 | 100},  // floats take other for OR
      {SERIALISE_MERGE_OTHER, 0.5f, "theirs", true, 4, 100},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.type);
    float f = 0;
    std::string s;
    bool b = false;
    char ch = 0;
    unsigned char u = 0;
    int result = 0;
    EXPECT_TRUE(local->serialiseFloat(&f, "f", other, c.type, &result));
    EXPECT_TRUE(local->serialiseString(&s, "s", other, c.type, &result));
    EXPECT_TRUE(local->serialiseBool(&b, "b", other, c.type, &result));
    EXPECT_TRUE(local->serialiseChar(&ch, "c", other, c.type, &result));
    EXPECT_TRUE(local->serialiseUnsignedChar(&u, "u", other, c.type, &result));
    EXPECT_EQ(f, c.f);
    EXPECT_EQ(s, c.s);
    EXPECT_EQ(b, c.b);
    EXPECT_EQ(ch, c.c);
    EXPECT_EQ(u, c.u);
  }
  int missing = 3, result = 0;
  // When neither side has the key, the call fails, and both the value and the result are left
  // alone.
  EXPECT_FALSE(local->serialiseInt(&missing, "zz", other, SERIALISE_MERGE_LOWER, &result));
  EXPECT_EQ(missing, 3);
  EXPECT_EQ(result, 0);
  local->end();
  other->end();
  g_serialiseBufferPool.freeBuffer(local);
  g_serialiseBufferPool.freeBuffer(other);
}

TEST_F(SerialiseTest, ArrayMerge) {
  const std::string L = "<serialise><v array_size=\"2\" array_ints=\"1 5 \" /></serialise>";
  const std::string O = "<serialise><v array_size=\"3\" array_ints=\"3 2 9 \" /></serialise>";
  const std::string NONE = "<serialise />";
  struct {
    std::string local, other;
    int type;
    std::vector<int> expected;
    int count, result;
  } cases[] = {
      {L, O, SERIALISE_MERGE_HIGHER, {3, 5, 9}, 2, SERIALISE_MERGED_OTHER},
      {L, O, SERIALISE_MERGE_LOWER, {1, 2, 9}, 2, SERIALISE_MERGED_OTHER},
      {L, O, SERIALISE_MERGE_OTHER, {3, 2, 9}, 3, SERIALISE_MERGED_OTHER},
      {L, O, SERIALISE_MERGE_LOCAL, {1, 5, 0}, 2, 0},
      {NONE, O, SERIALISE_MERGE_LOCAL, {3, 2, 9}, 3, SERIALISE_MERGED_OTHER},
      {L, NONE, SERIALISE_MERGE_HIGHER, {1, 5, 0}, 2, 0},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.type);
    serialiseBuffer* local = loaded(c.local);
    serialiseBuffer* other = loaded(c.other);
    int arr[4] = {0, 0, 0, 0}, n = -1, result = 0;
    EXPECT_TRUE(local->serialiseIntArray(&n, arr, 4, "v", other, c.type, &result));
    EXPECT_EQ(std::vector<int>(arr, arr + 3), c.expected);
    EXPECT_EQ(n, c.count);
    EXPECT_EQ(result, c.result);
    local->end();
    other->end();
    g_serialiseBufferPool.freeBuffer(local);
    g_serialiseBufferPool.freeBuffer(other);
  }
  serialiseBuffer* a = loaded(NONE);
  serialiseBuffer* b = loaded(NONE);
  int arr[4] = {}, n = 7;
  // When neither side has the array, the call fails and the count is left unchanged.
  EXPECT_FALSE(a->serialiseIntArray(&n, arr, 4, "v", b, SERIALISE_MERGE_HIGHER, nullptr));
  EXPECT_EQ(n, 7);
  a->end();
  b->end();
  g_serialiseBufferPool.freeBuffer(a);
  g_serialiseBufferPool.freeBuffer(b);
}

TEST_F(SerialiseTest, MergeIntoAChildOnlyOneSideHas) {
  // The local copy lacks "profile": its root's own "hints" must not stand in for
  // the missing child's value.
  serialiseBuffer* local = loaded("<serialise hints=\"50\" />");
  serialiseBuffer* other = loaded("<serialise hints=\"1\"><profile hints=\"3\" /></serialise>");
  // The push succeeds because the other side has the child, even though the local side does not.
  ASSERT_TRUE(local->serialisePushChild("profile", other));
  int hints = 0, result = 0;
  EXPECT_TRUE(local->serialiseInt(&hints, "hints", other, SERIALISE_MERGE_HIGHER, &result));
  EXPECT_EQ(hints, 3);
  EXPECT_EQ(result, SERIALISE_MERGED_OTHER);
  // Neither side has "deeper", so the push fails and no pop is needed.
  EXPECT_FALSE(local->serialisePushChild("deeper", other));
  local->serialisePopChild(other);
  EXPECT_FALSE(local->serialisePushChild("nowhere", other));
  int root = 0;
  // Back at the root, the local 50 beats the other side's 1, showing that the pop restored both
  // sides to the root.
  EXPECT_TRUE(local->serialiseInt(&root, "hints", other, SERIALISE_MERGE_HIGHER, nullptr));
  EXPECT_EQ(root, 50);
  local->end();
  other->end();
  g_serialiseBufferPool.freeBuffer(local);
  g_serialiseBufferPool.freeBuffer(other);
}

// ---- files --------------------------------------------------------------------

TEST_F(SerialiseTest, SavesOfTheSameStateAreByteIdentical) {
  const std::string dir = testMakeTempDir("identical");
  // The second buffer held a much larger save before: what it left behind must
  // not reach the compressed file.
  serialiseBuffer* used = g_serialiseBufferPool.createBuffer(SAVE_FLAGS, SAVE_CAPACITY);
  ASSERT_TRUE(used->begin(SERIALISE_ACTION_SAVE));
  std::vector<int> big(5000);
  for (size_t i = 0; i < big.size(); i++) big[i] = (int)(i * 7919 % 100003);
  int n = (int)big.size();
  used->serialiseIntArray(&n, big.data(), n, "big");
  ASSERT_TRUE(used->end());

  serialiseBuffer* fresh = g_serialiseBufferPool.createBuffer(SAVE_FLAGS, SAVE_CAPACITY);
  std::string files[2];
  serialiseBuffer* buffers[2] = {fresh, used};
  for (int i = 0; i < 2; i++) {
    sampleState s;
    ASSERT_TRUE(buffers[i]->begin(SERIALISE_ACTION_SAVE));
    serialiseSample(buffers[i], &s);
    ASSERT_TRUE(buffers[i]->end());
    std::string path = dir + "/s" + std::to_string(i) + ".sav";
    ASSERT_TRUE(buffers[i]->saveToFile(path.c_str()));
    localStorageGetManager()->finishPending();
    ASSERT_TRUE(testReadFile(path, &files[i]));
  }
  EXPECT_FALSE(files[0].empty());
  // The reused buffer's file matches the fresh one's byte for byte.
  EXPECT_EQ(files[0], files[1]);
  g_serialiseBufferPool.freeBuffer(fresh);
  g_serialiseBufferPool.freeBuffer(used);
}

TEST_F(SerialiseTest, FileRoundTripAndDamagedFiles) {
  const std::string dir = testMakeTempDir("files");
  const std::string path = dir + "/vedevIzaro18_0.sav";
  serialiseBuffer* b = g_serialiseBufferPool.createBuffer(SAVE_FLAGS, SAVE_CAPACITY);
  sampleState out;
  ASSERT_TRUE(b->begin(SERIALISE_ACTION_SAVE));
  serialiseSample(b, &out);
  ASSERT_TRUE(b->end());
  ASSERT_TRUE(b->saveToFile(path.c_str()));
  localStorageGetManager()->finishPending();
  g_serialiseBufferPool.freeBuffer(b);

  serialiseBuffer* r = g_serialiseBufferPool.createBuffer(SAVE_FLAGS, SAVE_CAPACITY);
  ASSERT_TRUE(r->loadFromFile(path.c_str()));
  sampleState in;
  in.level = 0;
  ASSERT_TRUE(r->begin(SERIALISE_ACTION_LOAD));
  serialiseSample(r, &in);
  r->end();
  EXPECT_EQ(in.level, 42);
  // A missing file fails to load.
  EXPECT_FALSE(r->loadFromFile((dir + "/missing.sav").c_str()));
  g_serialiseBufferPool.freeBuffer(r);

  std::string good;
  ASSERT_TRUE(testReadFile(path, &good));
  std::string flipped = good;
  // One character a third of the way in is changed, always to a different one.
  flipped[good.size() / 3] = flipped[good.size() / 3] == 'Q' ? 'R' : 'Q';
  // Cut short by 9 characters, changed in one place, and one byte longer than the capacity.
  for (const std::string& bad : {good.substr(0, good.size() - 9), flipped, std::string(SAVE_CAPACITY + 1, 'A')}) {
    logCapture log;
    ASSERT_TRUE(testWriteFile(path, bad));
    serialiseBuffer* d = g_serialiseBufferPool.createBuffer(SAVE_FLAGS, SAVE_CAPACITY);
    EXPECT_FALSE(d->loadFromFile(path.c_str()));
    EXPECT_FALSE(d->begin(SERIALISE_ACTION_LOAD));
    g_serialiseBufferPool.freeBuffer(d);
  }
  // Neither the good loads nor the failed ones leave a request in the storage manager.
  EXPECT_EQ(localStorageGetManager()->getCurrentRequest(), nullptr);  // nothing left queued
}

TEST_F(SerialiseTest, SlotFileIsOneUnkeyedInt) {
  const std::string dir = testMakeTempDir("slot");
  const std::string path = dir + "/vedevIzaro.slot";
  // The flag value 2 as it stands, as in UnkeyedTokens.
  serialiseBuffer* b = g_serialiseBufferPool.createBuffer(2, 1024);
  int slot = 1;
  ASSERT_TRUE(b->begin(SERIALISE_ACTION_SAVE));
  b->serialiseInt(&slot, nullptr);
  ASSERT_TRUE(b->end());
  ASSERT_TRUE(b->saveToFile(path.c_str()));
  localStorageGetManager()->finishPending();
  std::string content;
  ASSERT_TRUE(testReadFile(path, &content));
  // The slot file is just the token and its space, with no checksum and no compression.
  EXPECT_EQ(content, "1 ");
  g_serialiseBufferPool.freeBuffer(b);
}

TEST_F(SerialiseTest, TimeStampKey) {
  serialiseBuffer* b = g_serialiseBufferPool.createBuffer(SERIALISE_FLAG_KEYS, 256);
  engineTimeStamp stamp = {1700000000u, 0};
  ASSERT_TRUE(b->begin(SERIALISE_ACTION_SAVE));
  engineSerialiseTimeStamp(&stamp, b);
  ASSERT_TRUE(b->end());
  // engineSerialiseTimeStamp writes the ticks under the key "timeStampWin".
  EXPECT_STREQ(b->data, "<serialise timeStampWin=\"1700000000\" />\n");
  engineTimeStamp back = {0, 0};
  ASSERT_TRUE(b->begin(SERIALISE_ACTION_LOAD));
  engineSerialiseTimeStamp(&back, b);
  b->end();
  // Only the ticks are checked after reading back.
  EXPECT_EQ(back.ticks, 1700000000u);
  g_serialiseBufferPool.freeBuffer(b);
}

}  // namespace
