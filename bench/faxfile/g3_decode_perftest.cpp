// Speed of the fax file tools beside standard tools doing comparable work:
// the decoder alone on a text page and a noise page; pclprint on a
// 200-page document beside g3topbm decoding the same rows; bitswap on a
// 100 MB document beside cp; faxappend beside cat. Each program run reports
// its peak memory (maxrss_kb), which must stay flat whatever the size.
//
//   faxfile_perftest [--benchmark_filter=...]

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "common/fax_header.h"
#include "faxfile/mh_decoder.h"

namespace {

const std::string kBin = VL_PROGRAM_DIR;

std::string scratch() {
  static std::string dir = [] {
    char tmpl[] = "/tmp/vlbenchXXXXXX";
    return std::string(::mkdtemp(tmpl));
  }();
  return dir;
}

std::string readFile(const std::string& path) {
  std::string s;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    char buf[65536];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
    std::fclose(f);
  }
  return s;
}

void writeFile(const std::string& path, const std::string& data) {
  FILE* f = std::fopen(path.c_str(), "wb");
  std::fwrite(data.data(), 1, data.size(), f);
  std::fclose(f);
}

int sh(const std::string& cmd) { return std::system(cmd.c_str()); }

// A page of text: 60 lines rendered by pbmtext, padded to the fax width.
// Returns the LSB-first page data and leaves the bitmap in <scratch>/text.pbm.
const std::string& textPage() {
  static std::string data = [] {
    std::string txt = scratch() + "/text.txt", pbm = scratch() + "/text.pbm";
    std::string lines;
    for (int i = 0; i < 60; ++i)
      lines += "Line " + std::to_string(i) + ": the quick brown fox jumps over the lazy dog 0123456789\n";
    writeFile(txt, lines);
    sh("pbmtext < " + txt + " | pnmpad -white -width 1728 -halign 0 > " + pbm);
    sh("pbmtog3 -reversebits " + pbm + " > " + scratch() + "/text.g3");
    return readFile(scratch() + "/text.g3");
  }();
  return data;
}

const std::string& noisePage() {
  static std::string data = [] {
    std::string pbm = scratch() + "/noise.pbm";
    std::string bits = "P4\n1728 1100\n";
    std::mt19937 rng(1);
    for (int i = 0; i < 1728 / 8 * 1100; ++i) bits += static_cast<char>(rng());
    writeFile(pbm, bits);
    sh("pbmtog3 -reversebits " + pbm + " > " + scratch() + "/noise.g3");
    return readFile(scratch() + "/noise.g3");
  }();
  return data;
}

void decodeAll(MhDecoder& d, const std::string& data, benchmark::State& state) {
  MemorySource src(reinterpret_cast<const std::uint8_t*>(data.data()), data.size());
  d.startPage(&src, static_cast<std::uint32_t>(data.size()));
  long runs = 0;
  for (;;) {
    runResult r = d.whiteRun();
    if (r.kind == runResult::kEndOfPage) break;
    if (r.kind == runResult::kEndOfRow) continue;
    ++runs;
    r = d.blackRun();
    if (r.kind == runResult::kEndOfPage) break;
    ++runs;
  }
  benchmark::DoNotOptimize(runs);
  state.counters["runs"] = static_cast<double>(runs);
}

void BM_DecodeTextPage(benchmark::State& state) {
  auto d = std::make_unique<MhDecoder>();
  const std::string& data = textPage();
  for (auto _ : state) decodeAll(*d, data, state);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
}
BENCHMARK(BM_DecodeTextPage)->Unit(benchmark::kMillisecond);

void BM_DecodeNoisePage(benchmark::State& state) {
  auto d = std::make_unique<MhDecoder>();
  const std::string& data = noisePage();
  for (auto _ : state) decodeAll(*d, data, state);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
}
BENCHMARK(BM_DecodeNoisePage)->Unit(benchmark::kMillisecond);

// Runs a shell command line and returns its peak memory in KiB, as GNU
// time measures it: a child forked from this process would count the
// pages it shares with us.
long runMeasured(const std::string& cmd) {
  std::string rss = scratch() + "/rss";
  if (sh("/usr/bin/time -f %M -o " + rss + " sh -c 'exec " + cmd + "'") != 0)
    std::fprintf(stderr, "failed: %s\n", cmd.c_str());
  return std::atol(readFile(rss).c_str());
}

