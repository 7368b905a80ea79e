/*
 * Reads the build's store settings from data/store/store.xml, or from a given XML text, into
 * g_kelvoState and answers link and feature queries from there. Each read first clears the texts
 * and link table and turns on both the language choice and the first-title release.
 * readStoreElement then applies the attributes of the first store element; links are built only
 * when storeLinks is on. A read does not reset the other switches, so kelvoClearStoreSettings is
 * what turns them off before the first load. A failed parse applies nothing beyond that first
 * reset.
 */
#include "puzzle/app/kelvoStoreSettings.h"

#include <tinyxml.h>

#include <cstring>
#include <string>

#include "base/debug.h"
#include "engine/engine.h"
#include "file/file.h"
#include "online/store.h"
#include "puzzle/rules/kelvoState.h"
#include "util/lang.h"
#include "util/xml_util.h"

// Used when a build enables the maker's links without naming the social page.
static const char* KELVO_DEFAULT_TWITTER_LINK = "https://jubixkelvo.example.org/news";

// Copies at most KELVO_STORE_TEXT_LENGTH - 1 bytes and always adds the terminator; null is copied
// as empty. With a length of 8, a 12-character text keeps its first 7.
static void copyText(char* out, const char* text) {
  if (!text) text = "";
  size_t n = strlen(text);
  if (n > KELVO_STORE_TEXT_LENGTH - 1) n = KELVO_STORE_TEXT_LENGTH - 1;
  memcpy(out, text, n);
  out[n] = 0;
}

void kelvoClearStoreSettings() {
  kelvoState& s = g_kelvoState;
  s.storeLinks = s.makerLinks = s.allowRating = false;
  s.kelvo1_released = s.kelvo2_released = false;
  s.adverts = s.purchasingEnabled = s.disableCrossPromotion = s.makingOf = false;
  s.allowLanguageSelectEuropean = s.allowLanguageSelectAsian = s.allowLanguageSelect = false;
  s.checkForUpdates = false;
  s.defaultLanguage = 0;
  s.twitterLink[0] = s.musicLink[0] = s.onlineService[0] = 0;
  memset(s.storeLinkTable, 0, sizeof(s.storeLinkTable));
}

void kelvoAddStoreLink(int edition, int slot, const char* format, const char* productId) {
  // An out-of-range edition or slot is ignored.
  if (edition < 0 || edition >= KELVO_NUM_STORE_EDITIONS || slot < 0 || slot >= KELVO_NUM_STORE_LINK_SLOTS) return;
  // Only the "%s" is replaced: the format comes from a data file and is never
  // handed to printf.
  std::string f = format ? format : "";
  // For example, format shop?id=%s with product id kelvo1 gives shop?id=kelvo1. A null id removes
  // the %s, and a format without %s is kept whole.
  size_t at = f.find("%s");
  if (at != std::string::npos) f.replace(at, 2, productId ? productId : "");
  copyText(g_kelvoState.storeLinkTable[edition][slot], f.c_str());
  engineLog("Store link added %s\n", g_kelvoState.storeLinkTable[edition][slot]);
}

static bool readBool(const TiXmlElement* e, const char* name, bool* value) {
  // Every caller ignores this result.
  return xmlQueryBoolAttribute(e, name, value) == TIXML_SUCCESS;
}

static void readLinks(const TiXmlElement* e) {
  const char* url = e->Attribute("url");
  const char* urlWeb = e->Attribute("urlWeb");
  struct linkRow {
    int edition;
    const char* storeId;
    const char* webId;
  };
  // Editions 0 to 4 each get slots 0 and 1 from url with their store id; only the first three also
  // get a web slot, taken from urlWeb.
  static const linkRow rows[] = {{0, "kelvo1", "kelvo1Web"},
                                 {1, "kelvo2", "kelvo2Web"},
                                 {2, "kelvoTavrin", "kelvoTavrinWeb"},
                                 {3, "kelvo1Free", nullptr},
                                 {4, "kelvoTavrinFree", nullptr}};
  for (const linkRow& row : rows) {
    const char* id = e->Attribute(row.storeId);
    kelvoAddStoreLink(row.edition, 0, url, id);
    kelvoAddStoreLink(row.edition, 1, url, id);
    if (row.webId) kelvoAddStoreLink(row.edition, KELVO_STORE_SLOT_WEB, urlWeb, e->Attribute(row.webId));
  }
}

static void readStoreElement(const TiXmlElement* e) {
  kelvoState& s = g_kelvoState;
  readBool(e, "storeLinks", &s.storeLinks);
  // Links are built only when storeLinks is on; otherwise the table stays as prepareForReading
  // cleared it.
  if (s.storeLinks) readLinks(e);
  readBool(e, "makerLinks", &s.makerLinks);
  if (s.makerLinks) {
    const char* twitter = e->Attribute("twitterLink");
    // With maker links on, a missing twitterLink falls back to the default, and musicLink is
    // copied only when present.
    copyText(s.twitterLink, twitter ? twitter : KELVO_DEFAULT_TWITTER_LINK);
    if (const char* music = e->Attribute("musicLink")) copyText(s.musicLink, music);
  }
  readBool(e, "allowRating", &s.allowRating);
  readBool(e, "kelvo1_released", &s.kelvo1_released);
  readBool(e, "kelvo2_released", &s.kelvo2_released);
  readBool(e, "makingOf", &s.makingOf);
  readBool(e, "adverts", &s.adverts);
  readBool(e, "purchasingEnabled", &s.purchasingEnabled);
  readBool(e, "disableCrossPromotion", &s.disableCrossPromotion);
  if (const char* language = e->Attribute("defaultLanguage")) {
    int index = langGetFromName(language);
    // An unknown language name keeps the previous default.
    if (index >= 0) s.defaultLanguage = index;
  }
  readBool(e, "allowLanguageSelectEuropean", &s.allowLanguageSelectEuropean);
  readBool(e, "allowLanguageSelectAsian", &s.allowLanguageSelectAsian);
  // A store element decides the choice of language by its two switches, also
  // when it names neither: then the switches stay off and so does the choice.
  // Only a missing or unreadable file leaves the choice open.
  s.allowLanguageSelect = s.allowLanguageSelectEuropean || s.allowLanguageSelectAsian;
  if (const char* service = e->Attribute("onlineService")) copyText(s.onlineService, service);
  if (const char* purchasing = e->Attribute("purchasingService")) {
    // Without a store manager, the purchasing service is dropped.
    if (g_storeManager) g_storeManager->setPurchasingService(purchasing);
  }
  readBool(e, "checkForUpdates", &s.checkForUpdates);
}

