#pragma once

// Debug trace of the image layer. The window layer routes it to the
// viewer's debug trace (shown only when the X resource debugOn is set);
// without a sink, traces go nowhere. Lines are plain text, never formats.

#include <functional>
#include <string>

using ImageTraceSink = std::function<void(const std::string& line)>;

/// Installs the sink (an empty function turns tracing off).
void SetImageTraceSink(ImageTraceSink sink);
/// True when a sink is installed, so callers can skip building lines.
bool ImageTraceOn();
void ImageTrace(const std::string& line);
