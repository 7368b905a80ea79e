// The file layer: archive before disk, descrambling, the handle pool, data
// ownership and the memory blocks.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <physfs.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "base/debug.h"
#include "damagedarchive.h"
#include "file/archive.h"
#include "engine/engine.h"
#include "file/file.h"
#include "online/storage.h"
#include "platform/platform.h"
#include "testsupport.h"

namespace {

std::string loadText(const char* path) {
  fileHandle* handle = fileLoad(path);
  if (!handle) return "<null>";
  std::string text(fileGetData(handle), (size_t)fileGetDataSize(handle) - 1);
  fileClose(handle);
  return text;
}

void writeArchive(const std::string& path, const std::vector<archiveEntry>& entries) {
  std::string bytes, error;
  ASSERT_TRUE(archiveBuild(entries, &bytes, &error)) << error;
  ASSERT_TRUE(testWriteFile(path, bytes));
}

class FileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    memInit();
    ASSERT_TRUE(fileInit(nullptr));
    fileSetup();
  }
  void TearDown() override {
    for (const std::string& path : mounted_) fileRemoveSearchPath(path.c_str());
    fileUnSetup();
  }
  bool mount(const std::string& path) {
    mounted_.push_back(path);
    return fileAddSearchPath(path.c_str());
  }
  std::vector<std::string> mounted_;
};

// ---------------------------------------------------------------------------
// Archive and disk
// ---------------------------------------------------------------------------

TEST_F(FileTest, ArchiveCopyWinsAndIsDescrambledDiskOnlyLoadsRaw) {
  std::string dir = testMakeTempDir("precedence");
  writeArchive(dir + "/data.dat", {{"assets/both.txt", "archive copy"}, {"assets/packed.txt", "only packed"}});
  mkdir("assets", 0755);
  ASSERT_TRUE(testWriteFile("assets/both.txt", "disk copy"));
  ASSERT_TRUE(testWriteFile("assets/loose.txt", "only loose"));
  ASSERT_TRUE(mount(dir + "/data.dat"));

  struct Case {
    const char* path;
    const char* expected;
  } cases[] = {
      {"assets/both.txt", "archive copy"},
      {"assets/packed.txt", "only packed"},
      {"assets/loose.txt", "only loose"},
      {"assets//packed.txt", "only packed"},  // asset paths built with an empty folder
  };
  for (const Case& c : cases) {
    EXPECT_EQ(loadText(c.path), c.expected) << c.path;
    EXPECT_TRUE(fileExists(c.path)) << c.path;
  }
  EXPECT_FALSE(fileExists("assets/absent.txt"));
  EXPECT_FALSE(fileExists("assets"));

  // What the archive holds is scrambled; only the file layer turns it back.
  PHYSFS_File* raw = PHYSFS_openRead("assets/packed.txt");
  ASSERT_NE(raw, nullptr);
  char stored[11];
  ASSERT_EQ(PHYSFS_readBytes(raw, stored, sizeof(stored)), (PHYSFS_sint64)sizeof(stored));
  PHYSFS_close(raw);
  EXPECT_NE(std::string(stored, sizeof(stored)), "only packed");
  fileUnscramble(stored, sizeof(stored), fileGetArchiveKey());
  EXPECT_EQ(std::string(stored, sizeof(stored)), "only packed");
}

TEST_F(FileTest, LoadedBufferIsTerminatedAndCountsTheZero) {
  ASSERT_TRUE(testWriteFile("seven.bin", std::string("ab\0cdef", 7)));
  fileHandle* handle = fileLoad("seven.bin");
  ASSERT_NE(handle, nullptr);
  EXPECT_EQ(handle->fileLength, 7);
  EXPECT_EQ(fileGetDataSize(handle), 8);
  EXPECT_EQ(std::string(fileGetData(handle), 7), std::string("ab\0cdef", 7));
  EXPECT_EQ(fileGetData(handle)[7], 0);
  EXPECT_EQ(fileCheckFlags(handle, 7), (uint32_t)(FILE_FLAG_IN_USE | FILE_FLAG_OPEN | FILE_FLAG_OWNS_DATA));
  fileClose(handle);
  EXPECT_EQ(fileCheckFlags(handle, 0xffffffffu), 0u);
}

TEST_F(FileTest, MountingMissingOrForeignArchives) {
  std::string dir = testMakeTempDir("mounts");
  ASSERT_TRUE(testWriteFile(dir + "/text.dat", "this is not an archive at all"));
  ASSERT_TRUE(testWriteFile(dir + "/loose.txt", "still readable"));
  {
    logCapture log;
    EXPECT_FALSE(mount(dir + "/missing.dat"));
    EXPECT_EQ(log.text(), "");  // a game without its archive is a normal set-up
  }
  {
    logCapture log;
    EXPECT_FALSE(mount(dir + "/text.dat"));
    EXPECT_TRUE(log.contains("is not a readable data archive")) << log.text();
  }
  EXPECT_EQ(loadText((dir + "/loose.txt").c_str()), "still readable");
}

