// One poll of the status file with 1 MB and 10 MB appended since the last
// tick, feeding the character-cell grid as the monitor's pane does (the
// pane repaints once per poll, whatever the number of lines); and the
// resident memory over a long run of ticks, which must not grow.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "monitor/status_poller.h"
#include "winframe/char_cell_buffer.h"

namespace {

std::string scratchFile() {
  char tmpl[] = "/tmp/vlbenchXXXXXX";
  int fd = mkstemp(tmpl);
  close(fd);
  return tmpl;
}

void appendLines(int fd, size_t bytes, long stamp) {
  std::string block;
  while (block.size() < bytes) block += "STATUS: Page 3 of 9 sent, 14400 bps @ 10:00:00\n";
  block.resize(bytes - bytes % 48);  // whole lines only
  if (write(fd, block.data(), block.size()) != static_cast<ssize_t>(block.size())) std::abort();
  timespec t[2] = {{stamp, 0}, {stamp, 0}};
  futimens(fd, t);
}

long residentKb() {
  long pages = 0, resident = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

void BM_PollAppended(benchmark::State& state) {
  size_t bytes = static_cast<size_t>(state.range(0));
  std::string path = scratchFile();
  long lines = 0;
  for (auto _ : state) {
    state.PauseTiming();
    int fd = open(path.c_str(), O_WRONLY | O_TRUNC | O_APPEND);
    FILE* f = std::fopen(path.c_str(), "r");
    StatusPoller poller(f);
    CharCellBuffer cells(25, 80);
    poller.poll([](const char*) {});
    appendLines(fd, bytes, 1000);
    state.ResumeTiming();
    lines += poller.poll([&](const char* piece) { cells.writeString(piece); });
    benchmark::DoNotOptimize(cells.changeCount());
    state.PauseTiming();
    std::fclose(f);
    close(fd);
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
  state.counters["lines_per_poll"] = static_cast<double>(lines) / static_cast<double>(state.iterations());
  unlink(path.c_str());
}
BENCHMARK(BM_PollAppended)->Arg(1 << 20)->Arg(10 << 20)->Unit(benchmark::kMillisecond);

void BM_LongRunMemory(benchmark::State& state) {
  std::string path = scratchFile();
  int fd = open(path.c_str(), O_WRONLY | O_APPEND);
  FILE* f = std::fopen(path.c_str(), "r");
  StatusPoller poller(f);
  CharCellBuffer cells(25, 80);
  auto show = [&](const char* piece) { cells.writeString(piece); };
  poller.poll(show);
  long stamp = 1000;
  // Warm up, then measure how far the resident size moves over the run.
  for (int i = 0; i < 1000; ++i) {
    appendLines(fd, 480, ++stamp);
    poller.poll(show);
  }
  long before = residentKb();
  long ticks = 0;
  for (auto _ : state) {
    appendLines(fd, 480, ++stamp);
    poller.poll(show);
    ++ticks;
  }
  state.counters["ticks"] = static_cast<double>(ticks);
  state.counters["rss_growth_kb"] = static_cast<double>(residentKb() - before);
  std::fclose(f);
  close(fd);
  unlink(path.c_str());
}
BENCHMARK(BM_LongRunMemory)->Iterations(100000);

}  // namespace

BENCHMARK_MAIN();
