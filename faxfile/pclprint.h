#pragma once

// pclprint: prints the pages of a fax data file as PCL raster graphics on
// the standard output and marks the file as printed.

/// The whole run; returns the exit status.
int printFaxFile(int argc, const char* const* argv);
