// Run by hand: <build>/bench/modem/modem_perftest
// The answer wait of the hand-over is 30 s as in production; set
// VL_BENCH_ANSWER_WAIT to a number of seconds for a shorter run.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "send/handover.h"
#include "send/job_files.h"
#include "send/port.h"
#include "send/reply_class.h"
#include "send/sender_context.h"
#include "tests/support/modem/pty_pair.h"
#include "tests/support/modem/rx_daemon_double.h"
#include "tests/support/test_dir.h"

namespace {

double cpuSeconds() {
  struct rusage ru {};
  ::getrusage(RUSAGE_SELF, &ru);
  return static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
         static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
}

// Worst case: a full buffer with no known text, so every row is searched
// at every position.
void BM_ClassifyFullBuffer(benchmark::State& state) {
  char buf[kPortIOBufferSize];
  std::memset(buf, 'A', sizeof buf);
  for (auto _ : state) benchmark::DoNotOptimize(classifyReply(buf, sizeof buf, 0));
}
BENCHMARK(BM_ClassifyFullBuffer);

// From the last byte of a reply to the return of the reader the sender
// calls: readReply (arg 0) for whole replies, readReplyLine (arg 1) for the
// reports of a call.
void BM_ReplyLatency(benchmark::State& state) {
  PtyPair pty;
  SenderContext ctx;
  ctx.settings.handshake = 1;
  ctx.settings.dataRate = 13;
  ctx.iPortIO = ::open(pty.slave.c_str(), O_RDWR | O_NONBLOCK | O_NOCTTY);
  setMdmData(ctx, -1);
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    pty.send("\r\nOK\r\n");
    int r = state.range(0) == 0 ? readReply(ctx, 20, 6) : readReplyLine(ctx, 20, kPortIOBufferSize - 1);
    auto t1 = std::chrono::steady_clock::now();
    if (r != 0) state.SkipWithError("reply not complete");
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
  }
  CloseComPort(ctx);
}
BENCHMARK(BM_ReplyLatency)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// CPU spent while the modem stays silent for the whole first-byte time-out,
// and while the line is hung up.
void BM_SilentPortWaitCpu(benchmark::State& state) {
  for (auto _ : state) {
    PtyPair pty;
    SenderContext ctx;
    ctx.settings.handshake = 1;
    ctx.settings.dataRate = 13;
    ctx.iPortIO = ::open(pty.slave.c_str(), O_RDWR | O_NONBLOCK | O_NOCTTY);
    setMdmData(ctx, -1);
    if (state.range(0) == 1) pty.closeMaster();
    double c0 = cpuSeconds();
    readReply(ctx, 5, 6);
    state.counters["cpu_s"] = cpuSeconds() - c0;
    CloseComPort(ctx);
  }
}
BENCHMARK(BM_SilentPortWaitCpu)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond);

// CPU spent by checkSystemStatus while an idle daemon never answers the grab.
void BM_GrabAnswerWaitCpu(benchmark::State& state) {
  const char* env = std::getenv("VL_BENCH_ANSWER_WAIT");
  int wait = env != nullptr ? std::atoi(env) : 30;
  for (auto _ : state) {
    TestDir dir;
    ::mkdir(dir.file("home").c_str(), 0755);
    ::mkdir(dir.file("home/tmp").c_str(), 0755);
    ::mkdir(dir.file("lock").c_str(), 0755);
    int ready[2];
    if (::pipe(ready) != 0) return;
    pid_t daemon = ::fork();
    if (daemon == 0) {
      ::close(ready[0]);
      RxDaemonOptions o;
      o.home = dir.file("home");
      o.lockDir = dir.file("lock");
      o.device = "ttyB";
      o.onGrab = RxDaemonOptions::OnGrab::Silent;
      o.readyFd = ready[1];
      ::_exit(runRxDaemon(o));
    }
    ::close(ready[1]);
    char buf[8];
    if (::read(ready[0], buf, 6) != 6) state.SkipWithError("daemon not ready");
    ::close(ready[0]);
    SenderContext ctx;
    ctx.pid = ::getpid();
    ctx.home = dir.file("home");
    ctx.locksPath = ctx.home + "/tmp/locks";
    ctx.pipePath = ctx.home + "/_vlpipe";
    ctx.pipeFd = openDaemonPipe(ctx.pipePath, nullptr);
    ctx.settings.deviceName = "ttyB";
    ctx.handover.lockDir = dir.file("lock");
    ctx.handover.answerWaitSecs = wait;
    auto t0 = std::chrono::steady_clock::now();
    double c0 = cpuSeconds();
    int got = checkSystemStatus(ctx);
    double cpu = cpuSeconds() - c0;
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (got != 0 || ctx.iFinalError != 164) state.SkipWithError("expected 164");
    state.counters["wall_s"] = wall;
    state.counters["cpu_s"] = cpu;
    state.counters["cpu_percent"] = 100.0 * cpu / wall;
    ::kill(daemon, SIGTERM);
    ::waitpid(daemon, nullptr, 0);
    for (int fd : {ctx.pipeFd, ctx.locksFd})
      if (fd >= 0) ::close(fd);
  }
}
BENCHMARK(BM_GrabAnswerWaitCpu)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
