// Data archives damaged on purpose, as a disk, a download or a hand can damage
// them: the tests that check a damaged install is told and ends in order.
#pragma once

#include <cstdint>
#include <string>

// Makes the entry's headers (local and directory) claim `plainSize` bytes
// unpacked, its packed bytes left as they are. False when the archive holds no
// such entry.
bool damagedArchiveClaimSize(std::string* archive, const std::string& entryName, uint32_t plainSize);
