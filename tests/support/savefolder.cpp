/*
 * Puts save folders into failure states for tests and reads back what the game saved. A
 * mutex-guarded set of resolved file names is consulted by a replacement fsync, which fails with
 * ENOSPC for those names and passes every other descriptor to the kernel. Two guards change the
 * calling thread's view of the file system and undo it when destroyed: one makes a folder
 * read-only, the other switches its file-system ids. Saves are encoded and decoded by running the
 * project's save tool as a child process, and values are read from the decoded XML with TinyXML.
 */
#include "savefolder.h"

#include <pwd.h>
#include <sched.h>
#include <sys/fsuid.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <set>
#include <sstream>

#include <tinyxml.h>

#include "childproc.h"
#include "online/storage.h"
#include "testsupport.h"

namespace {

// The names whose files find the disk full, as the system names an open file.
std::mutex& fullDiskLock() {
  static std::mutex lock;
  return lock;
}
std::set<std::string>& fullDiskNames() {
  static std::set<std::string> names;
  return names;
}

// The file open on fd is one of them.
bool fullDiskFor(int fd) {
  char link[64];
  snprintf(link, sizeof(link), "/proc/self/fd/%d", fd);
  char name[4096];
  // readlink writes no terminating NUL, so the name is taken by the returned length. A failed
  // lookup counts as not full.
  const ssize_t length = readlink(link, name, sizeof(name) - 1);
  if (length <= 0) return false;
  std::lock_guard<std::mutex> hold(fullDiskLock());
  return fullDiskNames().count(std::string(name, (size_t)length)) != 0;
}

}  // namespace

extern "C" int fsync(int fd) {
  if (fullDiskFor(fd)) {
    errno = ENOSPC;
    return -1;
  }
  // The raw system call reaches the kernel directly, so this definition is not entered again.
  return (int)syscall(SYS_fsync, fd);
}

void testFillDiskAt(const std::string& path) {
  // The folder as the system names it (links resolved, "." and ".." gone).
  const std::string name = std::filesystem::weakly_canonical(std::filesystem::absolute(path)).string();
  std::lock_guard<std::mutex> hold(fullDiskLock());
  fullDiskNames().insert(name);
}

void testDiskHasRoomAgain() {
  std::lock_guard<std::mutex> hold(fullDiskLock());
  fullDiskNames().clear();
}

bool testFillDiskFor(const std::string& target, int saves) {
  const std::string first = localStorageTempPath(target.c_str());  // <target>.<pid>-<n>.tmp
  const size_t dash = first.rfind('-');
  if (dash == std::string::npos) return false;
  // atol stops at the ".tmp" that follows. For example, "/s/a.sav.77-4.tmp" gives 4, and with
  // saves 8 the names ending -4.tmp through -11.tmp are filled. With saves <= 0 none are filled,
  // and the answer is still true.
  const long n = atol(first.c_str() + dash + 1);
  for (int i = 0; i < saves; ++i) testFillDiskAt(first.substr(0, dash + 1) + std::to_string(n + i) + ".tmp");
  return true;
}

