#pragma once

// Byte streams that the image formats read from and write to.

#include <cstdio>

class ByteStream {
 public:
  virtual ~ByteStream() = default;
  /// Up to `count` bytes into `buffer`; the number read.
  virtual int Read(void* buffer, int count);
  /// `count` bytes from `buffer`; the number written.
  virtual int Write(const void* buffer, int count);
  /// 0 on success.
  virtual int Seek(long offset, int whence) = 0;
  /// The stream has a file to work on.
  virtual bool Ok() const = 0;
};

/// Reads and writes at the current position of a stdio file.
class StdioStream : public ByteStream {
 public:
  int Read(void* buffer, int count) override;
  int Write(const void* buffer, int count) override;
  bool Ok() const override { return file_ != nullptr; }

 protected:
  StdioStream() = default;
  explicit StdioStream(std::FILE* file) : file_(file) {}
  std::FILE* file_ = nullptr;
};

/// A stream over a file that it opens itself ("rb" or "wb") and closes.
class FileStream : public StdioStream {
 public:
  FileStream() = default;
  FileStream(const char* path, const char* mode);
  ~FileStream() override;
  /// A copy holds no file.
  FileStream(const FileStream&) : StdioStream() {}
  FileStream& operator=(const FileStream&) = delete;

  int Seek(long offset, int whence) override;
};

/// A window of a file that someone else has open (the help file), starting
/// at `base`: position 0 of the stream is `base` in the file. Only seeks
/// from the start move it; the file stays open when the stream goes.
class OffsetFileStream : public StdioStream {
 public:
  OffsetFileStream() = default;
  OffsetFileStream(std::FILE* file, long base) : StdioStream(file), base_(base) {}
  /// A copy has no file.
  OffsetFileStream(const OffsetFileStream&) : StdioStream() {}
  OffsetFileStream& operator=(const OffsetFileStream&) = delete;

  /// whence 0 moves the file to base + offset; any other whence leaves it
  /// where it is and answers 0.
  int Seek(long offset, int whence) override;

 private:
  long base_ = 0;
};
