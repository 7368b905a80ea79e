// Every reader of XML text stops at the end of its text, whatever the text's
// last bytes are. TinyXML takes a UTF-8 lead byte as a whole character and steps
// over the bytes it announces; a character cut off by the end of the text (a file
// cut short, a hand-edited settings file, a damaged save) made it read past the
// terminating zero. Each text is placed right before a page that may not be read,
// so such a read faults every time rather than now and then.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "file/file.h"
#include "puzzle/app/kelvoStoreSettings.h"
#include "testsupport.h"
#include "util/serialise.h"
#include "util/str_util.h"
#include "util/xml_util.h"

namespace {

// The first bytes of a character of every length, cut at every point.
const char* const CUTS[] = {"\xC3", "\xE2", "\xE2\x82", "\xEE", "\xF0", "\xF0\x9F", "\xF0\x9F\x98", "\xEF\xBB"};

// Where a cut can fall: inside an attribute value, inside element text, inside
// a name, and after a whole document (which still reads).
struct cutPlace {
  const char* name;
  const char* before;
  bool documentStaysWhole;
};
const cutPlace PLACES[] = {
    {"attribute value", "=\"tr", false},
    {"element text", "=\"1\">caf", false},
    {"tag name", "=\"1\"><n", false},
    {"after the document", "=\"1\"/>", true},
};

// A reader of one kind of file, given its text (root element open, no closing
// bracket) cut short at the very end of its buffer.
struct xmlReader {
  const char* name;
  const char* root;  // the document up to the cut place, e.g. "<settings fullscreen"
  bool takesAWholeDocument;  // a save text also needs its checksum
  // Reads the guarded bytes (the text and its one terminating zero); returns
  // whether the reader took the document.
  std::function<bool(guardedBytes& bytes)> read;
};

std::vector<xmlReader> readers() {
  return {
      {"file layer buffer (config.txt, strings, store.xml)", "<settings fullscreen", true,
       [](guardedBytes& bytes) {
         TiXmlDocument doc;
         EXPECT_TRUE(xmlLoadFromMemory(&doc, bytes.data(), (int)bytes.size()));
         return !doc.Error() && doc.FirstChildElement("settings");
       }},
      {"text parse", "<stringtable lang", true,
       [](guardedBytes& bytes) {
         TiXmlDocument doc;
         xmlParseText(&doc, bytes.data());
         return !doc.Error() && doc.FirstChildElement("stringtable");
       }},
      {"store settings", "<store storeLinks", true,
       [](guardedBytes& bytes) { return kelvoParseStoreSettings(bytes.data(), "store.xml"); }},
      {"save text", "<serialise level", false,
       [](guardedBytes& bytes) {
         serialiseBuffer* buffer = g_serialiseBufferPool.createBuffer(
             SERIALISE_FLAG_KEYS | SERIALISE_FLAG_CHECKSUM | SERIALISE_FLAG_COMPRESSED, 4096);
         bool loaded = buffer->loadFromString(bytes.data());
         g_serialiseBufferPool.freeBuffer(buffer);
         return loaded;
       }},
  };
}

// TinyXML reads characters as UTF-8 once a byte order mark or a declaration
// says so (and as single bytes before).
const char* const PREAMBLES[] = {"", "<?xml version=\"1.0\"?>", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n",
                                 "\xEF\xBB\xBF"};

TEST(XmlTextEnd, ACharacterCutByTheEndIsNeverReadPastTheText) {
  logCapture quiet;
  for (const xmlReader& reader : readers()) {
    for (const char* preamble : PREAMBLES) {
      for (const cutPlace& place : PLACES) {
        for (const char* cut : CUTS) {
          std::string text = std::string(preamble) + reader.root + place.before + cut;
          guardedBytes bytes(text + '\0');
          bool taken = reader.read(bytes);
          SCOPED_TRACE(std::string(reader.name) + ", cut in the " + place.name + " after \"" + preamble + "\"");
          // A cut inside the document leaves it unreadable; one after it leaves
          // the document as it was.
          EXPECT_EQ(taken, place.documentStaysWhole && reader.takesAWholeDocument);
        }
      }
    }
  }
}

TEST(XmlTextEnd, AWholeCharacterAtTheEndIsKept) {
  // Only a cut character goes: text that ends in a whole one parses as it is.
  for (const char* whole : {"\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80"}) {
    std::string text = std::string("<?xml version=\"1.0\"?><a t=\"x\">caf") + whole + "</a>";
    guardedBytes bytes(text + '\0');
    TiXmlDocument doc;
    xmlParseText(&doc, bytes.data());
    ASSERT_FALSE(doc.Error()) << doc.ErrorDesc();
    EXPECT_EQ(std::string(doc.RootElement()->GetText()), std::string("caf") + whole);

    // A character cut in the last element's text of a document that is not closed.
    std::string open = std::string("<?xml version=\"1.0\"?><a>") + whole + std::string(whole, 1);
    guardedBytes cut(open + '\0');
    TiXmlDocument broken;
    EXPECT_TRUE(xmlLoadFromMemory(&broken, cut.data(), (int)cut.size()));
    EXPECT_TRUE(broken.Error());
  }
}

// The files read at start: a cut character at the end of the file is a damaged
// file, reported by name, and the defaults stay.
class XmlFileEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fileInit(nullptr));
    fileSetup();
    dir_ = testMakeTempDir("xmlend");
  }
  void TearDown() override { fileUnSetup(); }
  std::string dir_;
};

TEST_F(XmlFileEnd, DamagedFilesAreRefusedWithTheirName) {
  for (const char* cut : CUTS) {
    SCOPED_TRACE(testing::PrintToString(std::string(cut)));
    {
      ASSERT_TRUE(testWriteFile(engineGetConfigFileName(),
                                std::string("<?xml version=\"1.0\"?>\n<settings fullscreen=\"true\" width=\"1280\" height=\"7") + cut));
      logCapture log;
      g_engine.appManagesWindow = false;
      engineLoadConfig();
      EXPECT_FALSE(g_engine.configFullscreen);
      EXPECT_EQ(g_engine.configWidth, 0);
      EXPECT_TRUE(log.contains("Settings file config.txt is not valid XML")) << log.text();
      remove(engineGetConfigFileName());
    }
    {
      std::string path = dir_ + "/strings.xml";
      ASSERT_TRUE(testWriteFile(path, std::string("\xEF\xBB\xBF<stringtable><stringentry><en>caf") + cut));
      logCapture log;
      EXPECT_FALSE(strLoadTable(path.c_str()));
      EXPECT_TRUE(log.contains(path + " is not valid XML")) << log.text();
    }
  }
}

}  // namespace