// The archive reader itself does not check the archive's checksums: a flipped
// byte in a stored entry would come back as if it were the file. Every entry is
// checked against its checksum as it is read, and a damaged one is refused by
// name (through fileLoad, which logs and tells the player, and quietly through
// fileReadAll, which other threads use).
TEST_F(FileTest, DamagedArchiveEntriesAreRefusedByName) {
  std::string dir = testMakeTempDir("damaged");
  std::string noise;  // does not deflate, so it is stored as it is
  uint32_t x = 12345;
  for (int i = 0; i < 3000; i++) noise.push_back((char)((x = x * 1103515245u + 12345u) >> 24));
  std::string text;  // deflates well
  for (int i = 0; i < 300; i++) text += "line " + std::to_string(i) + " of a text that deflates\n";
  const std::vector<archiveEntry> entries = {
      {"assets/stored.bin", noise}, {"assets/deflated.txt", text}, {"assets/whole.txt", "untouched"}};
  std::string bytes, error;
  ASSERT_TRUE(archiveBuild(entries, &bytes, &error)) << error;
  const std::string path = dir + "/data.dat";
  ASSERT_TRUE(testWriteFile(path, bytes));
  std::vector<archiveDirEntry> directory;
  ASSERT_TRUE(archiveReadDirectory(path.c_str(), &directory, &error)) << error;
  ASSERT_EQ(directory.size(), 3u);
  EXPECT_EQ(directory[0].method, 0u) << "the noise is stored";
  EXPECT_EQ(directory[1].method, 8u) << "the text is deflated";

  struct Flip {
    const char* entry;
    double where;  // within the entry's stored bytes
  } flips[] = {{"assets/stored.bin", 0.5}, {"assets/stored.bin", 0.0}, {"assets/deflated.txt", 0.5},
               {"assets/deflated.txt", 0.99}};
  for (const Flip& flip : flips) {
    SCOPED_TRACE(std::string(flip.entry) + " at " + std::to_string(flip.where));
    std::string damaged = bytes;
    for (const archiveDirEntry& entry : directory) {
      if (entry.name != flip.entry) continue;
      size_t dataStart = (size_t)entry.localOffset + 30 + entry.name.size();
      damaged[dataStart + (size_t)(flip.where * (double)(entry.packedSize - 1))] ^= 0x10;
    }
    ASSERT_TRUE(testWriteFile(path, damaged));
    ASSERT_TRUE(mount(path));
    logCapture log;
    const int faults = engineGetFaultCount();
    EXPECT_EQ(fileLoad(flip.entry), nullptr);
    EXPECT_TRUE(log.contains(std::string(flip.entry) + " is damaged in " + path + " (")) << log.text();
    EXPECT_EQ(engineGetFaultCount(), faults + 1);
    EXPECT_EQ(std::string(fileGetLastError()).rfind(std::string(flip.entry) + " is damaged in " + path, 0), 0u)
        << fileGetLastError();
    std::vector<uint8_t> read;
    log.clear();
    EXPECT_FALSE(fileReadAll(flip.entry, &read));
    EXPECT_EQ(log.text(), "") << "other threads read quietly";
    // Asset paths built with an empty folder name the same entry.
    std::string doubled = flip.entry;
    doubled.insert(doubled.find('/'), "/");
    EXPECT_EQ(fileLoad(doubled.c_str()), nullptr) << doubled;
    EXPECT_FALSE(fileReadAll(doubled.c_str(), &read)) << doubled;
    // The rest of the archive reads as before.
    EXPECT_EQ(loadText("assets/whole.txt"), "untouched");
    ASSERT_TRUE(fileReadAll("assets/whole.txt", &read));
    EXPECT_EQ(std::string(read.begin(), read.end()), "untouched");
    fileRemoveSearchPath(path.c_str());
  }
  // Undamaged, every entry reads back.
  ASSERT_TRUE(testWriteFile(path, bytes));
  ASSERT_TRUE(mount(path));
  EXPECT_EQ(loadText("assets/stored.bin"), noise);
  EXPECT_EQ(loadText("assets/deflated.txt"), text);
}

// The archive reader allocates the whole size a header claims before it reads
// a byte. A claim that cannot be true is refused by name before that (and
// before the archive reader is asked for the entry), the file is not looked for
// on disk instead, and a disk copy of the same name is not read in its place.
TEST_F(FileTest, AnEntryClaimingASizeThatCannotBeTrueIsRefusedUnread) {
  std::string text;  // deflates well
  for (int i = 0; i < 300; i++) text += "line " + std::to_string(i) + " of a text that deflates\n";
  std::string noise;  // does not deflate, so it is stored as it is
  uint32_t x = 12345;
  for (int i = 0; i < 1000000; i++) noise.push_back((char)((x = x * 1103515245u + 12345u) >> 24));
  struct Case {
    const char* label;
    std::vector<archiveEntry> entries;
    std::function<bool(std::string*)> damage;
    std::string reason;  // what the reason in brackets starts with
  } cases[] = {
      {"640 MB from a few packed bytes",
       {{"assets/claims.txt", text}, {"assets/whole.txt", "untouched"}},
       [](std::string* b) { return damagedArchiveClaimSize(b, "assets/claims.txt", 640u << 20); },
       "claims 671088640 bytes, more than its "},
      // Within deflate's ratio for packed bytes that would take in the next entry.
      {"packed bytes that run over the next entry",
       {{"assets/claims.txt", text}, {"assets/noise.bin", noise}, {"assets/whole.txt", "untouched"}},
       [](std::string* b) {
         return damagedArchiveSetHeader(b, "assets/claims.txt", DAMAGED_PACKED_SIZE, 900000) &&
                damagedArchiveClaimSize(b, "assets/claims.txt", 60000000);
       },
       "claims 900000 packed bytes, which run over the next entry)"},
      // The archive reader takes the packed bytes from the end of the local
      // header's name and extra field on: these take in the next entry's header.
      {"packed bytes that, after the local header's extra field, run into the next entry",
       {{"assets/claims.txt", noise}, {"assets/whole.txt", "untouched"}},
       [](std::string* b) { return damagedArchiveLocalExtra(b, "assets/claims.txt", 8, DAMAGED_EXTRA_CLAIMED); },
       "claims 1000000 packed bytes, which run over the next entry)"},
      {"more than any file of the game, within deflate's ratio",
       {{"assets/claims.txt", noise}, {"assets/whole.txt", "untouched"}},
       [](std::string* b) {
         return damagedArchiveSetHeader(b, "assets/claims.txt", DAMAGED_METHOD, 8) &&
                damagedArchiveClaimSize(b, "assets/claims.txt", ARCHIVE_MAX_PLAIN_SIZE + 1);
       },
       "claims " + std::to_string(ARCHIVE_MAX_PLAIN_SIZE + 1) + " bytes, more than the largest file the game reads (" +
           std::to_string(ARCHIVE_MAX_PLAIN_SIZE) + " bytes))"},
  };
  const std::string dir = testMakeTempDir("claims");
  mkdir("assets", 0755);
  ASSERT_TRUE(testWriteFile("assets/claims.txt", "a loose copy"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::string bytes, error;
    ASSERT_TRUE(archiveBuild(c.entries, &bytes, &error)) << error;
    ASSERT_TRUE(c.damage(&bytes));
    const std::string path = dir + "/data.dat";
    ASSERT_TRUE(testWriteFile(path, bytes));
    ASSERT_TRUE(mount(path));

    logCapture log;
    const int faults = engineGetFaultCount();
    EXPECT_EQ(fileLoad("assets/claims.txt"), nullptr);
    const std::string reason = "assets/claims.txt is damaged in " + path + " (" + c.reason;
    EXPECT_EQ(std::string(fileGetLastError()).rfind(reason, 0), 0u) << fileGetLastError();
    EXPECT_TRUE(log.contains(reason)) << log.text();
    EXPECT_EQ(engineGetFaultCount(), faults + 1);
    std::vector<uint8_t> read;
    EXPECT_FALSE(fileReadAll("assets/claims.txt", &read));
    EXPECT_EQ(loadText("assets/whole.txt"), "untouched");
    fileRemoveSearchPath(path.c_str());
  }
  remove("assets/claims.txt");
}

// A file that cannot be found names the data archive when that is why.
TEST_F(FileTest, AMissingFileNamesAMissingOrUnreadableArchive) {
  std::string dir = testMakeTempDir("reasons");
  ASSERT_TRUE(testWriteFile(dir + "/cut.dat", "PK\x03\x04 cut short"));
  struct Case {
    std::string archive;  // mounted first; empty: none
    std::string reason;   // what fileGetLastError starts with
  } cases[] = {
      {dir + "/missing.dat", "the data archive " + dir + "/missing.dat is missing, so assets/gone.txt cannot be read"},
      {dir + "/cut.dat", "the data archive " + dir + "/cut.dat is damaged or unreadable ("},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.archive);
    EXPECT_FALSE(mount(c.archive));
    EXPECT_EQ(fileLoad("assets/gone.txt"), nullptr);
    EXPECT_EQ(std::string(fileGetLastError()).rfind(c.reason, 0), 0u) << fileGetLastError();
  }
  // Once an archive is mounted, a file that is in neither place is missing
  // from the archive, which the player is told of.
  writeArchive(dir + "/good.dat", {{"assets/here.txt", "here"}});
  ASSERT_TRUE(mount(dir + "/good.dat"));
  EXPECT_EQ(fileLoad("assets/gone.txt"), nullptr);
  EXPECT_EQ(std::string(fileGetLastError()), "assets/gone.txt is missing from " + dir + "/good.dat");
}

