#include "file/file.h"

#include <fcntl.h>
#include <physfs.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>
#include <unordered_map>

#include "base/debug.h"
#include "engine/engine.h"
#include "file/archive.h"

// Obfuscation only: it keeps casual readers from browsing the archive, nothing more.
static const char FILE_ARCHIVE_KEY[FILE_ARCHIVE_KEY_LENGTH + 1] = "tavrik";

// What a mounted archive's directory says of each entry. PhysicsFS's ZIP reader
// checks neither the checksum (a flipped byte in a stored entry comes back as
// it is) nor whether the size a header claims can be true, and the whole size
// is allocated before a byte is read. So nothing of an archive is read that its
// directory, as read here, does not vouch for, and an entry is checked before
// the archive reader is asked for it.
struct fileArchiveEntryInfo {
  uint32_t crc = 0;
  uint64_t plainSize = 0;
  std::string impossibleSize;  // why the claimed size cannot be true; "" when it can
};

struct fileArchiveIndex {
  std::string mountPath;  // as mounted, which is what PHYSFS_getRealDir answers
  std::string name;       // as the caller named it, for messages
  std::unordered_map<std::string, fileArchiveEntryInfo> entries;
};

struct fileState {
  int64_t memTrackedTotal = 0;
  int memSerial = 0;
  fileHandle handles[FILE_MAX_HANDLES];
  std::vector<fileArchiveIndex> archives;
  std::string mountProblem;  // why the last archive asked for is not mounted
  std::string lastError;     // why the last fileLoad failed
};

static fileState s_file;

// ---------------------------------------------------------------------------
// Memory
// ---------------------------------------------------------------------------

void memInit() {
  s_file.memSerial = 0;
  s_file.memTrackedTotal = 0;
}

void* memAlloc(int category, int size, const char* label) {
  (void)category;
  (void)label;
  if (size <= 0) return nullptr;
  return malloc((size_t)size);
}

void* memAllocZeroed(int category, int size, const char* label) {
  (void)category;
  (void)label;
  if (size <= 0) return nullptr;
  return calloc(1, (size_t)size);
}

void memFree(void* pointer) { free(pointer); }

void memNewBlock(memBlock* block, int category, int size, const char* name) {
  if (!block) return;
  block->data = memAlloc(category, size, name);
  block->size = block->data ? size : 0;
  block->category = category;
  block->serial = s_file.memSerial++;
  if (name) block->name = name;
  s_file.memTrackedTotal += block->size;
}

void memFreeBlock(memBlock* block) {
  if (!block) return;
  memFree(block->data);
  s_file.memTrackedTotal -= block->size;
  block->data = nullptr;
  block->size = 0;
}

int64_t memGetTrackedTotal() { return s_file.memTrackedTotal; }

void memSetCategoryName(int category, const char* name) {
  (void)category;
  (void)name;
}

void memCheckHeap() {}
void memDumpUsage() {}

// ---------------------------------------------------------------------------
// Set-up and the search path
// ---------------------------------------------------------------------------

static const char* filePhysfsError() { return PHYSFS_getErrorByCode(PHYSFS_getLastErrorCode()); }

bool fileInit(const char* argv0) {
  if (PHYSFS_isInit()) return true;
  if (!PHYSFS_init(argv0)) {
    engineLog("FileInit: could not start the archive reader (%s)\n", filePhysfsError());
    return false;
  }
  return true;
}

bool fileSetup() {
  for (int i = 0; i < FILE_MAX_HANDLES; i++) fileClose(&s_file.handles[i]);
  return true;
}

void fileUnSetup() {
  for (int i = 0; i < FILE_MAX_HANDLES; i++) fileClose(&s_file.handles[i]);
}

// The game runs from its own directory, where both readings agree; tools and tests
// run elsewhere and pass a path that exists from where they stand.
static std::string fileResolveSearchPath(const char* name) {
  struct stat st;
  if (stat(name, &st) == 0) {
    char* real = realpath(name, nullptr);
    if (real) {
      std::string path = real;
      free(real);
      return path;
    }
    return name;
  }
  const char* base = PHYSFS_getBaseDir();
  return std::string(base ? base : "") + "/" + name;
}

