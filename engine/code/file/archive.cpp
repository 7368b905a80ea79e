#include "file/archive.h"

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "file/file.h"

namespace fs = std::filesystem;

#define ARCHIVE_SIG_LOCAL   0x04034b50u
#define ARCHIVE_SIG_CENTRAL 0x02014b50u
#define ARCHIVE_SIG_END     0x06054b50u
#define ARCHIVE_SIG_ZIP64_LOCATOR 0x07064b50u

#define ARCHIVE_ZIP64_LOCATOR_SIZE 20
#define ARCHIVE_ZIP64_EXTRA        0x0001  // the extra block that holds an entry's zip64 sizes

#define ARCHIVE_LOCAL_SIZE   30
#define ARCHIVE_CENTRAL_SIZE 46
#define ARCHIVE_END_SIZE     22

#define ARCHIVE_METHOD_STORED  0
#define ARCHIVE_METHOD_DEFLATE 8

#define ARCHIVE_VERSION      20      // 2.0: deflate
#define ARCHIVE_MADE_BY      0x0314  // Unix, 2.0
#define ARCHIVE_FLAG_UTF8    0x0800
#define ARCHIVE_FLAG_CRYPT   0x0001
#define ARCHIVE_DOS_DATE     0x0021  // 1980-01-01, the earliest a ZIP can say
#define ARCHIVE_DOS_TIME     0
#define ARCHIVE_UNIX_FILE    (0100644u << 16)

// The file type bits of a Unix mode, as kept in the upper half of an entry's
// external attributes.
#define ARCHIVE_UNIX_TYPE_MASK 0170000u
#define ARCHIVE_UNIX_REGULAR   0100000u
#define ARCHIVE_UNIX_FOLDER    0040000u
#define ARCHIVE_UNIX_LINK      0120000u

static bool archiveFail(std::string* error, const std::string& text) {
  if (error) *error = text;
  return false;
}

// ---------------------------------------------------------------------------
// Writing
// ---------------------------------------------------------------------------

static void archivePut16(std::string* out, uint32_t v) {
  out->push_back((char)(v & 0xff));
  out->push_back((char)((v >> 8) & 0xff));
}

static void archivePut32(std::string* out, uint32_t v) {
  archivePut16(out, v & 0xffff);
  archivePut16(out, v >> 16);
}

