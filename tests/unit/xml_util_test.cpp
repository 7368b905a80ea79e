// XML additions: loading through the file layer, line-end folding and the
// attribute forms the settings file and the keyed saves depend on.
#include "util/xml_util.h"

#include <gtest/gtest.h>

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

TEST_F(XmlLoadFileTest, MissingOrEmptyFilesFailWithOpeningError) {
  std::string dir = testMakeTempDir("xmlmissing");
  ASSERT_TRUE(testWriteFile(dir + "/empty.xml", ""));
  for (std::string path : {dir + "/empty.xml", dir + "/absent.xml"}) {
    logCapture quiet;
    TiXmlDocument doc;
    EXPECT_FALSE(xmlLoadFile(&doc, path.c_str())) << path;
    EXPECT_EQ(doc.ErrorId(), TiXmlBase::TIXML_ERROR_OPENING_FILE);
    EXPECT_STREQ(doc.ErrorDesc(), "Failed to open file");
  }
  // Every handle went back to the pool.
  for (int i = 0; i < FILE_MAX_HANDLES; i++) ASSERT_NE(fileAllocHandle(), nullptr);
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