static void fileForgetArchive(const std::string& mountPath) {
  std::vector<fileArchiveIndex>& list = s_file.archives;
  list.erase(std::remove_if(list.begin(), list.end(),
                            [&](const fileArchiveIndex& index) { return index.mountPath == mountPath; }),
             list.end());
}

// A damaged archive is not mounted, so that nothing of it is read unchecked;
// as with a missing one, a file later not found names it as the cause.
static bool fileRefuseArchive(const std::string& path, const char* name, const std::string& why) {
  engineLog("FileAddSearchPath: %s is not a readable data archive (%s)\n", path.c_str(), why.c_str());
  s_file.mountProblem = std::string("the data archive ") + name + " is damaged or unreadable (" + why + ")";
  return false;
}

// Whatever a folder in the archive's place holds would be read as the game's
// files unchecked, and the first one missing would be named instead of it.
static bool fileRefuseNonFile(const std::string& path, const char* name, bool folder) {
  const char* what = folder ? "a folder" : "not a regular file";
  engineLog("FileAddSearchPath: %s is %s, not a data archive\n", path.c_str(), what);
  s_file.mountProblem = std::string("the data archive ") + name + " is " + what + ", not the game's data file";
  return false;
}

// ---------------------------------------------------------------------------
// The archive's reader
// ---------------------------------------------------------------------------

// PhysicsFS's own reader opens an archive again by its path for every entry it
// reads. A package upgrade renames a new archive over the old one while the
// game runs: each later entry would come from the new file, at the offsets of
// the old directory, and nothing of the new file was checked. So PhysicsFS
// reads through the stream the directory was checked through, for as long as
// the archive is mounted, and the path is never opened again. Each entry it
// opens gets a copy of the reader: the copies share the stream's descriptor
// and each keeps its own offset, as every read names its offset (pread), so
// none moves another, on whichever thread it runs. Only the entries asked for
// are read; read into memory once instead, the archive would hold its whole
// size (about 11 MB) for the whole run.
struct fileArchiveSource {
  FILE* stream;
  uint64_t length;  // as the directory was checked
  std::atomic<int> readers;
};

struct fileArchiveReader {
  PHYSFS_Io io;  // io.opaque is the reader itself
  fileArchiveSource* source;
  uint64_t offset;
};

static fileArchiveReader* fileArchiveReaderOf(PHYSFS_Io* io) { return static_cast<fileArchiveReader*>(io->opaque); }

static PHYSFS_sint64 fileArchiveRead(PHYSFS_Io* io, void* buffer, PHYSFS_uint64 length) {
  fileArchiveReader* reader = fileArchiveReaderOf(io);
  const uint64_t end = reader->source->length;
  if (reader->offset >= end) return 0;
  length = std::min<uint64_t>(length, end - reader->offset);
  uint64_t got = 0;
  while (got < length) {
    const ssize_t part = pread(fileno(reader->source->stream), static_cast<char*>(buffer) + got,
                               (size_t)(length - got), (off_t)(reader->offset + got));
    if (part < 0 && errno == EINTR) continue;
    if (part <= 0) {
      if (part < 0 && got == 0) {
        PHYSFS_setErrorCode(PHYSFS_ERR_IO);
        return -1;
      }
      break;  // the file is shorter than when it was checked
    }
    got += (uint64_t)part;
  }
  reader->offset += got;
  return (PHYSFS_sint64)got;
}

static PHYSFS_sint64 fileArchiveWrite(PHYSFS_Io*, const void*, PHYSFS_uint64) {
  PHYSFS_setErrorCode(PHYSFS_ERR_READ_ONLY);
  return -1;
}

static int fileArchiveSeek(PHYSFS_Io* io, PHYSFS_uint64 offset) {
  fileArchiveReader* reader = fileArchiveReaderOf(io);
  if (offset > reader->source->length) {
    PHYSFS_setErrorCode(PHYSFS_ERR_PAST_EOF);
    return 0;
  }
  reader->offset = offset;
  return 1;
}

