// Save files of the game state: the whole state goes as one keyed, compressed
// and checksummed serialisation buffer into one of two alternating save files
// in "./savegame/", and a small slot file names the one written last. One
// function, kelvoSerialiseState, writes, reads or merges the state, so saving,
// loading and merging a second copy follow the same sequence of keys.
//
// Saves are requested wherever progress changes and written by the autosave at
// a calm frame, or at once. A file is replaced only through a complete new copy
// and the slot file moves only after that copy is on disk, so a failed or
// interrupted save leaves the older copy as the one to read. Each save carries
// a generation number, and reading takes the newest copy that reads whole,
// then the other slot, then the older unkeyed file.
#pragma once

#include "puzzle/rules/kelvoState.h"

class serialiseBuffer;

#define KELVO_SAVE_FOLDER "./savegame/"
#define KELVO_SAVE_EXTENSION "sav"
#define KELVO_SAVE_CAPACITY 716800
#define KELVO_SAVE_SLOT_CAPACITY 1024
// Keys, checksum and compression.
#define KELVO_SAVE_FLAGS 27
#define KELVO_LEGACY_SAVE_STEM "kelvuSave"
#define KELVO_LEGACY_SAVE_EXTENSION "txt"
// The older unkeyed file was only ever written up to this version.
#define KELVO_LEGACY_SAVE_MAX_VERSION 16
#define KELVO_CLOUD_RETRY_TIME 60.0f

const char* kelvoGetSaveFolder();
// The path of a state file of a version: no number below 1, the version alone
// below 13, the version and the slot from 13 on.
const char* kelvoGetStateFilePath(const char* stem, const char* extension, int version, int slot);
const char* kelvoGetSlotFilePath();

// Writes, reads or, with other (a second buffer being read), merges the whole
// state. False when a buffer being read was not taken: no "saveVersion" in a
// keyed text, a version above the current one, or an unkeyed text claiming a
// keyed version; nothing of the state has changed then.
bool kelvoSerialiseState(serialiseBuffer* buffer, serialiseBuffer* other, int* mergeResult);
// The version the last read found ("saveVersion"), -1 when it had none.
int kelvoGetLastReadSaveVersion();
// The generation the last read found ("saveGeneration"): every save is
// numbered one above the highest read or written before it; 0 for a file
// from before the numbering.
int kelvoGetLastReadSaveGeneration();

// Serialises everything and hands it to the storage writer for the next slot;
// the slot file follows once the save is on disk (a failed save leaves it
// naming the last good one). True when the save is on its way or written;
// before initialisation there is nothing to write and it answers true at once.
// False when it could not be handed over (the player is told, once per run,
// why), or when neither slot may be written in this run (saves of a newer
// version, saves that could not be read at start). A slot holding either is
// passed by: the save goes to the other slot.
bool kelvoSaveState();
// Blocks until every save on its way and its slot file are written. True when
// the last save made its way to disk.
bool kelvoWaitForSave();
// Reads the saved state at start: the newest whole copy of the two slots (by
// generation; the slot file decides between equals), the other slot, the
// older file. True when one was read. A slot whose content is damaged or no
// save is kept aside under a ".bad" name before the first save over it, or at
// once when nothing could be read and the game starts over. A slot holding a
// newer version's save is neither read nor written in this run, and neither
// is one that is there but could not be read (permission, I/O): when nothing
// else could be read either, nothing at all is saved in this run and nothing
// is kept aside. Temporary files that interrupted saves left in the folder
// are removed first. What the player must know (saves kept aside, saves out
// of reach, a newer version's saves) is told through the save notices.
bool kelvoLoadState();
bool kelvoLoadStateFile(const char* stem, const char* extension, int version, int slot);
// The slot last written, 0 or 1; 0 when there is no usable slot file.
int kelvoReadSaveSlot();
// The names the application calls from its save callback and game start.
bool kelvoSaveGameState();
bool kelvoLoadGameState();

// Called with true just before the state is serialised for a save and with
// false just after: a page that has moved the profile for a show of its own
// puts the player's position back for the save. One hook; null clears it.
typedef void (*kelvoSaveHook)(bool before);
void kelvoSetSaveHook(kelvoSaveHook hook);

void kelvoSaveIfRequested();
void kelvoFlushRequestedSave();
// Every loaded frame: writes a requested save at once when asked to, otherwise
// at the next frame with no level in play, no options page, no story level and
// no page transition running.
void kelvoAutosaveTick();

// Read-time repair of a profile's results against the levels' pars. Levels
// whose par is unknown (0) are left as stored.
void kelvoFixLevelCompletion(kelvoProfile* profile);

// ---- cloud copies (never enabled in this build) ------------------------------
const char* kelvoGetCloudSaveName();
void kelvoCloudReset();
bool kelvoCloudShouldLoad();
bool kelvoCloudCanSave();
bool kelvoRequestCloudLoad();
void kelvoCloudTick();
bool kelvoMergeCloudBuffer(const char* data, int* mergeResult);
