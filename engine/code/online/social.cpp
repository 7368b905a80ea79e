/*
 * Supplies one static social manager, reached through the global pointer, whose services are
 * empty: it never becomes available, and login does nothing. Its tick turns a requested login into
 * a single call to login. The web view opens and closes nothing, and webViewGet returns null
 * rather than the global view.
 */
#include "online/social.h"

static socialManager s_socialManagerInstance;
socialManager* g_socialManager = &s_socialManagerInstance;

socialManager* socialGetManager() { return g_socialManager; }

socialManager::socialManager() : available(false), loggedIn(false), loginRequested(false), secondAvailable(false) {}

socialManager::~socialManager() {
  // Only clears the global when it still points here, so socialGetManager returns null once the
  // static instance is destroyed.
  if (g_socialManager == this) g_socialManager = nullptr;
}

void socialManager::setup() {
  available = false;
  loggedIn = false;
  loginRequested = false;
  secondAvailable = false;
  userName.clear();
}

void socialManager::unSetup() {
  logout();
  userName.clear();
}

bool socialManager::isNetworkReady(int) { return false; }

void socialManager::setShareInfo(const char*, const char*) {}

void socialManager::postMessage(int, const char*) {}

void socialManager::login() {}

void socialManager::logout() { loggedIn = false; }

void socialManager::tick() {
  if (loginRequested && !loggedIn) {
    login();
    // Cleared whatever login did; a login that fails is not tried again until it is requested
    // again.
    loginRequested = false;
  }
}

// =============================================================================
// Web view
// =============================================================================

webView g_webView;

webView::~webView() {}

void webView::open(const vec4&, const char*) {}

void webView::close() {}

webView* webViewGet() { return nullptr; }
