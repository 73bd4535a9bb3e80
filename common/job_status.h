#pragma once

// What the sender and the spooler tell each other about a job: the job
// status codes (the first field of a queue line, set by the spooler and by
// the sender's reports through `vlspool -stat`), and the lines of a job's
// status file that the sender writes and the spooler reads.

#include <string_view>

// Job status codes.
enum JobStatus : int {
  JS_REMOVED = 0,       // dropped at the next add or del
  JS_WAITING = 1,       // queued, waiting for a first or further try
  JS_LINE_BUSY = 2,     // last try found the line busy
  JS_NO_DIALTONE = 3,   // last try found no dial tone
  JS_SENDING = 6,       // the sender has dialled and works on the job
  JS_SENT = 7,          // sent
  JS_PURGEABLE = 8,     // set from outside; dispatched like a waiting job
  JS_VOICE_ANSWER = 9,  // last try reached a voice
  JS_DATA_ANSWER = 10,  // last try reached a data modem
  JS_KILLED = 11,       // the sender was ended by a termination signal
  JS_FAILED = 12,       // the maximum number of tries is used up
  JS_DISPATCHED = 13,   // the job's command line has been started
  JS_NO_JOB_FILE = 14,  // the job command file could not be opened
};

/// How long a run of the spooler waits for the spool's run lock, `-stat`
/// reports included, before it gives up.
inline constexpr int kSpoolRunLockWaitSecs = 10;

/// A run's line with its process id: "PROCID: <pid>".
inline constexpr std::string_view kProcIdLinePrefix = "PROCID: ";
/// Every status entry: "STATUS: <text> <word> <time>".
inline constexpr std::string_view kStatusLinePrefix = "STATUS: ";
/// The text of a run's closing entry when it sent the fax begins with this
/// word and a blank: "STATUS: SENT 002 of 002 Page(s) DURATION ...".
inline constexpr char kSentStatusWord[] = "SENT";
