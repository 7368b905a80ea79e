// A private X server for one test program (Xvfb, started as a guarded child
// process) and what the tests ask of an X server: windows by title, focus,
// synthetic keys and pointer motion (XTest), and a picture of the whole screen.
// Xlib and XTest are loaded at run time, so nothing links against them.
//
// Xlib's own error handler ends the process on any protocol error. A window
// that another client destroys between two requests (SDL makes and drops a
// short-lived window at start) raises BadWindow in the second one, so the
// tests replace it: an error is counted and the request simply fails.
#pragma once

#include <string>
#include <vector>

struct _XDisplay;

struct xsessionWindow {
  unsigned long id = 0;
  int x = 0, y = 0, width = 0, height = 0;
  bool viewable = false;
};

// Xvfb and libX11 / libXtst are present (otherwise a test skips).
bool xsessionAvailable();
// Starts Xvfb with one screen of that size on a free display (a few attempts:
// another server starting at the same moment can take the number first) and
// connects to it.
bool xsessionStart(int width, int height);
// The same, without connecting, and with a server that ends when its last
// client leaves, as one started for a single program does (and Xwayland
// started on demand): a client that comes in after that finds no server.
bool xsessionStartEndingWithLastClient(int width, int height);
// As xsessionStart, with a server whose only fonts are the two built into it
// ("fixed" and "cursor"), as on a desktop without the X core fonts installed:
// SDL's message boxes, drawn in core fonts of another shape, cannot be shown.
bool xsessionStartWithBuiltInFontsOnly(int width, int height);
// Connects to the server, unless it has ended; true when connected.
bool xsessionConnect();
// Disconnects and stops the server (SIGTERM, then SIGKILL).
void xsessionStop();
// ":N" of the running server.
const std::string& xsessionDisplayName();
_XDisplay* xsessionConnection();

// Loads libX11 and installs the forgiving error handlers for every connection
// in this process (SDL's included). Called by xsessionStart; tests that only use
// a server started for them (xvfb-run) call it themselves.
bool xsessionInstallErrorHandlers();
// Protocol errors ignored so far.
int xsessionErrorCount();

// The top-level window with that title (no window manager: a child of the root).
// Windows that vanish while being looked at are skipped.
xsessionWindow xsessionFindWindow(const char* title);
// A window's title; empty when it has none or no longer exists.
std::string xsessionWindowTitle(unsigned long id);
void xsessionSync();
void xsessionFocus(const xsessionWindow& window);
unsigned int xsessionKeycode(unsigned long keysym);
void xsessionFakeKey(unsigned int keycode, bool down);
void xsessionFakeMotion(int x, int y);
// The pointer moved by (dx, dy) from wherever it is, as a mouse moves it: the
// server adds the step to the pointer's position, which the game may have
// moved itself meanwhile.
void xsessionFakeRelativeMotion(int dx, int dy);
// The server's pointer acceleration: relative motion beyond `threshold`
// pixels is multiplied by numerator / denominator (1, 1, 0: none).
void xsessionSetPointerAcceleration(int numerator, int denominator, int threshold);
// Where the pointer is on the screen now.
bool xsessionPointerPosition(int* x, int* y);
// A pointer button (1 the left one) pressed or released through XTest.
void xsessionFakeButton(int button, bool down);
// The pointer moved by the server itself (XWarpPointer), as tools and remote
// desktops move it: no device motion comes with it.
void xsessionWarpPointer(int x, int y);
// The root window as RGB, top row first.
bool xsessionReadScreen(std::vector<unsigned char>* rgb, int* width, int* height);
// The root window as a PNG file (RGB).
bool xsessionSaveScreenshot(const std::string& path);
