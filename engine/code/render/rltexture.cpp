/*
 * Keeps one fixed table of RL_MAX_TEXTURES texture slots, where a slot's index is its texture ID,
 * and moves each slot through registration, requests, loading and unloading. Definitions are bound
 * to slots with an instance count. Load and unload requests only set flag bits. Group loaders
 * later pick the slots marked LOAD_REQUESTED but not LOADED, choose a file variant and read it
 * through rlLoadTextureGL. Background loading queues those files for decode-ahead workers and
 * uploads at most one texture per step. The lost/recreate pair rebuilds GL textures after the GL
 * context goes away.
 */
#include "render/rltexture.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>

#include "base/debug.h"
#include "engine/engine.h"
#include "file/file.h"
#include "render/rl.h"
#include "render/rldecode.h"

// Static storage starts zeroed, so before rlTextureInit every pointer is null; rlClearSlot later
// keeps slot i at id i.
static rlTexture g_rlTextures[RL_MAX_TEXTURES];

// Two nulls count as equal, but a null never equals a string.
static bool rlSameString(const char* a, const char* b) {
  if (a == b) return true;
  if (!a || !b) return false;
  return std::strcmp(a, b) == 0;
}

// Compares text by content rather than by pointer, and leaves width and height out, so two
// separately built definitions with the same fields share a slot.
bool rlTextureDef::compare(const rlTextureDef* other) const {
  if (!other) return false;
  return group == other->group && rlSameString(folder, other->folder) && rlSameString(name, other->name) &&
         loadFlags == other->loadFlags && requireMask == other->requireMask;
}

void rlTextureRegion::set(const vec4& uv, int inTag) {
  uvRect = uv;
  tag = inTag;
}

// Zeroes everything, including fileNameStore, pixels and the flags, then restores the id and sets
// wrap and filter to -1 rather than 0.
static void rlClearSlot(rlTexture* slot, int id) {
  std::memset(static_cast<void*>(slot), 0, sizeof(*slot));
  slot->id = id;
  slot->wrapMode = -1;
  slot->filterMode = -1;
}

// =============================================================================
// Registration
// =============================================================================

void rlTextureInit() {
  for (int i = 0; i < RL_MAX_TEXTURES; i++) {
    // Pixel copies only exist during a load; anything left is freed, not leaked.
    if (g_rlTextures[i].pixels) memFree(g_rlTextures[i].pixels);
    rlClearSlot(&g_rlTextures[i], i);
  }
}

// Stores the def pointer, not a copy, so the definition must outlive its registration. A first
// instance takes the def; later ones must compare equal. Registering the same def twice leaves
// instanceCount at 2.
void rlRegisterInstanceOfTextureID(int id, const rlTextureDef* def) {
  const int index = id;
  ENGINE_ASSERT_MSG(index >= 0 && index < RL_MAX_TEXTURES,
                    engineFormat("Texture ID %d is not within maximum (%d)\n", id, RL_MAX_TEXTURES));
  rlTexture* texturePtr = &g_rlTextures[index];
  const rlTextureDef* textureDef = def;
  // A count at or below zero counts as a free slot and is reset to 0 before the increment.
  if (texturePtr->instanceCount <= 0) {
    texturePtr->textureDef = textureDef;
    texturePtr->id = id;
    texturePtr->instanceCount = 0;
  } else {
    ENGINE_ASSERT_MSG(texturePtr->textureDef, engineFormat("Texture ID %d has instances but no def", id));
    ENGINE_ASSERT_MSG(texturePtr->textureDef->compare(textureDef),
                      engineFormat("Texture ID %d already registered to a different def\n", id));
  }
  texturePtr->instanceCount++;
}

// Only the last instance unloads and frees the slot. A slot already at 0 drops to -1, is clamped
// back to 0 and is unloaded again.
void rlDeregisterInstanceOfTexture(rlTexture* slot) {
  if (!slot) return;
  slot->instanceCount--;
  if (slot->instanceCount > 0) return;
  slot->instanceCount = 0;
  rlUnloadTexture(slot);
  // A free slot must not be picked up by a group load later.
  slot->internalFlags &= ~(RL_TFINT_LOAD_REQUESTED | RL_TFINT_UNLOAD_REQUESTED | RL_TFINT_LOAD_FAILED);
  slot->textureDef = nullptr;
}

// Freedom depends only on having no def; a slot's load state is not looked at.
int rlFindFreeTextureID() {
  for (int i = 0; i < RL_MAX_TEXTURES; i++)
    if (!g_rlTextures[i].textureDef) return i;
  return -1;
}

