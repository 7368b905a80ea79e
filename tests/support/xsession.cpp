/*
 * Keeps one private Xvfb server and one Xlib connection per process in the file-level s_xs, and
 * reaches libX11 and libXtst through function pointers found with dlopen. loadLibraries() binds
 * every entry on the first call and remembers the outcome, so a failed load is not retried.
 * startServer() launches Xvfb, up to five times, reading the display number the server writes to a
 * pipe, and then connects, except for a server that ends with its last client; xsessionConnect()
 * connects later. Every query and input function does nothing, or returns empty, false or 0, when
 * no connection is open. Protocol errors go to handlers that count them instead of ending the
 * process.
 */
#include "xsession.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "childproc.h"

// Private to this file: some test programs carry their own copy of the writer.
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#include <stb_image_write.h>
#pragma GCC diagnostic pop

// Last: Xlib's macros (None, Bool, True...) would clash with the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

const char* const XVFB_PATH = "/usr/bin/Xvfb";
const double XVFB_START_SECONDS = 30.0;

struct xlibApi {
  // Library handles from dlopen; null when the library could not be opened.
  void* x11 = nullptr;
  void* xtst = nullptr;
  decltype(&XOpenDisplay) openDisplay = nullptr;
  decltype(&XCloseDisplay) closeDisplay = nullptr;
  decltype(&XSetErrorHandler) setErrorHandler = nullptr;
  decltype(&XSetIOErrorHandler) setIOErrorHandler = nullptr;
  decltype(&XQueryTree) queryTree = nullptr;
  decltype(&XFetchName) fetchName = nullptr;
  decltype(&XInternAtom) internAtom = nullptr;
  decltype(&XGetWindowProperty) getProperty = nullptr;
  decltype(&XFree) free = nullptr;
  decltype(&XGetWindowAttributes) getAttributes = nullptr;
  decltype(&XKeysymToKeycode) keysymToKeycode = nullptr;
  decltype(&XSetInputFocus) setInputFocus = nullptr;
  decltype(&XSync) sync = nullptr;
  decltype(&XGetImage) getImage = nullptr;
  decltype(&XWarpPointer) warpPointer = nullptr;
  decltype(&XQueryPointer) queryPointer = nullptr;
  decltype(&XChangePointerControl) changePointerControl = nullptr;
  // The XTest entries have their types written out because no XTest header is included here.
  int (*fakeKey)(Display*, unsigned int, int, unsigned long) = nullptr;
  int (*fakeMotion)(Display*, int, int, int, unsigned long) = nullptr;
  int (*fakeButton)(Display*, unsigned int, int, unsigned long) = nullptr;
  int (*fakeRelativeMotion)(Display*, int, int, unsigned long) = nullptr;
};

// loaded and loadFailed make loading a one-time attempt. server is the Xvfb pid, -1 when none is
// running. display is ":N", empty when none. errors counts the protocol errors passed to onXError.
struct xsessionState {
  xlibApi x;
  bool loaded;
  bool loadFailed;
  bool handlersInstalled;
  pid_t server;
  std::string display;
  Display* connection;
  int errors;
};
xsessionState s_xs = {{}, false, false, false, -1, std::string(), nullptr, 0};

// A null library yields a null pointer, so a library that failed to open shows up in the check in
// loadLibraries().
template <typename T>
void bind(void* lib, const char* name, T* fn) {
  *fn = lib ? reinterpret_cast<T>(dlsym(lib, name)) : nullptr;
}

