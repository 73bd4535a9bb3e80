/*
 * Keeps one sink in a function-local static built on first use; tracing is on exactly while that
 * sink is non-empty.
 */
#include "help/image_trace.h"

namespace {
ImageTraceSink& sink() {
  static ImageTraceSink s;
  return s;
}
}  // namespace

void SetImageTraceSink(ImageTraceSink s) { sink() = std::move(s); }
bool ImageTraceOn() { return static_cast<bool>(sink()); }
void ImageTrace(const std::string& line) {
  if (sink()) sink()(line);
}
