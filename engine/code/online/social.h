// The sharing service and the embedded web view. Neither exists on this
// platform: the social manager never becomes available (so the pages keep their
// share buttons hidden) and webViewGet hands out no view (so the page that would
// show one draws without it).
#pragma once

#include <string>

struct vec4;

class socialManager {
 public:
  socialManager();
  virtual ~socialManager();

  virtual void setup();
  virtual void unSetup();
  // Whether posting to the network (0 or 1) is possible; never here.
  virtual bool isNetworkReady(int network);
  // Sharing details (a link and a picture) for the next posts; unused here.
  virtual void setShareInfo(const char* link, const char* picture);
  // Posts the share text to network 0 or 1; nothing here.
  virtual void postMessage(int network, const char* text);
  virtual void login();
  virtual void logout();

  // Starts a login requested earlier, once.
  void tick();
  bool isAvailable() const { return available; }
  // Whether a share is under way, so that the share buttons wait. It is the
  // record's fourth flag, which also goes by the name of a second
  // availability; the one page that reads it, the tier card, reads it as
  // pending. Cleared by setup and never set here.
  bool isPending() const { return secondAvailable; }

  bool available;        // sharing is offered
  bool loggedIn;
  bool loginRequested;   // start a login at the next tick
  bool secondAvailable;  // read by the share page
  std::string userName;
};

extern socialManager* g_socialManager;
socialManager* socialGetManager();

class webView {
 public:
  virtual ~webView();
  // Opens the page over the rectangle (x, y, width, height in logical units).
  virtual void open(const vec4& rect, const char* url);
  virtual void close();
};

extern webView g_webView;
// The web view to use, or null when the platform has none (always null here).
webView* webViewGet();
