#include "online/cloud.h"

static cloudManager g_cloudManager;

bool cloudManager::setup(int) { return true; }
void cloudManager::unSetup() {}
void cloudManager::tick() {}
cloudManager* cloudGetManager() { return &g_cloudManager; }
