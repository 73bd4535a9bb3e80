// The spooler's commands on a queue of 10,000 jobs, beside the programs that
// bound them from below: sort on the same queue file (the floor for a
// dispatch, which once sorted its candidates with it) and cp of the queue
// file (the floor for a command that writes a new queue).
//
// Run by hand: <build>/bench/spool/spool_perftest. The commands run in
// process (no setuid start-up); the floors are whole processes.

#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "spool/spool_context.h"
#include "spool/spool_entry.h"
#include "spool/spooler.h"

extern char** environ;

namespace {

constexpr int kJobs = 10000;

class NoLauncher : public JobLauncher {
 public:
  bool start(const JobStart&, std::string&) override { return true; }
};

class NoInspector : public ProcessInspector {
 public:
  bool isLiveSender(pid_t, const struct stat&, const SenderRun&) override { return false; }
  int terminateSender(pid_t, const struct stat&, bool& v) override {
    v = false;
    return 0;
  }
};

struct Home {
  Home() {
    char tmpl[] = "/tmp/vlspoolbenchXXXXXX";
    path = mkdtemp(tmpl);
    for (const char* d : {"/spool", "/send", "/send/status", "/tmp"}) mkdir((path + d).c_str(), 0755);
    std::string q;
    for (int i = 0; i < kJobs; ++i) {
      tSpoolEntry e;
      e.status = 1 + i % 3;
      e.priority = i % 50;
      e.trycount = i % 3;
      e.maxtries = 99;
      e.uid = 0;
      e.changed = 1700000000 + i;
      e.from_name = "From name " + std::to_string(i);
      e.to_name = "To name";
      e.job = "job" + std::to_string(i);
      q += formatSpoolEntry(e);
    }
    queueText = q;
    restore();
    FILE* f = std::fopen((path + "/spool/job7").c_str(), "w");
    std::fputs("true", f);
    std::fclose(f);
  }
  ~Home() { std::system(("rm -rf " + path).c_str()); }
  void restore() const {
    FILE* f = std::fopen((path + "/spool/queue").c_str(), "w");
    std::fwrite(queueText.data(), 1, queueText.size(), f);
    std::fclose(f);
  }
  std::string path, queueText;
};

Home& home() {
  static Home h;
  return h;
}

struct Run {
  Run() : ctx(home().path) {
    ctx.spool.open(ctx.paths.spoolDir, geteuid());
    ctx.config.retries = 99;
    ctx.clock = &clock;
    ctx.launcher = &launcher;
    ctx.inspector = &inspector;
    ctx.dispatchPauseMs = 0;
    ctx.out = std::fopen("/dev/null", "w");
    ctx.err = ctx.out;
  }
  ~Run() { std::fclose(ctx.out); }
  int operator()(std::vector<std::string> words) {
    words.insert(words.begin(), "vlspool");
    std::vector<char*> argv;
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    return runSpoolCommand(ctx, findCommand(argv[1]), static_cast<int>(words.size()), argv.data());
  }
  SpoolContext ctx;
  RealClock clock;
  NoLauncher launcher;
  NoInspector inspector;
};

int runProgram(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int st = 0;
  waitpid(pid, &st, 0);
  return st;
}

void BM_List(benchmark::State& state) {
  home().restore();
  Run run;
  for (auto _ : state) benchmark::DoNotOptimize(run({"-list", "x"}));
}
BENCHMARK(BM_List)->Unit(benchmark::kMillisecond);

void BM_Stat(benchmark::State& state) {
  home().restore();
  Run run;
  int i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(run({"-stat", "job5000", (i++ % 2) ? "6" : "2"}));
}
BENCHMARK(BM_Stat)->Unit(benchmark::kMillisecond);

void BM_Add(benchmark::State& state) {
  home().restore();
  Run run;
  for (auto _ : state) {
    benchmark::DoNotOptimize(run({"-add", "true", "1", "t", "f", "added"}));
    state.PauseTiming();
    home().restore();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_Add)->Unit(benchmark::kMillisecond);

void BM_CheckAll(benchmark::State& state) {
  home().restore();
  Run run;
  for (auto _ : state) {
    // Every job is due, so the whole queue is read, filtered and ordered;
    // the best job (job0) is marked, which writes a new queue, and handed to
    // a launcher that starts nothing.
    benchmark::DoNotOptimize(run({"-check", "all"}));
    state.PauseTiming();
    home().restore();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_CheckAll)->Unit(benchmark::kMillisecond);

void BM_SortFloor(benchmark::State& state) {
  home().restore();
  std::string q = home().path + "/spool/queue", out = home().path + "/tmp/splsort";
  for (auto _ : state) benchmark::DoNotOptimize(runProgram({"sort", "-o", out, q}));
}
BENCHMARK(BM_SortFloor)->Unit(benchmark::kMillisecond);

void BM_CopyFloor(benchmark::State& state) {
  home().restore();
  std::string q = home().path + "/spool/queue", out = home().path + "/tmp/copy";
  for (auto _ : state) benchmark::DoNotOptimize(runProgram({"cp", q, out}));
}
BENCHMARK(BM_CopyFloor)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
