// Assertions, logging and formatting: the three small services every module uses.
#pragma once

#include <cstdarg>
#include <cstdio>

#define ENGINE_FORMAT_BUFFERS     8
#define ENGINE_FORMAT_BUFFER_SIZE 2048
#define ENGINE_LOG_BUFFER_SIZE    5120

#if defined(__GNUC__)
#define ENGINE_PRINTF(f, a) __attribute__((format(printf, f, a)))
#else
#define ENGINE_PRINTF(f, a)
#endif

// printf-style into the next of 8 rotating 2048-byte buffers; valid until eight
// further calls. Longer results are cut to 2047 characters.
const char* engineFormat(const char* format, ...) ENGINE_PRINTF(1, 2);
const char* engineFormatV(const char* format, va_list args);

// printf-style into the 5120-byte line buffer, then to the debug output and the log
// file. Callers end their lines with "\n". Returns 0.
int engineLog(const char* format, ...) ENGINE_PRINTF(1, 2);
void engineWriteDebugOutput(const char* text);
void logOutput(const char* text);

// The log file "<shortName>.log" in the working directory. Opened first of all
// by the engine's set-up (through the file layer, which this layer lies
// below), closed as the run ends (after tear-down and the box of a failed
// start, whose lines belong in it too) and by the crash handler. Takes the
// open stream over and writes the header; false for a null stream.
bool engineOpenLogFile(FILE* file, const char* appName);
void engineCloseLogFile();
bool engineIsLogFileOpen();
// The header line, for the given local time: "Log created by <app> on: d/m/y at time h:m".
const char* engineMakeLogHeader(const char* appName, int day, int month, int year, int hour, int minute);

// Where debug output goes besides the log file (stderr by default; tests capture it).
typedef void (*engineDebugOutputFn)(const char* text);
void engineSetDebugOutput(engineDebugOutputFn fn);

// Reports a broken programming assumption and stops the program.
[[noreturn]] void engineAssertFailed(const char* expression, const char* message, const char* file, int line,
                                     const char* function);

#define ENGINE_ASSERT(expr) \
  ((expr) ? (void)0 : engineAssertFailed(#expr, nullptr, __FILE__, __LINE__, __func__))
#define ENGINE_ASSERT_MSG(expr, msg) \
  ((expr) ? (void)0 : engineAssertFailed(#expr, (msg), __FILE__, __LINE__, __func__))