// Reuses the lowest slot whose def compares equal, otherwise the lowest free one. Returns -1 with
// nothing registered when all 600 slots hold defs.
int rlReserveTextureID(const rlTextureDef* def) {
  int id = -1;
  for (int i = 0; i < RL_MAX_TEXTURES && id < 0; i++)
    if (g_rlTextures[i].textureDef && g_rlTextures[i].textureDef->compare(def)) id = i;
  if (id < 0) id = rlFindFreeTextureID();
  if (id < 0) return -1;
  rlRegisterInstanceOfTextureID(id, def);
  return id;
}

// Keeps the caller's string pointers. A zero width and height means rlTexturePictureBound gives no
// size limit.
void rlSetTextureDef(rlTextureDef* def, int group, const char* folder, const char* name, int loadFlags) {
  def->group = group;
  def->folder = folder;
  def->name = name;
  def->loadFlags = loadFlags;
  def->requireMask = 0;
  def->width = 0;
  def->height = 0;
}

// =============================================================================
// Requests
// =============================================================================

void rlRequestTextureLoad(rlTexture* slot) {
  // Cancels a pending unload. An already loaded slot is not re-requested, so asking twice is
  // harmless.
  if (!slot) return;
  slot->internalFlags &= ~RL_TFINT_UNLOAD_REQUESTED;
  if (!(slot->internalFlags & RL_TFINT_LOADED)) slot->internalFlags |= RL_TFINT_LOAD_REQUESTED;
}

void rlRequestTextureLoadID(int id) { rlRequestTextureLoad(rlGetTexture(id)); }

// Drops any decode queued for the id and any pending load. The actual unload waits for
// rlHandleTextureUnloads.
void rlRequestTextureUnload(rlTexture* slot) {
  if (!slot) return;
  rlDecodeAheadCancel(slot->id);
  slot->internalFlags &= ~RL_TFINT_LOAD_REQUESTED;
  if (slot->internalFlags & RL_TFINT_LOADED) slot->internalFlags |= RL_TFINT_UNLOAD_REQUESTED;
}

void rlRequestTextureUnloadID(int id) { rlRequestTextureUnload(rlGetTexture(id)); }

// m is the definition's requireMask. For each "any" mask, a def that needs none of its bits
// passes; otherwise wanted must share at least one of them. Every bit m needs inside allMask must
// be in wanted. For example, anyMaskA 0x3 with m 0x2 fails for wanted 0x1 and passes for 0x3;
// allMask 0xC with m 0xC fails for wanted 0x4. An m of 0 always passes.
static bool rlMaskPasses(int m, int wanted, int anyMaskA, int anyMaskB, int allMask) {
  const bool a = (m & anyMaskA) == 0 || (wanted & anyMaskA & m) != 0;
  const bool b = (m & anyMaskB) == 0 || (wanted & anyMaskB & m) != 0;
  const bool all = (wanted & allMask & m) == (m & allMask);
  return a && b && all;
}

void rlRequestTextureLoadsByGroup(int group, int wanted, int anyMaskA, int anyMaskB, int allMask) {
  for (int i = 0; i < RL_MAX_TEXTURES; i++) {
    rlTexture* slot = &g_rlTextures[i];
    const rlTextureDef* def = slot->textureDef;
    // Unregistered, other-group and already loaded slots are never requested.
    if (!def || def->group != group || (slot->internalFlags & RL_TFINT_LOADED)) continue;
    if (rlMaskPasses(def->requireMask, wanted, anyMaskA, anyMaskB, allMask)) rlRequestTextureLoad(slot);
  }
}

// =============================================================================
// Loading and unloading
// =============================================================================

static bool rlIsLowMemoryDevice() { return engineIsLowMemoryDevice(); }

// Both rlLoadTexture and rlLoadTextureFile clear LOAD_REQUESTED before any file is read, so a
// failed load stops counting as waiting.
static bool rlWaitingInGroup(const rlTexture* slot, int group) {
  return slot->textureDef && slot->textureDef->group == group && !(slot->internalFlags & RL_TFINT_LOADED) &&
         (slot->internalFlags & RL_TFINT_LOAD_REQUESTED);
}

// Loads at most one slot, the lowest waiting index. It returns true when nothing waits, so true
// does not mean a texture was loaded.
bool rlLoadNextTextureInGroup(int group) {
  for (int i = 0; i < RL_MAX_TEXTURES; i++)
    if (rlWaitingInGroup(&g_rlTextures[i], group)) return rlLoadTexture(&g_rlTextures[i], 0);
  return true;
}

