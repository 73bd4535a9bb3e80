#pragma once

// What a run writes to its standard output and error, gathered in memory
// while it holds the run lock and written only once the lock is released: a
// reader that does not read, a pipe that is full or a stopped terminal then
// holds up this run alone, never every other run of the spooler.

#include <cstdio>
#include <string>

class RunOutput {
 public:
  RunOutput();
  ~RunOutput();
  RunOutput(const RunOutput&) = delete;
  RunOutput& operator=(const RunOutput&) = delete;

  std::FILE* out() const { return out_; }
  std::FILE* err() const { return err_; }

  /// Writes what was gathered to `outFd` and `errFd` and gives the run's exit
  /// status: `result`, or 1 when the standard output could not be written
  /// in full (a listing cut short is no success), or 2 when memory for the
  /// output ran out. A failed write to the error stream has nowhere to be
  /// told and changes nothing.
  int deliver(int outFd, int errFd, int result);

 private:
  char* outData_ = nullptr;
  char* errData_ = nullptr;
  std::size_t outSize_ = 0, errSize_ = 0;
  std::FILE* out_ = nullptr;
  std::FILE* err_ = nullptr;
};
