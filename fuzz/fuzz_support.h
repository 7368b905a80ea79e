// Helpers shared by the fuzz targets that feed their input to a reader through a
// file: every process gets a folder of its own under the system's temporary
// folder (removed again at exit), so parallel jobs never read each other's
// files, and the targets that read paths relative to the working directory
// (settings, saves, assets) run inside it for each input (libFuzzer itself
// keeps reading and writing corpus paths relative to where it was started).
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace fuzzSupport {

inline void removeTree(const std::string& path) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return;
  if (S_ISDIR(st.st_mode)) {
    if (DIR* dir = opendir(path.c_str())) {
      while (dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") removeTree(path + "/" + name);
      }
      closedir(dir);
    }
    rmdir(path.c_str());
  } else {
    unlink(path.c_str());
  }
}

inline std::string& tempDirPath() {
  static std::string path;
  return path;
}

inline void removeTempDir() {
  if (!tempDirPath().empty()) removeTree(tempDirPath());
}

// The process's own folder, made on first use.
inline const std::string& tempDir() {
  std::string& path = tempDirPath();
  if (path.empty()) {
    const char* base = getenv("TMPDIR");
    std::string pattern = std::string(base && base[0] ? base : "/tmp") + "/kelvo_fuzz_XXXXXX";
    if (!mkdtemp(&pattern[0])) abort();
    path = pattern;
    atexit(removeTempDir);
  }
  return path;
}

// While alive, the working directory is the process's own folder.
class inTempDir {
 public:
  inTempDir() : previous_(open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    if (previous_ < 0 || chdir(tempDir().c_str()) != 0) abort();
  }
  ~inTempDir() {
    if (fchdir(previous_) != 0) abort();
    close(previous_);
  }
  inTempDir(const inTempDir&) = delete;
  inTempDir& operator=(const inTempDir&) = delete;

 private:
  int previous_;
};

// Makes every folder of a relative path below the working directory.
inline void makeParents(const std::string& relative) {
  for (size_t at = relative.find('/'); at != std::string::npos; at = relative.find('/', at + 1)) {
    mkdir(relative.substr(0, at).c_str(), 0755);
  }
}

inline bool writeFile(const std::string& path, const void* data, size_t size) {
  FILE* fp = fopen(path.c_str(), "wb");
  if (!fp) return false;
  const bool ok = size == 0 || fwrite(data, 1, size, fp) == size;
  return fclose(fp) == 0 && ok;
}

inline void check(bool ok) {
  if (!ok) abort();
}

}  // namespace fuzzSupport
