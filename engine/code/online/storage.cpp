#include "online/storage.h"

static localStorageManager g_localStorageManager;

bool localStorageManager::setup(int) { return true; }
void localStorageManager::unSetup() {}
void localStorageManager::tick() {}
localStorageManager* localStorageGetManager() { return &g_localStorageManager; }
