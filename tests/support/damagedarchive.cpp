#include "damagedarchive.h"

#include <cstring>

namespace {

const char LOCAL_SIGNATURE[] = "PK\x03\x04";
const char CENTRAL_SIGNATURE[] = "PK\x01\x02";

void put32(std::string* bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; i++) (*bytes)[at + i] = (char)((value >> (8 * i)) & 0xff);
}

uint32_t get16(const std::string& bytes, size_t at) {
  return (uint32_t)(unsigned char)bytes[at] | ((uint32_t)(unsigned char)bytes[at + 1] << 8);
}

// Every header with the signature whose name (at nameAt, its length at
// lengthAt) is the entry's gets the size at sizeAt; how many did.
int claimIn(std::string* archive, const char* signature, size_t lengthAt, size_t nameAt, size_t sizeAt,
            const std::string& name, uint32_t size) {
  int changed = 0;
  for (size_t at = archive->find(signature); at != std::string::npos; at = archive->find(signature, at + 4)) {
    if (at + nameAt + name.size() > archive->size() || get16(*archive, at + lengthAt) != name.size()) continue;
    if (archive->compare(at + nameAt, name.size(), name) != 0) continue;
    put32(archive, at + sizeAt, size);
    changed++;
  }
  return changed;
}

}  // namespace

bool damagedArchiveClaimSize(std::string* archive, const std::string& entryName, uint32_t plainSize) {
  const int local = claimIn(archive, LOCAL_SIGNATURE, 26, 30, 22, entryName, plainSize);
  const int central = claimIn(archive, CENTRAL_SIGNATURE, 28, 46, 24, entryName, plainSize);
  return local > 0 && central > 0;
}