static PHYSFS_sint64 fileArchiveTell(PHYSFS_Io* io) { return (PHYSFS_sint64)fileArchiveReaderOf(io)->offset; }

static PHYSFS_sint64 fileArchiveLength(PHYSFS_Io* io) {
  return (PHYSFS_sint64)fileArchiveReaderOf(io)->source->length;
}

static int fileArchiveFlush(PHYSFS_Io*) { return 1; }

static PHYSFS_Io* fileArchiveNewReader(fileArchiveSource* source, uint64_t offset);

static PHYSFS_Io* fileArchiveDuplicate(PHYSFS_Io* io) {
  const fileArchiveReader* reader = fileArchiveReaderOf(io);
  return fileArchiveNewReader(reader->source, reader->offset);
}

static void fileArchiveDestroy(PHYSFS_Io* io) {
  fileArchiveReader* reader = fileArchiveReaderOf(io);
  fileArchiveSource* source = reader->source;
  delete reader;
  if (--source->readers > 0) return;
  fclose(source->stream);
  delete source;
}

static PHYSFS_Io* fileArchiveNewReader(fileArchiveSource* source, uint64_t offset) {
  fileArchiveReader* reader = new (std::nothrow) fileArchiveReader();
  if (!reader) {
    PHYSFS_setErrorCode(PHYSFS_ERR_OUT_OF_MEMORY);
    return nullptr;
  }
  source->readers++;
  reader->source = source;
  reader->offset = offset;
  PHYSFS_Io& io = reader->io;
  io.version = 0;
  io.opaque = reader;
  io.read = fileArchiveRead;
  io.write = fileArchiveWrite;
  io.seek = fileArchiveSeek;
  io.tell = fileArchiveTell;
  io.length = fileArchiveLength;
  io.duplicate = fileArchiveDuplicate;
  io.flush = fileArchiveFlush;
  io.destroy = fileArchiveDestroy;
  return &reader->io;
}

// A reader over the checked stream, which it now owns (and closes with its
// last copy); null, the stream closed, when none can be made.
static PHYSFS_Io* fileArchiveOpenReader(FILE* stream) {
  struct stat st;
  fileArchiveSource* source = fstat(fileno(stream), &st) == 0 ? new (std::nothrow) fileArchiveSource() : nullptr;
  if (!source) {
    fclose(stream);
    return nullptr;
  }
  source->stream = stream;
  source->length = (uint64_t)st.st_size;
  source->readers = 0;
  PHYSFS_Io* io = fileArchiveNewReader(source, 0);
  if (!io) {
    fclose(stream);
    delete source;
  }
  return io;
}

bool fileAddSearchPath(const char* name) {
  if (!name || !name[0] || !fileInit(nullptr)) return false;
  std::string path = fileResolveSearchPath(name);
  struct stat st;
  // A game without its archive reads everything from loose files, so this is
  // no fault yet; should one of them be missing too, the reason names the archive.
  if (stat(path.c_str(), &st) != 0) {
    s_file.mountProblem = std::string("the data archive ") + name + " is missing";
    return false;
  }
  // PhysicsFS keeps the directory it read at the first mount: a second mount
  // reads the archive as it is now.
  if (PHYSFS_getMountPoint(path.c_str())) PHYSFS_unmount(path.c_str());
  fileForgetArchive(path);

  if (!S_ISREG(st.st_mode)) return fileRefuseNonFile(path, name, S_ISDIR(st.st_mode));

  fileArchiveIndex index;
  index.mountPath = path;
  index.name = name;
  // PhysicsFS mounts archives whose directory this reader refuses, and finds
  // entries under other names than the directory gives (it ends a name at a
  // NUL byte): either way the index would not vouch for what is read.
  std::vector<archiveDirEntry> directory;
  std::string why;
  FILE* stream = fileOpenStream(path.c_str(), "rb", nullptr, &why);
  if (!stream) return fileRefuseArchive(path, name, "it cannot be opened: " + why);
  if (archiveReadDirectoryFrom(stream, &directory, &why)) why = archiveNameProblem(directory);
  if (why.empty() && directory.empty()) why = "it holds no files";
  if (!why.empty()) {
    fclose(stream);
    return fileRefuseArchive(path, name, why);
  }
  for (const archiveDirEntry& entry : directory) {
    fileArchiveEntryInfo& info = index.entries[entry.name];
    info.crc = entry.crc;
    info.plainSize = entry.plainSize;
    info.impossibleSize = archiveImpossibleSize(entry);
  }
  PHYSFS_Io* reader = fileArchiveOpenReader(stream);
  if (!reader) return fileRefuseArchive(path, name, "it cannot be read");
  // The path names the mount, as PHYSFS_getRealDir answers and PHYSFS_unmount
  // takes it; PhysicsFS does not open it.
  if (!PHYSFS_mountIo(reader, path.c_str(), nullptr, 1)) {
    why = std::string("the archive reader cannot read it: ") + filePhysfsError();
    reader->destroy(reader);  // a failed mount leaves the reader to its maker
    return fileRefuseArchive(path, name, why);
  }
  s_file.mountProblem.clear();
  s_file.archives.push_back(std::move(index));
  return true;
}

