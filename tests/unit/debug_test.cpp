// Formatting ring, log output and the assertion report.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "base/debug.h"
#include "testsupport.h"

TEST(EngineFormat, RingOfEightBuffers) {
  const char* first = engineFormat("%d", 1);
  for (int i = 2; i <= 8; i++) EXPECT_NE(engineFormat("%d", i), first);
  const char* ninth = engineFormat("%s", "nine");
  EXPECT_EQ(ninth, first);
  EXPECT_STREQ(first, "nine");
}

TEST(EngineFormat, LongResultsAreCutTo2047) {
  std::string big(3000, 'x');
  const char* out = engineFormat("%s", big.c_str());
  EXPECT_EQ(std::string(out), big.substr(0, 2047));
}

TEST(EngineLog, WritesTheFormattedTextAndReturnsZero) {
  logCapture log;
  EXPECT_EQ(engineLog("value %d%%\n", 5), 0);
  EXPECT_EQ(log.text(), "value 5%\n");
}

// A line without its line end runs into the next one in the log ("...tex0Loading
// shader ..."). Every format the engine and the game log with is a whole line;
// "%s" alone hands on a line made elsewhere.
TEST(EngineLog, EveryLoggedFormatEndsItsLine) {
  std::vector<std::string> faults;
  int formats = 0;
  for (const char* root : {"engine/code", "code"}) {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(testSourcePath(root))) {
      const std::string path = entry.path().string();
      if (!entry.is_regular_file() || (entry.path().extension() != ".cpp" && entry.path().extension() != ".h")) continue;
      std::string text;
      ASSERT_TRUE(testReadFile(path, &text));
      for (size_t at = text.find("engineLog("); at != std::string::npos; at = text.find("engineLog(", at + 1)) {
        size_t p = at + strlen("engineLog(");
        std::string format;
        bool literal = false;
        // Adjacent literals join, as the compiler joins them.
        for (;;) {
          while (p < text.size() && isspace((unsigned char)text[p])) p++;
          if (p >= text.size() || text[p] != '"') break;
          literal = true;
          for (p++; p < text.size() && text[p] != '"'; p++) {
            if (text[p] == '\\') format += text[p++];
            format += text[p];
          }
          p++;
        }
        if (!literal) continue;  // a chosen text or the declaration itself
        formats++;
        const bool endsLine = format.size() >= 2 && format.compare(format.size() - 2, 2, "\\n") == 0;
        if (!endsLine && format != "%s") {
          faults.push_back(path.substr(path.find(root)) + ":" + std::to_string(std::count(text.begin(), text.begin() + (long)at, '\n') + 1) + " \"" + format + "\"");
        }
      }
    }
  }
  EXPECT_GT(formats, 200) << "the scan found the engine's and the game's log lines";
  for (const std::string& fault : faults) ADD_FAILURE() << "a log line without its line end: " << fault;
}

TEST(EngineLog, LogFileHeaderAndLines) {
  struct Case {
    int d, mo, y, h, mi;
    const char* expected;
  };
  const Case cases[] = {
      {3, 2, 2025, 9, 5, "Log created by Game on: 3/2/2025 at time 9:5\n\n"},
      {31, 12, 1999, 23, 59, "Log created by Game on: 31/12/1999 at time 23:59\n\n"},
  };
  for (const Case& c : cases) EXPECT_STREQ(engineMakeLogHeader("Game", c.d, c.mo, c.y, c.h, c.mi), c.expected);

  ASSERT_TRUE(engineOpenLogFile(fopen("debugtest.log", "w"), "Game"));
  engineLog("line one\n");
  engineCloseLogFile();
  std::string text;
  ASSERT_TRUE(testReadFile("debugtest.log", &text));
  int d = 0, mo = 0, y = 0, h = 0, mi = 0, used = 0;
  ASSERT_EQ(sscanf(text.c_str(), "Log created by Game on: %d/%d/%d at time %d:%d%n", &d, &mo, &y, &h, &mi, &used), 5)
      << text;
  EXPECT_EQ(text.substr(used), "\n\nline one\n");
  // The file's header is the one made for the time it was opened (the table
  // above holds the format; a value of zero, as at midnight, is just "0").
  EXPECT_EQ(text.substr(0, used) + "\n\n", engineMakeLogHeader("Game", d, mo, y, h, mi)) << text;
}

// Escapes a literal for the death-test matcher (POSIX extended regex).
static std::string escapeRegex(const std::string& text) {
  std::string out;
  for (char ch : text) {
    if (std::string("*+?()[]{}%\\.^$|").find(ch) != std::string::npos) out += '\\';
    out += ch;
  }
  return out;
}

// The report: asterisks, the expression, the message (a final line end added once, a
// percent sign printed as it is), the location, asterisks again.
TEST(EngineAssertDeath, ReportLayout) {
  const std::string stars(77, '*');
  struct Case {
    const char* message;
    std::string expectedMiddle;
  };
  const Case cases[] = {
      {"count was 5%d", "count was 5%d\n"},
      {"ends with newline\n", "ends with newline\n"},
      {nullptr, ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    std::string expected = stars + "\nASSERT FAILED: assert(a<b)\n" + c.expectedMiddle + "file.cpp:12 func\n" +
                           stars + "\n";
    EXPECT_DEATH(engineAssertFailed("a<b", c.message, "file.cpp", 12, "func"),
                 escapeRegex(expected));
  }
}
