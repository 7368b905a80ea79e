// Data archives damaged on purpose, as a disk, a download or a hand can damage
// them: the tests that check a damaged install is told and ends in order.
#pragma once

#include <cstdint>
#include <string>

// Makes the entry's headers (local and directory) claim `plainSize` bytes
// unpacked, its packed bytes left as they are. False when the archive holds no
// such entry.
bool damagedArchiveClaimSize(std::string* archive, const std::string& entryName, uint32_t plainSize);
// Renames an entry in its headers (local and directory) to a name of the same
// length, which may hold any byte (a NUL, a backslash). False when the archive
// holds no such entry.
bool damagedArchiveRename(std::string* archive, const std::string& entryName, const std::string& newName);
// Writes a checksum into the entry's headers that its bytes do not have.
bool damagedArchiveWrongChecksum(std::string* archive, const std::string& entryName);
// Makes the last directory entry's extra field (or its comment) run past the
// end of the directory: a field PhysicsFS skips over for the last entry.
enum damagedArchiveField { DAMAGED_LAST_EXTRA_LENGTH, DAMAGED_LAST_COMMENT_LENGTH };
bool damagedArchiveLastEntryRunsPast(std::string* archive, damagedArchiveField field);
// Writes a header field of the entry: its flags, its method or its packed size
// in both its headers, or the Unix mode its directory entry gives (the upper
// half of the external attributes). False when the archive holds no such entry.
enum damagedArchiveHeaderField { DAMAGED_FLAGS, DAMAGED_METHOD, DAMAGED_PACKED_SIZE, DAMAGED_UNIX_MODE };
bool damagedArchiveSetHeader(std::string* archive, const std::string& entryName, damagedArchiveHeaderField field,
                             uint32_t value);
// Makes the archive a zip64 one: the zip64 end record and its locator before
// the end record, whose values are kept.
bool damagedArchiveAddZip64End(std::string* archive);
// Gives the entry's directory entry its sizes in a zip64 extra block, the sizes
// themselves at their largest value.
bool damagedArchiveMakeZip64Entry(std::string* archive, const std::string& entryName);
// Makes the entry's directory entry name the owner's local header, with the
// owner's method, checksum and sizes: the two read one body. False when the
// archive lacks either.
bool damagedArchiveShareBody(std::string* archive, const std::string& entryName, const std::string& ownerName);
// Gives the entry's local header an extra field of `length` bytes: put in
// (the entries after it and the directory move on, as a ZIP tool writes
// them: the archive stays whole), or only claimed in the header's length field,
// so that the packed bytes, counted from the field's end, run on into what
// follows. False when the archive holds no such entry.
enum damagedArchiveExtra { DAMAGED_EXTRA_PUT_IN, DAMAGED_EXTRA_CLAIMED };
bool damagedArchiveLocalExtra(std::string* archive, const std::string& entryName, uint32_t length,
                              damagedArchiveExtra how);
