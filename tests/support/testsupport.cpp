/*
 * Shared test helpers: a log capture that routes engine debug output into one process-wide string,
 * and folder and file utilities built on std::filesystem and fstreams. Paths under the source and
 * build trees are joined from compile-time macros. guardedBytes places data flush against a page
 * mapped with no access.
 */
#include "testsupport.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "base/debug.h"

// One buffer serves every logCapture: constructing one clears it, and destroying one stops the
// capture for all the others.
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

guardedBytes::guardedBytes(const std::string& bytes) : size_(bytes.size()) {
  const size_t page = (size_t)sysconf(_SC_PAGESIZE);
  const size_t dataPages = (bytes.size() + page - 1) / page + 1;
  // There is one page of slack before the data and one guard page after it. With 4096-byte pages
  // and 5000 bytes, dataPages is 3, the map is 16384 bytes, the guard starts at offset 12288 and
  // data_ at 7288. Empty input puts data_ at the guard itself.
  mapSize_ = (dataPages + 1) * page;
  void* map = mmap(nullptr, mapSize_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (map == MAP_FAILED) {
    ADD_FAILURE() << "mmap of " << mapSize_ << " bytes failed";
    map_ = nullptr;
    // On failure data() still points at a real byte, size() is 0 and the destructor unmaps
    // nothing.
    static char none[1];
    data_ = none;
    size_ = 0;
    return;
  }
  map_ = static_cast<char*>(map);
  char* guard = map_ + dataPages * page;
  if (mprotect(guard, page, PROT_NONE) != 0) ADD_FAILURE() << "mprotect of the guard page failed";
  data_ = guard - bytes.size();
  memcpy(data_, bytes.data(), bytes.size());
}

void guardedBytes::forbid(size_t from, size_t to) {
  const uintptr_t page = (uintptr_t)sysconf(_SC_PAGESIZE);
  // Only whole pages can be protected, so from is rounded up and the end rounded down to page
  // boundaries, with to capped at size(). In the example above, forbid(0, 5000) covers offsets
  // 8192 to 12288 only.
  const uintptr_t first = ((uintptr_t)data_ + from + page - 1) / page * page;
  const uintptr_t end = ((uintptr_t)data_ + std::min(to, size_)) / page * page;
  if (map_ && end > first && mprotect(reinterpret_cast<void*>(first), end - first, PROT_NONE) != 0)
    ADD_FAILURE() << "mprotect of the forbidden bytes failed";
}

guardedBytes::~guardedBytes() {
  if (map_) munmap(map_, mapSize_);
}