testReadOnlyFolder::testReadOnlyFolder(const std::string& path) : path_(std::filesystem::absolute(path).string()) {
  struct stat st;
  if (stat(path_.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    why_ = path_ + " is not a folder";
    return;
  }
  if (geteuid() != 0) {
    // The permission bits, setuid, setgid and sticky included, are kept for the destructor. 0555
    // removes write for everyone and leaves read and search.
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
  // Binding the folder onto itself gives it a mount of its own. The read-only flag comes from the
  // remount, because a first bind mount does not take it.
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

std::string testEncodedSave(const std::string& text) {
  namespace fs = std::filesystem;
  const std::string in = fs::absolute("made_save.xml").string(), out = fs::absolute("made_save.sav").string();
  if (!testWriteFile(in, text)) return "";
  std::error_code ec;
  // The old output goes first, so a file left by an earlier call cannot be read back as this
  // call's result.
  fs::remove(out, ec);
  pid_t tool = childStart({testBinaryPath("tools/kelvo-save"), "encode", in, out});
  std::string bytes;
  if (tool <= 0 || childWait(tool, 60) != 0 || !testReadFile(out, &bytes)) return "";
  return bytes;
}

std::string testDecodedSave(const std::string& path) {
  const std::string out = std::filesystem::absolute("decoded_save.txt").string();
  childOptions options;
  options.outputFile = out;
  // With leak detection off, a leak report from a sanitizer build cannot turn a good run of the
  // tool into a failing exit status.
  options.env.push_back({"ASAN_OPTIONS", "detect_leaks=0"});
  pid_t tool = childStart({testBinaryPath("tools/kelvo-save"), "decode", path}, options);
  std::string text;
  if (tool <= 0 || childWait(tool, 60) != 0 || !testReadFile(out, &text)) return "";
  return text;
}

std::string testNewestSave(const std::string& saveFolder) {
  std::string slot;
  if (!testReadFile(saveFolder + "/vedevIzaro.slot", &slot) || slot.empty()) return "";
  // The slot file is read with atoi: "3" names vedevIzaro18_3.sav, and text that is not a number
  // gives slot 0.
  return testDecodedSave(saveFolder + "/vedevIzaro18_" + std::to_string(std::atoi(slot.c_str())) + ".sav");
}

std::string testSavedValue(const std::string& text, int profile, const std::string& key, int index) {
  TiXmlDocument doc;
  doc.Parse(text.c_str());
  const TiXmlElement* element = doc.RootElement();
  // With profile 2, the first profile child is taken, then two following siblings. Fewer profiles,
  // or text with no root, give "".
  if (profile >= 0 && element) {
    element = element->FirstChildElement("profile");
    for (int i = 0; i < profile && element; ++i) element = element->NextSiblingElement("profile");
  }
  if (!element) return "";
  if (index < 0) {
    const char* value = element->Attribute(key.c_str());
    return value ? value : "";
  }
  const TiXmlElement* array = element->FirstChildElement(key.c_str());
  const char* values = array ? array->Attribute("array_ints") : nullptr;
  // A missing array or attribute reads as no tokens. The loop reads index + 1 tokens and keeps the
  // last, so "5 7 9" with index 1 gives "7"; too few tokens give "".
  std::istringstream tokens(values ? values : "");
  std::string token;
  for (int i = 0; i <= index; ++i)
    if (!(tokens >> token)) return "";
  return token;
}

bool testOrdinaryUser(uid_t* uid, gid_t* gid, std::string* why) {
  if (geteuid() != 0) {
    *uid = geteuid();
    *gid = getegid();
    return true;
  }
  if (const passwd* nobody = getpwnam("nobody")) {
    if (nobody->pw_uid != 0) {
      *uid = nobody->pw_uid;
      *gid = nobody->pw_gid;
      return true;
    }
  }
  bool found = false;
  // setpwent rewinds the user database so the scan starts at its first entry. (uid_t)-1 is
  // excluded because the id-setting calls read it as "no change".
  setpwent();
  while (const passwd* each = getpwent()) {
    if (each->pw_uid >= 1000 && each->pw_uid != (uid_t)-1) {
      *uid = each->pw_uid;
      *gid = each->pw_gid;
      found = true;
      break;
    }
  }
  endpwent();
  if (!found) *why = "no user other than root on this system";
  return found;
}

testActAsUser::testActAsUser() {
  uid_t uid = 0;
  gid_t gid = 0;
  if (!testOrdinaryUser(&uid, &gid, &why_)) return;
  if (geteuid() != 0) {
    ready_ = true;  // permissions stop this user already
    return;
  }
  // Each call answers the value before it; an id of -1 is refused and only asks.
  uid_ = (uid_t)setfsuid((uid_t)-1);
  gid_ = (gid_t)setfsgid((gid_t)-1);
  setfsgid(gid);
  setfsuid(uid);
  switched_ = true;
  // A refused change leaves the old id in place, so the ids read back differ from those asked for.
  ready_ = (uid_t)setfsuid((uid_t)-1) == uid && (gid_t)setfsgid((gid_t)-1) == gid;
  if (!ready_) why_ = "the switch to user " + std::to_string(uid) + " was refused";
}

testActAsUser::~testActAsUser() {
  if (!switched_) return;
  setfsuid(uid_);
  setfsgid(gid_);
}

testSharedTempDir::testSharedTempDir(const std::string& name) {
  std::string pattern = (std::filesystem::temp_directory_path() / ("kelvo-" + name + "-XXXXXX")).string();
  // mkdtemp fills the X's in place, which is why the string's own buffer is passed. On failure
  // path_ stays empty and the destructor does nothing.
  if (!mkdtemp(&pattern[0])) return;
  chmod(pattern.c_str(), 0755);  // mkdtemp's own folder is the owner's alone
  path_ = pattern;
}

testSharedTempDir::~testSharedTempDir() {
  if (path_.empty()) return;
  // Owner permissions come back first so remove_all can enter folders a test made unreadable.
  // Removal errors are ignored.
  testRestorePermissions(path_);
  std::error_code error;
  std::filesystem::remove_all(path_, error);
}

void testRestorePermissions(const std::string& path) {
  namespace fs = std::filesystem;
  std::error_code error;
  const fs::file_status status = fs::symlink_status(path, error);
  // symlink_status does not follow links and a link is skipped, so nothing outside path is changed
  // through one.
  if (error || fs::is_symlink(status)) return;
  // Bits are added, not set, and a folder gets them before it is listed, since listing needs read
  // and search.
  fs::permissions(path, fs::perms::owner_all, fs::perm_options::add, error);
  if (!fs::is_directory(status)) return;
  for (const auto& entry : fs::directory_iterator(path, error)) testRestorePermissions(entry.path().string());
}