std::string faxDoc(const std::string& name, const std::string& pageData, int pages) {
  std::string path = scratch() + "/" + name;
  if (!readFile(path).empty()) return path;
  std::string out;
  for (int i = 0; i < pages; ++i) {
    tFaxHdr h;
    h.set_signature();
    h.set_num_pages(static_cast<std::int16_t>(pages));
    h.set_page_num(static_cast<std::int16_t>(i + 1));
    h.set_resolution(1);
    h.set_data_len(static_cast<std::uint32_t>(pageData.size()));
    out.append(reinterpret_cast<const char*>(h.raw.data()), kFaxHdrSize);
    out += pageData;
  }
  writeFile(path, out);
  return path;
}

void BM_PclPrint200Pages(benchmark::State& state) {
  std::string doc = faxDoc("doc200.fax", textPage(), 200);
  long rss = 0;
  for (auto _ : state) rss = runMeasured(kBin + "/pclprint " + doc + " > /dev/null");
  state.counters["pages_per_s"] = benchmark::Counter(200.0 * state.iterations(), benchmark::Counter::kIsRate);
  state.counters["maxrss_kb"] = static_cast<double>(rss);
}
BENCHMARK(BM_PclPrint200Pages)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The same 200 pages' rows as one tall bitmap, decoded by netpbm in one run.
void BM_G3topbm200Pages(benchmark::State& state) {
  std::string g3 = scratch() + "/tall.g3";
  if (readFile(g3).empty()) {
    textPage();
    std::string list;
    for (int i = 0; i < 200; ++i) list += " " + scratch() + "/text.pbm";
    sh("pnmcat -tb" + list + " | pbmtog3 -reversebits > " + g3);
  }
  long rss = 0;
  for (auto _ : state) rss = runMeasured("g3topbm -reversebits " + g3 + " > /dev/null");
  state.counters["pages_per_s"] = benchmark::Counter(200.0 * state.iterations(), benchmark::Counter::kIsRate);
  state.counters["maxrss_kb"] = static_cast<double>(rss);
}
BENCHMARK(BM_G3topbm200Pages)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// 100 pages of 1 MB of random bytes.
std::string bigDoc() {
  std::string page(1 << 20, '\0');
  std::mt19937 rng(3);
  for (auto& c : page) c = static_cast<char>(rng());
  return faxDoc("big.fax", page, 100);
}

// Times `run` (a shell command line) on the 100 MB document, with `prepare`
// run untimed before each go.
void timeOnBigDoc(benchmark::State& state, const std::string& prepare, const std::string& run) {
  const std::int64_t bytes = 100 * ((1 << 20) + 64);
  long rss = 0;
  for (auto _ : state) {
    state.PauseTiming();
    sh(prepare);
    state.ResumeTiming();
    rss = runMeasured(run);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * bytes);
  state.counters["maxrss_kb"] = static_cast<double>(rss);
}

// bitswap and faxappend sync their result before it replaces or extends
// the document, so the copies are timed with and without the same sync.
void BM_Bitswap100MB(benchmark::State& state) {
  std::string doc = bigDoc(), work = scratch() + "/work.fax";
  timeOnBigDoc(state, "cp " + doc + " " + work, kBin + "/bitswap " + work);
}
void BM_Cp100MB(benchmark::State& state) {
  std::string doc = bigDoc(), work = scratch() + "/work.fax";
  timeOnBigDoc(state, "rm -f " + work, "cp " + doc + " " + work);
}
void BM_CpSync100MB(benchmark::State& state) {
  std::string doc = bigDoc(), work = scratch() + "/work.fax";
  timeOnBigDoc(state, "rm -f " + work, "cp " + doc + " " + work + " && sync " + work);
}
void BM_FaxAppend100MB(benchmark::State& state) {
  std::string doc = bigDoc(), target = scratch() + "/target.fax", small = faxDoc("small.fax", textPage(), 1);
  timeOnBigDoc(state, "cp " + small + " " + target, kBin + "/faxappend " + doc + " " + target);
}
void BM_Cat100MB(benchmark::State& state) {
  std::string doc = bigDoc(), target = scratch() + "/target.fax", small = faxDoc("small.fax", textPage(), 1);
  timeOnBigDoc(state, "cp " + small + " " + target, "cat " + doc + " >> " + target);
}
void BM_CatSync100MB(benchmark::State& state) {
  std::string doc = bigDoc(), target = scratch() + "/target.fax", small = faxDoc("small.fax", textPage(), 1);
  timeOnBigDoc(state, "cp " + small + " " + target, "cat " + doc + " >> " + target + " && sync " + target);
}
BENCHMARK(BM_Bitswap100MB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_Cp100MB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_CpSync100MB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_FaxAppend100MB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_Cat100MB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_CatSync100MB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  sh("rm -rf " + scratch());
  return 0;
}