bool fileRemoveSearchPath(const char* name) {
  if (!name || !name[0] || !PHYSFS_isInit()) return false;
  const std::string path = fileResolveSearchPath(name);
  fileForgetArchive(path);
  return PHYSFS_unmount(path.c_str()) != 0;
}

// PhysicsFS looks a path up with leading, doubled and trailing slashes left out.
std::string fileArchiveEntryName(const char* path) {
  std::string name;
  for (const char* c = path; *c; c++)
    if (*c != '/' || (!name.empty() && name.back() != '/')) name.push_back(*c);
  while (!name.empty() && name.back() == '/') name.pop_back();
  return name;
}

static const fileArchiveIndex* fileFindMount(const char* mounted) {
  if (!mounted) return nullptr;
  for (const fileArchiveIndex& index : s_file.archives)
    if (index.mountPath == mounted) return &index;
  return nullptr;
}

// Why the archive reader's file for the path, of `length` bytes, is not to be
// read, "" when it may be. Then *entry is the directory's word on it, which
// the bytes read are checked against; null for a file of a mounted folder.
static std::string fileArchiveRefusal(const char* path, PHYSFS_sint64 length, const fileArchiveEntryInfo** entry) {
  *entry = nullptr;
  const char* mounted = PHYSFS_getRealDir(path);
  const fileArchiveIndex* index = fileFindMount(mounted);
  if (!index) {
    // Mounted past this layer (tests mount folders): a folder's files are files on disk.
    struct stat st;
    if (mounted && stat(mounted, &st) == 0 && S_ISDIR(st.st_mode)) return "";
    return "the archive was mounted without its directory read";
  }
  auto found = index->entries.find(fileArchiveEntryName(path));
  if (found == index->entries.end()) return "the archive's directory does not list it";
  const fileArchiveEntryInfo& info = found->second;
  if (!info.impossibleSize.empty()) return info.impossibleSize;
  if (length < 0 || (uint64_t)length != info.plainSize) {
    return "the archive reader gives it " + std::to_string(length) + " bytes, the archive's directory " +
           std::to_string(info.plainSize);
  }
  *entry = &info;
  return "";
}

// The first mounted archive whose directory lists the path, in the search
// path's order, which is where the archive reader looks for it; null when none.
static const fileArchiveIndex* fileArchiveListing(const char* path) {
  const std::string name = fileArchiveEntryName(path);
  for (const fileArchiveIndex& index : s_file.archives)
    if (index.entries.count(name)) return &index;
  return nullptr;
}

static bool fileArchiveLists(const char* path) { return fileArchiveListing(path) != nullptr; }

// Why the directory that lists the path refuses it before the archive reader
// is asked for it, "" when it does not (or no directory lists it).
static std::string fileArchiveRefusalBeforeOpen(const char* path) {
  const fileArchiveIndex* index = fileArchiveListing(path);
  return index ? index->entries.at(fileArchiveEntryName(path)).impossibleSize : std::string();
}

