// Save folders in the states a player's machine can leave them in: a disk
// that is full, a folder that is read-only, a folder or file the player may
// not read, and save files made the way the game makes them.
#pragma once

#include <sys/types.h>

#include <string>

// A full disk, for the files the game writes and renames into place. The game
// makes each of them anew (nothing that stands at the name beforehand, a link
// to /dev/full say, is written through), so the disk is made full for the name
// instead: the sync of a file written there answers ENOSPC, as a disk that is
// full answers once the bytes leave the process. (The test build's own fsync
// stands in for the system's and asks the system for every other file.)
//
// The next saves of target (a path as the storage writer sees it: absolute)
// find the disk full: the temporary files they will be written to, named
// ahead. Covers the next `saves` temporary files of this process. False when a
// name could not be made.
bool testFillDiskFor(const std::string& target, int saves = 8);
// The file written at path (relative to the current folder, or absolute)
// finds the disk full, until testDiskHasRoomAgain.
void testFillDiskAt(const std::string& path);
// No file finds the disk full any more.
void testDiskHasRoomAgain();

// A folder made read-only for the calling thread and the threads it starts
// from now on, as a read-only disk would be: for root (whom permissions do not
// stop) by a read-only bind mount over it in a mount namespace of the thread's
// own; for other users by taking away its write permission. Undone when the
// guard goes. ready() is false, with the reason in why(), where neither works.
class testReadOnlyFolder {
 public:
  explicit testReadOnlyFolder(const std::string& path);
  ~testReadOnlyFolder();
  testReadOnlyFolder(const testReadOnlyFolder&) = delete;
  testReadOnlyFolder& operator=(const testReadOnlyFolder&) = delete;
  bool ready() const { return ready_; }
  const std::string& why() const { return why_; }

 private:
  std::string path_;
  bool ready_ = false, mounted_ = false;
  unsigned mode_ = 0;
  std::string why_;
};

// A save file as the game writes them, from its text ("<serialise ... />"),
// made by the project's save tool; "" when the tool could not make it.
std::string testEncodedSave(const std::string& text);

// The keyed text of a save file, as the project's save tool prints it; "" when
// the tool cannot read it.
std::string testDecodedSave(const std::string& path);
// The text of the save the game would read first in a save folder: the slot
// its slot file names; "" when there is none to read.
std::string testNewestSave(const std::string& saveFolder);
// A value in a save's text: the attribute `key` of the root (profile < 0) or
// of the profile element `profile`, or with index >= 0 entry `index` of that
// profile's array `key`; "" when the text has none.
std::string testSavedValue(const std::string& text, int profile, const std::string& key, int index = -1);

// An ordinary user, whom a folder or file at mode 000 stops (the tests run as
// root, whom permissions do not stop): the calling user when it is not root,
// else "nobody" or the first user from 1000 up. False, with the reason in
// *why, when the system has none.
bool testOrdinaryUser(uid_t* uid, gid_t* gid, std::string* why);

// From now on the calling thread opens files as testOrdinaryUser does (its
// file-system user and group become that user's; threads it starts meanwhile
// inherit them), so that a read meets the permissions a player's read meets.
// Undone when the guard goes. ready() is false, with the reason in why(),
// where there is no such user or the switch is refused.
class testActAsUser {
 public:
  testActAsUser();
  ~testActAsUser();
  testActAsUser(const testActAsUser&) = delete;
  testActAsUser& operator=(const testActAsUser&) = delete;
  bool ready() const { return ready_; }
  const std::string& why() const { return why_; }

 private:
  bool ready_ = false, switched_ = false;
  uid_t uid_ = 0;
  gid_t gid_ = 0;
  std::string why_;
};

// A fresh folder under the system's temporary folder, where every user can
// reach it (a test's own folder may lie inside one that only root may
// enter); it and everything in it, at any mode, go with the guard. path() is
// empty when none could be made.
class testSharedTempDir {
 public:
  explicit testSharedTempDir(const std::string& name);
  ~testSharedTempDir();
  testSharedTempDir(const testSharedTempDir&) = delete;
  testSharedTempDir& operator=(const testSharedTempDir&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// Gives every folder and file under path (path too) back its read, write and
// search permissions for the owner, so that a test can look at and remove
// what it made unreadable.
void testRestorePermissions(const std::string& path);
