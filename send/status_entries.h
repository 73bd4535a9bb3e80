#pragma once

// Status entries: one line "STATUS: <text> <word> <time>\n" in the job's
// status file or in the shared status log <home>/tmp/locks.
//   type 0: word "DURATION", time = elapsed time of the run as UTC "%T"
//   type 1: word "@", time = local time of day "%T"
//   type 2: word and time empty (the line ends in two blanks)
// Lock entries use kind != 0 like type 1 and kind 0 like type 0.
// The text is the caller's sStatusText. Each record is written with one
// write(2) on an O_APPEND descriptor, so a reader polling the file never sees
// half a line and records of the receiving daemon do not interleave.

#include <sys/types.h>

#include <cstddef>
#include <ctime>
#include <string>

#include "common/job_status.h"

struct SenderContext;

inline constexpr int kEntryDuration = 0;
inline constexpr int kEntryTimeOfDay = 1;
inline constexpr int kEntryPlain = 2;

// Fixed status texts.
inline constexpr const char* kTextInitialize = "INITIALIZE";
inline constexpr const char* kTextBadPermissions = "FAILED - INCORRECT PERMISSIONS on Sendurant!";
inline constexpr const char* kTextNoFaxFile = "FAILED - NO FAX FILE";
inline constexpr const char* kTextInvalidPort = "FAILED - INVALID PORT";
inline constexpr const char* kTextInvalidModem = "FAILED - INVALID MODEM";
inline constexpr const char* kTextInvalidDataRate = "FAILED - INVALID DATA RATE";
inline constexpr const char* kTextInvalidFaxRate = "FAILED - INVALID FAX RATE";
inline constexpr const char* kTextInvalidFlowControl = "FAILED - INVALID FLOW-CONTROL";
inline constexpr const char* kTextInvalidClass = "FAILED - INVALID CLASS";
inline constexpr const char* kTextInitialize1Failed = "FAILED - INITIALIZE 1";
inline constexpr const char* kTextInitialize2Failed = "FAILED - INITIALIZE 2";
inline constexpr const char* kTextSigterm = "FAILED - SIGTERM";
inline constexpr const char* kTextSigusr1 = "FAILED - SIGUSR1";
inline constexpr const char* kFormatClaimLine = "SENDING OUTGOING FAX(ES)\tPROCID: %11d";
inline constexpr const char* kFormatDeferredReceiving = "DEFERRED %d MINUTES FOR RECEIVING\tPROCID: %11d";
inline constexpr const char* kFormatDeferredSending = "DEFERRED %d MINUTES FOR SENDING\tPROCID: %11d";

/// The time word and time of an entry type (pure; local time follows TZ).
/// A negative elapsed time (the clock stepped back) counts as 0.
std::string entryWord(int type);
std::string entryTime(int type, std::time_t now, std::time_t start);

/// The whole line for `text`. Control characters (CR, LF and the rest) in the
/// text become blanks, so one entry is always one line.
std::string formatStatusEntry(const char* text, int type, std::time_t now, std::time_t start);

/// Fills sStatusText (bounded to 2047 characters).
void setStatusText(SenderContext& ctx, const char* text);
void formatStatusText(SenderContext& ctx, const char* format, ...) __attribute__((format(printf, 2, 3)));

/// One record in one write(2), made again after a signal only while no
/// termination signal waits; true when all of it went out.
bool writeRecord(const SenderContext& ctx, int fd, const char* data, std::size_t size);

/// One entry of `type` with sStatusText to `fd`; nothing when fd < 0.
void makeStatusEntry(SenderContext& ctx, int type, int fd);
/// The same to the job's status file.
void makeStatusEntry(SenderContext& ctx, int type);

/// One lock entry with sStatusText appended to the shared status log. Opens
/// the log (never creating it) on first use and keeps it open; when it does
/// not exist nothing is written and the next call tries again.
void makeLockEntry(SenderContext& ctx, int kind);

/// Opens ctx.locksPath for appending without creating it or following a
/// symbolic link; true when ctx.locksFd is open afterwards.
bool openSharedStatusLog(SenderContext& ctx);

/// Opens the shared status log at `path` with `flags`, never blocking and
/// never following a link, and keeps it only when it is root's regular file
/// with one link (the receiving daemon's, made in root's tmp directory). -1
/// otherwise.
int openSharedLogFile(const std::string& path, int flags);