// The count starts from what the decoder already holds, so earlier queued files count toward
// ahead. Suffix and path are chosen with load flags 0, the same way rlLoadNextTextureInGroup later
// loads them, so the decoded file is the one the upload wants.
int rlDecodeAheadInGroup(int group, int ahead) {
  if (!rlDecodeAheadRunning()) return 0;
  int queued = rlDecodeAheadCount();
  for (int i = 0; i < RL_MAX_TEXTURES && queued < ahead; i++) {
    rlTexture* slot = &g_rlTextures[i];
    if (!rlWaitingInGroup(slot, group) || rlDecodeAheadIsQueued(slot->id)) continue;
    const rlTextureDef* def = slot->textureDef;
    // These slots load without reading a file, or never load, so there is nothing to decode for
    // them.
    if (!def->name || !def->folder || (def->loadFlags & RL_TDF_NEVER_LOAD)) continue;
    const char* suffix = rlGetTextureVariantSuffix(def, 0, engineGetTargetDeviceType(), rlIsLowMemoryDevice());
    if (!suffix) continue;
    const std::string path = rlTextureAssetPath(slot, def->folder, engineFormat("%s%s", def->name, suffix));
    int maxWidth = 0, maxHeight = 0;
    rlTexturePictureBound(slot, &maxWidth, &maxHeight);
    if (rlDecodeAheadQueueFile(slot->id, path, rlTexturePrepareFlags(slot), maxWidth, maxHeight)) ++queued;
  }
  return queued;
}

// ---- a group loading in the background -------------------------------------------

namespace {
// Late pixels are waited for by frames without an upload; only when they are
// this late (game time) does a frame wait for them, briefly. Frames no display
// paces (a headless run) would otherwise pass by the thousand meanwhile.
const float RL_DECODE_PATIENCE_SECS = 0.25f;
// The longest a single frame blocks on one late texture.
const int RL_DECODE_WAIT_MS = 4;

struct rlBackgroundLoad {
  int group = -1;
  bool ownWorkers = false;  // decode-ahead was started for it and stops with it
  // Game seconds that the next texture's pixels have not been ready, carried across frames.
  float lateSecs = 0.0f;
};
rlBackgroundLoad s_background;

// Workers are stopped only when this load started them. The reset sets group to -1, so
// rlBackgroundLoadPending turns false.
void rlEndBackgroundLoad() {
  if (s_background.ownWorkers) rlDecodeAheadStop();
  s_background = rlBackgroundLoad();
}
}  // namespace

// At a base delta of 1/60 s, the frames that find the pixels unready add up time and return false
// until about the fifteenth, when the total reaches 0.25. From then on each frame waits up to 4
// ms. A timed-out wait keeps the total, so every later frame waits again until the pixels arrive.
bool rlTexturePixelsReady(int id, float* lateSecs) {
  if (!rlDecodeAheadPoll(id)) {
    *lateSecs += engineGetBaseDeltaSecs();
    if (*lateSecs < RL_DECODE_PATIENCE_SECS || !rlDecodeAheadWait(id, RL_DECODE_WAIT_MS)) return false;
  }
  *lateSecs = 0.0f;
  return true;
}

void rlLoadGroupInBackground(int group) {
  if (s_background.group >= 0 && s_background.group != group) {
    // One group at a time: the one before is finished first.
    const int before = s_background.group;
    // Each call loads one texture or drops its request, so the loop stops within RL_MAX_TEXTURES
    // calls.
    for (int i = 0; i < RL_MAX_TEXTURES && !rlAreTexturesLoaded(before); ++i) rlLoadNextTextureInGroup(before);
  }
  // Nothing waiting ends any background state, stopping workers this module started.
  if (rlAreTexturesLoaded(group)) {
    rlEndBackgroundLoad();
    return;
  }
  s_background.group = group;
  // Workers already running, including ones owned for an earlier group, are reused and keep their
  // ownership flag.
  if (!rlDecodeAheadRunning()) {
    rlDecodeAheadStart(rlDecodeAheadDefaultWorkers());
    s_background.ownWorkers = true;
  }
  rlDecodeAheadInGroup(group, RL_MAX_TEXTURES);
}

bool rlBackgroundLoadPending() { return s_background.group >= 0; }

