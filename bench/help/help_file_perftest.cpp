// Opening help files of 200 to 2,000 topics with five keywords and two
// names per topic (10,000 keywords at 2,000 topics), and looking up names:
// time, and heap held by an open file. Opening files made to be costly (an
// index listed many times, long keyword lists): time and the growth of the
// peak resident size.

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "bench/help/peak_memory.h"
#include "help/help_file.h"
#include "tests/support/help/vlh_writer.h"

namespace {

// Writes `data` to /tmp/vl_help_perftest_<name>.vlh; its path.
std::string writeFile(const std::string& name, const std::string& data) {
  std::string path = "/tmp/vl_help_perftest_" + name + ".vlh";
  std::FILE* f = std::fopen(path.c_str(), "wb");
  std::fwrite(data.data(), 1, data.size(), f);
  std::fclose(f);
  return path;
}

std::string makeFile(int topics) {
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
  return writeFile(std::to_string(topics), w.build());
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
  std::string path;
  {
    VlhWriter w;
    std::vector<VlhParagraph> paragraphs(10000);
    for (auto& p : paragraphs) {
      p.text = "Text of a long topic, with ten links in each paragraph.";
      for (std::uint32_t t = 0; t < 10; ++t) p.tags.push_back({t * 5, t * 5 + 3, 1, t});
    }
    w.addTopic(1, "Big", paragraphs);
    path = writeFile("big", w.build());
  }
  HelpFile hf(path);
  for (auto _ : state) {
    auto topic = hf.LoadTopic(1);
    if (!topic || topic->ParagraphCount() != 10000) state.SkipWithError("not read");
  }
}

// Opens `path` in every iteration; reports the growth of the peak resident
// size during the opening.
void openAndMeasure(benchmark::State& state, const std::string& path, int keywords, int names) {
  long grown = 0;
  for (auto _ : state) {
    resetPeak();
    long before = statusKib("VmRSS");
    HelpFile hf(path);
    grown = std::max(grown, statusKib("VmHWM") - before);
    if (!hf.IsGood() || hf.KeywordCount() != keywords || (names >= 0 && hf.NameCount() != names))
      state.SkipWithError("not read as expected");
  }
  state.counters["peak_growth_kib"] = static_cast<double>(grown);
}

// One name index of 10,000 names that the directory lists again and again
// (1,000 times: a file of 181 KB).
void BM_OpenNameIndexListedManyTimes(benchmark::State& state) {
  VlhWriter w;
  VlhWriter::Entries names;
  for (int i = 0; i < 10000; ++i) names.push_back({"t" + std::to_string(i) + ".htm", static_cast<std::uint32_t>(i)});
  w.addNames(1, names);
  for (int i = 1; i < state.range(0); ++i) w.addRawEntry(1, 16, kEntryNameIndex);
  std::string data = w.build();
  state.counters["file_kib"] = static_cast<double>(data.size()) / 1024.0;
  openAndMeasure(state, writeFile("listed", data), 0, -1);
}

// One keyword list of 300,000 and of 1,000,000 entries.
void BM_OpenLongKeywordList(benchmark::State& state) {
  VlhWriter w;
  VlhWriter::Entries keywords;
  for (int i = 0; i < state.range(0); ++i) keywords.push_back({"keyword " + std::to_string(i), 1});
  w.addKeywords(1, keywords);
  openAndMeasure(state, writeFile("keywords", w.build()), static_cast<int>(state.range(0)), 0);
  state.SetComplexityN(state.range(0));
}

}  // namespace

BENCHMARK(BM_OpenNameIndexListedManyTimes)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenLongKeywordList)->Arg(100000)->Arg(300000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadBigTopic)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenHelpFile)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindTopicByName);
BENCHMARK(BM_LoadTopic)->Unit(benchmark::kMicrosecond);
