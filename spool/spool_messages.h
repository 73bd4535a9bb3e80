/*
 * Gathers the fixed texts of the spooler, of the forward lookup and of the usage screen as
 * constant C strings. Texts with conversions are printf formats, so each caller must pass
 * arguments that match their %s, %d, %u and %zu in order. The plain texts are printed as they
 * stand. Most texts begin with a line feed and many end without one, so the layout of the output
 * depends on which text is printed next.
 */
#pragma once

// The spooler's texts, byte for byte.

namespace msg {
inline constexpr const char* kCantSetUid = "\nvlspool: Can't set uid - spooler quitting!\n";
inline constexpr const char* kCantOpenVostrel = "\nvlspool: ERROR: Can't open /etc/Vostrel!\n";
// Takes two strings in order. The second comes right after the closing parenthesis and line feed,
// so it starts a new line.
inline constexpr const char* kCantCreateLock = "\nvlspool: Can't create lock file! (%s)\n%s";
inline constexpr const char* kLockExists = "Already exists!";
inline constexpr const char* kCantCreate = "\nvlspool: Failed! Can't create %s\n";
inline constexpr const char* kNoLogname = "\nvlspool: No LOGNAME or USER present!";
inline constexpr const char* kCantOpenSpoolFile = "\nvlspool: Can't open the spool file!\n";
inline constexpr const char* kCantOpenNewSpoolFile = "\nCan't open the new spool file!\n";
// The %s comes before the message, so whatever is passed there leads the line.
inline constexpr const char* kNoMemory = "\n%sCan't allocate memory for spool job entry!\n";
// This text and the next have no closing line feed, so the following output continues on the same
// line.
inline constexpr const char* kFoundIt = "\nFOUND IT...";
inline constexpr const char* kNotFound = "\nNot found!";
inline constexpr const char* kCantOpenQueueFile = "\nCan't open the spool queue file!\n";
inline constexpr const char* kCantFindJob = "\nvlspool: Can't find job# %s - no change!";
// Takes status, then trycount. It ends with a space and no line feed, so more can follow on the
// same line.
inline constexpr const char* kBefore = "\nBEFORE: status=%d, trycount = %d ";
inline constexpr const char* kCantOpenQueue = "\nvlspool: Can't open spool queue (%s)!\n";
inline constexpr const char* kNoKillPermission = "Sorry! No permission to kill this fax!";
// This text and the next are two halves of one notice. The second is indented to line up under the
// first. Neither ends with a line feed, so the caller adds the line breaks.
inline constexpr const char* kOnlyOriginator1 = "Sorry: Only the originator of this fax or the";
inline constexpr const char* kOnlyOriginator2 = "       superuser can kill this fax transmission.";
inline constexpr const char* kPurgeCantOpen = "\nvlspool: failed - can't open %s\n";
inline constexpr const char* kCantCreateSort = "\nvlspool: Can't create temp sort file (%s)\n";
inline constexpr const char* kCantOpenJobFile = "\nvlspool: Can't open fax xmission file %s!\n";
inline constexpr const char* kJobFileEmpty = "\nvlspool: Fax file %s is empty! \n";

// Texts of this implementation's own refusals.
inline constexpr const char* kNotOwner = "\nvlspool: Job# %s belongs to another user - no change!\n";
inline constexpr const char* kLeftForOwner =
    "\nvlspool: Job# %s of another user is next - left for its owner's or root's check!\n";
inline constexpr const char* kUnsafeSpool = "\nvlspool: Unsafe spool directory or queue in %s - spooler quitting!\n";
inline constexpr const char* kNoSpoolDir = "\nvlspool: Can't open spool directory %s!\n";
// A %d and then a %s, so the uid must be passed as an int.
inline constexpr const char* kNoJobOwner = "\nvlspool: No user for uid %d of job %s - not started!\n";
inline constexpr const char* kCantStartJob = "\nvlspool: Can't start job %s (%s) - try not counted!\n";
inline constexpr const char* kSentReportRecovered =
    "\nvlspool: Job# %s was sent but its report was lost - recorded as sent, not started again!";
inline constexpr const char* kBadNumber = "\nvlspool: Bad number %s - no change!\n";
inline constexpr const char* kUnsafeJobLog = "\nvlspool: Unsafe job log %s - job output discarded!\n";
// A %u and then a %d. The uid must be passed as unsigned and the count as int, since a mismatched
// printf argument is undefined.
inline constexpr const char* kTooManyRelays =
    "\nvlspool: Jobs of uid %u still hold %d job log relays - this job's output discarded!\n";
inline constexpr const char* kCantWrite = "\nvlspool: Can't write %s (%s)!\n";
// The first %s follows "in" and the second follows "job#", so the two strings must be passed in
// that order.
inline constexpr const char* kQueuedWithoutTries =
    "\nvlspool: No Retries above 0 in %s - job# %s is queued but will never be started!\n";
inline constexpr const char* kNeverStarted =
    "\nvlspool: Job# %s was queued with no tries (no Retries above 0 in %s) - it is never started!\n";
inline constexpr const char* kCantWriteOutput = "\nvlspool: Can't write the output (%s)!\n";
// Written into the job log, where a job's output passed its share.
inline constexpr const char* kJobOutputCut = "\nvlspool: job output cut after %zu bytes\n";
}  // namespace msg

// The forward lookup's texts, byte for byte.
namespace fwdmsg {
inline constexpr const char* kUsage = "\nvlfwdset: USAGE:  vlfwdset forward_file\n";
inline constexpr const char* kCantOpenForward = "\nvlfwdset: ERROR:  Can't open%s\n";
inline constexpr const char* kNoDestination = "\nvlfwdset: ERROR:  Forward file has no destination.\n";
inline constexpr const char* kCantOpenList = "\nvlfwdset: ERROR: Can't open %s\n";
inline constexpr const char* kNotInList = "\nvlfwdset: ERROR: Can't find %s in recipients!\n";
// Text of this implementation's own failure.
inline constexpr const char* kCantWriteValue = "\nvlfwdset: ERROR: Can't write the value of %s (%s)\n";
}  // namespace fwdmsg

/// The usage text, in its pieces.
inline constexpr const char* kSpoolUsage[] = {
    "\nvlspool usage: ",
    "\n\tAdd:\tvlspool -add \"send_cmd\" priority to_name from_name fax_filename",
    "\n\tRun:\tvlspool -check all | job1 job2 ....jobnn ",
    "\n\tRun:\tvlspool -send job1 job2 ....jobnn\n\t    \t        Same as -check, but ignores retry interval",
    "\n\tDelete:\tvlspool -del job1 job2 ....jobnn",
    "\n\tRejuvenate:\tvlspool -rejuv job1 job2 ....jobnn",
    "\n\tSet Status:\tvlspool -stat job1 new_status [+]",
    "\n\tStart Despool:\tvlspool -start",
    "\n\tStop Despool:\tvlspool -stop",
    "\n\tTry a job now:\tvlspool -retry job#",
    "\n\tList jobs:\tvlspool -list [all] [job1 job2 .... jobnn]",
    "\n\tSet # of tries:\tvlspool -tries job1 [number | + ]",
    "\n\tKill transmission:\tvlspool -kill job# procid",
    "\n",
};
