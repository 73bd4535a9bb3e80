#pragma once

// Checks that a modem answers on the port: one initialisation string out,
// one reply in, "OK" expected. The port is opened and closed here.

struct SenderContext;

/// Sends `init` followed by the capability CMDSuffix and reads the answer
/// once. 1 when the modem was reached and, with `expect` "OK", answered OK;
/// else 0 with iFinalError 173 (port cannot be opened), 174 (cannot be
/// set), 172 (the string cannot be written) or 175 (no OK).
int InitModem(SenderContext& ctx, const char* init, const char* expect);

/// Removes the modem's echo of `init` from the front of a reply of `length`
/// bytes in buf[0..size): the echoed command up to the end of its line is
/// dropped and the rest moved to the front, the freed tail zeroed. A reply
/// that does not begin with the command is left as it is. The new length.
int stripEcho(char* buf, int size, int length, const char* init);
