// Costs of the sender's logging and option handling. At debug levels of 10
// and more the sender writes one flushed message per received modem byte, so
// a filtered-out message must cost next to nothing and an enabled one little.
//   <build>/bench/sender/sender_log_perftest
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "send/debug_log.h"
#include "send/option_scan.h"
#include "send/sender_context.h"
#include "send/sender_options.h"
#include "send/status_entries.h"

namespace {

// The context's level of 5 is below the message's level of 10, so this measures the filtered path.
void BM_DebugLogFilteredOut(benchmark::State& state) {
  SenderContext ctx;
  ctx.iDebugLevel = 5;
  // /dev/null as the log means any write that does happen costs no disk.
  ctx.fileErrorLog = ::open("/dev/null", O_WRONLY);
  for (auto _ : state) writeDebugLogf(ctx, 10, "%s READ %d bytes [%s]", "\ngetPortInput: ", 42, "OK\r\n");
  ::close(ctx.fileErrorLog);
}
BENCHMARK(BM_DebugLogFilteredOut);

// The message comes to 103 bytes: 15 of prefix, 7 of " READ [", the 80-byte payload and the
// closing bracket.
void BM_DebugLogEnabled100Bytes(benchmark::State& state) {
  // A real file, unlike /dev/null, makes each flushed write go through a file system.
  char path[] = "/tmp/vlbenchlogXXXXXX";
  int fd = ::mkstemp(path);
  SenderContext ctx;
  ctx.iDebugLevel = 13;
  ctx.fileErrorLog = fd;
  const std::string payload(80, 'x');
  for (auto _ : state) writeDebugLogf(ctx, 10, "%s READ [%s]", "\ngetPortInput: ", payload.c_str());
  ::close(fd);
  ::unlink(path);
}
BENCHMARK(BM_DebugLogEnabled100Bytes);

void BM_FormatStatusEntry(benchmark::State& state) {
  // UTC makes any local-time conversion of t give the same text on every host.
  setenv("TZ", "UTC", 1);
  std::time_t t = 1700000000;
  for (auto _ : state) benchmark::DoNotOptimize(formatStatusEntry("SENDING P:001 of 003 Page(s)", 1, t, t - 83));
}
BENCHMARK(BM_FormatStatusEntry);

void BM_OptionPasses(benchmark::State& state) {
  const std::vector<std::string> args{"sendurant", "-x",  "job1", "-t", "5550100:5550101", "-d", "ttyS0",
                                      "-I",        "9600", "-F",  "EXTB", "-r", "3",           "-W", "60",
                                      "-i",        "+1 555 0100", "-D", "5"};
  // A fresh context each iteration makes every pass start from the same defaults.
  for (auto _ : state) {
    SenderContext ctx;
    ctx.home = "/var/spool/vostrel";
    OptionScan scan = scanOptions(args);
    applyPassOne(ctx, scan.tokens);
    applyPassTwo(ctx, scan.tokens);
    // DoNotOptimize keeps the result of the refusal check from being dropped.
    benchmark::DoNotOptimize(findRefusedArgument(scan.tokens, ctx.home));
    applyPassFour(ctx, scan.tokens);
    applyPassFive(ctx, scan.tokens);
    applyClamps(ctx.settings);
    benchmark::DoNotOptimize(ctx.settings.numbers.size());
  }
}
BENCHMARK(BM_OptionPasses);

}  // namespace

BENCHMARK_MAIN();