// Why the archive reader's last call failed; "" when it gave no reason. Reading
// the reason clears it, so one left by an earlier call is never taken for the next.
static std::string filePhysfsReason() {
  const PHYSFS_ErrorCode code = PHYSFS_getLastErrorCode();
  return code == PHYSFS_ERR_OK ? std::string() : PHYSFS_getErrorByCode(code);
}

static std::string fileArchiveNameOf(const char* path) {
  if (const fileArchiveIndex* index = fileArchiveListing(path)) return index->name;
  const char* mounted = PHYSFS_getRealDir(path);
  if (const fileArchiveIndex* index = fileFindMount(mounted)) return index->name;
  return mounted ? mounted : "the data archive";
}

// A damaged entry means a damaged installation: the player hears of it.
static void fileReportDamage(const char* path, const std::string& why) {
  s_file.lastError = fileArchiveEntryName(path) + " is damaged in " + fileArchiveNameOf(path) + " (" + why + ")";
  engineReportFault("%s. Reinstalling the game mends this.", s_file.lastError.c_str());
}

const char* fileGetLastError() { return s_file.lastError.c_str(); }

// ---------------------------------------------------------------------------
// Handles
// ---------------------------------------------------------------------------

fileHandle* fileAllocHandle() {
  for (int i = 0; i < FILE_MAX_HANDLES; i++) {
    fileHandle* handle = &s_file.handles[i];
    if (!(handle->flags & FILE_FLAG_IN_USE)) {
      handle->flags |= FILE_FLAG_IN_USE;
      return handle;
    }
  }
  engineLog("No Filehandles free\n");
  return nullptr;
}

enum { FILE_NOT_IN_ARCHIVE, FILE_OPENED, FILE_REFUSED };

// A file the archive holds but that cannot be read is refused (and said why),
// not looked for on disk.
static int fileOpenFromArchive(fileHandle* handle, const char* path) {
  if (!PHYSFS_isInit()) return FILE_NOT_IN_ARCHIVE;
  const std::string refusedUnopened = fileArchiveRefusalBeforeOpen(path);
  if (!refusedUnopened.empty()) {
    fileReportDamage(path, refusedUnopened);
    return FILE_REFUSED;
  }
  filePhysfsReason();
  PHYSFS_File* file = PHYSFS_openRead(path);
  if (!file) {
    const std::string why = filePhysfsReason();
    if (!fileArchiveLists(path)) return FILE_NOT_IN_ARCHIVE;
    fileReportDamage(path, "the archive reader cannot open it: " + (why.empty() ? std::string("no reason given") : why));
    return FILE_REFUSED;
  }
  PHYSFS_sint64 length = PHYSFS_fileLength(file);
  const fileArchiveEntryInfo* entry = nullptr;
  const std::string refusal = fileArchiveRefusal(path, length, &entry);
  if (!refusal.empty()) {
    PHYSFS_close(file);
    fileReportDamage(path, refusal);
    return FILE_REFUSED;
  }
  // fileLength + 1 must still fit the int sizes callers use.
  if (length < 0 || length >= INT_MAX) {
    engineLog("FileOpen: %s has no usable length in the archive\n", path);
    s_file.lastError = std::string(path) + " has no usable length in " + fileArchiveNameOf(path);
    PHYSFS_close(file);
    return FILE_REFUSED;
  }
  handle->physfsFile = file;
  handle->fileLength = (int)length;
  handle->path = path;
  handle->flags |= FILE_FLAG_OPEN;
  return FILE_OPENED;
}

static_assert(FILE_MAX_LOOSE_LENGTH == ARCHIVE_MAX_PLAIN_SIZE, "a loose data file is bounded as an archive entry");

