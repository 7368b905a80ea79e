// Memory by category and the file layer: every data file is read whole through
// fileLoad, from the mounted data archive first and from loose files on disk
// second. Archive contents are stored scrambled and come back plain.
#pragma once

#include <vector>

#include <cstdint>
#include <cstdio>
#include <string>

struct PHYSFS_File;

// ---------------------------------------------------------------------------
// Memory
// ---------------------------------------------------------------------------

// Categories document the owner of a block; nothing records them.
#define MEM_CATEGORY_VIEW    0  // a memBlock that only looks at data owned elsewhere
#define MEM_CATEGORY_INPUT   1
#define MEM_CATEGORY_FILE    2  // data read by fileLoad
#define MEM_CATEGORY_SERIAL  3  // serialisation and storage request buffers
#define MEM_CATEGORY_STRINGS 4
#define MEM_CATEGORY_TEXTURE 5
#define MEM_CATEGORY_MAP     8

struct memBlock {
  void* data;
  int size;
  int category;
  int serial;
  std::string name;

  memBlock() : data(nullptr), size(0), category(0), serial(0) {}
  memBlock(void* inData, int inSize, int inCategory)
      : data(inData), size(inSize), category(inCategory), serial(0) {}
  memBlock(const memBlock& other) = default;
  memBlock& operator=(const memBlock& other) = default;
};

void memInit();
// Uninitialised bytes, or null for a size of 0 or less or an exhausted heap.
void* memAlloc(int category, int size, const char* label = nullptr);
// Zero-filled; a large area costs nothing until it is written to.
void* memAllocZeroed(int category, int size, const char* label = nullptr);
void memFree(void* pointer);
// Allocates into a block, numbers it and adds its size to the tracked total.
void memNewBlock(memBlock* block, int category, int size, const char* name = nullptr);
void memFreeBlock(memBlock* block);
int64_t memGetTrackedTotal();
void memSetCategoryName(int category, const char* name);
void memCheckHeap();
void memDumpUsage();

// ---------------------------------------------------------------------------
// Files
// ---------------------------------------------------------------------------

#define FILE_MAX_HANDLES 128

#define FILE_FLAG_IN_USE    1
#define FILE_FLAG_OPEN      2
#define FILE_FLAG_OWNS_DATA 4

#define FILE_ARCHIVE_KEY_LENGTH 6

struct fileHandle {
  uint32_t flags;
  int fileLength;
  int dataSize;  // fileLength + 1 once loaded (the terminating zero counts), else 0
  char* data;
  FILE* fp;
  PHYSFS_File* physfsFile;  // null when the file came from disk
  std::string path;

  fileHandle() : flags(0), fileLength(0), dataSize(0), data(nullptr), fp(nullptr), physfsFile(nullptr) {}
};

bool fileInit(const char* argv0);
bool fileSetup();
void fileUnSetup();

// Mounts a data archive at the end of the search path. The name is taken as
// given when it exists from the working directory, else beside the program. A
// missing archive is skipped quietly; one that exists but cannot be mounted (a
// folder in its place, a damaged directory, an entry that is not a plain file)
// is logged. Either way a file later not found names the archive as the cause
// (fileGetLastError). The archive is opened once: its directory is checked,
// and every entry read, through that one descriptor, so a file put in its
// place later (a package upgrade) is not read. Returns true when mounted.
bool fileAddSearchPath(const char* name);
// Undoes fileAddSearchPath for the same name.
bool fileRemoveSearchPath(const char* name);

// The most bytes a loose file (one on disk, not in the archive) is read whole
// with, unless its reader asks for less: what an archive entry may hold
// (ARCHIVE_MAX_PLAIN_SIZE), for a data file is of the same kind on disk as in
// the archive. A larger file is refused by its size before a byte of it is read.
#define FILE_MAX_LOOSE_LENGTH (64 << 20)

