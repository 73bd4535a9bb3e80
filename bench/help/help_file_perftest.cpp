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

// One topic of 10,000 paragraphs with ten tags each.
void BM_LoadBigTopic(benchmark::State& state) {
  std::string path = "/tmp/vl_help_perftest_big.vlh";
  {
    VlhWriter w;
    std::vector<VlhParagraph> paragraphs(10000);
    for (auto& p : paragraphs) {
      p.text = "Text of a long topic, with ten links in each paragraph.";
      for (std::uint32_t t = 0; t < 10; ++t) p.tags.push_back({t * 5, t * 5 + 3, 1, t});
    }
    w.addTopic(1, "Big", paragraphs);
    std::string data = w.build();
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(data.data(), 1, data.size(), f);
    std::fclose(f);
  }
  HelpFile hf(path);
  for (auto _ : state) {
    auto topic = hf.LoadTopic(1);
    if (!topic || topic->ParagraphCount() != 10000) state.SkipWithError("not read");
  }
}

}  // namespace

BENCHMARK(BM_LoadBigTopic)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenHelpFile)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindTopicByName);
BENCHMARK(BM_LoadTopic)->Unit(benchmark::kMicrosecond);
