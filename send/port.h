#pragma once

// The sender's only contact with the modem: termios settings of the serial
// port (raw mode, data and fax rates, flow control), one command written at a
// time from PortIOBuffer, one reply read at a time into it under time-outs,
// hang-up and release of the port. One port per process, in ctx.iPortIO.
// By concern: port_open.cpp (opening, the fresh open of the tested port,
// closing), port_modes.cpp (termios settings and flow control),
// port_write.cpp (commands out), port_read.cpp (replies in, stale input,
// XON waits), port_release.cpp (hang-up and release).
// getPortInput, chkMdmWait and setPortIXON stay although the sender now
// reads replies with readReply and sets flow control with
// setModemHandshake: they are named operations of the modem library.
//
// Waits use a monotonic deadline and poll(2) instead of alarm(2): the rules
// stay those of the alarm design (the first byte within T seconds, every
// further byte within 2 seconds of the one before), but no read can hang and
// an idle or hung-up line costs no CPU.

#include <sys/stat.h>
#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <cstdint>
#include <string>

struct SenderContext;

inline constexpr unsigned char kXon = 17;
inline constexpr unsigned char kXoff = 19;
inline constexpr int kByteGapSecs = 2;  // longest pause inside one reply

// Linux termios bits, as the port code sets them.
inline constexpr tcflag_t kSpeedBits = 0x100F;      // CBAUD with CBAUDEX
inline constexpr tcflag_t kRawKeepMask = 0xEFF0E000;  // clears speed, size, stop, CREAD, parity, HUPCL, CLOCAL, CIBAUD
inline constexpr tcflag_t kRawSetBits = 0x8B0;      // CS8 | CREAD | CLOCAL
// RTS/CTS mode ORs 0x24 into c_cflag, as the sender always has: 0x20 lies in
// CS8, 0x04 is a speed bit, so 1200 and 2400 turn into 9600 and 38400. Modems
// set up for those rates autobaud and rely on it; 300, 4800, 9600, 19200 and
// 38400 are not changed.
inline constexpr tcflag_t kRtsCtsExtraBits = 0x24;

/// Opens `path` read-write, non-blocking, with `extraFlags`. On failure: the
/// log line, iFinalError 1001, the exit path and the end of the process.
int OpenComPort(SenderContext& ctx, const char* path, int extraFlags);
/// Closes ctx.iPortIO once and marks it closed (-1). The result of close.
int CloseComPort(SenderContext& ctx);

/// A new descriptor for the port the start-up's test opened with the
/// caller's rights (ctx.portFd), in ctx.iPortIO: a fresh open of that very
/// device file (openTestedPortAnew), so that it works after a hang-up of the
/// line, else a copy of the tested descriptor. The port is never opened
/// again by path, so a path swapped after the test cannot lead the sender to
/// another terminal. -1 (errno EBADF) when no port was tested.
int reopenTestedPort(SenderContext& ctx);

/// A fresh open (read-write, non-blocking, no controlling terminal) of the
/// device file `tested` is open on, reached through the descriptor itself,
/// never by a name; kept only when it is the same terminal
/// (isTestedTerminal). -1 when not.
int openTestedPortAnew(int tested);

/// Whether a fresh open is the tested terminal: both character devices of
/// the same device number, and the fresh one a terminal.
bool isTestedTerminal(const struct stat& tested, const struct stat& fresh, bool freshIsTerminal);

/// One write of up to `n` bytes to the port: the count written, or -1. A
/// full output buffer (a modem holding the flow, a line slower than the
/// writes) is waited on up to the answer wait (-W); longer, and the write
/// fails.
ssize_t writeToPort(SenderContext& ctx, const std::uint8_t* data, std::size_t n);

/// Writes the text in PortIOBuffer (up to its first zero byte) through
/// writeToPort and clears the buffer. 1 when all of it was written (an
/// empty text writes nothing); else 0 with iFinalError 172.
int writePortText(SenderContext& ctx);

/// `text` into PortIOBuffer (at most 4095 bytes), then writePortText.
int writePortString(SenderContext& ctx, const std::string& text);

