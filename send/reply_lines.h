#pragma once

// Modem replies taken as lines. A reply is one or more lines, each ended by
// a line feed; it ends with its final result code (OK, ERROR, CONNECT, BUSY,
// ...). Read that way, a reply of any length is taken whole and its tail is
// never mistaken for the answer to the next command. Flow-control bytes are
// never reply text: a modem on RTS/CTS sends XON after CONNECT, and with
// IXON off it reaches the input like any other byte. Nor is a NUL, which a
// framing error or a break on the line gives.

#include <cstddef>
#include <string>

/// Bounds of one reply, beyond what a real modem sends: the longest reply
/// of a call (the dial's) has five lines, and every reply ends within
/// seconds of its first byte; waiting for that byte is what may take long,
/// and the caller's time-out (-W during a call) bounds it. A line that
/// keeps talking without a result code (RING after RING, noise) ends the
/// reply at these bounds, as one cut short.
inline constexpr std::size_t kMaxReplyLines = 16;
inline constexpr unsigned kReplyTimeLimitSecs = 10;  // from the read's start, beyond the wait for the first byte

/// DC1 (XON), DC2 (the start signal of some modems) and DC3 (XOFF).
bool isFlowControlByte(unsigned char c);

enum class LineKind {
  Info,    // a report or an echo: more lines follow
  Final,   // a final result code: the reply ends here
  HangUp,  // "+FHNG": the call ended; at most an OK or ERROR follows
};

/// The kind of one reply line (its text without CR and LF).
LineKind kindOfLine(const std::string& text);

/// Assembles reply lines from the port's bytes, one byte at a time. The
/// bytes are kept as they came (CR and LF included), less NUL bytes, the
/// flow-control bytes and the characters of a line beyond `lineLimit`, up to `capacity`
/// bytes in all. Lines without text (the CR LF in front of a result) count
/// for nothing.
class ReplyLines {
 public:
  enum class Event { None, Line };

  ReplyLines(std::size_t lineLimit, std::size_t capacity) : lineLimit_(lineLimit), capacity_(capacity) {}

  /// Takes one byte; Line when it ended a line with text (see lastKind).
  Event feed(unsigned char c);

  /// The command just written, which a modem with echo on sends back in
  /// front of its reply: when the first line with text begins with that
  /// command (blanks and case aside), the echo is dropped, bytes and all,
  /// as soon as its last character came; what follows is the reply.
  void expectEcho(const std::string& command) { echo_ = command; }
  /// Is the echo still awaited (no line with text came yet)?
  bool echoPending() const { return !echo_.empty(); }

  /// The bytes kept so far.
  const std::string& kept() const { return kept_; }
  /// Is a line with text begun and not yet ended?
  bool inLine() const { return !current_.empty(); }
  /// Text and kind of the line ended last.
  const std::string& lastLine() const { return last_; }
  LineKind lastKind() const { return lastKind_; }
  /// Lines with text ended so far; of them, lines cut at the limit.
  std::size_t lines() const { return lines_; }
  std::size_t cutLines() const { return cut_; }

 private:
  void keep(unsigned char c);

  std::size_t lineLimit_, capacity_;
  std::string kept_;
  std::string current_;  // text of the line in progress, whole (for its kind)
  std::string last_;
  LineKind lastKind_ = LineKind::Info;
  std::size_t lines_ = 0, cut_ = 0;
  std::string echo_;
  bool afterEcho_ = false;  // the echo was just dropped: its CR and LF go too
  std::size_t lineStart_ = 0;  // size of kept_ when the line in progress began
};

/// One reply (or one line of one) read from the port: decides when it is
/// complete and how long to wait for its next byte. The port code only
/// feeds it bytes and applies the waits.
class ReplyReading {
 public:
  enum class Scope { WholeReply, OneLine };
  enum class Wait { FirstByte, Gap };  // the caller's time-out, or the 2 s gap
  enum class State { Nothing, Partial, Complete };

  ReplyReading(Scope scope, std::size_t lineLimit, std::size_t capacity) : scope_(scope), lines_(lineLimit, capacity) {}

  /// See ReplyLines::expectEcho.
  void expectEcho(const std::string& command) { lines_.expectEcho(command); }
  /// Takes one byte; true once the reply is complete or has reached
  /// kMaxReplyLines lines without its end (read no further).
  bool feed(unsigned char c);
  /// The wait for the next byte: inside a line and behind a hang-up report
  /// the gap, else the first-byte time-out again.
  Wait nextWait() const;
  /// Complete when its end came (a final result code; for one line, the
  /// line feed; a hang-up report with nothing behind it); Partial when text
  /// came without it (also kMaxReplyLines lines without it); Nothing when
  /// no text came at all.
  State state() const;
  const ReplyLines& lines() const { return lines_; }
  /// Did it stop at kMaxReplyLines lines without its end?
  bool tooLong() const { return tooLong_; }

 private:
  Scope scope_;
  ReplyLines lines_;
  bool done_ = false;
  bool tooLong_ = false;
  bool hungUp_ = false;
};
