/*
 * Formats text into static buffers, sends it to a replaceable output and an optional log file, and
 * reports failed assertions. engineFormat writes into a ring of eight buffers, so several results
 * can be in use at once. engineLog formats into one line buffer and passes it to logOutput, which
 * writes to the output hook (stderr when none is set) and then to the open log file. All state
 * lives in one zero-initialised static struct, so logging works before any set-up.
 */
#include "base/debug.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

struct engineDebugGlobals {
  char logLine[ENGINE_LOG_BUFFER_SIZE];
  char formatRing[ENGINE_FORMAT_BUFFERS][ENGINE_FORMAT_BUFFER_SIZE];
  int formatIndex;
  FILE* logFile;
  engineDebugOutputFn output;
};

static engineDebugGlobals s_debug;

static void debugDefaultOutput(const char* text) { fputs(text, stderr); }

const char* engineFormatV(const char* format, va_list args) {
  char* buffer = s_debug.formatRing[s_debug.formatIndex];
  vsnprintf(buffer, ENGINE_FORMAT_BUFFER_SIZE, format, args);
  buffer[ENGINE_FORMAT_BUFFER_SIZE - 1] = 0;
  // The index advances after the write, so the ninth call reuses the first buffer: a pointer from
  // call 1 is overwritten by call 9.
  s_debug.formatIndex = (s_debug.formatIndex + 1) % ENGINE_FORMAT_BUFFERS;
  return buffer;
}

const char* engineFormat(const char* format, ...) {
  va_list args;
  va_start(args, format);
  const char* result = engineFormatV(format, args);
  va_end(args);
  return result;
}

int engineLog(const char* format, ...) {
  va_list args;
  va_start(args, format);
  // One shared line buffer: text longer than 5119 characters is cut.
  vsnprintf(s_debug.logLine, sizeof(s_debug.logLine), format, args);
  va_end(args);
  engineWriteDebugOutput(s_debug.logLine);
  // Flushing every stream after each line keeps the logged lines if the program dies right after.
  fflush(nullptr);
  return 0;
}

void engineWriteDebugOutput(const char* text) { logOutput(text); }

void logOutput(const char* text) {
  (s_debug.output ? s_debug.output : debugDefaultOutput)(text);
  if (s_debug.logFile) fputs(text, s_debug.logFile);
}

void engineSetDebugOutput(engineDebugOutputFn fn) { s_debug.output = fn; }

const char* engineMakeLogHeader(const char* appName, int day, int month, int year, int hour, int minute) {
  return engineFormat("Log created by %s on: %d/%d/%d at time %d:%d\n\n", appName, day, month, year, hour, minute);
}

bool engineOpenLogFile(FILE* file, const char* appName) {
  engineCloseLogFile();
  s_debug.logFile = file;
  // A null stream still closes the previous file and leaves no log open.
  if (!s_debug.logFile) return false;
  time_t now = time(nullptr);
  struct tm local;
  // tm_mon counts from 0 and tm_year from 1900, hence the +1 and +1900 below.
  localtime_r(&now, &local);
  fputs(engineMakeLogHeader(appName, local.tm_mday, local.tm_mon + 1, local.tm_year + 1900, local.tm_hour,
                            local.tm_min),
        s_debug.logFile);
  fflush(s_debug.logFile);
  return true;
}

void engineCloseLogFile() {
  if (s_debug.logFile) {
    fclose(s_debug.logFile);
    s_debug.logFile = nullptr;
  }
}

bool engineIsLogFileOpen() { return s_debug.logFile != nullptr; }

static const char s_asterisks[] =
    "*****************************************************************************\n";

void engineAssertFailed(const char* expression, const char* message, const char* file, int line,
                        const char* function) {
  engineLog("%s", s_asterisks);
  engineLog("ASSERT FAILED: assert(%s)\n", expression);
  if (message && message[0]) {
    size_t len = strlen(message);
    engineLog("%s", message);
    // A newline is added only when the message lacks one, so the file and line that follow start
    // on their own line.
    if (message[len - 1] != '\n') engineLog("\n");
  }
  engineLog("%s:%d %s\n", file, line, function);
  engineLog("%s", s_asterisks);
  fflush(stdout);
  // The crash handler closes the log so the report carries every line.
  raise(SIGTRAP);
  // abort keeps the function from returning, as [[noreturn]] requires, if raise comes back.
  abort();
}
