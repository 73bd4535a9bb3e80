#pragma once

// The sender's fixed texts for its error stream and standard output, byte
// for byte. The final error texts of the exit path are in error_texts.*.

namespace msg {
// The start-up's refusals and failures, each ahead of the run's end.
inline constexpr const char* kNoHome =
    "\nSendurant: Can't find the product home: %s is missing or names no absolute directory\n";
inline constexpr const char* kRefusedArgument = "\nSendurant: %s\n";
inline constexpr const char* kOthersJob = "\nSendurant: -x: the job belongs to another user\n";
inline constexpr const char* kNotSetuid = "\nSendurant: Must be setuid program - check permissions!\n";
inline constexpr const char* kNoJob = "\nSendurant: no job named with -x\n";
inline constexpr const char* kCantOpenStatus = "\nSendurant: Can't open status file %s: %s\n";
inline constexpr const char* kPortNotConfigured = "\nSendurant: port %s is not configured in a devices file of %s\n";
inline constexpr const char* kDevicesFileSetAside = "\nSendurant: devices file %s is set aside: %s\n";
inline constexpr const char* kCantOpenPort = "\nSendurant: Can't open port %s: %s\n";
inline constexpr const char* kUntrustedPortLink =
    "\nSendurant: Can't open port %s: a link on its way can be changed by others than root\n";
inline constexpr const char* kFileSizeLimit =
    "\nSendurant: the file size limit (%llu bytes) could cut the shared files the run writes (up to %llu bytes)\n";
inline constexpr const char* kCantOpenFaxFile = "\nSendurant: Couldn't open fax file %s\n";
inline constexpr const char* kCantOpenDevicesFile = "\nSendurant: Can't open devices file %s: %s\n";

// Why a devices file does not count (kDevicesFileSetAside).
inline constexpr const char* kHomeOpenToOthers = "the product home is writable by others than root";
inline constexpr const char* kNotRootsFile = "it is not root's";
inline constexpr const char* kWritableByOthers = "it is writable by others than root";
inline constexpr const char* kSeveralLinks = "it has more than one link";
inline constexpr const char* kNotRegularFile = "it is not a regular file";
inline constexpr const char* kIsALink = "it is a symbolic link";

// Why the data file cannot be sent (kCantOpenFaxFile).
inline constexpr const char* kSeveralDataFiles = "-x names %zu data files; a job sends exactly one";
inline constexpr const char* kNoDataFile = "no data file named with -x";

// Standard output.
inline constexpr const char* kFcntlError = "\nERROR: fcntl() - %s";
inline constexpr const char* kFlowControl = "\nCONFIG: Flow control = %d ";

// The modem library's lines on the error stream.
inline constexpr const char* kHangingUp = "\nOrnyx: hanging up the port...";
inline constexpr const char* kTcsetattrFailed = "\nTCSETATTR FAILED!\n";
}  // namespace msg
