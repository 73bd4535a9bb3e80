#pragma once

// Steps of the run that other parts of the sender provide. Until a step is
// built, its stand-in in pending_steps.cpp ends with the step's own failure
// code; none pretends success. When a step is built in its own file, its
// stand-in and declaration leave here and this header includes the step's
// header instead, so callers do not change.

struct SenderContext;

/// Reads the first line of <home>/<name> as the devices line; 177 when the
/// file cannot be opened.
void getDeviceFile(SenderContext& ctx, const char* name);

/// Stores the fields of `line` from field `first` on (0: a whole devices
/// line, 1: the -m text) and derives the settings from the current fields.
void getModemParams(SenderContext& ctx, const char* line, int first);

/// Reads the entry for `modem` ("MAKE[,MODEL[,REV]]") from the capability
/// database (`path`, or <home>/modems when null) into ctx.ModemCaps.
/// 1 when an entry was found, else 0.
int igetModemCaps(SenderContext& ctx, const char* modem, const char* path);

/// One attempt to take the line from the receiving daemon: 1 when the device
/// lock holds our pid, else 0 with iFinalError set (160-164, 176) or left.
int checkSystemStatus(SenderContext& ctx);

/// Sends `init` to the modem and checks the reply against `expect`: 1 on
/// success, else 0 with iFinalError 172-175. Opens and closes the port.
int InitModem(SenderContext& ctx, const char* init, const char* expect);

/// Drops DTR, closes the port and removes the device lock if it is ours.
void cleanPort(SenderContext& ctx);

/// The dial loop: dials each number and sends the pages; sets iFinalError.
void runDialLoop(SenderContext& ctx);

/// The exit path: tells the receiving daemon the line is free, reports the
/// job status to the spooler, cleans up and starts the post-process script.
/// The caller then ends the process with iFinalError.
void ExitAll(SenderContext& ctx);

/// Several data files are not combined: only the trace line is written.
void makeFaxFileCombined(SenderContext& ctx);

/// BaudTable: the termios speed code of a rate name ("300" .. "38400",
/// "EXTA", "EXTB"), compared whole and case-sensitively; 0 for no match.
int baudCodeOf(const char* name);