static bool archiveDeflate(const std::string& in, std::string* out) {
  z_stream zs;
  memset(&zs, 0, sizeof(zs));
  if (deflateInit2(&zs, Z_BEST_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return false;
  out->resize(deflateBound(&zs, (uLong)in.size()));
  zs.next_in = (Bytef*)in.data();
  zs.avail_in = (uInt)in.size();
  zs.next_out = (Bytef*)&(*out)[0];
  zs.avail_out = (uInt)out->size();
  int rc = deflate(&zs, Z_FINISH);
  out->resize(zs.total_out);
  deflateEnd(&zs);
  return rc == Z_STREAM_END;
}

// Relative, "/"-separated, no empty, "." or ".." parts, no ':' or '\' (the
// archive reader refuses both in a lookup) and no NUL byte (the reader and the
// system's calls end a name there): such a name can be found by the game and
// stays inside the folder it is unpacked into.
static bool archiveNameIsSafe(const std::string& name) {
  if (name.empty() || name.find_first_of(std::string(":\\\0", 3)) != std::string::npos) return false;
  size_t start = 0;
  while (start <= name.size()) {
    size_t slash = name.find('/', start);
    if (slash == std::string::npos) slash = name.size();
    std::string part = name.substr(start, slash - start);
    if (part.empty() || part == "." || part == "..") return false;
    start = slash + 1;
  }
  return true;
}

bool archiveBuild(const std::vector<archiveEntry>& entries, std::string* out, std::string* error) {
  if (!out) return archiveFail(error, "no output");
  if (entries.size() >= 0xffff) return archiveFail(error, "too many files for one archive");

  std::string central;
  std::string bytes;
  const char* key = fileGetArchiveKey();
  for (const archiveEntry& entry : entries) {
    if (!archiveNameIsSafe(entry.name))
      return archiveFail(error, "cannot store '" + archiveShowName(entry.name) +
                                    "': names must be relative paths without ':', '\\', NUL, '.' or '..' parts");
    if (entry.name.size() > 0xffff) return archiveFail(error, "name too long: " + entry.name);
    if (entry.data.size() > ARCHIVE_MAX_PLAIN_SIZE)
      return archiveFail(error, "file too large: " + archiveShowName(entry.name) + " holds " +
                                    std::to_string(entry.data.size()) + " bytes, the game reads at most " +
                                    std::to_string(ARCHIVE_MAX_PLAIN_SIZE));

    std::string plain = entry.data;
    if (!plain.empty()) fileUnscramble(&plain[0], (int)plain.size(), key);
    uint32_t crc = archiveCrc(plain.data(), plain.size());

    std::string packed;
    uint32_t method = ARCHIVE_METHOD_STORED;
    if (!plain.empty() && archiveDeflate(plain, &packed) && packed.size() < plain.size()) {
      method = ARCHIVE_METHOD_DEFLATE;
    } else {
      packed = plain;
    }

    uint64_t offset = bytes.size();
    if (offset + ARCHIVE_LOCAL_SIZE + entry.name.size() + packed.size() >= 0xffffffffu)
      return archiveFail(error, "archive would exceed 4 GiB");

    archivePut32(&bytes, ARCHIVE_SIG_LOCAL);
    archivePut16(&bytes, ARCHIVE_VERSION);
    archivePut16(&bytes, ARCHIVE_FLAG_UTF8);
    archivePut16(&bytes, method);
    archivePut16(&bytes, ARCHIVE_DOS_TIME);
    archivePut16(&bytes, ARCHIVE_DOS_DATE);
    archivePut32(&bytes, crc);
    archivePut32(&bytes, (uint32_t)packed.size());
    archivePut32(&bytes, (uint32_t)plain.size());
    archivePut16(&bytes, (uint32_t)entry.name.size());
    archivePut16(&bytes, 0);
    bytes += entry.name;
    bytes += packed;

    archivePut32(&central, ARCHIVE_SIG_CENTRAL);
    archivePut16(&central, ARCHIVE_MADE_BY);
    archivePut16(&central, ARCHIVE_VERSION);
    archivePut16(&central, ARCHIVE_FLAG_UTF8);
    archivePut16(&central, method);
    archivePut16(&central, ARCHIVE_DOS_TIME);
    archivePut16(&central, ARCHIVE_DOS_DATE);
    archivePut32(&central, crc);
    archivePut32(&central, (uint32_t)packed.size());
    archivePut32(&central, (uint32_t)plain.size());
    archivePut16(&central, (uint32_t)entry.name.size());
    archivePut16(&central, 0);  // extra
    archivePut16(&central, 0);  // comment
    archivePut16(&central, 0);  // disk
    archivePut16(&central, 0);  // internal attributes
    archivePut32(&central, ARCHIVE_UNIX_FILE);
    archivePut32(&central, (uint32_t)offset);
    central += entry.name;
  }

  uint64_t centralOffset = bytes.size();
  if (centralOffset + central.size() + ARCHIVE_END_SIZE >= 0xffffffffu)
    return archiveFail(error, "archive would exceed 4 GiB");
  bytes += central;
  archivePut32(&bytes, ARCHIVE_SIG_END);
  archivePut16(&bytes, 0);
  archivePut16(&bytes, 0);
  archivePut16(&bytes, (uint32_t)entries.size());
  archivePut16(&bytes, (uint32_t)entries.size());
  archivePut32(&bytes, (uint32_t)central.size());
  archivePut32(&bytes, (uint32_t)centralOffset);
  archivePut16(&bytes, 0);
  out->swap(bytes);
  return true;
}

// ---------------------------------------------------------------------------
// Reading
// ---------------------------------------------------------------------------

static uint32_t archiveGet16(const std::string& in, size_t at) {
  return (uint32_t)(unsigned char)in[at] | ((uint32_t)(unsigned char)in[at + 1] << 8);
}

static uint32_t archiveGet32(const std::string& in, size_t at) {
  return archiveGet16(in, at) | (archiveGet16(in, at + 2) << 16);
}

static bool archiveInflate(const char* in, size_t inSize, std::string* out) {
  z_stream zs;
  memset(&zs, 0, sizeof(zs));
  if (inflateInit2(&zs, -15) != Z_OK) return false;
  zs.next_in = (Bytef*)in;
  zs.avail_in = (uInt)inSize;
  zs.next_out = out->empty() ? nullptr : (Bytef*)&(*out)[0];
  zs.avail_out = (uInt)out->size();
  int rc = inflate(&zs, Z_FINISH);
  bool ok = rc == Z_STREAM_END && zs.total_out == out->size();
  inflateEnd(&zs);
  return ok;
}

// The end-of-directory record: where the directory is and how many entries it
// holds. `tail` is the last bytes of an archive of `totalSize` bytes; the
// record sits at the very end unless a comment (up to 64 KiB) follows it.
struct archiveEnd {
  uint32_t count;
  uint64_t centralOffset;
  uint64_t centralSize;
};

#define ARCHIVE_MAX_TAIL (ARCHIVE_END_SIZE + 0xffff)

static bool archiveFindEnd(const std::string& tail, uint64_t totalSize, archiveEnd* out, std::string* error) {
  if (tail.size() < ARCHIVE_END_SIZE) return archiveFail(error, "not a ZIP archive (too short)");
  const uint64_t tailStart = totalSize - tail.size();
  size_t end = std::string::npos;
  size_t lowest = tail.size() >= ARCHIVE_MAX_TAIL ? tail.size() - ARCHIVE_MAX_TAIL : 0;
  for (size_t at = tail.size() - ARCHIVE_END_SIZE + 1; at-- > lowest;) {
    if (archiveGet32(tail, at) == ARCHIVE_SIG_END && at + ARCHIVE_END_SIZE + archiveGet16(tail, at + 20) == tail.size()) {
      end = at;
      break;
    }
  }
  if (end == std::string::npos) return archiveFail(error, "not a ZIP archive (no end-of-directory record)");
  // A zip64 archive keeps where its directory is in records of its own, just
  // before this one.
  if (end >= ARCHIVE_ZIP64_LOCATOR_SIZE && archiveGet32(tail, end - ARCHIVE_ZIP64_LOCATOR_SIZE) == ARCHIVE_SIG_ZIP64_LOCATOR)
    return archiveFail(error, "it is a zip64 archive, and zip64 is not supported");
  if (archiveGet16(tail, end + 4) != 0 || archiveGet16(tail, end + 6) != 0 ||
      archiveGet16(tail, end + 8) != archiveGet16(tail, end + 10))
    return archiveFail(error, "it is one part of an archive split over several files, which is not supported");
  out->count = archiveGet16(tail, end + 10);
  out->centralSize = archiveGet32(tail, end + 12);
  out->centralOffset = archiveGet32(tail, end + 16);
  if (out->centralOffset + out->centralSize > tailStart + end)
    return archiveFail(error, "its directory lies outside the archive");
  // Where the directory ends short of the record, PhysicsFS takes the gap for
  // bytes put in front of the archive and reads every offset that much further
  // on: it would read another directory than this one.
  if (out->centralOffset + out->centralSize != tailStart + end)
    return archiveFail(error, "its directory does not end where its end record starts");
  return true;
}

// Whether an entry's extra field holds its zip64 sizes.
static bool archiveHasZip64Extra(const std::string& central, size_t at, size_t length) {
  for (size_t end = at + length; at + 4 <= end; at += 4 + archiveGet16(central, at + 2))
    if (archiveGet16(central, at) == ARCHIVE_ZIP64_EXTRA) return true;
  return false;
}

// Why the packer cannot have written the entry, "" when it can: the game's
// data file holds plain files (and folders, written by other ZIP tools) and
// nothing else. PhysicsFS would follow an entry marked a symbolic link,
// allocating all the size it claims to read the link's target, on the first
// look at its folder. The mode is taken from the upper half of the external
// attributes whatever system made the archive, as PhysicsFS does for most.
static std::string archiveEntryKindProblem(const archiveDirEntry& entry, uint32_t externalAttributes, bool zip64) {
  const std::string shown = "the entry \"" + archiveShowName(entry.name) + "\"";
  const uint32_t mode = externalAttributes >> 16;
  const uint32_t type = mode & ARCHIVE_UNIX_TYPE_MASK;
  if (type == ARCHIVE_UNIX_LINK) return shown + " is a symbolic link, not a plain file";
  if (type != 0 && type != ARCHIVE_UNIX_REGULAR && type != ARCHIVE_UNIX_FOLDER) {
    char octal[16];
    snprintf(octal, sizeof(octal), "%07o", (unsigned)mode);
    return shown + " is a special file (Unix mode " + octal + "), not a plain file";
  }
  if (entry.flags & ARCHIVE_FLAG_CRYPT) return shown + " is encrypted, and encryption is not supported";
  if (zip64) return shown + " is in zip64 form, and zip64 is not supported";
  if (entry.method != ARCHIVE_METHOD_STORED && entry.method != ARCHIVE_METHOD_DEFLATE)
    return shown + " is packed with method " + std::to_string(entry.method) + ", which is not supported";
  return "";
}

// Why entries of the directory share a local header, "" when none do. The
// archive reader takes an entry's bytes from its local header on, so entries
// there would each read, and hold, the one body: a few dozen at a body of the
// largest size make gigabytes. The packer writes each entry a header of its
// own. Entries at different headers cannot share bytes, as each one's packed
// bytes end before the next header (archiveImpossibleSize).
static std::string archiveSharedLocalHeader(const std::vector<std::pair<uint64_t, std::string>>& headers) {
  std::unordered_map<uint64_t, size_t> firstAt;
  for (size_t i = 0; i < headers.size(); i++) {
    const auto found = firstAt.emplace(headers[i].first, i);
    if (found.second) continue;
    return "the entries \"" + archiveShowName(headers[found.first->second].second) + "\" and \"" +
           archiveShowName(headers[i].second) + "\" start at one local header";
  }
  return "";
}

// The directory's entries, folders left out; `central` is the directory's
// bytes, which start `centralOffset` bytes into the archive.
static bool archiveParseCentral(const std::string& central, uint32_t count, uint64_t centralOffset,
                                std::vector<archiveDirEntry>* entries, std::string* error) {
  entries->clear();
  // Folders' too: their headers end the entry before them.
  std::vector<std::pair<uint64_t, std::string>> headers;
  size_t at = 0;
  for (uint32_t i = 0; i < count; i++) {
    const std::string which = "directory entry " + std::to_string(i);
    if (at + ARCHIVE_CENTRAL_SIZE > central.size()) return archiveFail(error, which + " runs past the directory");
    if (archiveGet32(central, at) != ARCHIVE_SIG_CENTRAL) return archiveFail(error, which + " is not an entry header");
    archiveDirEntry entry;
    entry.flags = archiveGet16(central, at + 8);
    entry.method = archiveGet16(central, at + 10);
    entry.crc = archiveGet32(central, at + 16);
    entry.packedSize = archiveGet32(central, at + 20);
    entry.plainSize = archiveGet32(central, at + 24);
    size_t nameLength = archiveGet16(central, at + 28);
    size_t extraLength = archiveGet16(central, at + 30);
    size_t commentLength = archiveGet16(central, at + 32);
    const uint32_t startDisk = archiveGet16(central, at + 34);
    const uint32_t externalAttributes = archiveGet32(central, at + 38);
    entry.localOffset = archiveGet32(central, at + 42);
    entry.directoryOffset = centralOffset;
    if (at + ARCHIVE_CENTRAL_SIZE + nameLength + extraLength + commentLength > central.size())
      return archiveFail(error, which + " runs past the directory");
    entry.name = central.substr(at + ARCHIVE_CENTRAL_SIZE, nameLength);
    // A field at its largest value stands for one in the zip64 extra block.
    const bool zip64 = (entry.packedSize == 0xffffffffu || entry.plainSize == 0xffffffffu ||
                        entry.localOffset == 0xffffffffu || startDisk == 0xffff) &&
                       archiveHasZip64Extra(central, at + ARCHIVE_CENTRAL_SIZE + nameLength, extraLength);
    at += ARCHIVE_CENTRAL_SIZE + nameLength + extraLength + commentLength;
    const std::string problem = archiveEntryKindProblem(entry, externalAttributes, zip64);
    if (!problem.empty()) return archiveFail(error, problem);
    headers.push_back({entry.localOffset, entry.name});
    if (!entry.name.empty() && entry.name.back() == '/') continue;  // a folder, written by other ZIP tools
    entries->push_back(std::move(entry));
  }
  const std::string shared = archiveSharedLocalHeader(headers);
  if (!shared.empty()) return archiveFail(error, shared);
  std::vector<uint64_t> localOffsets;
  for (const auto& header : headers) localOffsets.push_back(header.first);
  std::sort(localOffsets.begin(), localOffsets.end());
  for (archiveDirEntry& entry : *entries) {
    auto next = std::upper_bound(localOffsets.begin(), localOffsets.end(), entry.localOffset);
    entry.nextOffset = next == localOffsets.end() ? centralOffset : std::min(*next, centralOffset);
  }
  return true;
}

// Where the entry's packed bytes start, from its local header (`header`, the
// ARCHIVE_LOCAL_SIZE bytes at its offset, or null when they lie past the
// entry's bounds): the archive reader skips the name and extra field this
// header gives, whatever the directory's say.
static void archiveNoteLocalHeader(archiveDirEntry* entry, const char* header) {
  entry->dataOffset = 0;
  if (!header) return;
  const std::string fields(header, ARCHIVE_LOCAL_SIZE);
  if (archiveGet32(fields, 0) != ARCHIVE_SIG_LOCAL) return;
  entry->dataOffset = entry->localOffset + ARCHIVE_LOCAL_SIZE + archiveGet16(fields, 26) + archiveGet16(fields, 28);
}

// Whether an entry's local header lies wholly before the directory.
static bool archiveLocalHeaderFits(const archiveDirEntry& entry) {
  return entry.localOffset + ARCHIVE_LOCAL_SIZE <= entry.directoryOffset;
}

bool archiveParse(const std::string& bytes, std::vector<archiveEntry>* entries, std::string* error) {
  if (!entries) return archiveFail(error, "no output");
  entries->clear();

  archiveEnd end;
  if (!archiveFindEnd(bytes, bytes.size(), &end, error)) return false;
  std::vector<archiveDirEntry> directory;
  if (!archiveParseCentral(bytes.substr((size_t)end.centralOffset, (size_t)end.centralSize), end.count,
                           end.centralOffset, &directory, error))
    return false;

  for (archiveDirEntry& dir : directory) {
    archiveNoteLocalHeader(&dir, archiveLocalHeaderFits(dir) ? bytes.data() + dir.localOffset : nullptr);
    const std::string name = archiveShowName(dir.name);
    const std::string impossible = archiveImpossibleSize(dir);
    if (!impossible.empty()) return archiveFail(error, name + ": " + impossible);
    const uint64_t dataStart = dir.dataOffset;

    archiveEntry entry;
    entry.name = dir.name;
    if (dir.method == ARCHIVE_METHOD_STORED) {
      entry.data = bytes.substr((size_t)dataStart, (size_t)dir.plainSize);
    } else {
      entry.data.resize((size_t)dir.plainSize);
      if (!archiveInflate(bytes.data() + dataStart, (size_t)dir.packedSize, &entry.data))
        return archiveFail(error, name + ": compressed data is damaged");
    }
    if (archiveCrc(entry.data.data(), entry.data.size()) != dir.crc) return archiveFail(error, name + ": checksum mismatch");
    if (!entry.data.empty()) fileUnscramble(&entry.data[0], (int)entry.data.size(), fileGetArchiveKey());
    entries->push_back(std::move(entry));
  }
  return true;
}

bool archiveReadDirectory(const char* archivePath, std::vector<archiveDirEntry>* entries, std::string* error) {
  if (!archivePath || !entries) return archiveFail(error, "no archive path");
  entries->clear();
  std::string why;
  FILE* fp = fileOpenStream(archivePath, "rb", nullptr, &why);
  if (!fp) return archiveFail(error, "it cannot be opened: " + why);
  const bool ok = archiveReadDirectoryFrom(fp, entries, error);
  fclose(fp);
  return ok;
}

bool archiveReadDirectoryFrom(FILE* fp, std::vector<archiveDirEntry>* entries, std::string* error) {
  if (!fp || !entries) return archiveFail(error, "no archive");
  entries->clear();
  std::string why;
  bool ok = false;
  long size = -1;
  if (fseek(fp, 0, SEEK_END) == 0) size = ftell(fp);
  if (size >= 0) {
    // Only the end record and the directory are read, whatever the archive's size.
    std::string tail((size_t)std::min<long>(size, ARCHIVE_MAX_TAIL), '\0');
    archiveEnd end = {0, 0, 0};
    ok = fseek(fp, size - (long)tail.size(), SEEK_SET) == 0 && fread(&tail[0], 1, tail.size(), fp) == tail.size();
    if (!ok) why = "its end cannot be read";
    ok = ok && archiveFindEnd(tail, (uint64_t)size, &end, &why);
    // Sized only once the record is known to lie within the archive.
    std::string central(ok ? (size_t)end.centralSize : 0, '\0');
    if (ok && !central.empty()) {
      ok = fseek(fp, (long)end.centralOffset, SEEK_SET) == 0 && fread(&central[0], 1, central.size(), fp) == central.size();
      if (!ok) why = "its directory cannot be read";
    }
    ok = ok && archiveParseCentral(central, end.count, end.centralOffset, entries, &why);
    // Each entry's local header; one that cannot be read leaves the entry
    // without its packed bytes' start, which refuses it on its own.
    for (size_t i = 0; ok && i < entries->size(); i++) {
      archiveDirEntry& entry = (*entries)[i];
      char header[ARCHIVE_LOCAL_SIZE];
      const bool read = archiveLocalHeaderFits(entry) && fseek(fp, (long)entry.localOffset, SEEK_SET) == 0 &&
                        fread(header, 1, sizeof(header), fp) == sizeof(header);
      archiveNoteLocalHeader(&entry, read ? header : nullptr);
    }
  } else {
    why = "its size cannot be read";
  }
  if (!ok) {
    entries->clear();
    return archiveFail(error, why);
  }
  return true;
}

std::string archiveImpossibleSize(const archiveDirEntry& entry) {
  if (entry.dataOffset == 0) return "its local header is missing or damaged";
  // The packed bytes lie between the end of the entry's local header, its
  // name and extra field included, and the next entry's local header.
  const uint64_t packedEnd = entry.dataOffset + entry.packedSize;
  if (packedEnd > entry.directoryOffset)
    return "claims " + std::to_string(entry.packedSize) + " packed bytes, more than the archive holds";
  if (packedEnd > entry.nextOffset)
    return "claims " + std::to_string(entry.packedSize) + " packed bytes, which run over the next entry";
  if (entry.method == ARCHIVE_METHOD_STORED && entry.plainSize != entry.packedSize) return "stored sizes disagree";
  if (entry.method == ARCHIVE_METHOD_DEFLATE && entry.plainSize > entry.packedSize * ARCHIVE_MAX_DEFLATE_RATIO) {
    return "claims " + std::to_string(entry.plainSize) + " bytes, more than its " + std::to_string(entry.packedSize) +
           " packed bytes can hold";
  }
  if (entry.plainSize > ARCHIVE_MAX_PLAIN_SIZE) {
    return "claims " + std::to_string(entry.plainSize) + " bytes, more than the largest file the game reads (" +
           std::to_string(ARCHIVE_MAX_PLAIN_SIZE) + " bytes)";
  }
  return "";
}

std::string archiveShowName(const std::string& name) {
  std::string shown;
  for (char c : name) {
    const unsigned char byte = (unsigned char)c;
    if (byte == 0) {
      shown += "\\0";
    } else if (byte == '\\') {
      shown += "\\\\";
    } else if (byte < 0x20 || byte == 0x7f) {
      char hex[8];
      snprintf(hex, sizeof(hex), "\\x%02x", byte);
      shown += hex;
    } else {
      shown.push_back(c);
    }
  }
  return shown;
}

std::string archiveNameProblem(const std::vector<archiveDirEntry>& entries) {
  std::unordered_set<std::string> files;
  for (const archiveDirEntry& entry : entries) {
    const std::string shown = "\"" + archiveShowName(entry.name) + "\"";
    if (entry.name.find('\0') != std::string::npos) return "the entry name " + shown + " holds a NUL byte";
    if (!archiveNameIsSafe(entry.name)) return "the entry name " + shown + " is not a plain relative path";
    if (!files.insert(entry.name).second) return "two entries are named " + shown;
  }
  // PhysicsFS holds one tree: a name cannot be a file and a folder of other files.
  for (const archiveDirEntry& entry : entries) {
    const std::string& name = entry.name;
    for (size_t slash = name.find('/'); slash != std::string::npos; slash = name.find('/', slash + 1)) {
      if (files.count(name.substr(0, slash)))
        return "\"" + archiveShowName(name.substr(0, slash)) + "\" names both a file and a folder";
    }
  }
  return "";
}

uint32_t archiveCrc(const void* data, size_t size) {
  uLong crc = crc32(0, nullptr, 0);
  const Bytef* at = static_cast<const Bytef*>(data);
  // zlib takes at most 4 GiB a call.
  while (size > 0) {
    uInt chunk = (uInt)std::min<size_t>(size, 1u << 30);
    crc = crc32(crc, at, chunk);
    at += chunk;
    size -= chunk;
  }
  return (uint32_t)crc;
}

// ---------------------------------------------------------------------------
// Files and folders
// ---------------------------------------------------------------------------

static bool archiveReadWhole(const std::string& path, std::string* data) {
  FILE* fp = fopen(path.c_str(), "rb");
  if (!fp) return false;
  data->clear();
  char chunk[65536];
  size_t got;
  while ((got = fread(chunk, 1, sizeof(chunk), fp)) > 0) data->append(chunk, got);
  bool ok = !ferror(fp);
  fclose(fp);
  return ok;
}

// `mode` as for fileOpenStream: "wbx" for a temporary file, made anew.
static bool archiveWriteWhole(const std::string& path, const std::string& data, const char* mode = "wb") {
  FILE* fp = fileOpenStream(path.c_str(), mode);
  if (!fp) return false;
  bool ok = fwrite(data.data(), 1, data.size(), fp) == data.size();
  ok = (fflush(fp) == 0) && ok;
  ok = (fclose(fp) == 0) && ok;
  return ok;
}

bool archiveCollectFolder(const char* folder, std::vector<archiveEntry>* entries, std::string* error) {
  if (!folder || !entries) return archiveFail(error, "no folder");
  entries->clear();
  std::error_code ec;
  fs::path root = fs::path(folder) / "assets";
  if (!fs::is_directory(root, ec)) return archiveFail(error, std::string(folder) + " has no assets folder");

  fs::recursive_directory_iterator it(root, fs::directory_options::follow_directory_symlink, ec);
  if (ec) return archiveFail(error, "cannot read " + root.string() + ": " + ec.message());
  for (; it != fs::recursive_directory_iterator(); it.increment(ec)) {
    if (ec) return archiveFail(error, "cannot read " + root.string() + ": " + ec.message());
    if (!it->is_regular_file(ec)) continue;
    archiveEntry entry;
    entry.name = "assets/" + it->path().lexically_relative(root).generic_string();
    if (!archiveReadWhole(it->path().string(), &entry.data))
      return archiveFail(error, "cannot read " + it->path().string());
    entries->push_back(std::move(entry));
  }
  if (ec) return archiveFail(error, "cannot read " + root.string() + ": " + ec.message());
  std::sort(entries->begin(), entries->end(),
            [](const archiveEntry& a, const archiveEntry& b) { return a.name < b.name; });
  return true;
}

bool archivePackFolder(const char* folder, const char* archivePath, std::string* error) {
  if (!archivePath) return archiveFail(error, "no archive path");
  std::vector<archiveEntry> entries;
  if (!archiveCollectFolder(folder, &entries, error)) return false;
  std::string bytes;
  if (!archiveBuild(entries, &bytes, error)) return false;

  std::error_code ec;
  fs::path target(archivePath);
  if (target.has_parent_path()) fs::create_directories(target.parent_path(), ec);
  std::string temporary = std::string(archivePath) + ".tmp";
  if (!archiveWriteWhole(temporary, bytes, "wbx")) {
    remove(temporary.c_str());
    return archiveFail(error, std::string("cannot write ") + temporary);
  }
  if (rename(temporary.c_str(), archivePath) != 0) {
    remove(temporary.c_str());
    return archiveFail(error, std::string("cannot replace ") + archivePath);
  }
  return true;
}

bool archiveReadFile(const char* archivePath, std::vector<archiveEntry>* entries, std::string* error) {
  if (!archivePath) return archiveFail(error, "no archive path");
  std::error_code ec;
  if (!fs::is_regular_file(archivePath, ec)) return archiveFail(error, std::string("no such archive: ") + archivePath);
  std::string bytes;
  if (!archiveReadWhole(archivePath, &bytes)) return archiveFail(error, std::string("cannot read ") + archivePath);
  std::string why;
  if (!archiveParse(bytes, entries, &why)) return archiveFail(error, std::string(archivePath) + ": " + why);
  return true;
}

bool archiveExtract(const char* archivePath, const char* folder, std::string* error) {
  if (!folder) return archiveFail(error, "no folder");
  std::vector<archiveEntry> entries;
  if (!archiveReadFile(archivePath, &entries, error)) return false;
  for (const archiveEntry& entry : entries)
    if (!archiveNameIsSafe(entry.name)) return archiveFail(error, "refusing to unpack '" + archiveShowName(entry.name) + "'");

  std::error_code ec;
  for (const archiveEntry& entry : entries) {
    fs::path target = fs::path(folder) / entry.name;
    fs::create_directories(target.parent_path(), ec);
    if (ec) return archiveFail(error, "cannot create " + target.parent_path().string() + ": " + ec.message());
    if (!archiveWriteWhole(target.string(), entry.data)) return archiveFail(error, "cannot write " + target.string());
  }
  return true;
}
