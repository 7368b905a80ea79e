// The build's feature switches and the store and web links of the family's
// editions, read once at game initialisation from "data/store/store.xml".
// The settings live in the game-state record (kelvoState.h); the rest of
// the game asks the functions below rather than the record.
#pragma once

#include <string>

#include "puzzle/rules/kelvoState.h"
#include "puzzle/rules/kelvoServices.h"  // the services this module gives the rules

// Link slots: 0 and 1 store pages, 3 the web page (2 is never filled).
#define KELVO_STORE_SLOT_STORE 0
#define KELVO_STORE_SLOT_WEB 3
// A link target that means the second title (served by edition 1's links).
#define KELVO_LINK_TARGET_SECOND_TITLE 2


// Every switch off, no texts, default language 0 (game start, before reading).
void kelvoClearStoreSettings();
// True when the file was read and parsed (also without a "store" element).
// False when it is missing (the switches stay off, and *why empty) or is there
// but cannot be read: then *why names the file and says what is wrong (too
// large, damaged in the archive, not valid XML, nested too deep), a damaged
// install the start does not go on with.
bool kelvoLoadStoreSettings(std::string* why = nullptr);
// Reads the settings from an XML text instead of the file (same rules).
bool kelvoParseStoreSettings(const char* text, const char* fileName);

// The slot text: the format with the product id in place of its first "%s".
void kelvoAddStoreLink(int edition, int slot, const char* format, const char* productId);

int kelvoLinkEdition(int target);
int kelvoLinkSlot(int target);
const char* kelvoGetStoreLinkOf(int edition, int slot);
const char* kelvoGetStoreLink(int target);
bool kelvoHasStoreLinkOf(int edition, int slot);
bool kelvoCanRateEdition(int edition, int slot);
bool kelvoMakerLinksEnabled();
const char* kelvoGetTwitterLink();
const char* kelvoGetMusicLink();
bool kelvoShowOtherGamesButton();
bool kelvoShowProfileSwitch();
// Only web addresses are ever handed to the system to open.
bool kelvoIsWebLink(const char* text);
