// The data archive writer and reader, and the kelvo-pack tool built on them.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>
#include <vector>

#include "damagedarchive.h"
#include "file/archive.h"
#include "file/file.h"
#include "testsupport.h"

namespace {

// Three rounds of every byte value 0 to 255 make 768 bytes, so a round trip shows that no byte
// value is altered; the tool's list must report this size.
std::string allBytes() {
  std::string data;
  for (int round = 0; round < 3; round++)
    for (int b = 0; b < 256; b++) data.push_back((char)b);
  return data;
}

// A folder shaped like the game's data: assets/ at the top, plus things that do
// not belong in the archive.
std::string makeGameFolder(const std::string& name) {
  // Only files under assets/ belong in the archive; config.txt and resources/old.dat sit outside
  // it and must be left out. The empty file and the CRLF line ends check that size zero and
  // carriage returns come back unchanged.
  std::string dir = testMakeTempDir(name);
  for (const char* sub : {"/assets", "/assets/data", "/assets/data/strings", "/assets/audio", "/resources"})
    mkdir((dir + sub).c_str(), 0755);
  testWriteFile(dir + "/assets/data/strings/strings.xml", "<stringtable>\r\n</stringtable>\r\n");
  testWriteFile(dir + "/assets/audio/tone.ogg", allBytes());
  // 20,000 repeated bytes give an entry that compresses well, next to the 768-byte entry that does
  // not.
  testWriteFile(dir + "/assets/levels.txt", std::string(20000, 'a') + "level\n");
  testWriteFile(dir + "/assets/empty.txt", "");
  testWriteFile(dir + "/config.txt", "<settings />");
  testWriteFile(dir + "/resources/old.dat", "stale");
  return dir;
}

std::vector<std::string> names(const std::vector<archiveEntry>& entries) {
  std::vector<std::string> result;
  for (const archiveEntry& e : entries) result.push_back(e.name);
  return result;
}

// The order archiveCollectFolder must give: paths sorted as strings, so the audio folder comes
// before data.
const std::vector<std::string> kGameNames = {"assets/audio/tone.ogg", "assets/data/strings/strings.xml",
                                              "assets/empty.txt", "assets/levels.txt"};

// ---------------------------------------------------------------------------
// In process
// ---------------------------------------------------------------------------

TEST(Archive, PackThenExtractGivesTheSameBytes) {
  std::string dir = makeGameFolder("roundtrip");
  std::string error;
  // The archive is written under dir/out, outside assets/, so it is never collected into itself.
  ASSERT_TRUE(archivePackFolder(dir.c_str(), (dir + "/out/game.dat").c_str(), &error)) << error;
  std::string unpacked = testMakeTempDir("roundtrip_out");
  ASSERT_TRUE(archiveExtract((dir + "/out/game.dat").c_str(), unpacked.c_str(), &error)) << error;

  std::vector<archiveEntry> original;
  // Collecting the folder again gives the names and bytes each extracted file is compared with.
  ASSERT_TRUE(archiveCollectFolder(dir.c_str(), &original, &error)) << error;
  EXPECT_EQ(names(original), kGameNames);  // only assets/, sorted
  for (const archiveEntry& entry : original) {
    std::string copy;
    ASSERT_TRUE(testReadFile(unpacked + "/" + entry.name, &copy)) << entry.name;
    EXPECT_EQ(copy, entry.data) << entry.name;
  }
}

TEST(Archive, SameFolderPacksToIdenticalBytes) {
  std::string dir = makeGameFolder("repeat");
  std::string error, first, second;
  ASSERT_TRUE(archivePackFolder(dir.c_str(), (dir + "/a.dat").c_str(), &error)) << error;
  ASSERT_TRUE(archivePackFolder(dir.c_str(), (dir + "/b.dat").c_str(), &error)) << error;
  ASSERT_TRUE(testReadFile(dir + "/a.dat", &first));
  ASSERT_TRUE(testReadFile(dir + "/b.dat", &second));
  // Two packs of one folder must match byte for byte, so nothing in the output may depend on when
  // or in what order the files were read.
  EXPECT_EQ(first, second);
  // Nothing plain is left to read in the stored bytes.
  EXPECT_EQ(first.find("stringtable"), std::string::npos);
}

TEST(Archive, StoredBytesAreTheScrambledFile) {
  // Incompressible data is stored, so the scrambled bytes sit in the archive as they are.
  std::string data = "ab\x01\x02\x03xyz";
  std::string bytes, error;
  ASSERT_TRUE(archiveBuild({{"assets/k.bin", data}}, &bytes, &error)) << error;
  std::string scrambled = data;
  // The test relies on fileUnscramble over the plain bytes giving exactly the bytes the writer
  // stores for this entry.
  fileUnscramble(&scrambled[0], (int)scrambled.size(), fileGetArchiveKey());
  EXPECT_NE(bytes.find(scrambled), std::string::npos);
}

TEST(Archive, UnsafeNamesAreRefused) {
  // Each name breaks one rule: a parent step, a leading slash, an empty part, a dot part, a colon,
  // a backslash, no name at all, a trailing slash. Each must fail with a reason.
  for (const char* name : {"../evil", "/abs", "a//b", "a/./b", "c:x", "a\\b", "", "dir/"}) {
    std::string bytes, error;
    EXPECT_FALSE(archiveBuild({{name, "x"}}, &bytes, &error)) << name;
    EXPECT_FALSE(error.empty());
  }
}

TEST(Archive, DamagedArchivesAreRejectedWithAReason) {
  std::string good, error;
  // The name ab/evil has the same length as ../evil, so the climbing copy can swap one for the
  // other in place without moving any offset.
  ASSERT_TRUE(archiveBuild({{"ab/evil", std::string(100, 'q')}, {"assets/x.txt", "plain text here"}}, &good, &error));

  std::string climbing = good;
  // The loop replaces every copy of the name, in the local header and in the directory.
  for (size_t at; (at = climbing.find("ab/evil")) != std::string::npos;) climbing.replace(at, 7, "../evil");
  std::string flipped = good;
  // The first find lands on the local header's name; adding 12 skips that name, so the flip falls
  // three bytes into the data and the stored checksum no longer matches.
  flipped[good.find("assets/x.txt") + 12 + 3] ^= 0x20;  // a byte of the stored data
  std::string extraPast = good;
  ASSERT_TRUE(damagedArchiveLastEntryRunsPast(&extraPast, DAMAGED_LAST_EXTRA_LENGTH));
  std::string gap = good;
  // With no archive comment, the ZIP end record is the last 22 bytes, so the three bytes go
  // between the directory and that record.
  gap.insert(gap.size() - 22, "gap");
  std::string packedPast = good;  // the directory's packed size of assets/x.txt
  // Offset 20 of a ZIP directory header holds its packed size. rfind picks the last header, that
  // of assets/x.txt, and these three bytes set the size the expected reason reports.
  packedPast[packedPast.rfind("PK\x01\x02") + 20] = (char)0xa0;
  packedPast[packedPast.rfind("PK\x01\x02") + 21] = (char)0x86;
  packedPast[packedPast.rfind("PK\x01\x02") + 22] = (char)0x01;
  std::string packedOver = good;  // into the next entry's local header
  ASSERT_TRUE(damagedArchiveSetHeader(&packedOver, "ab/evil", DAMAGED_PACKED_SIZE, 40));
  std::string link = good;
  // 0120777 carries the symbolic link file type in its Unix mode bits.
  ASSERT_TRUE(damagedArchiveSetHeader(&link, "assets/x.txt", DAMAGED_UNIX_MODE, 0120777));
  std::string shared = good;
  ASSERT_TRUE(damagedArchiveShareBody(&shared, "assets/x.txt", "ab/evil"));
  std::string extraOver = good;  // the packed bytes from the end of the extra field on
  ASSERT_TRUE(damagedArchiveLocalExtra(&extraOver, "assets/x.txt", 8, DAMAGED_EXTRA_CLAIMED));
  std::string localGone = good;
  // Searching from 4 skips the first local header at offset 0 and finds the second one's
  // signature; changing its third byte leaves no valid header where the directory points.
  localGone[localGone.find("PK\x03\x04", 4) + 2] = 'X';

  struct Case {
    const char* label;
    std::string bytes;
    const char* reason;
  } cases[] = {
      {"text", "just some text, not an archive", "not a ZIP archive"},
      {"short", "PK", "not a ZIP archive"},
      {"truncated", good.substr(0, good.size() - 5), "not a ZIP archive"},
      {"flipped", flipped, "checksum mismatch"},
      {"extra field past the directory", extraPast, "directory entry 1 runs past the directory"},
      {"gap before the end record", gap, "its directory does not end where its end record starts"},
      {"packed bytes past the directory", packedPast,
       "assets/x.txt: claims 100000 packed bytes, more than the archive holds"},
      {"packed bytes over the next entry", packedOver, "ab/evil: claims 40 packed bytes, which run over the next entry"},
      {"a symbolic link", link, "the entry \"assets/x.txt\" is a symbolic link, not a plain file"},
      {"two entries at one local header", shared,
       "the entries \"ab/evil\" and \"assets/x.txt\" start at one local header"},
      {"packed bytes past the local header's extra field, over the directory", extraOver,
       "assets/x.txt: claims 15 packed bytes, more than the archive holds"},
      {"no local header where the directory says", localGone, "assets/x.txt: its local header is missing or damaged"},
  };
  // Each damaged copy must fail to parse with the case's own reason, so a check that fails for
  // some other reason is caught.
  for (const Case& c : cases) {
    std::vector<archiveEntry> entries;
    EXPECT_FALSE(archiveParse(c.bytes, &entries, &error)) << c.label;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.label << ": " << error;
  }

  // A name that climbs out of the target parses but is never written.
  std::string dir = testMakeTempDir("climb");
  ASSERT_TRUE(testWriteFile(dir + "/bad.dat", climbing));
  mkdir((dir + "/out").c_str(), 0755);
  // The climbing name would land at dir/evil, one level above out; the stat below checks that
  // nothing was written there.
  EXPECT_FALSE(archiveExtract((dir + "/bad.dat").c_str(), (dir + "/out").c_str(), &error));
  EXPECT_NE(error.find("refusing"), std::string::npos) << error;
  struct stat st;
  EXPECT_NE(stat((dir + "/evil").c_str(), &st), 0);
}

// A header may claim any size; deflate gives at most 1,032 bytes for each
// packed byte, and a stored entry exactly its packed bytes. A claim beyond that
// is refused as it is read, before anything of that size is allocated.
TEST(Archive, SizesThePackedBytesCannotHoldAreRefused) {
  std::string text;  // deflates well
  for (int i = 0; i < 100; i++) text += "line " + std::to_string(i) + " of the table\n";
  std::string good, error;
  // The noise bytes are stored as they are, while the repeated table text is deflated, so both the
  // stored and the deflated limits can be tried. The directory keeps this order.
  ASSERT_TRUE(archiveBuild({{"assets/noise.bin", "ab\x01\x02\x03xyz"}, {"assets/table.txt", text}}, &good, &error));
  std::vector<archiveDirEntry> directory;
  const std::string path = testMakeTempDir("claims") + "/claims.dat";
  ASSERT_TRUE(testWriteFile(path, good));
  ASSERT_TRUE(archiveReadDirectory(path.c_str(), &directory, &error)) << error;
  ASSERT_EQ(directory.size(), 2u);
  ASSERT_EQ(directory[1].method, 8u) << "the table is deflated";
  const uint64_t packed = directory[1].packedSize;

  // On the deflated table, a claim of 640 MiB, or one byte over packed*1032, is refused from the
  // header alone. Exactly packed*1032 passes that check, so only inflating finds the damage. The
  // stored entry holds 8 bytes, so a claim of 9 fails because stored sizes must agree exactly.
  struct Case {
    const char* entry;
    uint64_t claim;
    std::string reason;  // "" : the claim can be true, and only the data says otherwise
  } cases[] = {
      {"assets/table.txt", 640u << 20,
       "assets/table.txt: claims 671088640 bytes, more than its " + std::to_string(packed) + " packed bytes can hold"},
      {"assets/table.txt", packed * 1032 + 1,
       "assets/table.txt: claims " + std::to_string(packed * 1032 + 1) + " bytes, more than its"},
      {"assets/table.txt", packed * 1032, "assets/table.txt: compressed data is damaged"},
      {"assets/noise.bin", 9, "assets/noise.bin: stored sizes disagree"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.entry) + " claiming " + std::to_string(c.claim));
    std::string forged = good;
    ASSERT_TRUE(damagedArchiveClaimSize(&forged, c.entry, (uint32_t)c.claim));
    std::vector<archiveEntry> entries;
    EXPECT_FALSE(archiveParse(forged, &entries, &error));
    // rfind at position 0 matches only at the start, so the error must begin with the reason.
    EXPECT_EQ(error.rfind(c.reason, 0), 0u) << error;
    ASSERT_TRUE(testWriteFile(path, forged));
    std::vector<archiveDirEntry> forgedDirectory;
    ASSERT_TRUE(archiveReadDirectory(path.c_str(), &forgedDirectory, &error)) << error;
    // archiveImpossibleSize gives an empty string only where the claim could be true; of these
    // cases, that is only exactly packed*1032.
    const std::string impossible = archiveImpossibleSize(forgedDirectory[c.entry == directory[0].name ? 0 : 1]);
    EXPECT_EQ(impossible.empty(), c.claim == packed * 1032) << impossible;
  }
}