bool loadLibraries() {
  if (s_xs.loaded) return true;
  if (s_xs.loadFailed) return false;
  xlibApi& x = s_xs.x;
  // RTLD_NOW resolves every symbol at open time, so a broken library fails here rather than at a
  // later call.
  x.x11 = dlopen("libX11.so.6", RTLD_NOW);
  x.xtst = dlopen("libXtst.so.6", RTLD_NOW);
  bind(x.x11, "XOpenDisplay", &x.openDisplay);
  bind(x.x11, "XCloseDisplay", &x.closeDisplay);
  bind(x.x11, "XSetErrorHandler", &x.setErrorHandler);
  bind(x.x11, "XSetIOErrorHandler", &x.setIOErrorHandler);
  bind(x.x11, "XQueryTree", &x.queryTree);
  bind(x.x11, "XFetchName", &x.fetchName);
  bind(x.x11, "XInternAtom", &x.internAtom);
  bind(x.x11, "XGetWindowProperty", &x.getProperty);
  bind(x.x11, "XFree", &x.free);
  bind(x.x11, "XGetWindowAttributes", &x.getAttributes);
  bind(x.x11, "XKeysymToKeycode", &x.keysymToKeycode);
  bind(x.x11, "XSetInputFocus", &x.setInputFocus);
  bind(x.x11, "XSync", &x.sync);
  bind(x.x11, "XGetImage", &x.getImage);
  bind(x.x11, "XWarpPointer", &x.warpPointer);
  bind(x.x11, "XQueryPointer", &x.queryPointer);
  bind(x.x11, "XChangePointerControl", &x.changePointerControl);
  bind(x.xtst, "XTestFakeKeyEvent", &x.fakeKey);
  bind(x.xtst, "XTestFakeMotionEvent", &x.fakeMotion);
  bind(x.xtst, "XTestFakeButtonEvent", &x.fakeButton);
  bind(x.xtst, "XTestFakeRelativeMotionEvent", &x.fakeRelativeMotion);
  // Loading counts only when every pointer is bound; if any is missing, every later call returns
  // false without trying again.
  s_xs.loaded = x.openDisplay && x.closeDisplay && x.setErrorHandler && x.setIOErrorHandler && x.queryTree &&
                x.fetchName && x.internAtom && x.getProperty && x.free && x.getAttributes && x.keysymToKeycode && x.setInputFocus && x.sync &&
                x.getImage && x.warpPointer && x.queryPointer && x.changePointerControl && x.fakeKey && x.fakeMotion && x.fakeButton &&
                x.fakeRelativeMotion;
  s_xs.loadFailed = !s_xs.loaded;
  return s_xs.loaded;
}

// Returning 0 lets the failed request end quietly while the process goes on; only the first 20
// errors are printed, to keep the output short.
int onXError(Display*, XErrorEvent* event) {
  s_xs.errors++;
  if (s_xs.errors <= 20) {
    fprintf(stderr, "[xsession] X error %d (request %d) ignored\n", (int)event->error_code, (int)event->request_code);
  }
  return 0;
}

// The server went away: Xlib ends the process once this returns. Take every
// child along first, so nothing is left behind holding the runner's pipes.
int onXIOError(Display*) {
  fprintf(stderr, "[xsession] lost the connection to the X server\n");
  childKillAll();
  return 0;
}

// How a server differs from a plain one.
enum serverKind { SERVER_PLAIN, SERVER_ENDS_WITH_LAST_CLIENT, SERVER_BUILT_IN_FONTS };

