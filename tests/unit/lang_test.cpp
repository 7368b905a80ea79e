// Languages and text encodings.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "util/encoding.h"
#include "util/lang.h"

namespace {

// ---------------------------------------------------------------------------
// Languages
// ---------------------------------------------------------------------------

TEST(Lang, LookupsRoundTripEveryRow) {
  // Each index below LANGUAGE_NUM must come back unchanged from both its name and its three-letter
  // code. EXPECT_NE on two bools works as exclusive or: every row must be either Latin-script or
  // Asian, and never both.
  for (int i = 0; i < LANGUAGE_NUM; i++) {
    EXPECT_EQ(langGetFromName(langGetName(i)), i);
    EXPECT_EQ(langGetFromCode(langGetCode(i)), i);
    EXPECT_EQ(strlen(langGetCode(i)), 3u);
    EXPECT_NE(langUsesLatinScript(i), langIsAsian(i)) << i;
  }
  // These spot checks tie particular rows to particular indices, so inserting or reordering rows
  // in the table makes them fail.
  EXPECT_STREQ(langGetName(0), "english");
  EXPECT_STREQ(langGetName(10), "japanese");
  EXPECT_STREQ(langGetCode(7), "chn");
  EXPECT_STREQ(langGetCodeISO(6), "pt");
}

// The indices -1, exactly LANGUAGE_NUM and a far one must all give an empty string or false from
// every lookup, never a read outside the table.
TEST(Lang, OutOfRangeIndicesGiveEmptyAnswers) {
  for (int i : {-1, LANGUAGE_NUM, 1000}) {
    EXPECT_STREQ(langGetName(i), "");
    EXPECT_STREQ(langGetCode(i), "");
    EXPECT_STREQ(langGetCodeISO(i), "");
    EXPECT_FALSE(langUsesLatinScript(i));
    EXPECT_FALSE(langIsAsian(i));
    EXPECT_FALSE(langIsEnabled(i));
  }
}

// Name lookup must be exact and case-sensitive: "English" and "englishx" miss. Code lookup accepts
// only the full three-letter code, so "en" misses. Empty and null text give -1 from both lookups.
TEST(Lang, FromNameAndCode) {
  struct Case {
    const char* text;
    int byName;
    int byCode;
  } cases[] = {
      {"german", 2, -1}, {"English", -1, -1}, {"eng", -1, 0},  {"twn", -1, 9},
      {"", -1, -1},      {"englishx", -1, -1}, {"en", -1, -1}, {nullptr, -1, -1},
  };
  for (const Case& c : cases) {
    // SCOPED_TRACE cannot take a null string, so the null case gets a label written here.
    SCOPED_TRACE(c.text ? c.text : "(null)");
    EXPECT_EQ(langGetFromName(c.text), c.byName);
    EXPECT_EQ(langGetFromCode(c.text), c.byCode);
  }
}

// The cases require a lowercase language prefix. "en" alone matches, while a single letter, a
// leading dash or upper case ("EN_us") does not. "zh_TW" lands on row 7, the same row whose code
// is "chn".
TEST(Lang, FromLocale) {
  struct Case {
    const char* locale;
    int want;
  } cases[] = {
      {"en_GB.UTF-8", 0}, {"en", 0},  {"ja_JP", 10}, {"zh_TW", 7}, {"pl_PL", 5}, {"xx_YY", -1},
      {"e", -1},          {"", -1},   {nullptr, -1}, {"-", -1},    {"-x", -1},   {"EN_us", -1},
  };
  // The message labels the null locale by hand, because streaming a null char pointer is not
  // allowed.
  for (const Case& c : cases) EXPECT_EQ(langGetFromLocale(c.locale), c.want) << (c.locale ? c.locale : "(null)");
}

// The enabled set is global state. The test clears it at the start and again at the end, so other
// tests see an empty set.
TEST(Lang, OfferedSet) {
  langSetNoneEnabled();
  EXPECT_EQ(langNumEnabled(), 0);
  langSetEnabled(3);
  // Enabling the same language a second time must not count it twice.
  langSetEnabled(3);
  langSetEnabled(10);
  // Out-of-range indices must be ignored, which is why the count below is 2 and not 4.
  langSetEnabled(-1);
  langSetEnabled(LANGUAGE_NUM);
  EXPECT_EQ(langNumEnabled(), 2);
  EXPECT_TRUE(langIsEnabled(3));
  EXPECT_TRUE(langIsEnabled(10));
  EXPECT_FALSE(langIsEnabled(0));
  langSetNoneEnabled();
  EXPECT_EQ(langNumEnabled(), 0);
  EXPECT_FALSE(langIsEnabled(3));
}

// ---------------------------------------------------------------------------
// Encodings
// ---------------------------------------------------------------------------

// The bytes in a heap block of exactly their size, so the address sanitiser
// reports any read past them.
std::unique_ptr<char[]> exactBytes(const std::vector<unsigned char>& bytes) {
  // No terminating zero is appended, so the decoder must stop where the bytes themselves say to
  // stop.
  std::unique_ptr<char[]> block(new char[bytes.size()]);
  memcpy(block.get(), bytes.data(), bytes.size());
  return block;
}

// Count starts at this value, and a decode that fails must leave it untouched.
const int UNCHANGED = 99;

TEST(Encoding, DecodeUTF8) {
  struct Case {
    std::vector<unsigned char> bytes;  // up to and including where decoding must stop
    int want;
    int wantCount;
  } cases[] = {
      {{'A'}, 'A', 1},
      {{0x00}, 0, 1},
      {{0xC3, 0xA9}, 0xE9, 2},
      {{0xE2, 0x82, 0xAC}, 0x20AC, 3},
      {{0xF0, 0x90, 0x80, 0x80}, 0x10000, 4},
      {{0xF4, 0x8F, 0xBF, 0xBF}, 0x10FFFF, 4},
      // Overlong two-byte forms are refused at the lead byte.
      {{0xC0}, -1, UNCHANGED},
      {{0xC1}, -1, UNCHANGED},
      // Longer forms are not checked further.
      {{0xE0, 0x80, 0x80}, 0, 3},
      {{0xED, 0xA0, 0x80}, 0xD800, 3},
      // Cut short by the terminating zero, or by any non-continuation byte.
      {{0xE2, 0x82, 0x00}, -1, UNCHANGED},
      {{0xC3, 0x00}, -1, UNCHANGED},
      {{0xC3, 'A'}, -1, UNCHANGED},
      {{0xF0, 0x90, 0xC3}, -1, UNCHANGED},
      // Bytes that cannot start a character.
      {{0x80}, -1, UNCHANGED},
      {{0xBF}, -1, UNCHANGED},
      {{0xF8}, -1, UNCHANGED},
      {{0xFF}, -1, UNCHANGED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "first byte 0x" << std::hex << (int)c.bytes[0] << " want " << c.want);
    auto text = exactBytes(c.bytes);
    // Valid cases must overwrite this value with the byte length of the character. Failing cases
    // expect it to stay UNCHANGED.
    int count = UNCHANGED;
    EXPECT_EQ(decodeUTF8(text.get(), &count), c.want);
    EXPECT_EQ(count, c.wantCount);
    // A null count pointer must be accepted and give the same code point. For example, 0xC3 0xA9
    // gives (0x03 << 6) | 0x29 = 0xE9.
    EXPECT_EQ(decodeUTF8(text.get(), nullptr), c.want);
  }
}

TEST(Encoding, StepThroughUTF8Text) {
  // The text holds five characters of one, two, three and four bytes.
  const char* text = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80z";
  const int want[] = {'a', 0xE9, 0x20AC, 0x1F600, 'z'};
  const char* p = text;
  for (int cp : want) {
    int count = 0;
    ASSERT_EQ(decodeUTF8(p, &count), cp);
    p += count;
  }
  // Stepping by each returned count must land exactly on the terminating zero, so no count
  // overshoots or falls short.
  EXPECT_EQ(*p, '\0');
}

TEST(Encoding, DecodeUTF16) {
  struct Case {
    std::vector<unsigned char> little;  // little-endian bytes; the big-endian form swaps each pair
    int want;
    int wantCount;
  } cases[] = {
      {{0x41, 0x00}, 'A', 2},
      {{0xE9, 0x00}, 0xE9, 2},
      {{0xFF, 0xFE}, 0xFEFF, 2},
      {{0xFF, 0xD7}, 0xD7FF, 2},
      {{0x00, 0xE0}, 0xE000, 2},
      {{0x00, 0xD8, 0x00, 0xDC}, 0x10000, 4},
      {{0xFF, 0xDB, 0xFF, 0xDF}, 0x10FFFF, 4},
      {{0x3D, 0xD8, 0x00, 0xDE}, 0x1F600, 4},
      // A low surrogate first, or a high one not followed by a low one.
      {{0x00, 0xDC}, -1, UNCHANGED},
      {{0x00, 0xD8, 0x41, 0x00}, -1, UNCHANGED},
      {{0x00, 0xD8, 0x00, 0xD8}, -1, UNCHANGED},
      {{0x00, 0xD8, 0x00, 0x00}, -1, UNCHANGED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "want " << c.want);
    std::vector<unsigned char> big = c.little;
    // Swapping each byte pair builds the big-endian form. The test i + 1 < size keeps an odd
    // trailing byte in place.
    for (size_t i = 0; i + 1 < big.size(); i += 2) std::swap(big[i], big[i + 1]);

    auto le = exactBytes(c.little);
    auto be = exactBytes(big);
    int count = UNCHANGED;
    // The last argument selects the byte order: false for the little-endian buffer, true for the
    // swapped one. Count is in bytes, 2 or 4. For example, D83D DE00 gives ((0x3D << 10) | 0x200)
    // + 0x10000 = 0x1F600.
    EXPECT_EQ(decodeUTF16(le.get(), &count, false), c.want);
    EXPECT_EQ(count, c.wantCount);
    count = UNCHANGED;
    EXPECT_EQ(decodeUTF16(be.get(), &count, true), c.want);
    EXPECT_EQ(count, c.wantCount);
    // A null count pointer must give the same code point.
    EXPECT_EQ(decodeUTF16(le.get(), nullptr, false), c.want);
  }
}

}  // namespace
