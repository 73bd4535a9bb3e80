#include "startup.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <cstdint>
#include <ctime>

#include "common/numbers.h"
#include "common/privilege.h"
#include "debug_log.h"
#include "dial_loop.h"
#include "exit_path.h"
#include "handover.h"
#include "job_files.h"
#include "modem_caps.h"
#include "modem_init.h"
#include "option_scan.h"
#include "port_link.h"
#include "port_policy.h"
#include "sender_config.h"
#include "sender_context.h"
#include "sender_messages.h"
#include "sender_options.h"
#include "signals.h"
#include "status_entries.h"
#include "usage_text.h"
#include "write_limit.h"

namespace {

constexpr const char* kMain = "\nMain: ";

std::string timeOfDay() {
  std::time_t now = std::time(nullptr);
  struct tm tmv;
  char buf[16] = "";
  if (localtime_r(&now, &tmv) != nullptr) std::strftime(buf, sizeof buf, "%T", &tmv);
  return buf;
}

// A failure from the devices file on: entry (when given and the status file
// is open), final error, exit path.
int failThroughExitAll(SenderContext& ctx, const SenderSteps& steps, int code, const char* entry = nullptr,
                       int type = kEntryTimeOfDay) {
  if (entry != nullptr) {
    if (entry != ctx.sStatusText) setStatusText(ctx, entry);
    makeStatusEntry(ctx, type);
  }
  ctx.iFinalError = code;
  steps.ExitAll(ctx);
  return ctx.iFinalError;
}

void writeToStderr(const std::string& text) {
  std::fputs(text.c_str(), stderr);
  std::fflush(stderr);
}

}  // namespace

SenderSteps::SenderSteps()
    : checkSystemStatus(::checkSystemStatus),
      igetModemCaps(::igetModemCaps),
      InitModem(::InitModem),
      runDialLoop(::runDialLoop),
      ExitAll(::ExitAll) {}

void beginRun(SenderContext& ctx) {
  ctx.pid = ::getpid();
  ctx.startTime = std::time(nullptr);
  ctx.invoker = captureInvoker();
}

std::optional<int> runKillForm(const std::vector<std::string>& args) {
  if (args.size() != 3 || args[1] != "-K") return std::nullopt;
  // Only a real process id: 0 and negative ids would signal groups or
  // every process, and an id beyond the pid range names none.
  auto pid = parseBoundedLong(args[2].c_str(), 1, INT_MAX);
  if (!pid) return 1;
  // With the caller's rights for good: root must not signal on anyone's behalf.
  if (!dropPrivilegesPermanently(::getuid(), ::getgid())) return 255;
  return ::kill(static_cast<pid_t>(*pid), SIGTERM) == 0 ? 0 : 255;
}

