#pragma once

// The meanings of the final error codes (iFinalError) and the job status
// that each final error gives the spooler.

#include <cstddef>
#include <cstdint>

struct ErrorText {
  const char* text;
  std::int32_t code;
};

inline constexpr std::size_t kErrorTextCount = 110;

/// ErrorTextTable: the sender's codes 126 to 164, 176, 165 to 175, 177 to
/// 194, the 40 class 2 hang-up codes, and 9999, in that order.
extern const ErrorText ErrorTextTable[kErrorTextCount];

/// Job status for the spooler: 0 -> 7 sent, 150 -> 9, 151 -> 2, 152 -> 3,
/// 153 -> 10, 158 -> 11, any other -> 1 (queued again).
int jobStatusFor(int finalError);

/// The final error for a class 2 hang-up code: the code itself when it is
/// one of 0 to 103, else kUnknownHangupCode. A modem's report is outside
/// input: 256 would end the process with exit status 0, a failure read as
/// a success.
inline constexpr int kUnknownHangupCode = 195;
int finalErrorForHangup(int code);
