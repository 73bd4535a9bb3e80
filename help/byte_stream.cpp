/*
 * Reads, writes and seeks over stdio files. A stream without a file moves no bytes, and its seeks
 * answer -1. The base class reads and writes nothing.
 */
#include "help/byte_stream.h"

#include <climits>

int ByteStream::Read(void*, int) { return 0; }
int ByteStream::Write(const void*, int) { return 0; }

int StdioStream::Read(void* buffer, int count) {
  // A null file, or a count of 0 or less, returns 0; otherwise fread's possibly short count is
  // passed on.
  if (file_ == nullptr || count <= 0) return 0;
  return static_cast<int>(std::fread(buffer, 1, static_cast<std::size_t>(count), file_));
}

int StdioStream::Write(const void* buffer, int count) {
  if (file_ == nullptr || count <= 0) return 0;
  return static_cast<int>(std::fwrite(buffer, 1, static_cast<std::size_t>(count), file_));
}

FileStream::FileStream(const char* path, const char* mode) {
  // A null path leaves file_ null, so Ok() is false.
  if (path != nullptr) file_ = std::fopen(path, mode);
}

FileStream::~FileStream() {
  if (file_ != nullptr) std::fclose(file_);
}

int FileStream::Seek(long offset, int whence) { return file_ ? std::fseek(file_, offset, whence) : -1; }

int OffsetFileStream::Seek(long offset, int whence) {
  if (file_ == nullptr) return -1;
  if (whence != SEEK_SET) return 0;
  // Rejects negative offsets and any offset whose sum with base_ would pass LONG_MAX.
  if (offset < 0 || offset > LONG_MAX - base_) return -1;
  return std::fseek(file_, base_ + offset, SEEK_SET);
}
