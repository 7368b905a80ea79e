// XML additions: loading through the file layer, line-end folding and the
// attribute forms the settings file and the keyed saves depend on.
#include "util/xml_util.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "file/archive.h"
#include "file/file.h"
#include "testsupport.h"

namespace {

std::string printed(const TiXmlDocument& doc) {
  TiXmlPrinter printer;
  doc.Accept(&printer);
  return printer.Str();
}

bool parseText(TiXmlDocument* doc, std::string text) {
  text.push_back('\0');
  return xmlLoadFromMemory(doc, &text[0], (int)text.size());
}

// ---------------------------------------------------------------------------
// Documents
// ---------------------------------------------------------------------------

TEST(XmlLoadFromMemory, LineEndsFoldToTheSameDocument) {
  const char* lf = "<a x=\"1\">\n<b t=\"one\ntwo\">text</b>\n<c/>\n</a>\n";
  const char* crlf = "<a x=\"1\">\r\n<b t=\"one\r\ntwo\">text</b>\r\n<c/>\r\n</a>\r\n";
  const char* cr = "<a x=\"1\">\r<b t=\"one\rtwo\">text</b>\r<c/>\r</a>\r";
  TiXmlDocument expected;
  ASSERT_TRUE(parseText(&expected, lf));
  ASSERT_FALSE(expected.Error()) << expected.ErrorDesc();
  for (const char* text : {crlf, cr}) {
    TiXmlDocument doc;
    EXPECT_TRUE(parseText(&doc, text));
    EXPECT_FALSE(doc.Error()) << doc.ErrorDesc();
    EXPECT_EQ(printed(doc), printed(expected));
    EXPECT_STREQ(doc.RootElement()->FirstChildElement("b")->Attribute("t"), "one\ntwo");
  }
}

TEST(XmlLoadFromMemory, ErrorPositionsCountFoldedLinesOnce) {
  // The end tag that does not match the unclosed <b> is on row 4 whatever the line ends.
  for (const char* eol : {"\n", "\r\n", "\r"}) {
    std::string text = std::string("<a>") + eol + "<ok/>" + eol + "<b>" + eol + "</a>";
    TiXmlDocument doc;
    EXPECT_TRUE(parseText(&doc, text));  // a malformed document is not a failed load
    EXPECT_TRUE(doc.Error());
    EXPECT_EQ(doc.ErrorRow(), 4) << "line end " << (int)eol[0] << " " << doc.ErrorDesc();
  }
}

TEST(XmlLoadFromMemory, EmptyAndUnterminatedBuffers) {
  TiXmlDocument doc;
  char empty[1] = {0};
  EXPECT_FALSE(xmlLoadFromMemory(&doc, empty, 0));
  EXPECT_EQ(doc.ErrorId(), TiXmlBase::TIXML_ERROR_DOCUMENT_EMPTY);
  EXPECT_STREQ(doc.ErrorDesc(), "Error document empty.");

  // Text after an embedded zero byte is ignored.
  std::string withZero("<a/>\0<b/>", 10);
  EXPECT_TRUE(xmlLoadFromMemory(&doc, &withZero[0], (int)withZero.size()));
  EXPECT_FALSE(doc.Error());
  EXPECT_EQ(printed(doc), "<a />\n");

  // No terminator within the length: parsed without writing past the buffer.
  std::vector<char> exact = {'<', 'z', '/', '>'};
  EXPECT_TRUE(xmlLoadFromMemory(&doc, exact.data(), (int)exact.size()));
  ASSERT_NE(doc.RootElement(), nullptr);
  EXPECT_STREQ(doc.RootElement()->Value(), "z");
}

TEST(XmlLoadFromMemory, ReloadReplacesTheEarlierDocument) {
  TiXmlDocument doc;
  ASSERT_TRUE(parseText(&doc, "<first/>"));
  ASSERT_TRUE(parseText(&doc, "<second/>"));
  EXPECT_EQ(printed(doc), "<second />\n");
}

class XmlLoadFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fileInit(nullptr));
    fileSetup();
  }
  void TearDown() override {
    if (!archive_.empty()) fileRemoveSearchPath(archive_.c_str());
    fileUnSetup();
  }
  std::string archive_;
};

