#pragma once

// The text converter's run: txt2ps [opts] ascii_pathname.

/// Reads the configuration (through the product home in `vostrelPath`)
/// and the options, then writes the document to fd 1; messages go to fd 2.
/// Returns the exit status: 0 after the document, 1 otherwise.
int textToPs(int argc, const char* const* argv, const char* vostrelPath);
