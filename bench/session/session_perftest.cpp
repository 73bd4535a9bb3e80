// Throughput and memory of one transmission: TransmitFax sends a document
// through a pty to the simulated class 2 modem, which answers at once.
// Reported per run:
//   pages_per_s        pages pushed through the pty per second of wall time
//   cpu_us_per_page    the sender's CPU time per page
//   cpu_to_line_pct    that CPU time as a share of the time the same page
//                      takes on a 14,400 bit/s line
//   rss_growth_kb      how much the sender's peak resident size grew while
//                      it sent (flat from 50 to 500 pages when pages stream)
// The sender runs in a child process of its own, so neither its CPU time
// nor its memory is mixed with the simulated modem's.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include "bench/help/peak_memory.h"
#include "send/page_send.h"
#include "tests/support/session/call_fixture.h"

namespace {

constexpr std::size_t kPageBytes = 40000;  // a dense A4 page in one-dimensional coding

double cpuSeconds() {
  struct rusage ru {};
  ::getrusage(RUSAGE_SELF, &ru);
  return static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
         static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
}

// The document is written page by page, so that making it does not raise
// the peak size the benchmark reports.
void writeDocument(const std::string& path, int pages) {
  std::ofstream out(path, std::ios::binary);
  std::string data(kPageBytes, 0x55);
  for (std::size_t i = 0; i < data.size(); i += 97) data[i] = 0x10;  // about 1 % escape bytes
  for (int p = 1; p <= pages; ++p) {
    std::string hdr = faxFileOf({{"", p}}, pages).substr(0, kFaxHdrSize);
    tFaxHdr h;
    std::copy(hdr.begin(), hdr.end(), h.raw.begin());
    h.set_data_len(kPageBytes);
    out.write(reinterpret_cast<const char*>(h.raw.data()), kFaxHdrSize);
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
  }
}

void BM_TransmitDocument(benchmark::State& state) {
  const int pages = static_cast<int>(state.range(0));
  double cpu = 0, growth = 0;
  std::size_t sent = 0;
  for (auto _ : state) {
    state.PauseTiming();
    CallFixture f;
    f.dialogue->countOnly();
    writeDocument(f.ctx.settings.sendFile, pages);
    f.ctx.settings.answerWait = 20;
    f.connect();
    int fds[2];
    if (::pipe(fds) != 0) state.SkipWithError("no pipe");
    state.ResumeTiming();
    pid_t pid = ::fork();
    if (pid == 0) {
      ::close(fds[0]);
      long rssBefore = statusKib("VmHWM");
      double before = cpuSeconds();
      double report[3];
      report[0] = TransmitFax(f.ctx);
      report[1] = cpuSeconds() - before;
      report[2] = static_cast<double>(statusKib("VmHWM") - rssBefore);
      ssize_t w = ::write(fds[1], report, sizeof report);
      ::_exit(w == sizeof report ? 0 : 1);
    }
    ::close(fds[1]);
    double report[3] = {0, 0, 0};
    ssize_t got = ::read(fds[0], report, sizeof report);
    ::close(fds[0]);
    ::waitpid(pid, nullptr, 0);
    state.PauseTiming();
    cpu += report[1];
    growth = std::max(growth, report[2]);
    if (got != sizeof report || report[0] != 1 || f.dialogue->pageCount() != static_cast<std::size_t>(pages))
      state.SkipWithError("the document did not arrive whole");
    sent += static_cast<std::size_t>(pages);
    state.ResumeTiming();
  }
  const double lineSecondsPerPage = kPageBytes * 8.0 / 14400.0;
  state.counters["pages_per_s"] = benchmark::Counter(static_cast<double>(sent), benchmark::Counter::kIsRate);
  state.counters["cpu_us_per_page"] = cpu / static_cast<double>(sent) * 1e6;
  state.counters["cpu_to_line_pct"] = cpu / static_cast<double>(sent) / lineSecondsPerPage * 100.0;
  state.counters["rss_growth_kb"] = growth;
}
BENCHMARK(BM_TransmitDocument)->Arg(50)->Arg(500)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