TEST_F(XmlLoadFileTest, ReadsFromTheArchiveAndFromDisk) {
  std::string dir = testMakeTempDir("xmlload");
  std::string bytes, error;
  ASSERT_TRUE(archiveBuild({{"assets/packed.xml", "<packed\r\n value=\"1\"/>"}}, &bytes, &error)) << error;
  archive_ = dir + "/data.dat";
  ASSERT_TRUE(testWriteFile(archive_, bytes));
  ASSERT_TRUE(fileAddSearchPath(archive_.c_str()));
  ASSERT_TRUE(testWriteFile(dir + "/loose.xml", "<loose/>"));

  struct Case {
    std::string path;
    const char* root;
  } cases[] = {{"assets/packed.xml", "packed"}, {dir + "/loose.xml", "loose"}};
  for (const Case& c : cases) {
    TiXmlDocument doc;
    EXPECT_TRUE(xmlLoadFile(&doc, c.path.c_str())) << c.path;
    EXPECT_EQ(doc.ValueStr(), c.path);
    ASSERT_NE(doc.RootElement(), nullptr) << c.path;
    EXPECT_STREQ(doc.RootElement()->Value(), c.root);
  }

  // The form without a name loads the document's own value.
  TiXmlDocument named("assets/packed.xml");
  EXPECT_TRUE(xmlLoadFile(&named));
  EXPECT_NE(named.FirstChildElement("packed"), nullptr);
}

TEST_F(XmlLoadFileTest, MissingEmptyOrTooLargeFilesFailWithOpeningError) {
  std::string dir = testMakeTempDir("xmlmissing");
  ASSERT_TRUE(testWriteFile(dir + "/empty.xml", ""));
  ASSERT_TRUE(testWriteFile(dir + "/large.xml", "<large/>" + std::string(100, ' ')));
  const struct {
    std::string path;
    std::string why;
  } cases[] = {{dir + "/empty.xml", dir + "/empty.xml is empty"},
               {dir + "/absent.xml", dir + "/absent.xml is missing"},
               {dir + "/large.xml", dir + "/large.xml is 108 bytes, more than the 100 a file of its kind may hold"}};
  for (const auto& c : cases) {
    logCapture quiet;
    TiXmlDocument doc;
    EXPECT_FALSE(xmlLoadFile(&doc, c.path.c_str(), TIXML_DEFAULT_ENCODING, 100)) << c.path;
    EXPECT_EQ(doc.ErrorId(), TiXmlBase::TIXML_ERROR_OPENING_FILE);
    EXPECT_STREQ(doc.ErrorDesc(), "Failed to open file");
    EXPECT_EQ(fileGetLastError(), c.why);
  }
  // Every handle went back to the pool.
  for (int i = 0; i < FILE_MAX_HANDLES; i++) ASSERT_NE(fileAllocHandle(), nullptr);
}

// ---------------------------------------------------------------------------
// Nesting
// ---------------------------------------------------------------------------

// The deepest element nesting of what TinyXML made of a text.
int parsedDepth(const TiXmlNode* node) {
  int deepest = 0;
  for (const TiXmlNode* child = node->FirstChild(); child; child = child->NextSibling())
    deepest = std::max(deepest, parsedDepth(child) + (child->ToElement() ? 1 : 0));
  return deepest;
}

std::string repeated(const std::string& piece, int times) {
  std::string text;
  for (int i = 0; i < times; i++) text += piece;
  return text;
}

