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
