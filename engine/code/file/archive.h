// The data archive as a file: a ZIP whose entries hold the game's files scrambled
// with the file layer's key. The game reads it through the file layer; this module
// writes it (the packing tool, test fixtures) and reads it back without the file
// layer (listing, unpacking, checks).
#pragma once

#include <string>
#include <vector>

// One file of the archive: its path inside the archive and its plain contents.
struct archiveEntry {
  std::string name;
  std::string data;
};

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
// Writes every entry, descrambled, under the folder. Names that would leave the
// folder are refused.
bool archiveExtract(const char* archivePath, const char* folder, std::string* error);