// Only what TinyXML reads as an element counts, and everything it reads as an
// element does: a tag inside a comment, CDATA, a declaration or an attribute
// value is none, and where TinyXML reads a piece otherwise than XML would (a
// piece in "<!" or "<?xml" ends at its first '>', quotes or not) the count
// follows TinyXML, which is what goes deeper on the stack. Each text is also
// given to TinyXML (shallow enough for it) to see what it makes of it.
TEST(XmlNesting, CountsWhatTheParserReadsAsElements) {
  struct Case {
    const char* name;
    std::string text;
    int depth;
    TiXmlEncoding encoding;
  } cases[] = {
      {"empty", "", 0, TIXML_DEFAULT_ENCODING},
      {"self-closing tags", "<a><b/><c /><d x=\"1\"/></a>", 2, TIXML_DEFAULT_ENCODING},
      {"siblings do not add up", "<a><b><c/></b><b><c/></b></a>", 3, TIXML_DEFAULT_ENCODING},
      {"tags inside attribute values", "<a x=\"<b><c>\" y='>' z=\"/>\"><d/></a>", 2, TIXML_DEFAULT_ENCODING},
      {"one quote inside the other", "<a x=\"'<b>\" y='\"<c>'><d/></a>", 2, TIXML_DEFAULT_ENCODING},
      {"entities", "<a x=\"&lt;b&gt;\">&lt;c&gt;&#x3c;d&#62;<e/></a>", 2, TIXML_DEFAULT_ENCODING},
      {"a comment", "<a><!-- <b><c> -> <d> --><e/></a>", 2, TIXML_DEFAULT_ENCODING},
      {"a comment that seems to end at once", "<a><!--><b>--><c/></a>", 2, TIXML_DEFAULT_ENCODING},
      {"CDATA", "<a><![CDATA[<b><c>]] ]>]]><d/></a>", 2, TIXML_DEFAULT_ENCODING},
      {"a declaration", "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<a><b/></a>", 2, TIXML_DEFAULT_ENCODING},
      {"a document type and an instruction", "<!DOCTYPE a><?style x?><a><b/></a>", 2, TIXML_DEFAULT_ENCODING},
      {"text holding '>'", "<a>1 > 0<b>x</b>2 >= 1</a>", 2, TIXML_DEFAULT_ENCODING},
      {"end tags with blanks", "<a>\n <b> t </b >\n</a\t>", 2, TIXML_DEFAULT_ENCODING},
      {"a byte order mark and UTF-8 text", "\xef\xbb\xbf<a>caf\xc3\xa9<b x=\"\xc3\xa9\"/></a>", 2,
       TIXML_DEFAULT_ENCODING},
      // TinyXML's own readings.
      {"a piece in <! ends at its first '>'", "<a><!x '><b><c/></b>'></a>", 3, TIXML_DEFAULT_ENCODING},
      {"a declaration ends at its first '>'", "<?xml x=\"<a><b><c>\"?>", 2, TIXML_DEFAULT_ENCODING},
      {"a UTF-8 lead byte takes the quote after it", "<a x=\"\xe0\"><b><c>\"><d/></a>", 2, TIXML_ENCODING_UTF8},
      {"one byte at a time otherwise", "<a x=\"\xe0\"><b><c/></b></a>", 3, TIXML_ENCODING_LEGACY},
      // Where the parser stops at an error, it goes no deeper.
      {"an end tag that does not match", "<a><b></c><d><e><f>", 2, TIXML_DEFAULT_ENCODING},
      {"an attribute without a value", "<a x><b><c><d>", 1, TIXML_DEFAULT_ENCODING},
      {"text before the first element", "text<a><b>", 0, TIXML_DEFAULT_ENCODING},
      // Where it does not, it goes on to the end of the text.
      {"end tags missing", "<a><b><c>", 3, TIXML_DEFAULT_ENCODING},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(xmlNestingDepth(c.text.c_str(), c.encoding, 1000), c.depth);
    TiXmlDocument doc;
    doc.Parse(c.text.c_str(), nullptr, c.encoding);
    EXPECT_EQ(parsedDepth(&doc), c.depth) << doc.ErrorDesc();
  }
}

