#include "testsupport.h"

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/debug.h"

static std::string s_captured;
static void captureOutput(const char* text) { s_captured += text; }

logCapture::logCapture() {
  s_captured.clear();
  engineSetDebugOutput(captureOutput);
}
logCapture::~logCapture() { engineSetDebugOutput(nullptr); }
const std::string& logCapture::text() const { return s_captured; }
bool logCapture::contains(const std::string& needle) const { return s_captured.find(needle) != std::string::npos; }
void logCapture::clear() { s_captured.clear(); }

std::string testMakeTempDir(const std::string& name) {
  std::string path = "tmp_" + name;
  testResetDir(path);
  return path;
}

bool testResetDir(const std::string& path) {
  std::error_code error;
  std::filesystem::remove_all(path, error);
  if (error) return false;
  return std::filesystem::create_directories(path, error) && !error;
}

bool testCopyTree(const std::string& from, const std::string& to) {
  std::error_code error;
  std::filesystem::copy(from, to, std::filesystem::copy_options::recursive, error);
  return !error;
}

bool testWriteFile(const std::string& path, const std::string& data) {
  std::ofstream out(path, std::ios::binary);
  out << data;
  return (bool)out;
}

bool testReadFile(const std::string& path, std::string* data) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream ss;
  ss << in.rdbuf();
  *data = ss.str();
  return true;
}

std::string testSourcePath(const std::string& relative) { return std::string(KELVO_SOURCE_DIR) + "/" + relative; }
std::string testBinaryPath(const std::string& relative) { return std::string(KELVO_BINARY_DIR) + "/" + relative; }