bool fileOpen(fileHandle* handle, const char* path, int maxLength) {
  if (!handle) return false;
  if (handle->flags & FILE_FLAG_OPEN) return true;
  if (!path) return false;

  const int archived = fileOpenFromArchive(handle, path);
  if (archived != FILE_NOT_IN_ARCHIVE) return archived == FILE_OPENED;

  int error = 0;
  std::string why;
  FILE* fp = fileOpenStream(path, "rb", &error, &why);
  if (!fp) {
    engineLog("FileOpen: could not open %s\n", path);
    if (error == ENXIO) {
      // Something is there, and it is no file: that is the reason, not the archive.
      s_file.lastError = std::string(path) + " cannot be read: " + why;
    } else if (!s_file.mountProblem.empty()) {
      s_file.lastError = s_file.mountProblem + ", so " + path + " cannot be read";
    } else if (!s_file.archives.empty()) {
      // The archive the game reads from holds every file it ships: the player
      // hears which one lacks it.
      s_file.lastError = std::string(path) + " is missing from " + s_file.archives.back().name;
    } else {
      s_file.lastError = std::string(path) + " is missing";
    }
    return false;
  }
  // The size of what was opened, not of what the path names by now.
  struct stat st;
  if (fstat(fileno(fp), &st) != 0 || st.st_size < 0 || st.st_size >= INT_MAX) {
    engineLog("FileOpen: %s has no usable length\n", path);
    s_file.lastError = std::string(path) + " has no usable length";
    fclose(fp);
    return false;
  }
  const long long length = (long long)st.st_size;
  if (length > maxLength) {
    engineLog("FileOpen: %s is %lld bytes, more than the %d a file of its kind may hold\n", path, length, maxLength);
    s_file.lastError = std::string(path) + " is " + std::to_string(length) + " bytes, more than the " +
                       std::to_string(maxLength) + " a file of its kind may hold";
    fclose(fp);
    return false;
  }
  handle->fp = fp;
  handle->fileLength = (int)length;
  handle->path = path;
  handle->flags |= FILE_FLAG_OPEN;
  return true;
}

fileHandle* fileLoad(const char* path, int maxLength) {
  fileHandle* handle = fileAllocHandle();
  if (!handle) {
    s_file.lastError = std::string("no file handle was free to read ") + (path ? path : "");
    return nullptr;
  }
  if (!fileOpen(handle, path, maxLength)) {
    fileClose(handle);
    return nullptr;
  }
  if (handle->fileLength == 0) {
    s_file.lastError = std::string(path) + " is empty";
    fileClose(handle);
    return nullptr;
  }

  int length = handle->fileLength;
  handle->dataSize = length + 1;
  handle->data = (char*)memAlloc(MEM_CATEGORY_FILE, handle->dataSize, path);
  if (!handle->data) {
    s_file.lastError = std::string("no memory to read ") + path;
    fileClose(handle);
    return nullptr;
  }
  handle->flags |= FILE_FLAG_OWNS_DATA;

  int64_t got;
  if (handle->physfsFile) {
    filePhysfsReason();
    got = PHYSFS_readBytes(handle->physfsFile, handle->data, (PHYSFS_uint64)length);
  } else {
    got = (int64_t)fread(handle->data, 1, (size_t)length, handle->fp);
  }
  // A file that shrank or failed mid-read would otherwise hand uninitialised heap
  // bytes to the caller as file contents. In the archive that is damaged data:
  // compressed bytes that no longer inflate.
  if (got != length) {
    if (handle->physfsFile) {
      const std::string why = filePhysfsReason();
      fileReportDamage(path, !why.empty() ? why
                                          : "its data ends after " + std::to_string(got < 0 ? 0 : got) + " of " +
                                                std::to_string(length) + " bytes");
    } else {
      engineLog("FileLoad: short read of %s (%lld of %d bytes)\n", path, (long long)(got < 0 ? 0 : got), length);
      s_file.lastError = std::string(path) + " could not be read whole";
    }
    fileClose(handle);
    return nullptr;
  }
  if (handle->physfsFile) {
    // The bytes read must be the bytes the directory stored.
    const fileArchiveEntryInfo* entry = nullptr;
    std::string why = fileArchiveRefusal(path, length, &entry);
    if (why.empty() && entry && archiveCrc(handle->data, (size_t)length) != entry->crc) why = "checksum mismatch";
    if (!why.empty()) {
      fileReportDamage(path, why);
      fileClose(handle);
      return nullptr;
    }
  }
  handle->data[length] = 0;
  if (handle->physfsFile) fileUnscramble(handle->data, length, FILE_ARCHIVE_KEY);
  return handle;
}

