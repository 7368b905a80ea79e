/*
 * Corrupts a ZIP archive held in a string in targeted ways: false sizes, names, checksums and
 * header fields, zip64 records, shared bodies and oversized extra fields. Headers are found by
 * scanning for the local and central signatures and matching the entry name at its fixed offset.
 * Each change succeeds only when a local header and a directory entry both matched, wherever the
 * field exists in both. Edits that insert bytes also correct the offsets that point past the
 * insertion.
 */
#include "damagedarchive.h"

#include <cstring>
#include <functional>

namespace {

const char LOCAL_SIGNATURE[] = "PK\x03\x04";
const char CENTRAL_SIGNATURE[] = "PK\x01\x02";
const char END_SIGNATURE[] = "PK\x05\x06";

void put32(std::string* bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; i++) (*bytes)[at + i] = (char)((value >> (8 * i)) & 0xff);
}

uint32_t get16(const std::string& bytes, size_t at) {
  return (uint32_t)(unsigned char)bytes[at] | ((uint32_t)(unsigned char)bytes[at + 1] << 8);
}

void put16(std::string* bytes, size_t at, uint32_t value) {
  (*bytes)[at] = (char)(value & 0xff);
  (*bytes)[at + 1] = (char)((value >> 8) & 0xff);
}

uint32_t get32(const std::string& bytes, size_t at) { return get16(bytes, at) | (get16(bytes, at + 2) << 16); }

// Each header with the signature whose name (at nameAt, its length at
// lengthAt) is the entry's; how many there were.
int forEachHeader(std::string* archive, const char* signature, size_t lengthAt, size_t nameAt, const std::string& name,
                  const std::function<void(size_t at)>& change) {
  int found = 0;
  // The signature bytes can also occur inside compressed data, so the bounds check, the
  // name-length field and the name itself must all agree before a hit counts. The search resumes
  // four bytes on.
  for (size_t at = archive->find(signature); at != std::string::npos; at = archive->find(signature, at + 4)) {
    if (at + nameAt + name.size() > archive->size() || get16(*archive, at + lengthAt) != name.size()) continue;
    if (archive->compare(at + nameAt, name.size(), name) != 0) continue;
    change(at);
    found++;
  }
  return found;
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
  // Local headers keep the plain size at 22 and the name at 30; directory entries keep them at 24
  // and 46. The name lengths sit at 26 and 28.
  const int local = claimIn(archive, LOCAL_SIGNATURE, 26, 30, 22, entryName, plainSize);
  const int central = claimIn(archive, CENTRAL_SIGNATURE, 28, 46, 24, entryName, plainSize);
  return local > 0 && central > 0;
}

bool damagedArchiveRename(std::string* archive, const std::string& entryName, const std::string& newName) {
  // Keeping the length equal leaves every later offset and the directory size valid, because the
  // name is overwritten in place.
  if (newName.size() != entryName.size()) return false;
  auto rename = [&](size_t nameAt) { return [=](size_t at) { archive->replace(at + nameAt, newName.size(), newName); }; };
  const int local = forEachHeader(archive, LOCAL_SIGNATURE, 26, 30, entryName, rename(30));
  const int central = forEachHeader(archive, CENTRAL_SIGNATURE, 28, 46, entryName, rename(46));
  return local > 0 && central > 0;
}

bool damagedArchiveWrongChecksum(std::string* archive, const std::string& entryName) {
  auto flip = [&](size_t crcAt) {
    // XOR with a nonzero mask always changes the stored CRC-32, which sits at 14 in local headers
    // and at 16 in directory entries.
    return [=](size_t at) { put32(archive, at + crcAt, get32(*archive, at + crcAt) ^ 0x00a5a500u); };
  };
  const int local = forEachHeader(archive, LOCAL_SIGNATURE, 26, 30, entryName, flip(14));
  const int central = forEachHeader(archive, CENTRAL_SIGNATURE, 28, 46, entryName, flip(16));
  return local > 0 && central > 0;
}

