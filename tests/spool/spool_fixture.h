/*
 * Sets up a scratch product home with spool and send directories and a SpoolContext whose clock,
 * job launcher and process inspector are doubles that record what they are asked. run puts the
 * program name in front of the words, builds a null-terminated argv, sends output to in-memory
 * streams, and dispatches through findCommand, hasEnoughWords and then runGuarded or
 * runSpoolCommand. Tests then read out(), err(), queue() and the doubles' records. FileSizeLimit
 * makes the test's own writes fail with EFBIG, and qline builds queue lines in the spooler's field
 * layout.
 */
#pragma once

// A scratch product home with a spool directory, and a run state whose
// clock, job launcher and process inspector are doubles.

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "spool/spool_context.h"
#include "spool/spooler.h"
#include "tests/support/run.h"
#include "tests/support/test_dir.h"

class FakeClock : public Clock {
 public:
  // Time stays at nowSecs until a test moves it; sleepMs only adds to slept, so pauses take no
  // real time.
  long now() override { return nowSecs; }
  void sleepMs(long long ms) override { slept += ms; }
  long nowSecs = 1800000000;
  long long slept = 0;
};

class RecordingLauncher : public JobLauncher {
 public:
  // Each attempt is recorded, failed ones too; when fail is set, the attempt returns false with a
  // reason.
  bool start(const JobStart& js, std::string& why) override {
    started.push_back(js);
    if (fail) why = "no processes left";
    return !fail;
  }
  std::vector<JobStart> started;
  bool fail = false;
};

class FakeInspector : public ProcessInspector {
 public:
  // A pid is live only if it is in live; each call's SenderRun is stored in runs.
  bool isLiveSender(pid_t pid, const struct stat&, const SenderRun& run) override {
    runs.push_back(run);
    return live.count(pid) > 0;
  }
  int terminateSender(pid_t pid, const struct stat&, bool& verified) override {
    // verified is true, and the pid is recorded as signalled, only for pids in live; the result is
    // 0 either way.
    verified = live.count(pid) > 0;
    if (verified) signalled.push_back(pid);
    return 0;
  }
  std::set<pid_t> live;
  std::vector<pid_t> signalled;
  std::vector<SenderRun> runs;  // what each live test asked for
};

/// A file size limit for the test's own writes, as a full file system would
/// refuse them (EFBIG, its signal ignored), undone at the end.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    struct sigaction ign {};
    ign.sa_handler = SIG_IGN;
    // The old handler and limits are saved for the destructor to restore; only the soft limit
    // changes, and the hard limit stays as it was.
    sigaction(SIGXFSZ, &ign, &prevAction_);
    getrlimit(RLIMIT_FSIZE, &prev_);
    struct rlimit lim = prev_;
    lim.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &lim);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &prev_);
    sigaction(SIGXFSZ, &prevAction_, nullptr);
  }

 private:
  struct rlimit prev_ {};
  struct sigaction prevAction_ {};
};

class SpoolFixture {
 public:
  // ctx can use dir.path() here because dir is declared before ctx, and members are built in
  // declaration order.
  SpoolFixture() : ctx(dir.path()) {
    for (const char* d : {"spool", "bin", "tmp", "send", "send/data", "send/status", "send/log"})
      ::mkdir(dir.file(d).c_str(), 0755);
    ctx.spool.open(ctx.paths.spoolDir, ::geteuid());
    ctx.config.retries = 3;
    ctx.clock = &clock;
    ctx.launcher = &launcher;
    ctx.inspector = &inspector;
    // The 2000 ms dispatch pause only adds to the fake clock's slept and takes no real time.
    ctx.dispatchPauseMs = 2000;
    ctx.callerUid = 0;
  }
  ~SpoolFixture() { closeStreams(); }

  /// Runs one command as vlspool would after taking the lock.
  int run(std::vector<std::string> words, uid_t caller = 0) {
    // Streams from the previous run are closed and freed first, so out() and err() show only this
    // run's text.
    closeStreams();
    out_ = open_memstream(&outBuf_, &outLen_);
    err_ = open_memstream(&errBuf_, &errLen_);
    ctx.out = out_;
    ctx.err = err_;
    ctx.callerUid = caller;
    words.insert(words.begin(), "vlspool");
    std::vector<char*> argv;
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    int argc = static_cast<int>(words.size());
    int cmd = findCommand(argv[1]);
    // If the command lacks words, the usage text goes to err and its result is returned without
    // running anything.
    if (!hasEnoughWords(cmd, argc)) return spoolUsage(err_);
    return guarded ? runGuarded(ctx, cmd, argc, argv.data()) : runSpoolCommand(ctx, cmd, argc, argv.data());
  }
  std::string out() {
    // open_memstream updates the buffer pointer and length only on fflush or fclose, so recent
    // writes would be missing without the flush.
    std::fflush(out_);
    return std::string(outBuf_, outLen_);
  }
  std::string err() {
    std::fflush(err_);
    return std::string(errBuf_, errLen_);
  }

  void setQueue(const std::string& text) { dir.write("spool/queue", text); }
  std::string queue() const { return readWholeFile(dir.file("spool/queue")); }
  bool exists(const std::string& rel) const { return ::access(dir.file(rel).c_str(), F_OK) == 0; }
  std::string home() const { return dir.path(); }

  bool guarded = false;  // run as vlspool does, out of memory answered
  TestDir dir;
  SpoolContext ctx;
  FakeClock clock;
  RecordingLauncher launcher;
  FakeInspector inspector;

 private:
  // The buffers are freed after fclose, since open_memstream leaves them for the caller to free.
  void closeStreams() {
    if (out_) std::fclose(out_);
    if (err_) std::fclose(err_);
    std::free(outBuf_);
    std::free(errBuf_);
    out_ = err_ = nullptr;
    outBuf_ = errBuf_ = nullptr;
  }
  std::FILE* out_ = nullptr;
  std::FILE* err_ = nullptr;
  char* outBuf_ = nullptr;
  char* errBuf_ = nullptr;
  std::size_t outLen_ = 0, errLen_ = 0;
};

/// A queue line as the spooler writes it.
inline std::string qline(int status, int prio, int tries, int max, int uid, long changed, const std::string& job,
                         const std::string& from = "From", const std::string& to = "To") {
  char buf[512];
  // %02d only pads to two digits, as the spooler does: qline(1, 5, 0, 3, 0, 100, "j") gives
  // "01\t05\t00\t03\t00\t100\tFrom\tTo\tj\n".
  std::snprintf(buf, sizeof buf, "%02d\t%02d\t%02d\t%02d\t%02d\t%ld\t%s\t%s\t%s\n", status, prio, tries, max, uid,
                changed, from.c_str(), to.c_str(), job.c_str());
  return buf;
}
