// Helpers shared by the tests: captured engine output, temporary folders and files.
#pragma once

#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

// Captures everything the engine logs while alive (and restores stderr output after).
class logCapture {
 public:
  logCapture();
  ~logCapture();
  const std::string& text() const;
  bool contains(const std::string& needle) const;
  void clear();
};

// A fresh empty directory under the test's working directory.
std::string testMakeTempDir(const std::string& name);
// Removes the path (never following links out of it) and makes it again, empty.
bool testResetDir(const std::string& path);
// A recursive copy of a folder.
bool testCopyTree(const std::string& from, const std::string& to);
bool testWriteFile(const std::string& path, const std::string& data);
bool testReadFile(const std::string& path, std::string* data);
std::string testSourcePath(const std::string& relative);
std::string testBinaryPath(const std::string& relative);

// Bytes whose last byte is the last readable byte before a page that may not be
// touched: a read one byte past them faults at once, even from a library the
// address sanitizer does not see into.
class guardedBytes {
 public:
  explicit guardedBytes(const std::string& bytes);
  ~guardedBytes();
  guardedBytes(const guardedBytes&) = delete;
  guardedBytes& operator=(const guardedBytes&) = delete;
  char* data() const { return data_; }
  size_t size() const { return size_; }
  // Makes the bytes from `from` to `to` unreadable too, as far as they fill
  // whole pages: a reader that should never come so far faults there.
  void forbid(size_t from, size_t to);

 private:
  char* map_ = nullptr;
  size_t mapSize_ = 0;
  char* data_ = nullptr;
  size_t size_ = 0;
};

// How long a wait for work that other threads do in real time (pictures
// decoding, saves writing) may take before it fails: far longer than a
// sanitizer build needs on a machine with every core busy, so that it only
// ever ends a run that is stuck. A headless run's frames take no real time, so
// no number of them bounds such work.
const double TEST_BACKGROUND_WAIT_SECONDS = 600.0;

// Ends the test process (SIGALRM) should it still be inside the scope that
// many seconds on: a call that must never wait, and does, fails its test
// instead of holding up the run.
class testHangGuard {
 public:
  explicit testHangGuard(unsigned seconds) { alarm(seconds); }
  ~testHangGuard() { alarm(0); }
  testHangGuard(const testHangGuard&) = delete;
  testHangGuard& operator=(const testHangGuard&) = delete;
};

// A point in wall-clock time that far from now.
class testDeadline {
 public:
  explicit testDeadline(double seconds = TEST_BACKGROUND_WAIT_SECONDS)
      : seconds_(seconds),
        end_(std::chrono::steady_clock::now() +
             std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(seconds))) {}
  bool passed() const { return std::chrono::steady_clock::now() > end_; }
  double seconds() const { return seconds_; }

 private:
  double seconds_;
  std::chrono::steady_clock::time_point end_;
};