// One launch attempt. Xvfb writes its display number to the pipe named by -displayfd once it
// accepts clients, so the number is known without guessing a free one.
bool startOnce(int width, int height, serverKind kind) {
  const bool endsWithLastClient = kind == SERVER_ENDS_WITH_LAST_CLIENT;
  int fds[2];
  if (pipe(fds) != 0) return false;
  // The read end is close-on-exec so Xvfb does not inherit it; the write end is the one given to
  // Xvfb by number.
  fcntl(fds[0], F_SETFD, FD_CLOEXEC);
  childOptions options;
  options.keepFd = fds[1];
  // For example 1024 by 768 gives "1024x768x24", a 24-bit screen.
  const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
  std::vector<std::string> argv = {XVFB_PATH, "-displayfd", std::to_string(fds[1]), "-screen", "0", screen, "-nolisten",
                                   "tcp"};
  if (endsWithLastClient) argv.push_back("-terminate");
  if (kind == SERVER_BUILT_IN_FONTS) {
    argv.push_back("-fp");
    argv.push_back("built-ins");
  }
  s_xs.server = childStart(argv, options);
  // The parent's copy of the write end is closed, so once Xvfb's copy closes, read() sees end of
  // file instead of blocking.
  close(fds[1]);
  if (s_xs.server < 0) {
    close(fds[0]);
    return false;
  }
  // A server that never answers must not hang the test.
  char buffer[32] = {0};
  size_t got = 0;
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(XVFB_START_SECONDS);
  // Reads until a newline, a full buffer of 31 characters, end of file or an error, or 30 seconds;
  // the 200 ms poll lets the deadline be checked even when nothing arrives.
  while (got < sizeof(buffer) - 1 && std::chrono::steady_clock::now() < end) {
    pollfd p = {fds[0], POLLIN, 0};
    if (poll(&p, 1, 200) <= 0) continue;
    ssize_t n = read(fds[0], buffer + got, sizeof(buffer) - 1 - got);
    if (n <= 0) break;
    got += (size_t)n;
    if (buffer[got - 1] == '\n') break;
  }
  close(fds[0]);
  if (got > 0) {
    // For example "12\n" gives atoi 12 and the display ":12".
    s_xs.display = ":" + std::to_string(atoi(buffer));
    // The server has told its number once it takes clients: a server that
    // ends with its last one is left without any.
    if (endsWithLastClient) return true;
    s_xs.connection = s_xs.x.openDisplay(s_xs.display.c_str());
  }
  // With no number or no connection, the server is stopped and reset to -1, so startServer() can
  // try a fresh one.
  if (s_xs.connection) return true;
  childStop(s_xs.server, 5.0);
  s_xs.server = -1;
  return false;
}

}  // namespace

bool xsessionAvailable() { return access(XVFB_PATH, X_OK) == 0 && loadLibraries(); }

bool xsessionInstallErrorHandlers() {
  if (!loadLibraries()) return false;
  if (!s_xs.handlersInstalled) {
    s_xs.x.setErrorHandler(onXError);
    s_xs.x.setIOErrorHandler(onXIOError);
    s_xs.handlersInstalled = true;
  }
  return true;
}

int xsessionErrorCount() { return s_xs.errors; }

