// The data archive as a file: a ZIP whose entries hold the game's files scrambled
// with the file layer's key. The game reads it through the file layer; this module
// writes it (the packing tool, test fixtures) and reads it back without the file
// layer (listing, unpacking, checks).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// One file of the archive: its path inside the archive and its plain contents.
struct archiveEntry {
  std::string name;
  std::string data;
};

// One entry of an archive's directory, as the directory gives it. The checksum
// is the zlib CRC-32 of the stored (scrambled) bytes before compression.
struct archiveDirEntry {
  std::string name;
  uint32_t flags = 0;
  uint32_t method = 0;
  uint32_t crc = 0;
  uint64_t packedSize = 0;
  uint64_t plainSize = 0;
  uint64_t localOffset = 0;
  // Where the packed bytes start: after the local header and the name and
  // extra field that header gives (the archive reader skips those lengths, not
  // the directory's); 0 while the local header is not read, or is not one.
  uint64_t dataOffset = 0;
  uint64_t directoryOffset = 0;  // where the directory starts: every entry's bytes lie before it
  // The next entry's local header in offset order (the directory's start for
  // the last): the entry's packed bytes end before it.
  uint64_t nextOffset = 0;
};

// Far above the largest file the game ships (about 1 MB): the packer writes
// no larger file, and a header that claims more is refused before anything of
// its size is allocated.
#define ARCHIVE_MAX_PLAIN_SIZE (64u << 20)

// Whole ZIP bytes for the entries in the given order. Every entry is scrambled
// with fileGetArchiveKey(), then deflated when that makes it smaller, else
// stored. Time stamps are fixed, so equal input gives byte-identical output.
bool archiveBuild(const std::vector<archiveEntry>& entries, std::string* out, std::string* error);
// The reverse: entries in archive order, inflated, CRC-checked and descrambled.
bool archiveParse(const std::string& bytes, std::vector<archiveEntry>* entries, std::string* error);

// Every regular file under FOLDER/assets, named "assets/<relative path>" and
// sorted by name.
bool archiveCollectFolder(const char* folder, std::vector<archiveEntry>* entries, std::string* error);
// Collects the folder and writes the archive (through a temporary file, so a
// failed write leaves any earlier archive as it was).
bool archivePackFolder(const char* folder, const char* archivePath, std::string* error);
bool archiveReadFile(const char* archivePath, std::vector<archiveEntry>* entries, std::string* error);
// Only the directory of an archive file (folders left out), read from its end:
// what the file layer checks each entry it reads against. The error says what
// is wrong with the archive, without its path. Both readers refuse the whole
// directory when an entry is anything but a plain file or folder the packer
// could have written: a symbolic link or other special file (Unix mode), an
// encrypted entry, one packed with another method than stored or deflate, or
// a zip64 archive or entry; and when two entries start at one local header,
// which would give each of them the one body to read. Each entry's local
// header is read too, for where its packed bytes start.
bool archiveReadDirectory(const char* archivePath, std::vector<archiveDirEntry>* entries, std::string* error);
// The same from an archive already open, so that what is checked is the file
// that stays open (the stream's position is left anywhere).
bool archiveReadDirectoryFrom(FILE* archive, std::vector<archiveDirEntry>* entries, std::string* error);
// Why the directory's names would not find the entries they name, "" when they
// do: a name that is not a plain relative path (kelvo-pack writes no other),
// that holds a NUL byte (PhysicsFS ends it there), two entries of one name, or
// a name that is both a file and the folder of another.
std::string archiveNameProblem(const std::vector<archiveDirEntry>& entries);
// A name as a message shows it: a NUL byte as \0, other control bytes as \xNN
// and a backslash as \\, so that nothing of it is cut off or hidden.
std::string archiveShowName(const std::string& name);
// Deflate codes at best 258 bytes (one longest match) in 2 bits: 1,032 plain
// bytes for every packed byte.
#define ARCHIVE_MAX_DEFLATE_RATIO 1032
// Why an entry's header cannot be true, "" when it can: its local header is
// there, its packed bytes, from the end of that header's name and extra field,
// lie before the next entry's local header (or the directory), a stored entry holds
// exactly its size, a deflated one unpacks to at most 1,032 times its packed
// size, and no entry is larger than ARCHIVE_MAX_PLAIN_SIZE. Readers ask this
// before they allocate what the header claims, so a damaged or forged size
// costs at most that limit.
std::string archiveImpossibleSize(const archiveDirEntry& entry);
// zlib's CRC-32 of a block of any size.
uint32_t archiveCrc(const void* data, size_t size);
// Writes every entry, descrambled, under the folder. Names that would leave the
// folder are refused.
bool archiveExtract(const char* archivePath, const char* folder, std::string* error);