bool fileReadAll(const char* path, std::vector<uint8_t>* bytes) {
  if (!path) return false;
  if (PHYSFS_isInit()) {
    if (!fileArchiveRefusalBeforeOpen(path).empty()) return false;
    if (PHYSFS_File* file = PHYSFS_openRead(path)) {
      const PHYSFS_sint64 length = PHYSFS_fileLength(file);
      const fileArchiveEntryInfo* entry = nullptr;
      // A damaged entry is refused quietly here; fileLoad of the same path says why.
      bool ok = fileArchiveRefusal(path, length, &entry).empty() && length > 0 && length < INT_MAX;
      if (ok) {
        bytes->resize((size_t)length);
        ok = PHYSFS_readBytes(file, bytes->data(), (PHYSFS_uint64)length) == length;
      }
      PHYSFS_close(file);
      ok = ok && (!entry || archiveCrc(bytes->data(), bytes->size()) == entry->crc);
      if (ok) fileUnscramble(reinterpret_cast<char*>(bytes->data()), (int)length, FILE_ARCHIVE_KEY);
      return ok;
    }
    if (fileArchiveLists(path)) return false;
  }
  FILE* fp = fileOpenStream(path, "rb");
  if (!fp) return false;
  struct stat st;
  bool ok = fstat(fileno(fp), &st) == 0 && st.st_size > 0 && st.st_size <= FILE_MAX_LOOSE_LENGTH;
  if (ok) {
    bytes->resize((size_t)st.st_size);
    ok = fread(bytes->data(), 1, bytes->size(), fp) == bytes->size();
  }
  fclose(fp);
  return ok;
}

void fileClose(fileHandle* handle) {
  if (!handle) return;
  if (handle->flags & FILE_FLAG_OPEN) {
    handle->flags &= ~(uint32_t)FILE_FLAG_OPEN;
    if (handle->flags & FILE_FLAG_OWNS_DATA) {
      memFree(handle->data);
      handle->data = nullptr;
      handle->dataSize = 0;
    }
    if (handle->physfsFile) PHYSFS_close(handle->physfsFile);
    if (handle->fp) fclose(handle->fp);
  }
  handle->flags = 0;
  handle->fileLength = 0;
  handle->dataSize = 0;
  handle->data = nullptr;
  handle->fp = nullptr;
  handle->physfsFile = nullptr;
  handle->path.clear();
}

bool fileExists(const char* path) {
  if (!path) return false;
  PHYSFS_Stat inArchive;
  if (PHYSFS_isInit() && PHYSFS_stat(path, &inArchive) && inArchive.filetype == PHYSFS_FILETYPE_REGULAR) return true;
  struct stat st;
  return stat(path, &st) == 0 && S_ISREG(st.st_mode);
}

char* fileGetData(fileHandle* handle) { return handle ? handle->data : nullptr; }
int fileGetDataSize(fileHandle* handle) { return handle ? handle->dataSize : 0; }

memBlock fileGetDataRef(fileHandle* handle) {
  if (!handle) return memBlock();
  return memBlock(handle->data, handle->dataSize, MEM_CATEGORY_VIEW);
}

memBlock fileTakeDataRef(fileHandle* handle) {
  if (!handle) return memBlock();
  // The taker releases it with memFreeBlock, which subtracts from the tracked
  // total, so the data joins the total here.
  if (handle->flags & FILE_FLAG_OWNS_DATA) s_file.memTrackedTotal += handle->dataSize;
  handle->flags &= ~(uint32_t)FILE_FLAG_OWNS_DATA;
  return memBlock(handle->data, handle->dataSize, MEM_CATEGORY_VIEW);
}

void fileSetFlags(fileHandle* handle, uint32_t bits) {
  if (handle) handle->flags |= bits;
}
void fileClearFlags(fileHandle* handle, uint32_t bits) {
  if (handle) handle->flags &= ~bits;
}
uint32_t fileCheckFlags(fileHandle* handle, uint32_t bits) { return handle ? (handle->flags & bits) : 0; }