namespace {

// Each step of the start-up ends the run with an exit status, or gives none
// and the run goes on with the next step.
using StepEnd = std::optional<int>;

// Pass 1; -h prints the usage text and ends the run.
StepEnd takeFirstPass(SenderContext& ctx, const OptionScan& scan) {
  bool help = applyPassOne(ctx, scan.tokens);
  // -h ends the scan at once: the parser never reaches the options behind it.
  std::size_t shown = help ? scan.diagnosticsBeforeHelp : scan.diagnostics.size();
  for (std::size_t i = 0; i < shown; ++i) writeToStderr(scan.diagnostics[i]);
  if (!help) return std::nullopt;
  if (ctx.iDebugLevel != 0) closeDebugLog(ctx);
  writeToStderr(usageText());
  return 1;
}

// The product home, the paths under it, <home>/.debug and the first
// reading of the configuration.
StepEnd findProductHome(SenderContext& ctx, const char* vostrelPath) {
  auto home = readTrustedProductHome(vostrelPath);
  if (!home) {
    writeEarlyDebugf(ctx, "%sCould not find or open /etc/Vostrel", kMain);
    writeToStderr(formatString(msg::kNoHome, vostrelPath));
    return 126;
  }
  ctx.home = *home;
  ctx.configPath = ctx.home + "/config";
  ctx.tmpDir = ctx.home + "/tmp";
  ctx.pipePath = ctx.home + "/_vlpipe";
  ctx.locksPath = ctx.tmpDir + "/locks";

  if (ctx.iDebugLevel == 0) {
    if (auto level = readDebugFile(ctx.home + "/.debug")) ctx.iDebugLevel = *level;
  }
  writeEarlyDebugf(ctx, "%sHomePath = %s", kMain, ctx.home.c_str());

  readConfigFile(ctx);
  ctx.settings.queueFile = ctx.tmpDir + "/oqueue";
  return std::nullopt;
}

// The path of the job's first data file; empty without a job name.
std::string firstDataPath(const SenderContext& ctx) {
  auto dataNames = splitDataNames(ctx.settings.jobName);
  return dataNames.empty() ? std::string() : ctx.home + "/send/data/" + dataNames[0];
}

// Pass 2, then every name and number is judged before a file is opened with it.
StepEnd checkArguments(SenderContext& ctx, const OptionScan& scan) {
  applyPassTwo(ctx, scan.tokens);
  if (auto refused = findRefusedArgument(scan.tokens, ctx.home)) {
    writeToStderr(formatString(msg::kRefusedArgument, refused->c_str()));
    return 1;
  }
  // Another user's job: its status file, debug log and spooler line must not
  // be touched on the caller's behalf.
  if (!jobBelongsToInvoker({firstDataPath(ctx), ctx.statusPath, ctx.logPath}, ctx.invoker)) {
    writeToStderr(msg::kOthersJob);
    return 1;
  }
  return std::nullopt;
}

StepEnd checkSetuid(SenderContext& ctx) {
  if (becomeRoot()) return std::nullopt;
  int fd = openJobStatusFile(ctx.statusPath, ctx.invoker);
  if (fd >= 0) {
    setStatusText(ctx, kTextBadPermissions);
    makeStatusEntry(ctx, kEntryTimeOfDay, fd);
    ::close(fd);
  }
  writeToStderr(msg::kNotSetuid);
  return 1;
}

StepEnd createDebugLog(SenderContext& ctx) {
  if (ctx.iDebugLevel == 0) return std::nullopt;
  // Root's log at the job's path is an earlier run's only when the job is
  // the caller's: its data file is theirs.
  const std::string firstData = firstDataPath(ctx);
  struct stat data;
  bool ownJob = ctx.invoker.uid == 0 ||
                (!firstData.empty() && ::lstat(firstData.c_str(), &data) == 0 && data.st_uid == ctx.invoker.uid);
  if (!openDebugLog(ctx, ownJob)) {
    writeEarlyDebugf(ctx, "%sCannot open fax error log %s errno %d", kMain, ctx.logPath.c_str(), errno);
    return 127;
  }
  writeDebugLogf(ctx, 1, "%s***** STATUS and LOG created %s *****", kMain, timeOfDay().c_str());
  return std::nullopt;
}

void trapSignals(SenderContext& ctx) {
  writeDebugLogf(ctx, 1, "%sSet signal trapping", kMain);
  installSignalHandlers(ctx);
  writeDebugLogf(ctx, 1, "%sGet remaining command line options", kMain);
}

// Pass 3 (the devices line), the second reading of the configuration,
// passes 4 and 5 and the clamps.
StepEnd takeRemainingPasses(SenderContext& ctx, const SenderSteps& steps, const OptionScan& scan) {
  applyPassThree(ctx, scan.tokens);
  if (ctx.iFinalError != 0) return failThroughExitAll(ctx, steps, ctx.iFinalError);
  handlePendingSignals(ctx);

  readConfigFile(ctx);
  applyPassFour(ctx, scan.tokens);
  applyPassFive(ctx, scan.tokens);
  applyClamps(ctx.settings);
  return std::nullopt;
}

// The job's status file, with its first entry and the PROCID line.
StepEnd openStatusFile(SenderContext& ctx, const SenderSteps& steps) {
  ctx.statusFd = openJobStatusFile(ctx.statusPath, ctx.invoker, &ctx.statusMadeByRun);
  if (ctx.statusFd < 0) {
    writeToStderr(ctx.statusPath.empty()
                      ? std::string(msg::kNoJob)
                      : formatString(msg::kCantOpenStatus, ctx.statusPath.c_str(), std::strerror(errno)));
    writeDebugLogf(ctx, 8, "%s CANNOT OPEN STATUS FILE %s", kMain, ctx.statusPath.c_str());
    return failThroughExitAll(ctx, steps, 128);
  }
  setStatusText(ctx, kTextInitialize);
  makeStatusEntry(ctx, kEntryTimeOfDay);
  std::string procid = std::string(kProcIdLinePrefix) + std::to_string(ctx.pid) + "\n";
  if (::write(ctx.statusFd, procid.data(), procid.size()) < 0) {
    // not noticed, as with every entry
  }
  return std::nullopt;
}

// A caller refused the port leaves no status file or debug log behind:
// either, once theirs, would keep anyone else from a job of that name.
void forgetStatusFileOfRefusedRun(SenderContext& ctx) {
  if (!ctx.statusMadeByRun || ctx.invoker.uid == 0 || ctx.statusFd < 0) return;
  ctx.keepNoJobLog = true;
  struct stat made {}, now {};
  if (::fstat(ctx.statusFd, &made) == 0 && ::lstat(ctx.statusPath.c_str(), &now) == 0 && made.st_dev == now.st_dev &&
      made.st_ino == now.st_ino)
    ::unlink(ctx.statusPath.c_str());
  ::close(ctx.statusFd);
  ctx.statusFd = -1;
}

// Only a line the administrator configured is taken from the receiving
// daemon for a caller who is not root: refused before the pipe is opened.
StepEnd checkPortConfigured(SenderContext& ctx, const SenderSteps& steps, const OptionScan& scan) {
  const std::string& port = ctx.settings.portPath;
  const ConfiguredPorts configured = readConfiguredPorts(ctx.home, devicesFileNames(scan.tokens));
  if (portAllowedFor(ctx.invoker.uid, port, configured.ports)) return std::nullopt;
  writeToStderr(formatString(msg::kPortNotConfigured, port.c_str(), ctx.home.c_str()));
  for (const ConfiguredPorts::SetAside& file : configured.setAside)
    writeToStderr(formatString(msg::kDevicesFileSetAside, file.path.c_str(), file.why));
  writeDebugLogf(ctx, 8, "%sPORT: %s not configured", kMain, port.c_str());
  forgetStatusFileOfRefusedRun(ctx);
  return failThroughExitAll(ctx, steps, 133, kTextInvalidPort);
}

// Named pipe to the receiving daemon.
void openPipeToDaemon(SenderContext& ctx) {
  std::string fcntlError;
  bool made = false;
  ctx.pipeFd = openDaemonPipe(ctx.pipePath, &made, &fcntlError);
  if (made) writeDebugLog(ctx, "\nCan't open _vlpipe!", 1);
  if (!fcntlError.empty()) {
    std::printf(msg::kFcntlError, fcntlError.c_str());
    std::fflush(stdout);
  }
}

// Port test, before the line is taken from the receiving daemon: a caller
// who may not use the port must not make the daemon give up its line. The
// port is opened once, with the caller's rights, and that descriptor is
// the port for the rest of the run.
StepEnd testThePort(SenderContext& ctx, const SenderSteps& steps) {
  const std::string& port = ctx.settings.portPath;
  writeDebugLogf(ctx, 8, "%s\tOPEN DEVICE PORT", kMain);
  const PortLink link = resolvePortLinks(port);
  if (link.verdict == PortLinkVerdict::Untrusted) {
    writeToStderr(formatString(msg::kUntrustedPortLink, port.c_str()));
    writeDebugLogf(ctx, 8, "%sPORT: %s a link others can change", kMain, port.c_str());
    forgetStatusFileOfRefusedRun(ctx);
    return failThroughExitAll(ctx, steps, 133, kTextInvalidPort);
  }
  if (link.verdict == PortLinkVerdict::TooDeep) errno = ELOOP;
  ctx.portFd = link.verdict == PortLinkVerdict::TooDeep ? -1 : testPort(link.path, ctx.invoker);
  if (ctx.portFd < 0) {
    int err = errno;
    writeToStderr(formatString(msg::kCantOpenPort, port.c_str(), std::strerror(err)));
    writeDebugLogf(ctx, 8, "%sPORT: %s Error Number: %d", kMain, port.c_str(), err);
    forgetStatusFileOfRefusedRun(ctx);
    return failThroughExitAll(ctx, steps, 133, kTextInvalidPort);
  }
  writeDebugLogf(ctx, 8, "%sOpened iPortIO %d", kMain, ctx.portFd);
  // The test is over; its descriptor stays open as the run's port.
  writeDebugLogf(ctx, 8, "%sCLOSED Port Test %d", kMain, ctx.portFd);
  return std::nullopt;
}

// A file size limit root could not lift must not cut a record of the
// hand-over: such a run never asks for the line.
StepEnd checkWriteLimit(SenderContext& ctx, const SenderSteps& steps) {
  rlimit limit{};
  if (::getrlimit(RLIMIT_FSIZE, &limit) != 0) return std::nullopt;
  struct stat log {}, status {};
  std::uint64_t logSize = ::lstat(ctx.locksPath.c_str(), &log) == 0 ? static_cast<std::uint64_t>(log.st_size) : 0;
  std::uint64_t statusSize =
      ctx.statusFd >= 0 && ::fstat(ctx.statusFd, &status) == 0 ? static_cast<std::uint64_t>(status.st_size) : 0;
  std::uint64_t mayWrite = bytesTheRunMayWrite(logSize, statusSize);
  if (!limitCutsTheRun(limit.rlim_cur, mayWrite)) return std::nullopt;
  writeToStderr(formatString(msg::kFileSizeLimit, static_cast<unsigned long long>(limit.rlim_cur),
                             static_cast<unsigned long long>(mayWrite)));
  writeDebugLogf(ctx, 8, "%sFile size limit %llu below %llu", kMain, static_cast<unsigned long long>(limit.rlim_cur),
                 static_cast<unsigned long long>(mayWrite));
  formatStatusText(ctx, "FAILED STATUS %d", 176);
  return failThroughExitAll(ctx, steps, 176, ctx.sStatusText, kEntryDuration);
}

// The grab of the modem from the receiving daemon, then the claim of the
// line in the shared status log.
StepEnd grabTheModem(SenderContext& ctx, const SenderSteps& steps) {
  const SenderSettings& s = ctx.settings;
  ctx.iFinalError = 0;
  bool taken = false;
  for (int tries = 0; tries < s.retryTries; ++tries) {
    handlePendingSignals(ctx);
    if (steps.checkSystemStatus(ctx) != 0) {
      taken = true;
      break;
    }
    bool deferred = ctx.iFinalError == 162 || ctx.iFinalError == 163;
    sleepChecked(ctx, deferred ? 60L * s.deferMinutes : s.answerWait);
  }
  if (!taken) {
    if (ctx.iFinalError == 0) ctx.iFinalError = 176;
    return failThroughExitAll(ctx, steps, ctx.iFinalError);
  }

  formatStatusText(ctx, kFormatClaimLine, static_cast<int>(ctx.pid));
  makeLockEntry(ctx, 1);
  return std::nullopt;
}

StepEnd checkTheDataFile(SenderContext& ctx, const SenderSteps& steps) {
  const SenderSettings& s = ctx.settings;
  int verdict = checkDataFile(s.sendFile, ctx.invoker);
  if (verdict == 130) {
    // The file is opened with the caller's rights: the caller is told why,
    // in the job's output, since the status entry names no reason.
    std::string why = s.dataFiles.size() > 1 ? formatString(msg::kSeveralDataFiles, s.dataFiles.size())
                      : s.sendFile.empty() ? std::string(msg::kNoDataFile)
                                           : s.sendFile + ": " + std::strerror(errno);
    writeToStderr(formatString(msg::kCantOpenFaxFile, why.c_str()));
    writeDebugLogf(ctx, 8, "%sCouldn't open fax file: %s", kMain, s.sendFile.c_str());
    return failThroughExitAll(ctx, steps, 130, kTextNoFaxFile, kEntryDuration);
  }
  if (verdict != 0) return failThroughExitAll(ctx, steps, verdict);
  writeDebugLogf(ctx, 8, "%sSENDFAXFILE: %s", kMain, s.sendFile.c_str());
  return std::nullopt;
}

// The modem's entry of the capability database, with the devices line's
// initialisation strings in place of the entry's.
StepEnd readCapabilities(SenderContext& ctx, const SenderSteps& steps) {
  const SenderSettings& s = ctx.settings;
  const std::string modem = s.devicesFields[kFieldModem];
  int found = steps.igetModemCaps(ctx, modem.c_str(), nullptr);
  if (!s.devicesFields[kFieldS0].empty()) ctx.ModemCaps[ModemInit1] = s.devicesFields[kFieldS0];
  if (!s.devicesFields[kFieldS1].empty()) ctx.ModemCaps[ModemInit2] = s.devicesFields[kFieldS1];
  writeDebugLogf(ctx, 8, "%sUSE: Init1: %s", kMain, ctx.ModemCaps[ModemInit1].c_str());
  writeDebugLogf(ctx, 8, "%sUSE: Init2: %s", kMain, ctx.ModemCaps[ModemInit2].c_str());
  if (found == 0) {
    writeDebugLogf(ctx, 8, "%sINVALID modem make/model/rom%s", kMain, modem.c_str());
    return failThroughExitAll(ctx, steps, 134, kTextInvalidModem);
  }
  return std::nullopt;
}

// The rates, the handshake mode and the modem class.
StepEnd checkModemSettings(SenderContext& ctx, const SenderSteps& steps) {
  const SenderSettings& s = ctx.settings;
  if (s.dataRate == 0) {
    writeDebugLogf(ctx, 8, "%sINVALID data (initialization -I) baud rate", kMain);
    return failThroughExitAll(ctx, steps, 135, kTextInvalidDataRate);
  }
  if (s.faxRate == 0) {
    writeDebugLogf(ctx, 8, "%sINVALID fax baud rate (-F)", kMain);
    return failThroughExitAll(ctx, steps, 136, kTextInvalidFaxRate);
  }
  if (s.handshake != 0 && s.handshake != 1) {
    writeDebugLogf(ctx, 8, "%sINVALID handshake mode", kMain);
    return failThroughExitAll(ctx, steps, 137, kTextInvalidFlowControl);
  }
  if (s.modemClass != 1 && s.modemClass != 2) {
    writeDebugLogf(ctx, 8, "%sINVALID modem class !(1 or 2)", kMain);
    return failThroughExitAll(ctx, steps, 165, kTextInvalidClass);
  }
  return std::nullopt;
}

// Initialisation strings 1 and 2, three tries each. An empty string is
// skipped, for either string.
StepEnd initialiseTheModem(SenderContext& ctx, const SenderSteps& steps) {
  writeDebugLogf(ctx, 8, "%sTry to initialize the modem", kMain);
  const std::string& init1 = ctx.ModemCaps[ModemInit1];
  if (!init1.empty()) {
    bool ok = false;
    for (int count = 0; count < 3 && !ok; ++count) {
      handlePendingSignals(ctx);
      writeDebugLogf(ctx, 7, "%sTry to initialize modem COUNT: %d", kMain, count);
      ok = steps.InitModem(ctx, init1.c_str(), "OK") != 0;
      if (ok) writeDebugLogf(ctx, 7, "%sInitialize modem with Init1 [%s]", kMain, init1.c_str());
    }
    if (!ok) {
      writeDebugLogf(ctx, 7, "%sCouldn't access & initialize modem", kMain);
      return failThroughExitAll(ctx, steps, ctx.iFinalError, kTextInitialize1Failed);
    }
  }
  const std::string& init2 = ctx.ModemCaps[ModemInit2];
  if (!init2.empty()) {
    bool ok = false;
    for (int count = 0; count < 3 && !ok; ++count) {
      handlePendingSignals(ctx);
      writeDebugLogf(ctx, 7, "%sInitialize modem with Init2 [%s]", kMain, init2.c_str());
      ok = steps.InitModem(ctx, init2.c_str(), "OK") != 0;
      if (ok) writeDebugLogf(ctx, 7, "%sDevice was initialized OK", kMain);
    }
    if (!ok) return failThroughExitAll(ctx, steps, ctx.iFinalError, kTextInitialize2Failed);
  }
  writeDebugLogf(ctx, 7, "%sCompleted all initialization, ready to send", kMain);
  return std::nullopt;
}

// Without a number nothing can be sent: a failure, never "sent".
StepEnd checkNumbers(SenderContext& ctx, const SenderSteps& steps) {
  if (!ctx.settings.numbers.empty()) return std::nullopt;
  formatStatusText(ctx, "FAILED STATUS %d", 146);
  return failThroughExitAll(ctx, steps, 146, ctx.sStatusText, kEntryDuration);
}

}  // namespace

