#pragma once

#include <cstdio>

#include "spool_context.h"

enum SpoolCommand {
  CMD_ADD = 0, CMD_DEL, CMD_REJUV, CMD_STAT, CMD_STOP, CMD_START, CMD_RETRY,
  CMD_LIST, CMD_CHECK, CMD_TRIES, CMD_KILL, CMD_PURGE, CMD_SEND,
};

/// The command of a first argument: the word after its first character,
/// compared whole and case-sensitively with the 13 command words; any other
/// word is an add.
int findCommand(const char* arg);

/// Has the command the words it reads? (add 6 after the program name, stat,
/// tries and kill 3, the others 2).
bool hasEnoughWords(int command, int argc);

/// Writes the usage text; returns 1.
int spoolUsage(std::FILE* err);

/// Runs one command under the run lock that the caller holds.
int runSpoolCommand(SpoolContext& ctx, int command, int argc, char** argv);

/// runSpoolCommand, with running out of memory anywhere ending it cleanly:
/// the queue is replaced only by a finished new copy, so it stays as it
/// was, and a new copy or command file not yet in place is removed. The one
/// place where a command's running out of memory is answered.
int runGuarded(SpoolContext& ctx, int command, int argc, char** argv);

/// The whole run of vlspool: start-up, lock, command, exit status.
int spoolMain(int argc, char** argv);
