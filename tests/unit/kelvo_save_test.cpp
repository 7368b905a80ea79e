// The kelvo-save tool: a text encoded and decoded again comes back in the game's
// own printing, files it writes are those the game writes, and bad input is
// refused with a non-zero exit.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "online/storage.h"
#include "testsupport.h"
#include "util/serialise.h"

namespace {

std::string toolPath() { return testBinaryPath("tools/kelvo-save"); }

int runTool(const std::string& args) {
  std::string cmd = "'" + toolPath() + "' " + args + " >tool_out.txt 2>tool_err.txt";
  int status = system(cmd.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class KelvoSaveTool : public ::testing::Test {
 protected:
  void SetUp() override {
    struct stat st;
    // The tool is a separate target; a test build alone may not have made it.
    if (stat(toolPath().c_str(), &st) != 0) GTEST_SKIP() << "kelvo-save not built";
    dir = testMakeTempDir("kelvo_save");
  }
  std::string dir;
};

TEST_F(KelvoSaveTool, EncodeDecodeRoundTrip) {
  const std::string canonical =
      "<serialise version=\"18\" name=\"a &amp; b\">\n"
      "    <profile hintTokens=\"3\">\n"
      "        <levelScore array_size=\"3\" array_ints=\"1 0 7 \" />\n"
      "    </profile>\n"
      "</serialise>\n";
  // The same document with other line ends and indentation.
  const std::string edited =
      "<serialise version=\"18\"   name=\"a &amp; b\">\r\n<profile hintTokens=\"3\">"
      "<levelScore array_size=\"3\" array_ints=\"1 0 7 \"/></profile></serialise>";
  ASSERT_TRUE(testWriteFile(dir + "/in.txt", edited));
  ASSERT_EQ(runTool("encode " + dir + "/in.txt " + dir + "/a.sav"), 0);
  ASSERT_EQ(runTool("decode " + dir + "/a.sav"), 0);
  std::string text;
  ASSERT_TRUE(testReadFile("tool_out.txt", &text));
  EXPECT_EQ(text, canonical);

  // The engine reads the file as a game save, checksum included.
  localStorageGetManager()->setup(4);
  serialiseBuffer* b = g_serialiseBufferPool.createBuffer(
      SERIALISE_FLAG_KEYS | SERIALISE_FLAG_CHECKSUM | SERIALISE_FLAG_COMPRESSED, 716800);
  ASSERT_TRUE(b->loadFromFile((dir + "/a.sav").c_str()));
  ASSERT_TRUE(b->begin(SERIALISE_ACTION_LOAD));
  int version = 0;
  EXPECT_TRUE(b->serialiseInt(&version, "version"));
  EXPECT_EQ(version, 18);
  b->end();
  g_serialiseBufferPool.freeBuffer(b);
  localStorageGetManager()->unSetup();

  // Encoding the decoded text gives the same file byte for byte.
  ASSERT_TRUE(testWriteFile(dir + "/back.txt", text));
  ASSERT_EQ(runTool("encode " + dir + "/back.txt " + dir + "/b.sav"), 0);
  std::string first, second;
  ASSERT_TRUE(testReadFile(dir + "/a.sav", &first));
  ASSERT_TRUE(testReadFile(dir + "/b.sav", &second));
  EXPECT_EQ(first, second);
}

TEST_F(KelvoSaveTool, BadInputIsRefused) {
  ASSERT_TRUE(testWriteFile(dir + "/plain.txt", "<serialise a=\"1\" />\n"));
  ASSERT_TRUE(testWriteFile(dir + "/other.txt", "<other />"));
  ASSERT_TRUE(testWriteFile(dir + "/broken.txt", "<serialise a=\"1\""));
  ASSERT_TRUE(testWriteFile(dir + "/two.txt", "<serialise /><serialise />"));
  ASSERT_TRUE(testWriteFile(dir + "/huge.txt", "<serialise a=\"" + std::string(716800, 'x') + "\" />"));
  const std::string cases[] = {
      "",
      "decode",
      "frobnicate " + dir + "/plain.txt",
      "decode " + dir + "/missing.sav",
      "decode " + dir + "/plain.txt",  // text, not a save: no checksum
      "encode " + dir + "/missing.txt " + dir + "/x.sav",
      "encode " + dir + "/other.txt " + dir + "/x.sav",
      "encode " + dir + "/broken.txt " + dir + "/x.sav",
      "encode " + dir + "/two.txt " + dir + "/x.sav",
      "encode " + dir + "/huge.txt " + dir + "/x.sav",
      "encode " + dir + "/plain.txt " + dir + "/no/such/dir/x.sav",
  };
  for (const std::string& args : cases) {
    EXPECT_NE(runTool(args), 0) << args;
    std::string err;
    ASSERT_TRUE(testReadFile("tool_err.txt", &err));
    EXPECT_FALSE(err.empty()) << args;
  }
  struct stat st;
  EXPECT_NE(stat((dir + "/x.sav").c_str(), &st), 0);
}

}  // namespace