bool damagedArchiveLastEntryRunsPast(std::string* archive, damagedArchiveField field) {
  const size_t end = archive->rfind(END_SIGNATURE);
  if (end == std::string::npos || end + 22 > archive->size()) return false;
  const size_t count = get16(*archive, end + 10);
  size_t at = get32(*archive, end + 16);
  // Each directory entry spans 46 bytes plus its name, extra and comment lengths; the walk skips
  // count - 1 of them to reach the last one.
  for (size_t i = 0; i + 1 < count; i++) {
    if (at + 46 > end || archive->compare(at, 4, CENTRAL_SIGNATURE) != 0) return false;
    at += 46 + get16(*archive, at + 28) + get16(*archive, at + 30) + get16(*archive, at + 32);
  }
  if (count == 0 || at + 46 > end || archive->compare(at, 4, CENTRAL_SIGNATURE) != 0) return false;
  // The last entry's fields end where the end record starts; one more byte runs past.
  const size_t fieldAt = at + (field == DAMAGED_LAST_EXTRA_LENGTH ? 30 : 32);
  // This adds 256, so an extra length of 0 becomes 256 and reaches past the directory into and
  // beyond the end record. put16 keeps only 16 bits, so a value above 0xfeff wraps around.
  put16(archive, fieldAt, get16(*archive, fieldAt) + 1 + 0xff);
  return true;
}

bool damagedArchiveSetHeader(std::string* archive, const std::string& entryName, damagedArchiveHeaderField field,
                             uint32_t value) {
  struct Where {
    int local, central;  // offsets in the headers, -1: not there
    bool wide;
  } where[] = {{6, 8, false}, {8, 10, false}, {18, 20, true}, {-1, 40, false}};
  const Where& w = where[field];
  auto set = [&](int fieldAt) {
    return [=](size_t at) {
      if (w.wide) put32(archive, at + fieldAt, value);
      else put16(archive, at + fieldAt, value);
    };
  };
  // For a field that local headers lack, the local side counts as matched, so only the directory
  // entry decides the result.
  const int local = w.local < 0 ? 1 : forEachHeader(archive, LOCAL_SIGNATURE, 26, 30, entryName, set(w.local));
  const int central = forEachHeader(archive, CENTRAL_SIGNATURE, 28, 46, entryName, set(w.central));
  return local > 0 && central > 0;
}

namespace {

void append(std::string* bytes, uint64_t value, int size) {
  for (int i = 0; i < size; i++) bytes->push_back((char)((value >> (8 * i)) & 0xff));
}

}  // namespace

bool damagedArchiveAddZip64End(std::string* archive) {
  const size_t end = archive->rfind(END_SIGNATURE);
  if (end == std::string::npos || end + 22 > archive->size()) return false;
  // The zip64 end record holds its version fields and zero disk numbers, then the classic end
  // record's counts, directory size and offset widened to eight bytes.
  std::string records = "PK\x06\x06";
  append(&records, 44, 8);  // the record's size after this field
  append(&records, 0x032d, 2);
  append(&records, 45, 2);
  append(&records, 0, 4);
  append(&records, 0, 4);
  append(&records, get16(*archive, end + 8), 8);
  append(&records, get16(*archive, end + 10), 8);
  append(&records, get32(*archive, end + 12), 8);
  append(&records, get32(*archive, end + 16), 8);
  records += "PK\x06\x07";
  append(&records, 0, 4);
  append(&records, end, 8);  // where the zip64 end record starts
  append(&records, 1, 4);
  // The records go in just before the classic end record, so the zip64 record starts at the old
  // offset end and no entry or directory offset moves.
  archive->insert(end, records);
  return true;
}

bool damagedArchiveMakeZip64Entry(std::string* archive, const std::string& entryName) {
  const size_t end = archive->rfind(END_SIGNATURE);
  if (end == std::string::npos || end + 22 > archive->size()) return false;
  size_t entryAt = std::string::npos;
  forEachHeader(archive, CENTRAL_SIGNATURE, 28, 46, entryName, [&](size_t at) { entryAt = at; });
  if (entryAt == std::string::npos || entryAt > end) return false;
  std::string extra;
  // This is a zip64 extended block with id 1 and 16 data bytes: the plain size, then the packed
  // size, eight bytes each, for 20 bytes in all.
  append(&extra, 0x0001, 2);
  append(&extra, 16, 2);
  append(&extra, get32(*archive, entryAt + 24), 8);
  append(&extra, get32(*archive, entryAt + 20), 8);
  const size_t extraAt = entryAt + 46 + entryName.size();
  // The block goes right after the name, ahead of any existing extra data. The extra length grows
  // by 20, and both 32-bit sizes become 0xffffffff so that readers take them from the block.
  archive->insert(extraAt, extra);
  put16(archive, entryAt + 30, get16(*archive, entryAt + 30) + (uint32_t)extra.size());
  put32(archive, entryAt + 20, 0xffffffffu);
  put32(archive, entryAt + 24, 0xffffffffu);
  const size_t newEnd = end + extra.size();
  // Only the end record lies after the insertion, so it moved by 20 bytes, and the directory size
  // it holds grows by the same amount.
  put32(archive, newEnd + 12, get32(*archive, newEnd + 12) + (uint32_t)extra.size());
  return true;
}