// ---------------------------------------------------------------------------
// Scrambling
// ---------------------------------------------------------------------------

int fileUnscramble(char* buffer, int length, const char* key) {
  size_t keyLength = key ? strlen(key) : 0;
  if (!buffer || keyLength == 0) return length;
  size_t k = 0;
  for (int i = 0; i < length; i++) {
    buffer[i] = (char)(buffer[i] ^ key[k]);
    if (++k == keyLength) k = 0;
  }
  return length;
}

const char* fileGetArchiveKey() { return FILE_ARCHIVE_KEY; }

void fileDumpUsed() {
  for (int i = 0; i < FILE_MAX_HANDLES; i++) {
    const fileHandle& handle = s_file.handles[i];
    if (handle.flags & FILE_FLAG_IN_USE)
      engineLog("File used %s %s\n", handle.path.c_str(), (handle.flags & FILE_FLAG_OWNS_DATA) ? "allocated data" : "");
  }
}

// ---------------------------------------------------------------------------
// Opening by path
// ---------------------------------------------------------------------------

int fileOpenDescriptor(const char* path, int flags, unsigned mode) {
  if (!path) {
    errno = ENOENT;
    return -1;
  }
  const bool writing = (flags & O_ACCMODE) != O_RDONLY;
  if ((flags & (O_CREAT | O_EXCL)) == (O_CREAT | O_EXCL) && unlink(path) != 0 && errno != ENOENT) return -1;
  const int fd = open(path, flags | (writing ? O_NOFOLLOW : 0) | O_NONBLOCK | O_CLOEXEC, (mode_t)mode);
  if (fd < 0) return -1;
  struct stat st;
  int error = 0;
  if (fstat(fd, &st) != 0) {
    error = errno;
  } else if (S_ISDIR(st.st_mode)) {
    error = EISDIR;
  } else if (!S_ISREG(st.st_mode) && !(writing && S_ISCHR(st.st_mode))) {
    error = ENXIO;
  } else {
    const int status = fcntl(fd, F_GETFL);
    if (status == -1 || fcntl(fd, F_SETFL, status & ~O_NONBLOCK) == -1) error = errno;
  }
  if (error) {
    close(fd);
    errno = error;
    return -1;
  }
  return fd;
}

static const char* fileKindOf(mode_t mode) {
  if (S_ISFIFO(mode)) return "a pipe";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  return "something else";
}

FILE* fileOpenStream(const char* path, const char* mode, int* error, std::string* why) {
  int flags = -1;
  if (mode && mode[0] == 'r') flags = O_RDONLY;
  if (mode && mode[0] == 'w') flags = O_WRONLY | O_CREAT | O_TRUNC;
  if (mode && mode[0] == 'a') flags = O_WRONLY | O_CREAT | O_APPEND;
  if (flags != -1 && strchr(mode, '+')) flags = (flags & ~O_ACCMODE) | O_RDWR;
  if (flags != -1 && strchr(mode, 'x')) flags |= O_EXCL;

  FILE* fp = nullptr;
  errno = EINVAL;
  const int fd = flags == -1 ? -1 : fileOpenDescriptor(path, flags);
  if (fd >= 0) {
    fp = fdopen(fd, mode);
    if (!fp) {
      const int failed = errno;
      close(fd);
      errno = failed;
    }
  }
  if (fp) return fp;
  const int failed = errno ? errno : EIO;
  if (error) *error = failed;
  if (why) {
    struct stat st;
    // Opening a pipe to write with no reader fails at once (ENXIO) before it
    // can be looked at; stat tells what it is, and never waits.
    if (failed == ENXIO && path && stat(path, &st) == 0 && !S_ISREG(st.st_mode)) {
      *why = std::string("it is ") + fileKindOf(st.st_mode) + ", not a regular file";
    } else if (failed == ELOOP && path && lstat(path, &st) == 0 && S_ISLNK(st.st_mode)) {
      *why = "it is a symbolic link, not a regular file";
    } else {
      char text[128];
      *why = strerror_r(failed, text, sizeof(text));
    }
  }
  errno = failed;
  return nullptr;
}