// A text nested as deep as the bound is read; one level more and it never
// reaches the parser (which at a hundred thousand levels overflows the stack):
// the document has no elements and an error that says why, and the log a line.
// The walk stops at the bound, so the refusal costs nothing however deep.
TEST(XmlNesting, ATextNestedPastTheBoundIsNeverParsed) {
  // Around each element some of what is not one.
  const std::string open = "<a x=\"<b>\"><!-- <c> --><![CDATA[<d>]]>", close = "</a>";
  const std::string atTheBound = repeated(open, XML_MAX_DEPTH) + repeated(close, XML_MAX_DEPTH);
  TiXmlDocument doc;
  xmlParseText(&doc, atTheBound.c_str());
  EXPECT_FALSE(doc.Error()) << doc.ErrorDesc();
  EXPECT_EQ(parsedDepth(&doc), XML_MAX_DEPTH);

  const std::string pastTheBound = repeated(open, XML_MAX_DEPTH + 1) + repeated(close, XML_MAX_DEPTH + 1);
  const std::string farPast = "<serialise>" + repeated("<x>", 100000);
  struct Case {
    const char* name;
    std::string text;
    bool fromMemory;
  } cases[] = {{"one level past", pastTheBound, false},
               {"100,000 levels", farPast, false},
               {"100,000 levels, loaded from memory", farPast, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testDeadline deadline(30);
    logCapture log;
    TiXmlDocument refused;
    if (c.fromMemory) {
      std::string buffer = c.text;
      EXPECT_TRUE(xmlLoadFromMemory(&refused, &buffer[0], (int)buffer.size()));
    } else {
      xmlParseText(&refused, c.text.c_str());
    }
    EXPECT_FALSE(deadline.passed());
    EXPECT_TRUE(refused.Error());
    EXPECT_EQ(refused.ErrorId(), TiXmlBase::TIXML_ERROR);
    EXPECT_STREQ(xmlErrorDesc(&refused), "elements nested more than 64 levels deep");
    EXPECT_EQ(xmlErrorText(&refused), "elements nested more than 64 levels deep");
    EXPECT_EQ(refused.FirstChild(), nullptr);
    EXPECT_EQ(log.text(), "XML text not parsed: elements nested more than 64 levels deep\n");
  }
  // The bound is passed as soon as it is: the count goes no further.
  EXPECT_EQ(xmlNestingDepth(farPast.c_str(), TIXML_DEFAULT_ENCODING, XML_MAX_DEPTH), XML_MAX_DEPTH + 1);
}

// The XML files the game ships nest a handful of levels, counted exactly.
TEST(XmlNesting, TheGamesOwnFilesAreWellWithinTheBound) {
  for (const char* file : {"data/strings/strings.xml", "data/store/store.xml"}) {
    SCOPED_TRACE(file);
    std::string text;
    ASSERT_TRUE(testReadFile(testSourcePath(file), &text));
    TiXmlDocument doc;
    xmlParseText(&doc, text.c_str());
    EXPECT_FALSE(doc.Error()) << xmlErrorText(&doc);
    EXPECT_EQ(xmlNestingDepth(text.c_str(), TIXML_DEFAULT_ENCODING, XML_MAX_DEPTH), parsedDepth(&doc));
    EXPECT_LE(parsedDepth(&doc), 4);
  }
}

// ---------------------------------------------------------------------------
// Attributes
// ---------------------------------------------------------------------------

TEST(XmlAttributes, BoolReadsTrueWhereverTrueOrTRUEAppears) {
  struct Case {
    const char* text;
    bool expected;
  } cases[] = {
      {"true", true}, {"TRUE", true}, {"untrue", true}, {"is TRUE?", true},
      {"True", false}, {"false", false}, {"1", false}, {"yes", false}, {"", false},
  };
  for (const Case& c : cases) {
    TiXmlElement element("e");
    element.SetAttribute("flag", c.text);
    bool value = !c.expected;
    EXPECT_EQ(xmlQueryBoolAttribute(&element, "flag", &value), TIXML_SUCCESS) << c.text;
    EXPECT_EQ(value, c.expected) << c.text;
    EXPECT_EQ(xmlGetBoolAttribute(&element, "flag"), c.expected) << c.text;
  }
}

TEST(XmlAttributes, FloatScansALeadingNumber) {
  struct Case {
    const char* text;
    int result;
    float expected;  // the untouched start value when nothing scans
  } cases[] = {
      {"1.5x", TIXML_SUCCESS, 1.5f},   {"0.500000", TIXML_SUCCESS, 0.5f}, {"  -2.25", TIXML_SUCCESS, -2.25f},
      {"7", TIXML_SUCCESS, 7.0f},      {"x1.5", TIXML_WRONG_TYPE, 42.0f}, {"", TIXML_WRONG_TYPE, 42.0f},
  };
  for (const Case& c : cases) {
    TiXmlElement element("e");
    element.SetAttribute("f", c.text);
    float value = 42.0f;
    EXPECT_EQ(xmlQueryFloatAttribute(&element, "f", &value), c.result) << c.text;
    EXPECT_FLOAT_EQ(value, c.expected) << c.text;
  }
}

TEST(XmlAttributes, MissingAttributesLeaveValuesAlone) {
  TiXmlElement element("e");
  bool flag = true;
  float number = 3.0f;
  EXPECT_EQ(xmlQueryBoolAttribute(&element, "flag", &flag), TIXML_NO_ATTRIBUTE);
  EXPECT_EQ(xmlQueryFloatAttribute(&element, "f", &number), TIXML_NO_ATTRIBUTE);
  EXPECT_TRUE(flag);
  EXPECT_EQ(number, 3.0f);
  EXPECT_FALSE(xmlGetBoolAttribute(&element, "flag"));
  EXPECT_EQ(xmlGetIntAttribute(&element, "width"), 0);
}

TEST(XmlAttributes, IntGetterFallsBackWhenTextDoesNotScan) {
  TiXmlElement element("settings");
  element.SetAttribute("width", "1280");
  element.SetAttribute("height", "tall");
  EXPECT_EQ(xmlGetIntAttribute(&element, "width"), 1280);
  EXPECT_EQ(xmlGetIntAttribute(&element, "height"), 0);
  EXPECT_EQ(xmlGetIntAttribute(&element, "height", -1), -1);
}

TEST(XmlAttributes, SettersWriteFixedTextsInPlace) {
  struct Case {
    float value;
    const char* text;
  } cases[] = {{0.5f, "0.500000"}, {-2.25f, "-2.250000"}, {1e-7f, "0.000000"}, {1280.0f, "1280.000000"}};
  for (const Case& c : cases) {
    TiXmlElement element("e");
    xmlSetFloatAttribute(&element, "f", c.value);
    EXPECT_STREQ(element.Attribute("f"), c.text);
  }

  TiXmlElement element("settings");
  element.SetAttribute("fullscreen", "maybe");
  xmlSetBoolAttribute(&element, "fullscreen", false);
  xmlSetBoolAttribute(&element, "vsync", true);
  xmlSetFloatAttribute(&element, "scale", 2.0f);
  xmlSetFloatAttribute(&element, "scale", 0.5f);
  TiXmlPrinter printer;
  element.Accept(&printer);
  // An existing attribute is rewritten where it stands, never duplicated.
  EXPECT_EQ(printer.Str(), "<settings fullscreen=\"false\" vsync=\"true\" scale=\"0.500000\" />\n");
}

}  // namespace
