// Opening help files of 200 to 2,000 topics with five keywords and two
// names per topic (10,000 keywords at 2,000 topics), and looking up names:
// time, and heap held by an open file.

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdio>
#include <string>

#include "help/help_file.h"
#include "tests/support/help/vlh_writer.h"

namespace {

std::string makeFile(int topics) {
  std::string path = "/tmp/vl_help_perftest_" + std::to_string(topics) + ".vlh";
  VlhWriter w;
  VlhWriter::Entries keywords, names;
  for (int t = 1; t <= topics; ++t) {
    std::vector<VlhParagraph> paragraphs(20);
    for (auto& p : paragraphs) {
      p.text = "A paragraph of help text that explains one thing about sending faxes.";
      p.tags = {{2, 10, 1, static_cast<std::uint32_t>(t)}, {12, 20, 8, 0}};
    }
    w.addTopic(static_cast<std::uint32_t>(t), "Topic " + std::to_string(t), paragraphs);
    for (int k = 0; k < 5; ++k) keywords.push_back({"keyword " + std::to_string(t * 5 + k), static_cast<std::uint32_t>(t)});
    names.push_back({"topic" + std::to_string(t) + ".htm", static_cast<std::uint32_t>(t)});
    names.push_back({"topic" + std::to_string(t) + ".htm#part", static_cast<std::uint32_t>(t)});
  }
  w.addKeywords(1000000, keywords);
  w.addNames(1000001, names);
  std::string data = w.build();
  std::FILE* f = std::fopen(path.c_str(), "wb");
  std::fwrite(data.data(), 1, data.size(), f);
  std::fclose(f);
  return path;
}

void BM_OpenHelpFile(benchmark::State& state) {
  std::string path = makeFile(static_cast<int>(state.range(0)));
  std::size_t heap = 0;
  for (auto _ : state) {
    std::size_t before = mallinfo2().uordblks;
    HelpFile hf(path);
    heap = mallinfo2().uordblks - before;
    if (!hf.IsGood() || hf.KeywordCount() != 5 * state.range(0)) state.SkipWithError("not read");
  }
  state.counters["heap_kib"] = static_cast<double>(heap) / 1024.0;
}

void BM_FindTopicByName(benchmark::State& state) {
  std::string path = makeFile(2000);
  HelpFile hf(path);
  int n = 0;
  for (auto _ : state) {
    n = n % 2000 + 1;
    benchmark::DoNotOptimize(hf.FindTopicByName("Topic" + std::to_string(n) + "#part"));
  }
}

void BM_LoadTopic(benchmark::State& state) {
  std::string path = makeFile(2000);
  HelpFile hf(path);
  int n = 0;
  for (auto _ : state) {
    n = n % 2000 + 1;
    benchmark::DoNotOptimize(hf.LoadTopic(n));
  }
}

}  // namespace

BENCHMARK(BM_OpenHelpFile)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindTopicByName);
BENCHMARK(BM_LoadTopic)->Unit(benchmark::kMicrosecond);