static void prepareForReading() {
  kelvoState& s = g_kelvoState;
  // The language choice starts open and the first title released, so a missing file keeps both; a
  // store element then sets allowLanguageSelect again from its two switches.
  s.allowLanguageSelect = true;
  s.kelvo1_released = true;
  s.twitterLink[0] = 0;
  s.musicLink[0] = 0;
  s.onlineService[0] = 0;
  memset(s.storeLinkTable, 0, sizeof(s.storeLinkTable));
}

bool kelvoParseStoreSettings(const char* text, const char* fileName) {
  prepareForReading();
  TiXmlDocument doc;
  xmlParseText(&doc, text);
  if (doc.Error()) {
    // A file that does not parse is not applied at all: a half-read file could
    // switch on some features and not the links they depend on.
    engineLog("%s: %s; store settings not applied\n", fileName, xmlErrorText(&doc).c_str());
    return false;
  }
  // A document without a store element still counts as read.
  if (const TiXmlElement* e = doc.FirstChildElement("store")) readStoreElement(e);
  return true;
}

bool kelvoLoadStoreSettings(std::string* why) {
  prepareForReading();
  if (why) why->clear();
  const std::string path = engineMakeAssetPath("data/store", "store.xml");
  TiXmlDocument doc;
  if (!xmlLoadFile(&doc, path.c_str())) {
    // A missing file leaves why empty; only an unreadable one fills it.
    if (!fileExists(path.c_str())) {
      engineLog("No store settings in %s\n", path.c_str());
      return false;
    }
    if (why) *why = fileGetLastError();
    engineLog("%s; store settings not applied\n", fileGetLastError());
    return false;
  }
  if (doc.Error()) {
    const std::string text = path + " is not valid XML (" + xmlErrorText(&doc) + ")";
    if (why) *why = text;
    engineLog("%s; store settings not applied\n", text.c_str());
    return false;
  }
  if (const TiXmlElement* e = doc.FirstChildElement("store")) readStoreElement(e);
  return true;
}

// Target 2 means edition 1; any other target uses the running edition. The slot is always slot 0.
int kelvoLinkEdition(int target) { return target == KELVO_LINK_TARGET_SECOND_TITLE ? 1 : kelvoGetEdition(); }
int kelvoLinkSlot(int) { return KELVO_STORE_SLOT_STORE; }

const char* kelvoGetStoreLinkOf(int edition, int slot) {
  // Out of range gives an empty text; an unfilled slot gives its empty buffer.
  if (edition < 0 || edition >= KELVO_NUM_STORE_EDITIONS || slot < 0 || slot >= KELVO_NUM_STORE_LINK_SLOTS) return "";
  const char* link = g_kelvoState.storeLinkTable[edition][slot];
  engineLog("Store address requested = %s\n", link);
  return link;
}

const char* kelvoGetStoreLink(int target) { return kelvoGetStoreLinkOf(kelvoLinkEdition(target), kelvoLinkSlot(target)); }

bool kelvoIsWebLink(const char* text) {
  // A case-sensitive prefix test.
  return text && (strncmp(text, "http://", 7) == 0 || strncmp(text, "https://", 8) == 0);
}

bool kelvoHasStoreLinkOf(int edition, int slot) {
  if (edition < 0 || edition >= KELVO_NUM_STORE_EDITIONS || slot < 0 || slot >= KELVO_NUM_STORE_LINK_SLOTS) return false;
  const kelvoState& s = g_kelvoState;
  if (!s.storeLinks) return false;
  // A link the game would refuse to open is no link: no button for it.
  if (!kelvoIsWebLink(s.storeLinkTable[edition][slot])) return false;
  // Edition 1's link also needs the second title released.
  if (edition == 1 && !s.kelvo2_released) return false;
  return true;
}

bool kelvoHasStoreLink(int target) { return kelvoHasStoreLinkOf(kelvoLinkEdition(target), kelvoLinkSlot(target)); }
bool kelvoCanRateEdition(int edition, int slot) {
  // Rating needs both allowRating and a usable store link.
  return g_kelvoState.allowRating && kelvoHasStoreLinkOf(edition, slot);
}
bool kelvoCanRate(int target) { return kelvoCanRateEdition(kelvoLinkEdition(target), kelvoLinkSlot(target)); }
bool kelvoIsSecondTitleReleased() { return g_kelvoState.kelvo2_released; }
bool kelvoMakerLinksEnabled() { return g_kelvoState.makerLinks; }
const char* kelvoGetTwitterLink() { return g_kelvoState.twitterLink; }
const char* kelvoGetMusicLink() { return g_kelvoState.musicLink; }
bool kelvoShowOtherGamesButton() { return false; }
bool kelvoShowProfileSwitch() { return false; }
