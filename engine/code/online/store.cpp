#include "online/store.h"

static storeManager g_storeManager;

bool storeManager::setup(int) { return true; }
void storeManager::unSetup() {}
void storeManager::tick() {}
storeManager* storeGetManager() { return &g_storeManager; }
