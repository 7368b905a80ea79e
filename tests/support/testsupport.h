// Helpers shared by the tests: captured engine output, temporary folders and files.
#pragma once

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

// A folder made read-only for the calling thread and the threads it starts
// from now on, as a read-only disk would be: for root (whom permissions do not
// stop) by a read-only bind mount over it in a mount namespace of the thread's
// own; for other users by taking away its write permission. Undone when the
// guard goes. ready() is false, with the reason in why(), where neither works.
class testReadOnlyFolder {
 public:
  explicit testReadOnlyFolder(const std::string& path);
  ~testReadOnlyFolder();
  testReadOnlyFolder(const testReadOnlyFolder&) = delete;
  testReadOnlyFolder& operator=(const testReadOnlyFolder&) = delete;
  bool ready() const { return ready_; }
  const std::string& why() const { return why_; }

 private:
  std::string path_;
  bool ready_ = false, mounted_ = false;
  unsigned mode_ = 0;
  std::string why_;
};

// The next saves of target (a path as the storage writer sees it: absolute)
// find the disk full: the temporary files they will be written to, named
// ahead, are made links to /dev/full, which refuses every write with ENOSPC.
// Covers the next `saves` temporary files of this process. False when a link
// could not be made.
bool testFillDiskFor(const std::string& target, int saves = 8);
