// String tables: loading, language fallback, rejected files, bad ids, and the
// text helpers.
#include <gtest/gtest.h>

#include <string>

#include "file/file.h"
#include "testsupport.h"
#include "util/str_util.h"

namespace {

const char* const FIXTURE =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n"
    "<stringtable>\n"
    "  <stringentry><english>never read</english><french>jamais</french></stringentry>\n"
    "  <stringentry><english>Play</english><french>Jouer</french></stringentry>\n"
    "  <stringentry><english>Hello</english><french></french><german/></stringentry>\n"
    "  <stringentry><german>Hallo</german></stringentry>\n"
    "  <stringentry><english>A\\nB\\n</english><french>C\\nD</french></stringentry>\n"
    "  <other><english>Any name counts</english></other>\n"
    "  <stringentry><english>caf\xc3\xa9</english><japanese>\xe3\x81\x82</japanese></stringentry>\n"
    "</stringtable>\n";

int countOf(const std::string& text, const std::string& needle) {
  int n = 0;
  for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) n++;
  return n;
}

class StrTable : public ::testing::Test {
 protected:
  void SetUp() override {
    memInit();
    fileInit(nullptr);
    fileSetup();
    strInit();
    dir = testMakeTempDir("strings");
  }
  void TearDown() override {
    strUnSetup();
    fileUnSetup();
  }
  std::string write(const std::string& name, const std::string& text) {
    std::string path = dir + "/" + name;
    EXPECT_TRUE(testWriteFile(path, text));
    return path;
  }
  std::string dir;
};

TEST_F(StrTable, TextsByLanguageWithFallback) {
  ASSERT_TRUE(strLoadTable(write("strings.xml", FIXTURE).c_str()));
  EXPECT_EQ(g_stringTableNum, 7);
  struct Case {
    int id, language;
    const char* expected;
  } cases[] = {
      {0, 0, ""},  // entry 0 is the empty text whatever the file holds
      {0, 1, ""},
      {1, 0, "Play"},
      {1, 1, "Jouer"},
      {1, 2, "Play"},   // no german element
      {2, 1, "Hello"},  // empty french element
      {2, 2, "Hello"},  // self-closed german element
      {3, 0, ""},       // no english: nothing to fall back to
      {3, 1, ""},
      {3, 2, "Hallo"},
      {4, 0, "A\nB\n"},
      {4, 1, "C\nD"},
      {4, 10, "A\nB\n"},
      {5, 0, "Any name counts"},
      {6, 0, "caf\xc3\xa9"},
      {6, 10, "\xe3\x81\x82"},
  };
  for (const Case& c : cases) {
    EXPECT_STREQ(strGet(c.id, c.language), c.expected) << "id " << c.id << " language " << c.language;
  }
}

TEST_F(StrTable, CurrentLanguageAndCommonSlots) {
  ASSERT_TRUE(strLoadTable(write("strings.xml", FIXTURE).c_str()));
  EXPECT_EQ(strGetLanguage(), 0);
  strSetCommon(0, 1);
  strSetCommon(1, 2);
  EXPECT_STREQ(strGetCommon(2), "");  // an unset slot is id 0
  strSetLanguage(1);
  EXPECT_STREQ(strGet(1), "Jouer");
  EXPECT_STREQ(strGetEnglish(1), "Play");
  EXPECT_STREQ(strGetCommon(0), "Jouer");
  EXPECT_STREQ(strGetCommon(1), "Hello");
}

TEST_F(StrTable, BufferIsSizedExactly) {
  logCapture log;
  const char* xml =
      "<stringtable><stringentry><english>zzzzz</english></stringentry>"
      "<stringentry><english>abcde</english></stringentry>"
      "<stringentry><english>fghij</english></stringentry></stringtable>";
  ASSERT_TRUE(strLoadTable(write("s.xml", xml).c_str()));
  EXPECT_TRUE(log.contains("Strings buffer size = 13 numEntries = 3\n")) << log.text();
  EXPECT_STREQ(strGet(2, 0), "fghij");
}

TEST_F(StrTable, UnusableFilesFailWithALogLineAndKeepTheOldTable) {
  ASSERT_TRUE(strLoadTable(write("good.xml", FIXTURE).c_str()));
  // Nested as deep as the XML parser cannot take: the depth check refuses it
  // before the parser runs (and says so in the log).
  std::string deep = "<stringtable><stringentry><english>";
  for (int i = 0; i < 100000; i++) deep += "<x>";
  // What the caller is told names the file and the problem, for the player.
  struct Case {
    const char* name;
    const char* text;  // null: the file does not exist
    const char* why;   // after the path
    const char* logged = "";  // a line the log holds besides
  } cases[] = {
      {"missing.xml", nullptr, " is missing"},
      {"empty.xml", "", " is empty"},
      {"notxml.xml", "this is not XML at all {}", " is not valid XML ("},
      {"truncated.xml", "<stringtable><stringentry><english>Play</english>", " is not valid XML ("},
      {"wrongroot.xml", "<strings><stringentry><english>Play</english></stringentry></strings>",
       " holds no stringtable with a stringentry"},
      {"noentries.xml", "<stringtable><comment>none</comment></stringtable>", " holds no stringtable with a stringentry"},
      {"deep.xml", deep.c_str(), " is not valid XML (elements nested more than 64 levels deep)",
       "XML text not parsed: elements nested more than 64 levels deep\n"},
  };
  for (const Case& c : cases) {
    std::string path = c.text ? write(c.name, c.text) : dir + "/" + c.name;
    logCapture log;
    std::string why;
    EXPECT_FALSE(strLoadTable(path.c_str(), &why)) << c.name;
    EXPECT_EQ(why.rfind(path + c.why, 0), 0u) << c.name << ": " << why;
    EXPECT_TRUE(log.contains("strLoadTable: " + why)) << c.name << ": " << log.text();
    EXPECT_TRUE(log.contains(c.logged)) << c.name << ": " << log.text();
    EXPECT_EQ(g_stringTableNum, 7) << c.name;
    EXPECT_STREQ(strGet(1, 1), "Jouer") << c.name;
  }
}