int runSender(SenderContext& ctx, const std::vector<std::string>& args, const SenderSteps& steps,
              const char* vostrelPath) {
  // Files this root process creates must not take the caller's umask.
  ::umask(022);

  if (auto killed = runKillForm(args)) return *killed;

  const OptionScan scan = scanOptions(args);
  if (auto end = takeFirstPass(ctx, scan)) return *end;
  if (auto end = findProductHome(ctx, vostrelPath)) return *end;
  if (auto end = checkArguments(ctx, scan)) return *end;
  if (auto end = checkSetuid(ctx)) return *end;
  if (auto end = createDebugLog(ctx)) return *end;
  trapSignals(ctx);
  if (auto end = takeRemainingPasses(ctx, steps, scan)) return *end;
  if (auto end = openStatusFile(ctx, steps)) return *end;
  if (auto end = checkPortConfigured(ctx, steps, scan)) return *end;
  openPipeToDaemon(ctx);
  if (auto end = testThePort(ctx, steps)) return *end;
  if (auto end = checkWriteLimit(ctx, steps)) return *end;
  if (auto end = grabTheModem(ctx, steps)) return *end;
  if (auto end = checkTheDataFile(ctx, steps)) return *end;
  handlePendingSignals(ctx);
  if (auto end = readCapabilities(ctx, steps)) return *end;
  if (auto end = checkModemSettings(ctx, steps)) return *end;
  if (auto end = initialiseTheModem(ctx, steps)) return *end;
  handlePendingSignals(ctx);
  if (auto end = checkNumbers(ctx, steps)) return *end;

  steps.runDialLoop(ctx);
  steps.ExitAll(ctx);
  return ctx.iFinalError;
}
