#pragma once

// The debug log fileErrorLog (<home>/send/log/<job>). Each message carries a
// level from 1 to 15 and is written only when the log is open and the level
// is at most iDebugLevel. Messages are written exactly as formatted: no time
// stamp, no line feed added. By convention a message starts with a line feed
// and the writing function's prefix ("\nInitModem: "); every function's
// first message is its prefix followed by "BEGIN" (traceEntry).

#include <cstdarg>
#include <string>

struct SenderContext;

/// Would a message of `level` be written now?
bool debugEnabled(const SenderContext& ctx, int level);

/// Writes `message` unchanged when `level` passes, then flushes.
void writeDebugLog(SenderContext& ctx, const char* message, int level);

/// printf-style form; formats only when the level passes, with no bound on
/// the length (messages may quote the whole 4096-character port buffer).
void writeDebugLogf(SenderContext& ctx, int level, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
void writeDebugLogv(SenderContext& ctx, int level, const char* format, va_list args);

/// The prefix followed by "BEGIN", at level 1.
void traceEntry(SenderContext& ctx, const char* prefix);

/// Messages written before the log exists go to the error stream, and only
/// at a debug level above 12.
void writeEarlyDebugf(const SenderContext& ctx, const char* format, ...) __attribute__((format(printf, 2, 3)));

/// Creates the debug log at ctx.logPath anew and exclusively, mode 0644,
/// after removing a regular file there of the invoker, or of root when the
/// job is the invoker's (an earlier run's log), or any regular file for
/// root; anything else at the path makes it fail. False with errno set
/// when that fails.
bool openDebugLog(SenderContext& ctx, bool jobIsTheInvokers = true);
void closeDebugLog(SenderContext& ctx);

/// printf into a std::string, unbounded.
std::string formatString(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string formatStringV(const char* format, va_list args);