static bool startServer(int width, int height, serverKind kind) {
  // A server already running is kept as it is; a different size or kind asked for later has no
  // effect.
  if (s_xs.server > 0) return true;
  if (!xsessionAvailable() || !xsessionInstallErrorHandlers()) return false;
  // Up to five attempts, 200 ms apart.
  for (int attempt = 0; attempt < 5; attempt++) {
    if (startOnce(width, height, kind)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  return false;
}

bool xsessionStart(int width, int height) { return startServer(width, height, SERVER_PLAIN); }

bool xsessionStartEndingWithLastClient(int width, int height) {
  return startServer(width, height, SERVER_ENDS_WITH_LAST_CLIENT);
}

bool xsessionStartWithBuiltInFontsOnly(int width, int height) {
  return startServer(width, height, SERVER_BUILT_IN_FONTS);
}

bool xsessionConnect() {
  // A server that has ended is reaped, and not asked again.
  if (s_xs.server > 0 && childWait(s_xs.server, 0) >= 0) s_xs.server = -1;
  // A new connection is opened only for a server this file started; with server at -1 the function
  // just reports whether a connection exists.
  if (!s_xs.connection && s_xs.server > 0) s_xs.connection = s_xs.x.openDisplay(s_xs.display.c_str());
  return s_xs.connection != nullptr;
}

void xsessionStop() {
  // Closing the connection before the server ends means the IO error handler, which kills every
  // child, is not triggered by this shutdown.
  if (s_xs.connection) s_xs.x.closeDisplay(s_xs.connection);
  s_xs.connection = nullptr;
  if (s_xs.server > 0) childStop(s_xs.server, 5.0);
  s_xs.server = -1;
  s_xs.display.clear();
}

const std::string& xsessionDisplayName() { return s_xs.display; }

_XDisplay* xsessionConnection() { return s_xs.connection; }

// Returns an id of 0 when no window matches; when several top-level windows share the title, the
// last one in stacking order wins.
xsessionWindow xsessionFindWindow(const char* title) {
  xsessionWindow found;
  Display* dpy = s_xs.connection;
  if (!dpy) return found;
  const xlibApi& x = s_xs.x;
  Window root = DefaultRootWindow(dpy), parent = 0, *children = nullptr;
  unsigned int count = 0;
  // The sync makes the server handle every request sent so far, such as synthetic input, before
  // the tree is read.
  x.sync(dpy, False);
  if (!x.queryTree(dpy, root, &root, &parent, &children, &count)) return found;
  for (unsigned int i = 0; i < count; i++) {
    // Each request may meet a window that has just gone: it then fails and
    // the window is skipped.
    if (xsessionWindowTitle(children[i]) != title) continue;
    XWindowAttributes attributes;
    if (x.getAttributes(dpy, children[i], &attributes)) {
      found.id = children[i];
      found.x = attributes.x;
      found.y = attributes.y;
      found.width = attributes.width;
      found.height = attributes.height;
      found.viewable = attributes.map_state == IsViewable;
    }
  }
  if (children) x.free(children);
  return found;
}

std::string xsessionWindowTitle(unsigned long id) {
  std::string title;
  char* name = nullptr;
  // The classic WM_NAME is tried first; the UTF-8 property is read only when that gives no title.
  if (s_xs.connection && s_xs.x.fetchName(s_xs.connection, id, &name) && name) title = name;
  if (name) s_xs.x.free(name);
  if (!title.empty() || !s_xs.connection) return title;
  // SDL's message boxes name themselves only by the newer UTF-8 property.
  Atom utf8Name = s_xs.x.internAtom(s_xs.connection, "_NET_WM_NAME", False);
  Atom utf8 = s_xs.x.internAtom(s_xs.connection, "UTF8_STRING", False);
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* value = nullptr;
  // Reads at most 256 32-bit units of _NET_WM_NAME, and accepts the value only as UTF8_STRING in
  // 8-bit format, where count is the byte length.
  if (s_xs.x.getProperty(s_xs.connection, id, utf8Name, 0, 256, False, utf8, &type, &format, &count, &after, &value) ==
          Success &&
      value && type == utf8 && format == 8) {
    title.assign(reinterpret_cast<const char*>(value), count);
  }
  if (value) s_xs.x.free(value);
  return title;
}

void xsessionSync() {
  if (s_xs.connection) s_xs.x.sync(s_xs.connection, False);
}

void xsessionFocus(const xsessionWindow& window) {
  // A window with id 0, as xsessionFindWindow() returns when nothing matched, is not focused.
  if (s_xs.connection && window.id) s_xs.x.setInputFocus(s_xs.connection, window.id, RevertToParent, CurrentTime);
}

unsigned int xsessionKeycode(unsigned long keysym) {
  // 0 without a connection, and also 0 from Xlib for a keysym that no key produces.
  return s_xs.connection ? s_xs.x.keysymToKeycode(s_xs.connection, keysym) : 0;
}

void xsessionFakeKey(unsigned int keycode, bool down) {
  // A delay of 0 makes the server act on the event at once.
  if (s_xs.connection) s_xs.x.fakeKey(s_xs.connection, keycode, down ? True : False, 0);
}

void xsessionFakeMotion(int x, int y) {
  // Screen -1 tells XTest to use the screen the pointer is on.
  if (s_xs.connection) s_xs.x.fakeMotion(s_xs.connection, -1, x, y, 0);
}

void xsessionFakeRelativeMotion(int dx, int dy) {
  if (s_xs.connection) s_xs.x.fakeRelativeMotion(s_xs.connection, dx, dy, 0);
}

bool xsessionPointerPosition(int* x, int* y) {
  Display* dpy = s_xs.connection;
  if (!dpy) return false;
  Window root = 0, child = 0;
  int winX = 0, winY = 0;
  unsigned int mask = 0;
  return s_xs.x.queryPointer(dpy, DefaultRootWindow(dpy), &root, &child, x, y, &winX, &winY, &mask) != 0;
}

void xsessionSetPointerAcceleration(int numerator, int denominator, int threshold) {
  // Both acceleration and threshold are applied, so 1, 1, 0 turns acceleration off.
  if (s_xs.connection) s_xs.x.changePointerControl(s_xs.connection, True, True, numerator, denominator, threshold);
}

void xsessionFakeButton(int button, bool down) {
  if (s_xs.connection) s_xs.x.fakeButton(s_xs.connection, (unsigned int)button, down ? True : False, 0);
}

void xsessionWarpPointer(int x, int y) {
  if (s_xs.connection) {
    Display* dpy = s_xs.connection;
    // With no source window the pointer moves unconditionally to (x, y) on the root.
    s_xs.x.warpPointer(dpy, 0, DefaultRootWindow(dpy), 0, 0, 0, 0, x, y);
  }
}

bool xsessionReadScreen(std::vector<unsigned char>* rgb, int* width, int* height) {
  Display* dpy = s_xs.connection;
  if (!dpy) return false;
  const int w = DisplayWidth(dpy, DefaultScreen(dpy)), h = DisplayHeight(dpy, DefaultScreen(dpy));
  XImage* image = s_xs.x.getImage(dpy, DefaultRootWindow(dpy), 0, 0, w, h, AllPlanes, ZPixmap);
  if (!image) return false;
  // Only 32 bits per pixel are converted; any other format returns false, and the image is still
  // freed below.
  const bool ok = image->bits_per_pixel == 32;
  if (ok) {
    rgb->resize((size_t)w * h * 3);
    // Counts the zero bits below a channel mask: 0xff0000 gives 16, so (p & mask) >> 16 is the red
    // byte. A zero mask gives 0.
    auto shiftOf = [](unsigned long mask) {
      int shift = 0;
      while (mask && !(mask & 1)) {
        mask >>= 1;
        shift++;
      }
      return shift;
    };
    const int rs = shiftOf(image->red_mask), gs = shiftOf(image->green_mask), bs = shiftOf(image->blue_mask);
    for (int y = 0; y < h; y++) {
      // Rows are stepped by bytes_per_line, since the server may pad each row past w times 4
      // bytes.
      const uint32_t* row = reinterpret_cast<const uint32_t*>(image->data + (size_t)y * image->bytes_per_line);
      for (int x = 0; x < w; x++) {
        const uint32_t p = row[x];
        unsigned char* out = &(*rgb)[((size_t)y * w + x) * 3];
        out[0] = (unsigned char)((p & image->red_mask) >> rs);
        out[1] = (unsigned char)((p & image->green_mask) >> gs);
        out[2] = (unsigned char)((p & image->blue_mask) >> bs);
      }
    }
    *width = w;
    *height = h;
  }
  // The image is freed through its own destroy function, both on success and on an unsupported
  // format.
  image->f.destroy_image(image);
  return ok;
}

bool xsessionSaveScreenshot(const std::string& path) {
  std::vector<unsigned char> rgb;
  int width = 0, height = 0;
  // The PNG row stride is width times 3, matching the packed RGB that xsessionReadScreen() writes.
  return xsessionReadScreen(&rgb, &width, &height) &&
         stbi_write_png(path.c_str(), width, height, 3, rgb.data(), width * 3) != 0;
}