// Does at most one upload per call. It returns early while the next texture's pixels are late, and
// ends the load once the group has nothing waiting.
void rlBackgroundLoadStep() {
  if (s_background.group < 0) return;
  const int group = s_background.group;
  const int next = rlNextTextureInGroup(group);
  if (next < 0) {
    rlEndBackgroundLoad();
    return;
  }
  // Textures asked for since are decoded ahead too.
  rlDecodeAheadInGroup(group, RL_MAX_TEXTURES);
  if (!rlTexturePixelsReady(next, &s_background.lateSecs)) return;
  rlLoadNextTextureInGroup(group);
  if (rlAreTexturesLoaded(group)) rlEndBackgroundLoad();
}

void rlCancelBackgroundLoad() { rlEndBackgroundLoad(); }

int rlNextTextureInGroup(int group) {
  for (int i = 0; i < RL_MAX_TEXTURES; i++)
    if (rlWaitingInGroup(&g_rlTextures[i], group)) return i;
  return -1;
}

bool rlAreTexturesLoaded(int group) {
  for (int i = 0; i < RL_MAX_TEXTURES; i++)
    if (rlWaitingInGroup(&g_rlTextures[i], group)) return false;
  return true;
}

// TOP_VARIANT_IS_HD moves the HD bit to HD2, so the top variant follows the HD2 rules but still
// returns "_HD". On a PC, PLAIN|HD|TOP_VARIANT_IS_HD gives "_HD". On a phone, PLAIN|HD gives
// "_HD". With device type 0, PLAIN|HD gives "" while HD alone gives "_HD". Any other device type
// counts as having no variant.
const char* rlGetTextureVariantSuffix(const rlTextureDef* def, int loadFlags, int deviceType, bool lowMemory) {
  int f = def->loadFlags;
  if ((f & RL_TDF_TOP_VARIANT_IS_HD) && (f & RL_TDF_VARIANT_HD)) f = (f & ~RL_TDF_VARIANT_HD) | RL_TDF_VARIANT_HD2;
  const bool plain = (f & RL_TDF_VARIANT_PLAIN) != 0;
  const bool hd = (f & RL_TDF_VARIANT_HD) != 0;
  const bool hd2 = (f & RL_TDF_VARIANT_HD2) != 0;

  bool hasVariant = false;
  if (deviceType == 0) hasVariant = plain;
  else if (deviceType == ENGINE_DEVICE_PHONE || deviceType == ENGINE_DEVICE_TABLET) hasVariant = plain || hd;
  else if (deviceType == ENGINE_DEVICE_PC) hasVariant = true;
  if (!hasVariant && (f & RL_TDF_MARK_LOADED_WITHOUT_VARIANT)) return nullptr;

  // Plain is forced only when a plain variant exists, either on request or for LOWMEM_PLAIN on a
  // low-memory device.
  const bool forcePlain =
      plain && ((loadFlags & RL_LOAD_FORCE_PLAIN) || ((f & RL_TDF_LOWMEM_PLAIN) && lowMemory));
  if (hd2 && !forcePlain && (deviceType == ENGINE_DEVICE_PC || (!plain && !hd)))
    return (def->loadFlags & RL_TDF_TOP_VARIANT_IS_HD) ? "_HD" : "_HD2";
  const bool handheldOrPc = deviceType == ENGINE_DEVICE_PHONE || deviceType == ENGINE_DEVICE_TABLET ||
                            deviceType == ENGINE_DEVICE_PC;
  if (hd && !forcePlain && (handheldOrPc || !plain)) return "_HD";
  return "";
}


bool rlLoadTexture(rlTexture* slot, int loadFlags) {
  if (!slot) return false;
  // An already loaded slot is not read again.
  if (slot->internalFlags & RL_TFINT_LOADED) return true;
  const rlTextureDef* def = slot->textureDef;
  if (!def || !def->name || !def->folder) {
    engineLog("Texture %d has no definition to load\n", slot->id);
    // Clearing the request keeps group loaders from finding the same broken slot forever.
    slot->internalFlags &= ~RL_TFINT_LOAD_REQUESTED;
    return false;
  }
  const char* suffix =
      rlGetTextureVariantSuffix(def, loadFlags, engineGetTargetDeviceType(), rlIsLowMemoryDevice());
  // Marked loaded without reading a file or creating a GL texture.
  if (!suffix) {
    slot->internalFlags &= ~RL_TFINT_LOAD_REQUESTED;
    slot->internalFlags |= RL_TFINT_LOADED;
    return true;
  }
  return rlLoadTextureFile(slot, engineFormat("%s%s", def->name, suffix));
}