TEST(Archive, FolderWithoutAssetsIsAnError) {
  std::string dir = testMakeTempDir("noassets");
  std::string error;
  // A folder with no assets/ in it and a folder that does not exist both fail with the same
  // message.
  for (std::string folder : {dir, dir + "/missing"}) {
    EXPECT_FALSE(archivePackFolder(folder.c_str(), (dir + "/x.dat").c_str(), &error)) << folder;
    EXPECT_NE(error.find("has no assets folder"), std::string::npos) << error;
  }
  struct stat st;
  // A failed pack leaves no output file behind.
  EXPECT_NE(stat((dir + "/x.dat").c_str(), &st), 0);
}

// ---------------------------------------------------------------------------
// The tool
// ---------------------------------------------------------------------------

struct ToolRun {
  int code;
  std::string out;
  std::string err;
};

ToolRun runTool(const std::string& args) {
  std::string tool = testBinaryPath("tools/kelvo-pack");
  // The tool path is quoted in single quotes and the arguments are passed as they are. Output goes
  // to two files in the current directory, which are read back after the run.
  std::string cmd = "'" + tool + "' " + args + " >tool_out.txt 2>tool_err.txt";
  int status = system(cmd.c_str());
  ToolRun run;
  // A run that did not exit normally, such as one ended by a signal, gets code -1, which no case
  // expects.
  run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  testReadFile("tool_out.txt", &run.out);
  testReadFile("tool_err.txt", &run.err);
  return run;
}

