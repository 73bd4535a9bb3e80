#pragma once

// Taking the modem line from the receiving daemon, which normally holds it:
// the device lock, the last record of the shared status log <home>/tmp/locks
// and the named pipe <home>/_vlpipe ("GRAB\n" to take the line, "FREE\n" to
// give it back).

#include <sys/types.h>

#include <string>

#include "device_lock.h"

struct SenderContext;

inline constexpr const char* kGrabMsg = "GRAB\n";
inline constexpr const char* kFreeMsg = "FREE\n";

/// What the last record of the shared status log says about the line.
enum class LineRecord { Receiving, OtherSender, Idle, Unknown };
LineRecord classifyLineRecord(const std::string& record);
/// Is the record one of the daemon's answers to a grab?
bool isGrabAnswer(const std::string& record);
/// The process id of a record: the number after the first tab and the first
/// colon behind it (blanks before the number skipped); 0 when there is none.
pid_t recordPid(const std::string& record);
/// The last line of a text (without its line feed), at most 1023 characters.
std::string lastRecord(const std::string& text);
/// The whole lines among the last 16 KiB of the shared status log (root's
/// own file, see openSharedLogFile); empty when it cannot be read.
std::string readSharedLog(const std::string& path);
/// Is this run's claim of the line (a record with its process id) still the
/// last record of the log? Only then is the log still the sender's to remove:
/// once the daemon has taken the line back after FREE, the log is its own.
bool sharedLogEndsWithOwnClaim(const std::string& text, pid_t pid);

/// Writes one message in one write; true when all 5 bytes went.
bool writePipeMessage(SenderContext& ctx, const char* message);
/// The exit path's message to the daemon: "FREE\n" when this run sent a
/// grab (ctx.grabSent).
void sendFreeMessage(SenderContext& ctx);

/// One attempt to take the line: 1 when the device lock now holds this run's
/// process id; 0 with iFinalError 160, 161 (also for a lock that does not
/// count as the daemon's, see lockCountsAsDaemons), 162, 163, 164, 176, or 0 when
/// the last record is in no known state.
int checkSystemStatus(SenderContext& ctx);
