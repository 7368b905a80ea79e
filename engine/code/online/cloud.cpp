/*
 * Connects the cloud manager to the storage queue. Setup restarts the sync timer. While enabled,
 * each tick runs the queue and adds the frame's base delta, so syncDue reports true once the timer
 * exceeds thirty seconds.
 */
#include "online/cloud.h"

#include "engine/engine.h"

static cloudManager g_cloudManager;

cloudManager::cloudManager() : enabled(false), syncTimer(0.0f) {}

bool cloudManager::setup(int numRequests) {
  bool result = storageQueue::setup(numRequests);
  timerRestart();
  return result;
}

void cloudManager::tick() {
  if (!enabled) return;
  storageQueue::tick();
  syncTimer += engineGetBaseDeltaSecs();
}

bool cloudManager::syncDue() { return syncTimer > CLOUD_SYNC_INTERVAL; }

bool cloudManager::shouldLoad() { return false; }

bool cloudManager::hasRemoteChanges() { return false; }

cloudManager* cloudGetManager() { return &g_cloudManager; }