class PackTool : public ::testing::Test {
 protected:
  void SetUp() override {
    struct stat st;
    // Skips rather than fails when the tool has not been built.
    if (stat(testBinaryPath("tools/kelvo-pack").c_str(), &st) != 0) GTEST_SKIP() << "kelvo-pack not built";
  }
};

TEST_F(PackTool, PackListExtract) {
  std::string dir = makeGameFolder("tool");
  ToolRun pack = runTool(dir + " " + dir + "/resources/vedevizaro.dat");
  ASSERT_EQ(pack.code, 0) << pack.err;

  ToolRun list = runTool("--list " + dir + "/resources/vedevizaro.dat");
  ASSERT_EQ(list.code, 0) << list.err;
  for (const std::string& name : kGameNames) EXPECT_NE(list.out.find("  " + name + "\n"), std::string::npos) << name;
  // Sizes are right-aligned in ten columns and followed by two spaces and the name.
  EXPECT_NE(list.out.find("       768  assets/audio/tone.ogg\n"), std::string::npos) << list.out;

  std::string unpacked = testMakeTempDir("tool_out");
  ToolRun extract = runTool("--extract " + dir + "/resources/vedevizaro.dat " + unpacked);
  ASSERT_EQ(extract.code, 0) << extract.err;
  std::string copy;
  ASSERT_TRUE(testReadFile(unpacked + "/assets/audio/tone.ogg", &copy));
  EXPECT_EQ(copy, allBytes());
}