fileHandle* fileAllocHandle();
// A loose file of more than maxLength bytes is refused, with a log line.
bool fileOpen(fileHandle* handle, const char* path, int maxLength = FILE_MAX_LOOSE_LENGTH);
// The whole file followed by one zero byte, or null (missing, empty, unreadable,
// a loose file of more than maxLength bytes, or damaged in the archive: its bytes
// do not match the archive's checksum, which is logged and reported to the player).
fileHandle* fileLoad(const char* path, int maxLength = FILE_MAX_LOOSE_LENGTH);
// Why the last fileLoad failed, as a sentence that names the file (and the data
// archive when that is the cause): "the data archive resources/x.dat is missing,
// so assets/a.png cannot be read".
const char* fileGetLastError();
// A path as the archive's directory names it, and as messages show it: "a//b"
// is "a/b" there (asset paths built from a folder that ends in "/" have the
// first).
std::string fileArchiveEntryName(const char* path);
void fileClose(fileHandle* handle);
// True when fileLoad would find the path, in the archive or on disk.
bool fileExists(const char* path);
// The whole file as fileLoad finds it (archive first, then disk, a loose file
// bounded as there), without a handle and without logging, so any thread may
// call it while the search path stays as it is. False when it cannot be read.
bool fileReadAll(const char* path, std::vector<uint8_t>* bytes);

char* fileGetData(fileHandle* handle);
int fileGetDataSize(fileHandle* handle);
// A view of the data; the handle keeps it and fileClose frees it.
memBlock fileGetDataRef(fileHandle* handle);
// The same view, but the data now outlives fileClose: free it with memFreeBlock.
memBlock fileTakeDataRef(fileHandle* handle);

void fileSetFlags(fileHandle* handle, uint32_t bits);
void fileClearFlags(fileHandle* handle, uint32_t bits);
uint32_t fileCheckFlags(fileHandle* handle, uint32_t bits);

// XORs byte i with key[i % strlen(key)], in place; its own inverse. Returns length.
int fileUnscramble(char* buffer, int length, const char* key);
// The key every archive entry is scrambled with (shared with the packing tool).
const char* fileGetArchiveKey();

void fileDumpUsed();

// ---------------------------------------------------------------------------
// Opening by path
// ---------------------------------------------------------------------------

// Every file the engine and the game open by path, to read or to write, is
// opened through these. A pipe with no writer holds an open for reading until
// one comes, and one with no reader an open for writing, for ever; a device or
// a socket holds no file of the game's either. So the path is opened without
// waiting (O_NONBLOCK), looked at (fstat), and refused unless it is a regular
// file; only then is it made blocking again and handed out. Writing also
// takes a character device: bytes sent to /dev/null or /dev/full on purpose
// go there, as they always did, and such an open never waits.
//
// Nothing is ever written through a symbolic link: one opened to write
// (O_NOFOLLOW) is refused, ELOOP, so a link put in the place of the log or a
// save can never make the game overwrite the file it points at. A file made
// anew to be renamed into place (O_CREAT with O_EXCL, mode "x") takes the place
// of whatever stands at its name, what an interrupted write left or a link, a
// pipe or a device put there: the name itself is removed first (a link, never
// what it points at; a folder is refused, EISDIR), then created exclusively,
// so the bytes go to a new regular file of the game's and nowhere else.

// open(2) with `flags` (O_NONBLOCK only while opening, O_CLOEXEC always,
// O_NOFOLLOW to write): a descriptor, or -1 with errno EISDIR for a folder,
// ENXIO for anything else refused, ELOOP for a link to write through, or
// open's own. Uses nothing but system calls, so a signal handler may call it.
int fileOpenDescriptor(const char* path, int flags, unsigned mode = 0666);
// fopen(3) with the same `mode` ("r", "w" or "a", with "+", "b" or "x"),
// through fileOpenDescriptor. Null when the file cannot be opened; then *error
// holds the errno value and *why says it in words: "it is a pipe, not a
// regular file", "it is a symbolic link, not a regular file", or the system's text.
FILE* fileOpenStream(const char* path, const char* mode, int* error = nullptr, std::string* why = nullptr);