// PhysicsFS mounts archives whose directory the file layer cannot read, and
// finds entries under other names than the directory gives them: neither may be
// read unchecked. Such an archive is refused at the mount, as a missing one is
// not used, and a file later not found names it and why (here the entry that
// claims 640 MB would otherwise be allocated in full).
TEST_F(FileTest, AnArchiveWhoseDirectoryCannotVouchForItsEntriesIsNotMounted) {
  std::string text;  // deflates well
  for (int i = 0; i < 300; i++) text += "line " + std::to_string(i) + " of a text that deflates\n";
  const std::string nulName("assets/claims.txt\0", 18);
  struct Case {
    const char* label;
    std::vector<archiveEntry> entries;
    std::function<bool(std::string*)> damage;
    std::string reason;
  } cases[] = {
      {"the last entry's extra field runs past the directory",
       {{"assets/whole.txt", "untouched"}, {"assets/claims.txt", text}},
       [](std::string* b) {
         return damagedArchiveClaimSize(b, "assets/claims.txt", 640u << 20) &&
                damagedArchiveLastEntryRunsPast(b, DAMAGED_LAST_EXTRA_LENGTH);
       },
       "directory entry 1 runs past the directory"},
      {"the last entry's comment runs past the directory",
       {{"assets/whole.txt", "untouched"}, {"assets/claims.txt", text}},
       [](std::string* b) { return damagedArchiveLastEntryRunsPast(b, DAMAGED_LAST_COMMENT_LENGTH); },
       "directory entry 1 runs past the directory"},
      {"a name holds a NUL byte",
       {{"assets/whole.txt", "untouched"}, {"assets/claims.txtZ", text}},
       [&](std::string* b) {
         return damagedArchiveClaimSize(b, "assets/claims.txtZ", 640u << 20) &&
                damagedArchiveRename(b, "assets/claims.txtZ", nulName);
       },
       "the entry name \"assets/claims.txt\\0\" holds a NUL byte"},
      {"a name with backslashes", {{"assets/whole.txt", "untouched"}, {"assets/sub/x.txt", "x"}},
       [](std::string* b) { return damagedArchiveRename(b, "assets/sub/x.txt", "assets\\sub\\x.txt"); },
       "the entry name \"assets\\\\sub\\\\x.txt\" is not a plain relative path"},
      {"a name that is a file and a folder", {{"assets/whole.txt/x", "inside"}, {"assets/whole.txt", "untouched"}},
       nullptr, "\"assets/whole.txt\" names both a file and a folder"},
      {"the directory ends short of its end record", {{"assets/whole.txt", "untouched"}},
       [](std::string* b) {
         b->insert(b->size() - 22, "gap");
         return true;
       },
       "its directory does not end where its end record starts"},
      // PhysicsFS reads a link's target into a block of the size it claims.
      {"an entry is a symbolic link", {{"assets/whole.txt", "untouched"}, {"assets/claims.txt", text}},
       [](std::string* b) {
         return damagedArchiveClaimSize(b, "assets/claims.txt", 640u << 20) &&
                damagedArchiveSetHeader(b, "assets/claims.txt", DAMAGED_UNIX_MODE, 0120777);
       },
       "the entry \"assets/claims.txt\" is a symbolic link, not a plain file"},
      {"an entry is a named pipe", {{"assets/whole.txt", "untouched"}, {"assets/claims.txt", text}},
       [](std::string* b) { return damagedArchiveSetHeader(b, "assets/claims.txt", DAMAGED_UNIX_MODE, 010644); },
       "the entry \"assets/claims.txt\" is a special file (Unix mode 0010644), not a plain file"},
      {"an entry is a character device", {{"assets/whole.txt", "untouched"}, {"assets/claims.txt", text}},
       [](std::string* b) { return damagedArchiveSetHeader(b, "assets/claims.txt", DAMAGED_UNIX_MODE, 020666); },
       "the entry \"assets/claims.txt\" is a special file (Unix mode 0020666), not a plain file"},
      {"an entry is encrypted", {{"assets/whole.txt", "untouched"}, {"assets/claims.txt", text}},
       [](std::string* b) { return damagedArchiveSetHeader(b, "assets/claims.txt", DAMAGED_FLAGS, 0x0801); },
       "the entry \"assets/claims.txt\" is encrypted, and encryption is not supported"},
      {"an entry is packed with bzip2", {{"assets/whole.txt", "untouched"}, {"assets/claims.txt", text}},
       [](std::string* b) { return damagedArchiveSetHeader(b, "assets/claims.txt", DAMAGED_METHOD, 12); },
       "the entry \"assets/claims.txt\" is packed with method 12, which is not supported"},
      {"a zip64 archive", {{"assets/whole.txt", "untouched"}}, damagedArchiveAddZip64End,
       "it is a zip64 archive, and zip64 is not supported"},
      {"an entry in zip64 form", {{"assets/whole.txt", "untouched"}, {"assets/claims.txt", text}},
       [](std::string* b) { return damagedArchiveMakeZip64Entry(b, "assets/claims.txt"); },
       "the entry \"assets/claims.txt\" is in zip64 form, and zip64 is not supported"},
      {"one part of a split archive", {{"assets/whole.txt", "untouched"}},
       [](std::string* b) {
         (*b)[b->size() - 22 + 4] = 1;  // the number of this part
         return true;
       },
       "it is one part of an archive split over several files, which is not supported"},
      {"an archive without files", {}, nullptr, "it holds no files"},
      // Each would read, and hold, the one body.
      {"two entries at one local header", {{"assets/claims.txt", text}, {"assets/whole.txt", "untouched"}},
       [](std::string* b) { return damagedArchiveShareBody(b, "assets/whole.txt", "assets/claims.txt"); },
       "the entries \"assets/claims.txt\" and \"assets/whole.txt\" start at one local header"},
  };
  const std::string dir = testMakeTempDir("unvouched");
  mkdir("assets", 0755);
  ASSERT_TRUE(testWriteFile("assets/claims.txt", "a loose copy"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::string bytes, error;
    ASSERT_TRUE(archiveBuild(c.entries, &bytes, &error)) << error;
    if (c.damage) {
      ASSERT_TRUE(c.damage(&bytes));
    }
    const std::string path = dir + "/data.dat";
    ASSERT_TRUE(testWriteFile(path, bytes));
    logCapture log;
    const int faults = engineGetFaultCount();
    EXPECT_FALSE(mount(path));
    EXPECT_TRUE(log.contains("/data.dat is not a readable data archive (" + c.reason + ")\n")) << log.text();
    EXPECT_EQ(fileLoad("assets/whole.txt"), nullptr);
    EXPECT_EQ(std::string(fileGetLastError()), "the data archive " + path + " is damaged or unreadable (" + c.reason +
                                                   "), so assets/whole.txt cannot be read");
    std::vector<uint8_t> read;
    EXPECT_FALSE(fileReadAll("assets/whole.txt", &read));
    // As without an archive, loose files are read.
    EXPECT_EQ(loadText("assets/claims.txt"), "a loose copy");
    EXPECT_EQ(engineGetFaultCount(), faults);
    fileRemoveSearchPath(path.c_str());
  }
  remove("assets/claims.txt");
}

// ZIP tools put extra fields in local headers (time stamps, owners), up to
// 64 KiB each: the packed bytes follow them, and all of the archive is read.
TEST_F(FileTest, LongExtraFieldsInLocalHeadersAreSkipped) {
  std::string text;  // deflates well
  for (int i = 0; i < 300; i++) text += "line " + std::to_string(i) + " of a text that deflates\n";
  const std::vector<archiveEntry> entries = {
      {"assets/a.txt", text}, {"assets/b.bin", "ab\x01\x02\x03xyz"}, {"assets/c.txt", "last"}};
  std::string bytes, error;
  ASSERT_TRUE(archiveBuild(entries, &bytes, &error)) << error;
  ASSERT_TRUE(damagedArchiveLocalExtra(&bytes, "assets/a.txt", 0xffff, DAMAGED_EXTRA_PUT_IN));
  ASSERT_TRUE(damagedArchiveLocalExtra(&bytes, "assets/b.bin", 0xfff0, DAMAGED_EXTRA_PUT_IN));
  ASSERT_TRUE(damagedArchiveLocalExtra(&bytes, "assets/c.txt", 4, DAMAGED_EXTRA_PUT_IN));
  const std::string path = testMakeTempDir("longextra") + "/data.dat";
  ASSERT_TRUE(testWriteFile(path, bytes));
  logCapture log;
  ASSERT_TRUE(mount(path)) << log.text();
  const int faults = engineGetFaultCount();
  for (const archiveEntry& entry : entries) EXPECT_EQ(loadText(entry.name.c_str()), entry.data) << entry.name;
  EXPECT_EQ(engineGetFaultCount(), faults) << log.text();
  // The tools' reader reads it the same.
  std::vector<archiveEntry> parsed;
  ASSERT_TRUE(archiveParse(bytes, &parsed, &error)) << error;
  ASSERT_EQ(parsed.size(), entries.size());
  for (size_t i = 0; i < parsed.size(); i++) EXPECT_EQ(parsed[i].data, entries[i].data) << entries[i].name;
}

// A folder in the archive's place is not the game's data: its files would be
// read unchecked, and the box would name the first one missing, not the folder.
TEST_F(FileTest, AFolderInPlaceOfTheArchiveIsNotMounted) {
  const std::string dir = testMakeTempDir("folderarchive");
  const std::string path = dir + "/data.dat";
  mkdir(path.c_str(), 0755);
  mkdir((path + "/assets").c_str(), 0755);
  ASSERT_TRUE(testWriteFile(path + "/assets/whole.txt", "in a folder"));
  logCapture log;
  EXPECT_FALSE(mount(path));
  EXPECT_TRUE(log.contains(path + " is a folder, not a data archive\n")) << log.text();
  EXPECT_EQ(fileLoad("assets/whole.txt"), nullptr);
  EXPECT_EQ(std::string(fileGetLastError()),
            "the data archive " + path + " is a folder, not the game's data file, so assets/whole.txt cannot be read");
}

int countOpenDescriptors() {
  int count = 0;
  if (DIR* folder = opendir("/proc/self/fd")) {
    while (readdir(folder)) count++;
    closedir(folder);
  }
  return count;
}

// A package upgrade renames a new archive over the mounted one while the game
// runs. The game goes on reading the archive whose directory it checked, not
// the new file at the old directory's offsets: nothing opens the path after
// the mount, so with the path gone every entry still reads. Entries open at
// once each read from their own place in it. Mounting again reads the archive
// now at the path, and taking it off the search path lets go of the old one.
TEST_F(FileTest, AMountedArchiveIsReadFromTheFileItsDirectoryWasCheckedIn) {
  std::string text;  // deflates well
  for (int i = 0; i < 300; i++) text += "line " + std::to_string(i) + " of a text that deflates\n";
  std::string newText = text;
  std::replace(newText.begin(), newText.end(), 'e', 'E');
  const std::string dir = testMakeTempDir("upgrade");
  const std::string path = dir + "/data.dat";
  const std::vector<archiveEntry> old = {{"assets/a.txt", "old a"}, {"assets/b.txt", "old b"}, {"assets/long.txt", text}};
  // The same names and sizes, so the old directory's offsets fall on its entries.
  const std::vector<archiveEntry> upgrade = {
      {"assets/a.txt", "new a"}, {"assets/b.txt", "new b"}, {"assets/long.txt", newText}};
  writeArchive(path, old);
  writeArchive(dir + "/upgrade.dat", upgrade);
  const int descriptors = countOpenDescriptors();
  ASSERT_TRUE(mount(path));
  EXPECT_EQ(loadText("assets/a.txt"), "old a");

  const int faults = engineGetFaultCount();
  struct Change {
    const char* label;
    std::function<bool()> make;
  } changes[] = {
      {"the upgrade renamed over it", [&] { return rename((dir + "/upgrade.dat").c_str(), path.c_str()) == 0; }},
      {"its path gone", [&] { return unlink(path.c_str()) == 0; }},
  };
  for (const Change& change : changes) {
    SCOPED_TRACE(change.label);
    ASSERT_TRUE(change.make());
    for (const archiveEntry& entry : old) {
      EXPECT_EQ(loadText(entry.name.c_str()), entry.data) << entry.name << ": " << fileGetLastError();
      std::vector<uint8_t> read;
      EXPECT_TRUE(fileReadAll(entry.name.c_str(), &read)) << entry.name;
      EXPECT_EQ(std::string(read.begin(), read.end()), entry.data) << entry.name;
    }
    PHYSFS_File* first = PHYSFS_openRead("assets/a.txt");
    PHYSFS_File* second = PHYSFS_openRead("assets/b.txt");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    char bytes[2][5];
    EXPECT_EQ(PHYSFS_readBytes(first, bytes[0], 5), 5);
    EXPECT_EQ(PHYSFS_readBytes(second, bytes[1], 5), 5);
    PHYSFS_close(first);
    PHYSFS_close(second);
    fileUnscramble(bytes[0], 5, fileGetArchiveKey());
    fileUnscramble(bytes[1], 5, fileGetArchiveKey());
    EXPECT_EQ(std::string(bytes[0], 5), "old a");
    EXPECT_EQ(std::string(bytes[1], 5), "old b");
  }
  EXPECT_EQ(engineGetFaultCount(), faults);

  writeArchive(path, upgrade);
  ASSERT_TRUE(mount(path));
  for (const archiveEntry& entry : upgrade) EXPECT_EQ(loadText(entry.name.c_str()), entry.data) << entry.name;
  EXPECT_TRUE(fileRemoveSearchPath(path.c_str()));
  EXPECT_EQ(countOpenDescriptors(), descriptors);
}

// Every path the archive reader finds in a mounted archive is read against the
// directory's entry for it, however the path is written; a path the reader
// does not find in the archive is not read from it.
TEST_F(FileTest, EveryPathTheArchiveReaderFindsIsChecked) {
  const std::string dir = testMakeTempDir("spellings");
  std::string bytes, error;
  ASSERT_TRUE(archiveBuild({{"assets/bad.txt", "bytes the checksum does not match"}, {"assets/good.txt", "good"}},
                           &bytes, &error));
  ASSERT_TRUE(damagedArchiveWrongChecksum(&bytes, "assets/bad.txt"));
  const std::string path = dir + "/data.dat";
  ASSERT_TRUE(testWriteFile(path, bytes));
  ASSERT_TRUE(mount(path));
  struct Case {
    const char* path;
    const char* text;    // what loads; null when nothing does
    const char* reason;  // fileGetLastError then
  } cases[] = {
      {"assets/bad.txt", nullptr, "assets/bad.txt is damaged in "},
      {"assets//bad.txt", nullptr, "assets/bad.txt is damaged in "},
      {"/assets/bad.txt", nullptr, "assets/bad.txt is damaged in "},
      {"assets/bad.txt/", nullptr, "assets/bad.txt is damaged in "},
      {"assets/good.txt/", "good", ""},
      {"ASSETS/BAD.TXT", nullptr, "ASSETS/BAD.TXT is missing from "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const int faults = engineGetFaultCount();
    std::vector<uint8_t> read;
    if (c.text) {
      EXPECT_EQ(loadText(c.path), c.text);
      ASSERT_TRUE(fileReadAll(c.path, &read));
      EXPECT_EQ(std::string(read.begin(), read.end()), c.text);
      continue;
    }
    EXPECT_EQ(fileLoad(c.path), nullptr);
    EXPECT_EQ(std::string(fileGetLastError()).rfind(c.reason, 0), 0u) << fileGetLastError();
    EXPECT_FALSE(fileReadAll(c.path, &read));
    if (std::string(c.reason).find("damaged") != std::string::npos) {
      EXPECT_EQ(std::string(fileGetLastError()), std::string(c.reason) + path + " (checksum mismatch)");
      EXPECT_EQ(engineGetFaultCount(), faults + 1);
    }
  }
}

// An archive mounted past the file layer has no directory read for it: nothing
// of it is read. A folder mounted so is read as files on disk are.
TEST_F(FileTest, AnArchiveMountedPastTheFileLayerIsNotRead) {
  const std::string dir = testMakeTempDir("pastlayer");
  writeArchive(dir + "/data.dat", {{"assets/packed.txt", "only packed"}});
  mkdir((dir + "/folder").c_str(), 0755);
  mkdir((dir + "/folder/assets").c_str(), 0755);
  std::string scrambled = "in a folder";  // the file layer descrambles whatever the archive reader finds
  fileUnscramble(&scrambled[0], (int)scrambled.size(), fileGetArchiveKey());
  ASSERT_TRUE(testWriteFile(dir + "/folder/assets/loose.txt", scrambled));
  ASSERT_NE(PHYSFS_mount((dir + "/data.dat").c_str(), nullptr, 1), 0);
  ASSERT_NE(PHYSFS_mount((dir + "/folder").c_str(), nullptr, 1), 0);
  EXPECT_EQ(fileLoad("assets/packed.txt"), nullptr);
  EXPECT_EQ(std::string(fileGetLastError()),
            "assets/packed.txt is damaged in " + dir + "/data.dat (the archive was mounted without its directory read)");
  std::vector<uint8_t> read;
  EXPECT_FALSE(fileReadAll("assets/packed.txt", &read));
  EXPECT_EQ(loadText("assets/loose.txt"), "in a folder");
  PHYSFS_unmount((dir + "/data.dat").c_str());
  PHYSFS_unmount((dir + "/folder").c_str());
}

// A read cut short says what the archive reader said of it, or that the data
// ended early: never a reason left over from an earlier call.
TEST_F(FileTest, AShortReadFromTheArchiveGivesItsOwnReason) {
  std::string text;
  for (int i = 0; i < 300; i++) text += "line " + std::to_string(i) + " of a text that deflates\n";
  std::string bytes, error;
  ASSERT_TRUE(archiveBuild({{"assets/long.txt", text}}, &bytes, &error));
  const std::string path = testMakeTempDir("shortread") + "/data.dat";
  ASSERT_TRUE(testWriteFile(path, bytes));
  std::vector<archiveDirEntry> directory;
  ASSERT_TRUE(archiveReadDirectory(path.c_str(), &directory, &error)) << error;
  ASSERT_EQ(directory.size(), 1u);
  // As much as the packed bytes could hold, far more than they do.
  const uint64_t claim = directory[0].packedSize * ARCHIVE_MAX_DEFLATE_RATIO;
  ASSERT_TRUE(damagedArchiveClaimSize(&bytes, "assets/long.txt", (uint32_t)claim));
  ASSERT_TRUE(testWriteFile(path, bytes));
  ASSERT_TRUE(mount(path));
  EXPECT_EQ(fileLoad("assets/elsewhere.txt"), nullptr);  // the archive reader: "not found"
  EXPECT_EQ(fileLoad("assets/long.txt"), nullptr);
  EXPECT_EQ(std::string(fileGetLastError()), "assets/long.txt is damaged in " + path + " (its data ends after " +
                                                 std::to_string(text.size()) + " of " + std::to_string(claim) +
                                                 " bytes)");
}

TEST_F(FileTest, FailedLoadsReturnNullAndReleaseTheSlot) {
  std::string dir = testMakeTempDir("failures");
  ASSERT_TRUE(testWriteFile(dir + "/empty.txt", ""));
  struct Case {
    std::string path;
    std::string log;
  } cases[] = {
      {dir + "/empty.txt", ""},
      {dir + "/absent.txt", "FileOpen: could not open " + dir + "/absent.txt\n"},
      {dir, "FileOpen: could not open " + dir + "\n"},  // a folder is no file
  };
  for (const Case& c : cases) {
    logCapture log;
    EXPECT_EQ(fileLoad(c.path.c_str()), nullptr) << c.path;
    EXPECT_EQ(log.text(), c.log) << c.path;
  }
  // Every slot is free again: the pool still hands out all of them.
  std::vector<fileHandle*> held;
  for (int i = 0; i < FILE_MAX_HANDLES; i++) held.push_back(fileAllocHandle());
  EXPECT_EQ(std::count(held.begin(), held.end(), nullptr), 0);
  for (fileHandle* handle : held) fileClose(handle);
}

TEST_F(FileTest, ShortReadIsAFailedLoad) {
  // Kernel attribute files claim a full page but deliver a few bytes.
  const char* candidates[] = {"/sys/devices/system/cpu/online", "/sys/kernel/mm/transparent_hugepage/enabled",
                              "/sys/kernel/profiling"};
  const char* path = nullptr;
  for (const char* c : candidates) {
    struct stat st;
    if (stat(c, &st) == 0 && st.st_size == 4096) {
      path = c;
      break;
    }
  }
  if (!path) GTEST_SKIP() << "no kernel attribute file to read";
  logCapture log;
  EXPECT_EQ(fileLoad(path), nullptr);
  EXPECT_TRUE(log.contains("FileLoad: short read of")) << log.text();
}

// ---------------------------------------------------------------------------
// Opening by path
// ---------------------------------------------------------------------------

// Whatever stands at a path, an open of it returns at once: a pipe with no one
// at its other end (which a plain open would wait on for ever), a pipe with a
// reader, a socket, a device to read, a folder. Only a regular file is read;
// a device may still be written to (/dev/null, /dev/full).
TEST_F(FileTest, OnlyARegularFileIsOpenedAndNothingIsWaitedOn) {
  testHangGuard guard(120);
  const std::string dir = testMakeTempDir("kinds");
  ASSERT_TRUE(testWriteFile(dir + "/plain.txt", "plain"));
  ASSERT_EQ(symlink("plain.txt", (dir + "/link").c_str()), 0);
  ASSERT_EQ(mkfifo((dir + "/pipe").c_str(), 0644), 0);
  ASSERT_EQ(mkfifo((dir + "/read pipe").c_str(), 0644), 0);
  // The other end of this one is held open to read: a write could go through.
  const int reader = open((dir + "/read pipe").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  sockaddr_un address = {};
  address.sun_family = AF_UNIX;
  const std::string socketPath = dir + "/socket";
  ASSERT_LT(socketPath.size(), sizeof(address.sun_path));
  strcpy(address.sun_path, socketPath.c_str());
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);

  const std::string pipe = "it is a pipe, not a regular file";
  struct Case {
    std::string path;
    const char* mode;
    int error;  // 0: opened
    std::string why;
  } cases[] = {
      {dir + "/plain.txt", "rb", 0, ""},
      {dir + "/plain.txt", "ab", 0, ""},
      {dir + "/new.txt", "wb", 0, ""},
      {dir + "/absent.txt", "rb", ENOENT, "No such file or directory"},
      {dir, "rb", EISDIR, "Is a directory"},
      {dir, "wb", EISDIR, "Is a directory"},
      {dir + "/pipe", "rb", ENXIO, pipe},
      {dir + "/pipe", "wb", ENXIO, pipe},
      {dir + "/pipe", "ab", ENXIO, pipe},
      {dir + "/read pipe", "wb", ENXIO, pipe},
      {socketPath, "rb", ENXIO, "it is a socket, not a regular file"},
      {"/dev/null", "rb", ENXIO, "it is a device, not a regular file"},
      {"/dev/null", "wb", 0, ""},
      // A link is read through, never written through.
      {dir + "/link", "rb", 0, ""},
      {dir + "/link", "wb", ELOOP, "it is a symbolic link, not a regular file"},
      {dir + "/link", "ab", ELOOP, "it is a symbolic link, not a regular file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path + " " + c.mode);
    int error = -1;
    std::string why = "?";
    FILE* fp = fileOpenStream(c.path.c_str(), c.mode, &error, &why);
    EXPECT_EQ(fp != nullptr, c.error == 0);
    if (fp) {
      // Reads and writes block again, as on any file opened by fopen.
      EXPECT_EQ(fcntl(fileno(fp), F_GETFL) & O_NONBLOCK, 0);
      EXPECT_NE(fcntl(fileno(fp), F_GETFD) & FD_CLOEXEC, 0);
      fclose(fp);
      continue;
    }
    EXPECT_EQ(error, c.error) << strerror(error);
    EXPECT_EQ(why, c.why);
    if (c.error == 0) continue;
    // The descriptor form, which the crash handler uses, refuses the same.
    errno = 0;
    const int flags = c.mode[0] == 'r' ? O_RDONLY : O_WRONLY | O_CREAT;
    EXPECT_EQ(fileOpenDescriptor(c.path.c_str(), flags), -1);
    EXPECT_EQ(errno, c.error);
  }
  // Nothing reached the pipe's reader.
  char byte;
  EXPECT_EQ(read(reader, &byte, 1), 0);
  close(reader);
  close(listener);

  // A pipe where a loose data file should be is no data file, and says so.
  logCapture log;
  EXPECT_EQ(fileLoad((dir + "/pipe").c_str()), nullptr);
  EXPECT_EQ(log.text(), "FileOpen: could not open " + dir + "/pipe\n");
  EXPECT_EQ(std::string(fileGetLastError()), dir + "/pipe cannot be read: " + pipe);
  std::vector<uint8_t> bytes;
  EXPECT_FALSE(fileReadAll((dir + "/pipe").c_str(), &bytes));
  std::vector<archiveDirEntry> directory;
  std::string error;
  EXPECT_FALSE(archiveReadDirectory((dir + "/pipe").c_str(), &directory, &error));
  EXPECT_EQ(error, "it cannot be opened: " + pipe);
  // Writing through the link never reached the file it points at.
  std::string text;
  EXPECT_TRUE(testReadFile(dir + "/plain.txt", &text) && text == "plain") << text;
}

// The game's own names in its run and save folders, which it writes: a link put
// in one of them never makes the game write the file the link points at (a
// player's file, or one not there yet, which would be made), and the write
// still succeeds. A file the game writes and renames into place is made anew,
// so a link, or a pipe no one reads (which an open to write would wait on for
// ever), is taken away first; the log replaces a link in its place, so that
// the player keeps a log.
TEST_F(FileTest, NothingIsWrittenThroughALinkInTheGamesPlaces) {
  testHangGuard guard(120);
  const std::string dir = std::filesystem::absolute(testMakeTempDir("links")).string();
  ASSERT_TRUE(std::filesystem::create_directories(dir + "/data/assets"));
  const std::string victim = dir + "/notes.txt", absent = dir + "/absent.txt";
  const std::string notes = "the player's own notes";
  ASSERT_TRUE(testWriteFile(dir + "/data/assets/a.txt", "packed"));
  const std::string save = dir + "/game.sav";

  // The engine started and ended in the folder: it writes its log, and the
  // settings file at the end.
  const auto engineRun = [&] {
    char previous[4096];
    ASSERT_NE(getcwd(previous, sizeof(previous)), nullptr);
    ASSERT_EQ(chdir(dir.c_str()), 0);
    platformHeadlessReset();
    enginePlatformUseBackend(platformGetHeadlessBackend());
    engineInit(nullptr);
    engineInit_setAppName("File Test");
    engineInit_setShortName("filetest");
    const bool setUp = engineSetup();
    engineUnSetup();
    engineCloseLogFile();
    ASSERT_EQ(chdir(previous), 0);
    ASSERT_TRUE(setUp);
  };
  const auto saveRun = [&] {
    localStorageManager local;
    local.setup(4);
    const int id = local.requestSave(save.c_str(), "saved bytes", 100, 0, nullptr);
    local.finishPending();
    EXPECT_TRUE(local.requestHasSucceeded(id));
    local.unSetup();
  };
  const auto packRun = [&] {
    std::string error;
    EXPECT_TRUE(archivePackFolder((dir + "/data").c_str(), (dir + "/packed.dat").c_str(), &error)) << error;
  };
  const auto holds = [](const std::string& path, const std::string& part) {
    std::string text;
    struct stat st;
    return lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && testReadFile(path, &text) &&
           text.find(part) != std::string::npos;
  };
  enum { LINK, LINK_TO_NOTHING, PIPE };
  struct Case {
    const char* place;
    int standIn;
    std::function<void()> write;
    std::function<bool()> written;
    std::string path;  // the place
  } cases[] = {
      {"the log", LINK, engineRun, [&] { return holds(dir + "/filetest.log", "Log created by File Test"); },
       dir + "/filetest.log"},
      {"the log", LINK_TO_NOTHING, engineRun, [&] { return holds(dir + "/filetest.log", "Engine Setup"); },
       dir + "/filetest.log"},
      {"the settings' temporary file", LINK, engineRun, [&] { return holds(dir + "/config.txt", "<settings"); },
       dir + "/config.txt.tmp"},
      {"the settings' temporary file", LINK_TO_NOTHING, engineRun,
       [&] { return holds(dir + "/config.txt", "<settings"); }, dir + "/config.txt.tmp"},
      {"the settings' temporary file", PIPE, engineRun, [&] { return holds(dir + "/config.txt", "<settings"); },
       dir + "/config.txt.tmp"},
      {"a save's temporary file", LINK, saveRun, [&] { return holds(save, "saved bytes"); }, ""},
      {"a save's temporary file", LINK_TO_NOTHING, saveRun, [&] { return holds(save, "saved bytes"); }, ""},
      {"a save's temporary file", PIPE, saveRun, [&] { return holds(save, "saved bytes"); }, ""},
      {"the packed archive's temporary file", LINK, packRun, [&] { return holds(dir + "/packed.dat", "PK"); },
       dir + "/packed.dat.tmp"},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(std::string(c.place) + (c.standIn == LINK ? ", a link" : c.standIn == PIPE ? ", a pipe" : ", a link to nothing"));
    // The save's temporary name, known ahead: the next one this process makes.
    if (c.path.empty()) c.path = localStorageTempPath(save.c_str());
    for (const std::string& path : {dir + "/filetest.log", dir + "/config.txt", dir + "/config.txt.tmp", save,
                                    dir + "/packed.dat", victim, absent}) {
      remove(path.c_str());
    }
    ASSERT_TRUE(testWriteFile(victim, notes));
    if (c.standIn == PIPE) {
      ASSERT_EQ(mkfifo(c.path.c_str(), 0644), 0);
    } else {
      ASSERT_EQ(symlink((c.standIn == LINK ? victim : absent).c_str(), c.path.c_str()), 0);
    }
    c.write();
    EXPECT_TRUE(c.written());
    std::string text;
    EXPECT_TRUE(testReadFile(victim, &text) && text == notes) << text;
    struct stat st;
    EXPECT_NE(lstat(absent.c_str(), &st), 0) << "a file was made where the link pointed";
    // What stood in the place is gone: the log is a file of its own, a temporary file was renamed.
    EXPECT_TRUE(lstat(c.path.c_str(), &st) != 0 || S_ISREG(st.st_mode));
  }
}

// ---------------------------------------------------------------------------
// Handle pool
// ---------------------------------------------------------------------------

TEST_F(FileTest, AllHandlesHeldThenOneFreed) {
  ASSERT_TRUE(testWriteFile("one.txt", "x"));
  std::vector<fileHandle*> held;
  for (int i = 0; i < FILE_MAX_HANDLES; i++) {
    held.push_back(fileLoad("one.txt"));
    ASSERT_NE(held.back(), nullptr) << i;
  }
  {
    logCapture log;
    EXPECT_EQ(fileLoad("one.txt"), nullptr);
    EXPECT_EQ(log.text(), "No Filehandles free\n");
  }
  fileClose(held[57]);
  fileHandle* again = fileLoad("one.txt");
  EXPECT_EQ(again, held[57]);  // the first free slot in index order
  for (fileHandle* handle : held) fileClose(handle);
}

TEST_F(FileTest, NullAndFreeHandlesAreHarmless) {
  fileClose(nullptr);
  EXPECT_FALSE(fileOpen(nullptr, "one.txt"));
  EXPECT_EQ(fileGetData(nullptr), nullptr);
  EXPECT_EQ(fileGetDataSize(nullptr), 0);
  EXPECT_EQ(fileGetDataRef(nullptr).data, nullptr);
  EXPECT_EQ(fileTakeDataRef(nullptr).data, nullptr);

  fileHandle* handle = fileAllocHandle();
  ASSERT_NE(handle, nullptr);
  fileClose(handle);
  fileClose(handle);
  EXPECT_EQ(handle->flags, 0u);
  EXPECT_EQ(fileAllocHandle(), handle);
  fileClose(handle);
}

TEST_F(FileTest, OpenOnAnOpenHandleKeepsIt) {
  ASSERT_TRUE(testWriteFile("first.txt", "first"));
  fileHandle* handle = fileAllocHandle();
  ASSERT_TRUE(fileOpen(handle, "first.txt"));
  EXPECT_TRUE(fileOpen(handle, "does-not-exist.txt"));
  EXPECT_EQ(handle->path, "first.txt");
  EXPECT_EQ(handle->fileLength, 5);
  fileClose(handle);
}

TEST_F(FileTest, DumpUsedNamesHeldSlots) {
  ASSERT_TRUE(testWriteFile("dump.txt", "d"));
  fileHandle* loaded = fileLoad("dump.txt");
  fileHandle* bare = fileAllocHandle();
  logCapture log;
  fileDumpUsed();
  EXPECT_EQ(log.text(), "File used dump.txt allocated data\nFile used  \n");
  fileClose(loaded);
  fileClose(bare);
}

// ---------------------------------------------------------------------------
// Data ownership and memory
// ---------------------------------------------------------------------------

TEST_F(FileTest, TakenDataOutlivesClose) {
  ASSERT_TRUE(testWriteFile("keep.txt", "kept after close"));
  fileHandle* handle = fileLoad("keep.txt");
  ASSERT_NE(handle, nullptr);
  memBlock view = fileGetDataRef(handle);
  EXPECT_EQ(view.data, fileGetData(handle));
  EXPECT_EQ(view.size, 17);
  EXPECT_EQ(view.category, MEM_CATEGORY_VIEW);

  memBlock taken = fileTakeDataRef(handle);
  EXPECT_EQ(fileCheckFlags(handle, FILE_FLAG_OWNS_DATA), 0u);
  EXPECT_EQ(fileCheckFlags(handle, FILE_FLAG_OPEN), (uint32_t)FILE_FLAG_OPEN);
  fileClose(handle);
  // Under the address sanitiser a freed buffer would fail right here.
  EXPECT_STREQ((const char*)taken.data, "kept after close");
  memFreeBlock(&taken);
  EXPECT_EQ(taken.data, nullptr);
  EXPECT_EQ(taken.size, 0);
  EXPECT_EQ(memGetTrackedTotal(), 0);
}

TEST_F(FileTest, MemoryBlocksAreNumberedAndCounted) {
  EXPECT_EQ(memAlloc(MEM_CATEGORY_FILE, 0), nullptr);
  EXPECT_EQ(memAlloc(MEM_CATEGORY_FILE, -5), nullptr);

  memBlock a, b;
  memNewBlock(&a, MEM_CATEGORY_MAP, 100, "Map data");
  memNewBlock(&b, MEM_CATEGORY_STRINGS, 30);
  EXPECT_EQ(a.serial, 0);
  EXPECT_EQ(b.serial, 1);
  EXPECT_EQ(a.name, "Map data");
  EXPECT_EQ(b.name, "");
  EXPECT_EQ(a.category, MEM_CATEGORY_MAP);
  EXPECT_EQ(memGetTrackedTotal(), 130);
  memFreeBlock(&a);
  EXPECT_EQ(memGetTrackedTotal(), 30);
  memFreeBlock(&b);
  memFreeBlock(&b);  // already empty: nothing more to subtract
  EXPECT_EQ(memGetTrackedTotal(), 0);
}

// ---------------------------------------------------------------------------
// Scrambling
// ---------------------------------------------------------------------------

TEST(FileUnscramble, SevenBytesWrapToTheFirstKeyPosition) {
  const char key[] = "abcdef";
  char buffer[8] = {0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(fileUnscramble(buffer, 7, key), 7);
  EXPECT_EQ(std::string(buffer, 8), std::string("abcdefa\0", 8));  // the terminator is untouched
}

TEST(FileUnscramble, TwiceGivesBackTheInput) {
  std::string plain = "<stringtable>\r\n\t\xff\x01</stringtable>";
  std::string work = plain;
  fileUnscramble(&work[0], (int)work.size(), fileGetArchiveKey());
  EXPECT_NE(work, plain);
  fileUnscramble(&work[0], (int)work.size(), fileGetArchiveKey());
  EXPECT_EQ(work, plain);
}

TEST(FileUnscramble, ArchiveKeyIsSixLowerCaseLetters) {
  std::string key = fileGetArchiveKey();
  ASSERT_EQ(key.size(), 6u);
  for (char c : key) EXPECT_TRUE(c >= 'a' && c <= 'z') << key;
}

}  // namespace
