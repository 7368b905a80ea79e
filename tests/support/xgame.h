// The real game executable run on the private X server of xsession, as a
// player runs it: a private copy of the run directory, the log read back,
// keys, pointer buttons and pointer moves sent through the server.
//
// The game is a child process that dies with the test (childproc); stop() or
// the destructor ends it.
#pragma once

#include <sys/types.h>

#include <string>

#include "xsession.h"

class xgameRun {
 public:
  ~xgameRun();

  // A fresh run directory with the built executable, its archive and the
  // level file; config.txt holds the given settings element.
  bool prepare(const std::string& name, const std::string& config);
  // Starts the game on the running X server with a desktop in that locale
  // (language_TERRITORY).
  bool start(const std::string& locale = "en_US");
  // SIGTERM (the game's own quit path); its exit code, -1 when it hung (it
  // had not ended within the grace time, and was killed).
  int stop(double graceSeconds = 30);
  // Waits for the game to end by itself; its exit code, -1 on time-out.
  int waitExit(double seconds);
  bool running() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }
  const std::string& dir() const { return dir_; }

  std::string log() const;
  // What the game wrote to its standard output and error: every log line
  // goes there too, also when the log file cannot be written.
  std::string output() const;
  // Waits (real time) for a line after *from in the log and moves *from past
  // it; false on time-out or when the game ended.
  bool waitLog(const std::string& line, size_t* from, double seconds);
  // The same in output().
  bool waitOutput(const std::string& line, size_t* from, double seconds);
  // Waits for the game to open `page` to input (-1: a popup), the line after
  // *from: a key or click sent before it would be refused, and how long that
  // takes depends on the machine, not on a known time.
  bool waitInput(int page, size_t* from, double seconds);
  // The log around *from, for a failure message.
  std::string logNear(size_t from) const;

  // The game's top-level window (no window manager: a child of the root).
  xsessionWindow window() const;

  // A key held for a moment, as a finger presses it.
  static void key(unsigned long keysym, int holdMs = 60);
  // The left button pressed and released at a screen point, held holdMs
  // between; 0 sends both in one go, so they reach the game in one frame.
  static void click(int x, int y, int holdMs = 80);
  static void pause(double seconds);

 private:
  bool waitText(bool inOutput, const std::string& line, size_t* from, double seconds);

  pid_t pid_ = -1;
  std::string dir_;
};