TEST_F(StrTable, BadIdsGiveEmptyTextAndAreLoggedOnce) {
  logCapture log;
  EXPECT_STREQ(strGet(5), "");  // nothing loaded yet
  ASSERT_TRUE(strLoadTable(write("strings.xml", FIXTURE).c_str()));
  log.clear();
  for (int i = 0; i < 3; i++) {
    EXPECT_STREQ(strGet(7), "");
    EXPECT_STREQ(strGet(-1, 2), "");
    EXPECT_STREQ(strGet(1000000), "");
  }
  const std::string& text = log.text();
  EXPECT_EQ(countOf(text, "no text 7 "), 1) << text;
  EXPECT_EQ(countOf(text, "no text -1 "), 1) << text;
  EXPECT_EQ(countOf(text, "no text 1000000 "), 1) << text;
  EXPECT_STREQ(strGet(6), "caf\xc3\xa9");
}

TEST_F(StrTable, TablesBuiltInCodeAreNotFreedHere) {
  static const char* texts[] = {"", "one", "two"};
  strSetTable(0, texts, 3);
  EXPECT_STREQ(strGet(2), "two");
  EXPECT_STREQ(strGet(3), "");
  // Languages without a table answer "" rather than reading a null table.
  EXPECT_STREQ(strGet(1, 4), "");
  strUnSetup();  // must not free the static array
  EXPECT_EQ(g_stringTableNum, 0);
}

// Stands in for a font that has glyphs for ASCII only.
struct asciiFont {
  bool ValidateText(const char* text) {
    for (const char* p = text; *p; p++) {
      if ((unsigned char)*p >= 0x80) return false;
    }
    return true;
  }
};

TEST_F(StrTable, FontCheckReportsEveryTextTheFontCannotDraw) {
  ASSERT_TRUE(strLoadTable(write("strings.xml", FIXTURE).c_str()));
  asciiFont font;
  logCapture log;
  EXPECT_FALSE(strCheckFont(&font));
  EXPECT_TRUE(log.contains("Checking english\n") && log.contains("Checking japanese\n")) << log.text();
  // Entry 6 is non-ASCII in every language (ten of them fall back to English).
  EXPECT_EQ(countOf(log.text(), "Invalid string found at index "), LANGUAGE_NUM) << log.text();
  EXPECT_EQ(countOf(log.text(), "Invalid string found at index 6\n"), LANGUAGE_NUM);

  static const char* texts[] = {"", "ok"};
  strSetTable(0, texts, 2);
  for (int lang = 1; lang < LANGUAGE_NUM; lang++) strSetTable(lang, texts, 2);
  EXPECT_TRUE(strCheckFont(&font));
}

TEST(StrSubstitute, ReplacesLeftToRightWithoutRescanning) {
  struct Case {
    const char *text, *search, *replacement, *expected;
  } cases[] = {
      {"aaa", "a", "ab", "ababab"},
      {"xx", "x", "xx", "xxxx"},
      {"abcabc", "bc", "", "aa"},
      {"A\\nB\\n", "\\n", "\n", "A\nB\n"},
      {"aaaa", "aa", "b", "bb"},
      {"abc", "", "x", "abc"},  // an empty search must not loop
      {"abc", "zz", "x", "abc"},
      {"", "a", "b", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(strSubstitute(c.text, c.search, c.replacement), c.expected) << c.text << " / " << c.search;
  }
}

TEST(StrToUpper, TouchesAsciiLettersOnly) {
  char text[] = "caf\xc3\xa9 menu 9z\xe3\x81\x82";
  strToUpper(text);
  EXPECT_STREQ(text, "CAF\xc3\xa9 MENU 9Z\xe3\x81\x82");
}

TEST(StrFormat, OnlyMatchingFormatsAreUsedAsFormats) {
  struct Case {
    const char *format, *conversions;
    bool ok;
  } cases[] = {
      {"%d coins", "d", true},
      {"%s and %s", "ss", true},
      {"100%% of %i", "d", true},
      {"%-5.2f%c", "fc", true},
      {"%u %x", "uu", true},
      {"no values", "", true},
      {"%d", "", false},  // more conversions than values
      {"%d %d", "d", false},
      {"%s", "d", false},  // wrong type
      {"%n", "d", false},  // writes through a pointer
      {"%ld", "d", false},
      {"%*d", "dd", false},
      {"%1$d", "d", false},
      {"trailing %", "", false},
      {"no values", "d", false},  // fewer conversions than values
  };
  for (const Case& c : cases) EXPECT_EQ(strCheckFormat(c.format, c.conversions), c.ok) << c.format;

  EXPECT_STREQ(strFormat("%s has %d", "sd", "Bo", 3), "Bo has 3");
  logCapture log;
  EXPECT_STREQ(strFormat("%s%s%n", "d", 3), "%s%s%n");
  EXPECT_TRUE(log.contains("%s%s%n")) << log.text();
}

}  // namespace
