/*
 * Collects a run's standard output and error in memory streams and writes each out once, in
 * deliver, which also folds write and memory failures into the exit status.
 */
#include "run_output.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "common/full_io.h"
#include "spool_messages.h"

RunOutput::RunOutput() {
  out_ = ::open_memstream(&outData_, &outSize_);
  err_ = ::open_memstream(&errData_, &errSize_);
}

RunOutput::~RunOutput() {
  if (out_) std::fclose(out_);
  if (err_) std::fclose(err_);
  std::free(outData_);
  std::free(errData_);
}

int RunOutput::deliver(int outFd, int errFd, int result) {
  bool lost = out_ == nullptr || err_ == nullptr;
  // Closing the streams is what fills outData_ and the sizes. A non-zero result is never replaced,
  // so a failed output write combined with lost memory still gives 1.
  for (std::FILE** f : {&out_, &err_}) {
    if (*f && (std::ferror(*f) || std::fclose(*f) != 0)) lost = true;
    *f = nullptr;
  }
  std::string err(errData_ ? errData_ : "", errData_ ? errSize_ : 0);
  if (outData_ && !writeFully(outFd, outData_, outSize_)) {
    char text[256];
    std::snprintf(text, sizeof text, msg::kCantWriteOutput, std::strerror(errno));
    err += text;
    if (result == 0) result = 1;
  }
  if (lost) {
    char text[128];
    std::snprintf(text, sizeof text, msg::kNoMemory, "vlspool: ");
    err += text;
    if (result == 0) result = 2;
  }
  (void)writeFully(errFd, err.data(), err.size());
  return result;
}