namespace {

// Where the entry's directory entry is, npos when the archive has none.
size_t centralEntryOf(std::string* archive, const std::string& entryName) {
  size_t entryAt = std::string::npos;
  forEachHeader(archive, CENTRAL_SIGNATURE, 28, 46, entryName, [&](size_t at) { entryAt = at; });
  return entryAt;
}

}  // namespace

bool damagedArchiveShareBody(std::string* archive, const std::string& entryName, const std::string& ownerName) {
  const size_t entryAt = centralEntryOf(archive, entryName);
  const size_t ownerAt = centralEntryOf(archive, ownerName);
  if (entryAt == std::string::npos || ownerAt == std::string::npos) return false;
  // Method, time and date, checksum, packed and plain sizes; then the offset.
  archive->replace(entryAt + 10, 18, archive->substr(ownerAt + 10, 18));
  // After the copy, both directory entries point at the owner's local header and data, and the
  // entry's own local header is left where it was.
  put32(archive, entryAt + 42, get32(*archive, ownerAt + 42));
  return true;
}

bool damagedArchiveLocalExtra(std::string* archive, const std::string& entryName, uint32_t length,
                              damagedArchiveExtra how) {
  const size_t end = archive->rfind(END_SIGNATURE);
  const size_t entryAt = centralEntryOf(archive, entryName);
  if (end == std::string::npos || end + 22 > archive->size() || entryAt == std::string::npos || length < 4) return false;
  const size_t localAt = get32(*archive, entryAt + 42);
  if (localAt + 30 > end || archive->compare(localAt, 4, LOCAL_SIGNATURE) != 0) return false;
  const size_t oldLength = get16(*archive, localAt + 28);
  // Shrinking is refused, so the later shift is never negative.
  if (length < oldLength) return false;
  put16(archive, localAt + 28, length);
  // In claimed-only mode the length field grows but no bytes are added, so a reader's idea of
  // where the data starts moves by the difference.
  if (how == DAMAGED_EXTRA_CLAIMED) return true;
  // One block the readers skip: an id no one uses, and zeros.
  std::string extra;
  extra.push_back((char)0xfe);
  extra.push_back((char)0xca);
  extra.push_back((char)((length - 4) & 0xff));
  extra.push_back((char)((length - 4) >> 8));
  extra.resize(length, '\0');
  const size_t extraAt = localAt + 30 + get16(*archive, localAt + 26);
  // The old extra bytes are replaced by the new block, which grows the archive by length -
  // oldLength.
  archive->replace(extraAt, oldLength, extra);
  const size_t moved = length - oldLength;
  // Every local header after this one, and the directory, lie that much further on.
  const size_t count = get16(*archive, end + moved + 10);
  size_t at = get32(*archive, end + moved + 16) + moved;
  for (size_t i = 0; i < count; i++) {
    if (archive->compare(at, 4, CENTRAL_SIGNATURE) != 0) return false;
    // Only local headers after the changed one have moved. With moved = 8, an entry whose header
    // was at offset 100, beyond localAt, now points at 108.
    if (get32(*archive, at + 42) > localAt) put32(archive, at + 42, get32(*archive, at + 42) + (uint32_t)moved);
    at += 46 + get16(*archive, at + 28) + get16(*archive, at + 30) + get16(*archive, at + 32);
  }
  put32(archive, end + moved + 16, get32(*archive, end + moved + 16) + (uint32_t)moved);
  return true;
}