// A name may hold any byte: the tool shows it whole, a NUL and other control
// bytes escaped, in its list and in the reason it gives, and never unpacks it.
TEST_F(PackTool, ANameWithANulByteIsShownWholeAndNotUnpacked) {
  std::string text;
  for (int i = 0; i < 100; i++) text += "line " + std::to_string(i) + " of the table\n";
  std::string good, error;
  // Both names end in a placeholder byte, so the renames below can swap in names of the same
  // length, 13 and 17 bytes, that hold a NUL. The length must be given explicitly, because a
  // string literal stops at its first NUL.
  ASSERT_TRUE(archiveBuild({{"assets/a.txtZ", "plain"}, {"assets/table.txtZ", text}}, &good, &error)) << error;
  ASSERT_TRUE(damagedArchiveRename(&good, "assets/a.txtZ", std::string("assets/a\0txt\x01", 13)));
  std::string claims = good;
  ASSERT_TRUE(damagedArchiveRename(&claims, "assets/table.txtZ", std::string("assets/table.txt\0", 17)));
  // After the rename, the size claim is set on the new name, NUL included.
  ASSERT_TRUE(damagedArchiveClaimSize(&claims, std::string("assets/table.txt\0", 17), 640u << 20));
  const std::string dir = testMakeTempDir("toolnul");
  ASSERT_TRUE(testWriteFile(dir + "/names.dat", good));
  ASSERT_TRUE(testWriteFile(dir + "/claims.dat", claims));
  // The list shows the NUL as \0 and byte 1 as \x01. The claims archive fails with code 1 and the
  // escaped name in its message, and extraction is refused.
  struct Case {
    std::string args;
    int code;
    std::string out;  // in what it prints
    std::string err;  // in its message
  } cases[] = {
      {"--list " + dir + "/names.dat", 0, "         5  assets/a\\0txt\\x01\n", ""},
      {"--list " + dir + "/claims.dat", 1, "",
       "kelvo-pack: " + dir + "/claims.dat: assets/table.txt\\0: claims 671088640 bytes, more than its "},
      {"--extract " + dir + "/names.dat " + dir + "/out", 1, "", "refusing to unpack 'assets/a\\0txt\\x01'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    ToolRun run = runTool(c.args);
    EXPECT_EQ(run.code, c.code) << run.err;
    EXPECT_NE(run.out.find(c.out), std::string::npos) << run.out;
    EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
    // The message must hold the escape, never a raw NUL byte.
    EXPECT_EQ(run.err.find('\0'), std::string::npos);
  }
  struct stat st;
  // Cut at its NUL, the name would be assets/a; no such file may appear.
  EXPECT_NE(stat((dir + "/out/assets/a").c_str(), &st), 0);
}

TEST_F(PackTool, BadInputFailsWithAMessage) {
  std::string dir = testMakeTempDir("toolbad");
  testWriteFile(dir + "/text.dat", "no archive here");
  // The fuzz target's seed of three files, one of them claiming 640 MB.
  std::string claims;
  ASSERT_TRUE(testReadFile(testSourcePath("fuzz/corpus/archive/claims-640mb.zip"), &claims));
  // The seed stays under 2000 bytes while a header in it claims 640 MiB.
  ASSERT_LT(claims.size(), 2000u);
  // Exit code 1 is for an archive or folder that cannot be used, and 2 for arguments that match no
  // usage.
  struct Case {
    std::string args;
    int code;
    const char* message;
  } cases[] = {
      {"--list " + dir + "/text.dat", 1, "not a ZIP archive"},
      {"--extract " + dir + "/text.dat " + dir + "/out", 1, "not a ZIP archive"},
      {"--list " + dir + "/absent.dat", 1, "no such archive"},
      {"--list " + testSourcePath("fuzz/corpus/archive/claims-640mb.zip"), 1,
       "assets/sub/strings.xml: claims 671088640 bytes, more than its 782 packed bytes can hold"},
      {"--extract " + testSourcePath("fuzz/corpus/archive/claims-640mb.zip") + " " + dir + "/out", 1,
       "assets/sub/strings.xml: claims 671088640 bytes"},
      {"--list " + testSourcePath("fuzz/corpus/archive/shared-local-header.zip"), 1,
       "the entries \"assets/a.txt\" and \"assets/b.txt\" start at one local header"},
      {dir + "/nowhere " + dir + "/x.dat", 1, "has no assets folder"},
      {"", 2, "usage:"},
      {"--bogus a b", 2, "usage:"},
  };
  for (const Case& c : cases) {
    ToolRun run = runTool(c.args);
    EXPECT_EQ(run.code, c.code) << c.args;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << c.args << ": " << run.err;
  }
}

}  // namespace
