// Whole-program throughput of the page tools on a large plain text, with
// GNU enscript converting the same file as the yardstick. Each run writes
// its PostScript to /dev/null.
#include <benchmark/benchmark.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

namespace {

// 20u << 20 is 20,971,520 bytes; the generator stops only after the line that crosses it, so the
// file ends slightly larger.
constexpr std::size_t kTextBytes = 20u << 20;

// A text of typical lines: words, some tabs, some parentheses, now and then
// a line longer than 80 characters.
const std::string& textFile() {
  // The static lambda builds the text once, on the first call, and all four benchmarks read that
  // same file.
  static std::string path = [] {
    char dir[] = "/tmp/vlbenchXXXXXX";
    std::string p = std::string(mkdtemp(dir)) + "/text.txt";
    std::FILE* f = std::fopen(p.c_str(), "w");
    // The fixed seed gives the same text on every run, so results compare across runs.
    std::mt19937 rng(42);
    const char* words[] = {"fax", "page", "(note)", "modem", "transmission", "\tcolumn", "queue", "a", "cover", "the"};
    std::size_t written = 0, line = 0;
    while (written < kTextBytes) {
      // One line in ten aims at 120 characters; the rest aim at 20 to 74 (20 + 0..54). A line ends
      // at the first word that reaches its target, so it can overshoot by one word, at most 13
      // characters for "transmission ".
      std::size_t target = (rng() % 10 == 0) ? 120 : 20 + rng() % 55;
      while (line < target) {
        const char* w = words[rng() % 10];
        line += static_cast<std::size_t>(std::fprintf(f, "%s ", w));
      }
      std::fputc('\n', f);
      // The 1 is the newline, which the inner loop does not count.
      written += line + 1;
      line = 0;
    }
    std::fclose(f);
    // cleanup is static because the atexit handler must be a lambda with no captures, and such a
    // lambda can still read a static.
    static std::string cleanup = "rm -rf " + std::string(dir);
    std::atexit([] { std::system(cleanup.c_str()); });
    return p;
  }();
  return path;
}

void runTool(benchmark::State& state, const std::string& cmd) {
  const std::string& file = textFile();
  struct stat st {};
  stat(file.c_str(), &st);
  for (auto _ : state) {
    // A non-zero status from the shell or the tool ends the benchmark at its first failure.
    if (std::system(cmd.c_str()) != 0) {
      state.SkipWithError(("failed: " + cmd).c_str());
      return;
    }
  }
  // Throughput is the iteration count times the file's size.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * st.st_size);
}

void BM_Txt2ps(benchmark::State& state) {
  runTool(state, std::string(VL_PROGRAM_DIR) + "/txt2ps " + textFile() + " > /dev/null");
}

void BM_Txt2psWrap(benchmark::State& state) {
  runTool(state, std::string(VL_PROGRAM_DIR) + "/txt2ps -w " + textFile() + " > /dev/null");
}

void BM_Psescape(benchmark::State& state) {
  runTool(state, std::string(VL_PROGRAM_DIR) + "/psescape < " + textFile() + " > /dev/null");
}

void BM_Enscript(benchmark::State& state) {
  // command -v exits non-zero when the shell cannot find enscript.
  if (std::system("command -v enscript > /dev/null") != 0) {
    state.SkipWithError("enscript is not installed");
    return;
  }
  runTool(state, "enscript -q -B -p /dev/null " + textFile());
}

// Each iteration pushes about 20 MB through a whole process, so three iterations are fixed.
BENCHMARK(BM_Txt2ps)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_Txt2psWrap)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_Psescape)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_Enscript)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