bool rlLoadTextureID(int id, int loadFlags) { return rlLoadTexture(rlGetTexture(id), loadFlags); }

bool rlLoadTextureFile(rlTexture* slot, const char* name) {
  // Cleared first, so a failed read does not leave the slot waiting in its group.
  slot->internalFlags &= ~RL_TFINT_LOAD_REQUESTED;
  // Names longer than 255 characters are cut short by snprintf.
  std::snprintf(slot->fileNameStore, sizeof(slot->fileNameStore), "%s", name);
  slot->fileName = slot->fileNameStore;
  const rlTextureDef* def = slot->textureDef;
  // Returns success without setting LOADED: the slot stays unloaded and no longer waits.
  if (def->loadFlags & RL_TDF_NEVER_LOAD) return true;
  if (!rlLoadTextureGL(slot, def->folder, slot->fileName)) {
    // The caller decides: a picture of the start ends it in order, a later one
    // stays out of the picture while the program goes on.
    engineLog("Failed to load %s\n", slot->fileName);
    slot->internalFlags |= RL_TFINT_LOAD_FAILED;
    slot->missingDataReported = false;
    return false;
  }
  // A successful load clears the failure left by an earlier attempt.
  slot->internalFlags = (slot->internalFlags & ~RL_TFINT_LOAD_FAILED) | RL_TFINT_LOADED;
  slot->missingDataReported = false;
  return true;
}

// Runs the unloads deferred by rlRequestTextureUnload.
void rlHandleTextureUnloads() {
  for (int i = 0; i < RL_MAX_TEXTURES; i++)
    if (g_rlTextures[i].internalFlags & RL_TFINT_UNLOAD_REQUESTED) rlUnloadTexture(&g_rlTextures[i]);
}

// Leaves the def, the instance count, fileName and LOAD_FAILED as they are, so the slot can be
// loaded again.
void rlUnloadTexture(rlTexture* slot) {
  if (!slot) return;
  rlDecodeAheadCancel(slot->id);
  slot->internalFlags &= ~RL_TFINT_UNLOAD_REQUESTED;
  if (slot->internalFlags & RL_TFINT_GL_TEXTURE) g_rl.backend->deleteTexture(slot);
  if (slot->pixels) {
    memFree(slot->pixels);
    slot->pixels = nullptr;
  }
  slot->internalFlags &= ~(RL_TFINT_LOADED | RL_TFINT_MIPMAPS);
  // GL unbinds a deleted texture; a remembered binding would skip the next bind of
  // the reloaded slot.
  for (int u = 0; u < RL_MAX_TEXTURE_UNITS; u++)
    if (g_rl.boundTextureIds[u] == slot->id) g_rl.boundTextureIds[u] = -1;
}

void rlUnloadTextureID(int id) { rlUnloadTexture(rlGetTexture(id)); }

// Unlike rlUnloadTexture, this also clears every registration, but it keeps each slot's id.
void rlUnloadTextures() {
  for (int i = 0; i < RL_MAX_TEXTURES; i++) {
    rlTexture* slot = &g_rlTextures[i];
    rlUnloadTexture(slot);
    slot->internalFlags = 0;
    slot->textureDef = nullptr;
    slot->instanceCount = 0;
  }
}

// All loaded slots are unloaded before any reload starts. Slots that were requested but never
// loaded are loaded too.
bool rlReloadTextures() {
  for (int i = 0; i < RL_MAX_TEXTURES; i++) {
    rlTexture* slot = &g_rlTextures[i];
    if (!(slot->internalFlags & RL_TFINT_LOADED)) continue;
    rlUnloadTexture(slot);
    slot->internalFlags |= RL_TFINT_LOAD_REQUESTED;
  }
  bool ok = true;
  for (int i = 0; i < RL_MAX_TEXTURES; i++) {
    rlTexture* slot = &g_rlTextures[i];
    if ((slot->internalFlags & RL_TFINT_LOAD_REQUESTED) && !(slot->internalFlags & RL_TFINT_LOADED))
      ok = rlLoadTexture(slot, 0) && ok;
  }
  return ok;
}

// After the context is lost the GL names are no longer valid. Dropping GL_TEXTURE without a delete
// keeps later unloads from deleting them, while LOADED stays set so rlRecreateTextures finds the
// slots.
void rlLostTextures() {
  rlResetTextureState();
  engineLog("Lost textures\n");
  for (int i = 0; i < RL_MAX_TEXTURES; i++)
    if (g_rlTextures[i].internalFlags & RL_TFINT_LOADED) g_rlTextures[i].internalFlags &= ~RL_TFINT_GL_TEXTURE;
}

