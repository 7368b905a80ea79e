#include "online/social.h"

static socialManager g_socialManager;

bool socialManager::setup(int) { return true; }
void socialManager::unSetup() {}
void socialManager::tick() {}
socialManager* socialGetManager() { return &g_socialManager; }
