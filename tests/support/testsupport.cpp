#include "testsupport.h"

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/debug.h"
#include "online/storage.h"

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

testReadOnlyFolder::testReadOnlyFolder(const std::string& path) : path_(std::filesystem::absolute(path).string()) {
  struct stat st;
  if (stat(path_.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    why_ = path_ + " is not a folder";
    return;
  }
  if (geteuid() != 0) {
    mode_ = st.st_mode & 07777;
    ready_ = chmod(path_.c_str(), 0555) == 0;
    if (!ready_) why_ = std::string("chmod: ") + strerror(errno);
    return;
  }
  // The mount must not reach the namespace the thread came from.
  if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
    why_ = std::string("no mount namespace of our own: ") + strerror(errno);
    return;
  }
  if (mount(path_.c_str(), path_.c_str(), nullptr, MS_BIND, nullptr) != 0) {
    why_ = std::string("bind mount: ") + strerror(errno);
    return;
  }
  mounted_ = true;
  ready_ = mount(nullptr, path_.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) == 0;
  if (!ready_) why_ = std::string("read-only remount: ") + strerror(errno);
}

testReadOnlyFolder::~testReadOnlyFolder() {
  if (mounted_) umount2(path_.c_str(), MNT_DETACH);
  if (mode_) chmod(path_.c_str(), mode_);
}

bool testFillDiskFor(const std::string& target, int saves) {
  const std::string first = localStorageTempPath(target.c_str());  // <target>.<pid>-<n>.tmp
  const size_t dash = first.rfind('-');
  if (dash == std::string::npos) return false;
  const long n = atol(first.c_str() + dash + 1);
  for (int i = 0; i < saves; ++i) {
    const std::string temp = first.substr(0, dash + 1) + std::to_string(n + i) + ".tmp";
    if (symlink("/dev/full", temp.c_str()) != 0) return false;
  }
  return true;
}
