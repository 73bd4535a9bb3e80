// Run: <build>/bench/help_pages/help_pages_perftest
// Layout time must grow linearly with the paragraphs of a topic, and one
// paragraph's style runs linearly with its tags.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "help/layout_page.h"
#include "tests/support/helppages/test_page.h"

namespace {

std::vector<TestParagraph> Prose(int paragraphs) {
  std::vector<TestParagraph> page;
  const std::string text =
      "The fax service sends documents through class two modems and keeps a queue of outgoing jobs, "
      "retrying busy lines after the configured wait; see the spooler for the list of states. ";
  for (int i = 0; i < paragraphs; ++i) {
    // Each paragraph is the text twice with three tags, and the tag of type 1 carries the
    // paragraph index as its last value.
    TestParagraph p{text + text, {Tag(3, 4, 7), Tag(1, 40, 52, i), Tag(14, 100, 130)}, {}};
    if (i % 7 == 0) p.attributes = {kWordBulleted, kWordItemStart};
    // This assignment replaces the bulleted attributes, so paragraphs 0, 77 and 154 end up
    // numbered, not bulleted.
    if (i % 11 == 0) p.attributes = {kWordNumbered, kWordItemStart, kWordBlankAfter};
    page.push_back(p);
  }
  return page;
}

void BM_LayoutParagraphs(benchmark::State& state) {
  TestPage page(Prose(static_cast<int>(state.range(0))));
  // With the second argument 1 the page is laid out once before timing, so every timed call lays
  // out a page that already has lines; with 0 the first timed call is the first layout.
  if (state.range(1)) page.layout.LayoutPage(page.display, 600);
  for (auto _ : state) benchmark::DoNotOptimize(page.layout.LayoutPage(page.display, 600));
  // The line count after the last layout of the run.
  state.counters["records"] = page.layout.lineCount();
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_LayoutParagraphs)->ArgsProduct({{1000, 2000, 4000, 10000}, {0, 1}})->Unit(benchmark::kMillisecond)->Complexity();

// A line of narrow letters: the average width overestimates them threefold,
// so the piece grows word by word.
void BM_LayoutNarrowText(benchmark::State& state) {
  std::string text;
  // 2000 words of four narrow letters: 10,000 characters in one paragraph.
  for (int i = 0; i < 2000; ++i) text += "iiii ";
  TestPage page({{text, {}, {}}});
  for (auto _ : state) benchmark::DoNotOptimize(page.layout.LayoutPage(page.display, 600));
  // kAvgIterations divides the figure by the iteration count, giving measure calls per line per
  // layout when measureCalls counts over the whole run.
  state.counters["measures/line"] =
      benchmark::Counter(static_cast<double>(page.display.measureCalls) / page.layout.lineCount(),
                         benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_LayoutNarrowText)->Unit(benchmark::kMillisecond);

// One word of `letters` letters, every other letter bold: as many style
// runs as letters, on a page narrower than the word (it overflows its line)
// and on one wider than it. Layout time must grow linearly with the word.
void BM_LayoutLongWordOfManyRuns(benchmark::State& state) {
  const int letters = static_cast<int>(state.range(0));
  TestParagraph p;
  p.text = std::string(static_cast<std::size_t>(letters), 'w') + " tail";
  // A tag of type 3 on every even letter: 2000 letters give 1000 tags, and the bold and plain
  // letters alternate.
  for (int i = 0; i < letters; i += 2) p.tags.push_back(Tag(3, i, i + 1));
  TestPage page({p});
  // 600 is narrower than the word; 1000000 holds it on one line.
  const int32_t width = static_cast<int32_t>(state.range(1));
  for (auto _ : state) benchmark::DoNotOptimize(page.layout.LayoutPage(page.display, width));
  state.counters["runs"] = page.model.Block(0).runCount;
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_LayoutLongWordOfManyRuns)
    ->ArgsProduct({{2000, 8000, 32000}, {600, 1000000}})
    ->Unit(benchmark::kMillisecond);

std::vector<TestParagraph> Tagged(int tags) {
  TestParagraph p;
  for (int i = 0; i < tags; ++i) {
    p.text += "word ";
    // Word i spans characters 5i to 5i+4 and its tag covers the four letters, not the space: word
    // 1 covers 5 to 9 with type 3, and even words get type 1.
    p.tags.push_back(Tag(i % 2 ? 3 : 1, 5 * i, 5 * i + 4, i));
  }
  return {p};
}

void BM_StyleRunsOfOneParagraph(benchmark::State& state) {
  std::vector<TestParagraph> page = Tagged(static_cast<int>(state.range(0)));
  FakeFontFactory fonts;
  StyleTables tables(&fonts);
  PageModel model(tables);
  for (auto _ : state) {
    // A fresh builder each iteration, while the same model is built again.
    PageBuilder builder;
    builder.Build(model, page);
    benchmark::DoNotOptimize(model.Block(0).runCount);
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_StyleRunsOfOneParagraph)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity();

// The walk from the head of every list for every run, for comparison.
void BM_StyleAtFromTheHead(benchmark::State& state) {
  std::vector<TestParagraph> page = Tagged(static_cast<int>(state.range(0)));
  FakeFontFactory fonts;
  StyleTables tables(&fonts);
  StyleLists lists;
  // The style lists are filled once, outside the timed loop.
  for (const TagValues& t : page[0].tags) AddTagEntries(tables, lists, t);
  for (auto _ : state) {
    int32_t p = 0, runs = 0;
    int32_t length = static_cast<int32_t>(page[0].text.size());
    while (p < length) {
      TextStyle s = StyleAt(tables, lists, p);
      // A next of -1, or one past the text, ends the walk at the text's end; each step counts as
      // one run.
      p = (s.next == -1 || s.next > length) ? length : s.next;
      ++runs;
    }
    benchmark::DoNotOptimize(runs);
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_StyleAtFromTheHead)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity();

void BM_PaintOneScreen(benchmark::State& state) {
  TestPage page(Prose(10000));
  page.layout.LayoutPage(page.display, 600);
  // The top of the middle line, so the 400-pixel clip below covers one screen halfway down the
  // page.
  int32_t y = page.layout.Line(page.layout.lineCount() / 2).rect.top;
  page.display.clip = PageRect{0, y, 600, y + 400};
  for (auto _ : state) {
    // Cleared each iteration so the paint log does not grow across the run.
    page.display.log.clear();
    page.layout.PaintPage(page.display);
  }
}
BENCHMARK(BM_PaintOneScreen)->Unit(benchmark::kMicrosecond);

void BM_HitTestLastRecord(benchmark::State& state) {
  TestPage page(Prose(2000));
  page.layout.LayoutPage(page.display, 600);
  // The last line's rectangle; the hit test lands one pixel inside its top-left corner.
  const PageRect& r = page.layout.Line(page.layout.lineCount() - 1).rect;
  for (auto _ : state) benchmark::DoNotOptimize(page.layout.HitTest(r.left + 1, r.top + 1));
  state.counters["records"] = page.layout.lineCount();
}
BENCHMARK(BM_HitTestLastRecord)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