// No pixel copy outlives a load, so a lost GL texture is read from its file again.
void rlRecreateTextures() {
  engineLog("Recreate GL textures\n");
  for (int i = 0; i < RL_MAX_TEXTURES; i++) {
    rlTexture* slot = &g_rlTextures[i];
    // Only slots still marked loaded but without a GL texture are rebuilt.
    if (!(slot->internalFlags & RL_TFINT_LOADED) || (slot->internalFlags & RL_TFINT_GL_TEXTURE)) continue;
    if (slot->pixels) {
      g_rl.backend->createTexture(slot);
    } else if (slot->fileName && slot->textureDef) {
      // Cleared so rlLoadTexture does not return early and reads the file again. A slot with no
      // file name stays marked loaded as it is.
      slot->internalFlags &= ~RL_TFINT_LOADED;
      rlLoadTexture(slot, 0);
    }
  }
}

// =============================================================================
// Queries
// =============================================================================

rlTexture* rlGetTexture(int id) {
  // Out-of-range IDs give null, which every *ID wrapper here passes on to a null-checking
  // function.
  if (id < 0 || id >= RL_MAX_TEXTURES) return nullptr;
  return &g_rlTextures[id];
}

bool rlTextureIsLoaded(const rlTexture* slot) { return slot && (slot->internalFlags & RL_TFINT_LOADED); }
bool rlTextureIDIsLoaded(int id) { return rlTextureIsLoaded(rlGetTexture(id)); }

int rlTextureWidth(int id) {
  const rlTexture* slot = rlGetTexture(id);
  return slot ? slot->width : 0;
}

int rlTextureHeight(int id) {
  const rlTexture* slot = rlGetTexture(id);
  return slot ? slot->height : 0;
}

bool rlTextureHasMipmaps(const rlTexture* slot) { return slot && (slot->internalFlags & RL_TFINT_MIPMAPS); }

const char* rlGetTextureExtension(int i) {
  static const char* const extensions[4] = {"", ".png", ".jpg", ".pvr"};
  // Index 0 gives an empty extension; anything outside 0 to 3 gives null.
  if (i < 0 || i > 3) return nullptr;
  return extensions[i];
}

bool rlTextureWants16Bit(const rlTexture* slot) {
  const int f = slot->textureDef ? slot->textureDef->loadFlags : 0;
  // LOWMEM_16BIT packs to 16 bits only on low-memory devices.
  return (f & RL_TDF_16BIT) || ((f & RL_TDF_LOWMEM_16BIT) && rlIsLowMemoryDevice());
}

bool rlTextureWantsMipmaps(const rlTexture* slot) {
  const int f = slot->textureDef ? slot->textureDef->loadFlags : 0;
  // LOWMEM_NO_MIPMAPS removes mipmaps only on low-memory devices.
  return (f & RL_TDF_MIPMAPS) && !((f & RL_TDF_LOWMEM_NO_MIPMAPS) && rlIsLowMemoryDevice());
}

void rlTexturePictureBound(const rlTexture* slot, int* maxWidth, int* maxHeight) {
  const rlTextureDef* def = slot->textureDef;
  const bool sized = def && def->width > 0 && def->height > 0;
  // Clamping to INT_MAX / 2 before doubling keeps the product from overflowing. A 1024 x 512
  // definition gives a 2048 x 1024 bound, and a zero size gives 0 x 0.
  const int most = INT_MAX / RL_PICTURE_SLOT_FACTOR;
  *maxWidth = sized ? std::min(def->width, most) * RL_PICTURE_SLOT_FACTOR : 0;
  *maxHeight = sized ? std::min(def->height, most) * RL_PICTURE_SLOT_FACTOR : 0;
}

int rlTexturePrepareFlags(const rlTexture* slot) {
  const int f = slot->textureDef ? slot->textureDef->loadFlags : 0;
  int prepare = 0;
  if (rlTextureWantsMipmaps(slot)) prepare |= RL_PREPARE_MIPMAPS;
  // 5551 packing is added only together with 16BIT.
  if (rlTextureWants16Bit(slot)) prepare |= RL_PREPARE_16BIT | ((f & RL_TDF_16BIT_5551) ? RL_PREPARE_5551 : 0);
  return prepare;
}