/// A command that expects a fresh answer: what nobody read is dropped
/// first (dropStaleInput), so that an answer left over from before cannot
/// stand in for this one; then writePortString. Its echo is awaited in
/// front of the answer (SenderContext::port's echo).
int writeCommandText(SenderContext& ctx, const std::string& text);

/// Reads one reply into PortIOBuffer: the first byte within uTimeOutSecs,
/// then each byte within 2 s of the last; it ends at iTerminateCount
/// terminators, at iMaxChars characters or on time-out. 0 when complete, the
/// number of characters when cut short, -1 when nothing came. The buffer
/// always keeps a zero byte behind the reply (at most 4095 characters).
int getPortInput(SenderContext& ctx, unsigned uTimeOutSecs, int iMaxChars, int iTerminateChar,
                 int iTerminateCount);

/// Reads one whole reply into PortIOBuffer: lines up to its final result
/// code (OK, ERROR, CONNECT, BUSY, ...; a "+FHNG" report with the OK or
/// ERROR behind it). The first byte of each line within uTimeOutSecs, every
/// further byte of a line (and the line behind a hang-up report) within
/// 2 s. `lineLimit` bounds the characters kept of one line; the rest of a
/// longer line is read and dropped, so nothing stays behind. NUL and
/// flow-control bytes (DC1, DC2, DC3) and the echo of the command just
/// written are dropped. A reply that reaches kMaxReplyLines lines, or is
/// not done kReplyTimeLimitSecs after uTimeOutSecs from the start, stops
/// there, cut short. 0 when complete, the count of bytes kept when it stopped short,
/// -1 when no text came.
int readReply(SenderContext& ctx, unsigned uTimeOutSecs, int lineLimit);

/// As readReply, for one line with text (the class 2 reports of a call
/// come one line at a time): 0 when its line feed came. `until` bounds the
/// read as a whole (by default uTimeOutSecs plus kReplyTimeLimitSecs); a
/// read that it ended returns no sooner than `until`.
int readReplyLine(SenderContext& ctx, unsigned uTimeOutSecs, int lineLimit);
int readReplyLine(SenderContext& ctx, unsigned uTimeOutSecs, int lineLimit,
                  std::chrono::steady_clock::time_point until);

/// Drops whatever the modem sent that nobody read (an OK behind a hang-up,
/// the answer to the hang-up command, a late XON), so that the next
/// command's reply is the first thing read. The count of bytes dropped.
int dropStaleInput(SenderContext& ctx);

/// 1 when `text` stands anywhere in the 4096 characters of PortIOBuffer,
/// also behind a zero byte.
int ParsePortInput(SenderContext& ctx, const char* text);

/// poll for input (await_data) or output (CanWriteComPort) on `fd`.
int await_data(SenderContext& ctx, int fd, int secs);
int CanWriteComPort(SenderContext& ctx, int fd, int secs);

/// Raw mode at the data rate, then the handshake. 0 with iFinalError 142
/// and the entry "FAILED - SET DATA BAUD RATE" to `statusFd` on failure.
int setMdmData(SenderContext& ctx, int statusFd);
/// The fax rate into the port speed, then the handshake; 156 on failure.
int setMdmFaxRate(SenderContext& ctx, int statusFd);
/// Flow control by the handshake mode (0 RTS/CTS, 1 XON/XOFF); 157 on failure.
int setModemHandshake(SenderContext& ctx, int statusFd);
/// XON/XOFF output and input control on or off.
void setPortIXON(SenderContext& ctx, bool on);
/// At most one byte within 1 s; on XOFF waits for XON (chkMdmStart). 0.
int chkMdmWait(SenderContext& ctx);
/// Reads until XON or 10 s have passed. 1.
int chkMdmStart(SenderContext& ctx);

/// "+++\r" and "ath\r" with the guard pauses; the port stays open.
void hangUpModem(SenderContext& ctx);
/// Drops DTR (speed 0), closes the port (the tested descriptor too) and
/// removes the device lock when it holds this process's id.
void cleanPort(SenderContext& ctx);

// The termios arithmetic, as plain functions over values.
tcflag_t rawModeCflag(tcflag_t cflag, int dataRate);
tcflag_t withSpeed(tcflag_t cflag, int speedCode);
void applyRawMode(struct termios& t, int dataRate);
void applyHandshake(struct termios& t, int mode);
