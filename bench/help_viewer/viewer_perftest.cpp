// lumid end to end on an X server: from the start of the process to the
// first painted page for help files of 200 and 2,000 topics, and one jump
// between topics through the help-server protocol, with what the viewer then
// holds in the X server (counted through the X-Resource extension: it must
// not grow with the number of jumps), and the viewer's resident memory over
// OPENFILE rounds between two files. The viewer's debug trace (the debugOn
// resource) tells when a page has been painted.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "tests/support/help_viewer/guide_file.h"
#include "tests/support/help_viewer/help_server_client.h"
#include "tests/support/test_dir.h"
#include "tests/support/x11/x_resources.h"

namespace {

std::string HelpFileOf(int topics) {
  VlhWriter w;
  VlhWriter::Entries names;
  for (int t = 1; t <= topics; ++t) {
    std::vector<VlhParagraph> paras;
    for (int p = 0; p < 20; ++p)
      paras.push_back(VlhParagraph{"Paragraph " + std::to_string(p) + " of topic " + std::to_string(t) +
                                       ", long enough to wrap on a narrow page of the help viewer.",
                                   {}, {}});
    w.addTopic(static_cast<uint32_t>(t), "Topic " + std::to_string(t), paras);
    names.push_back({std::to_string(t), static_cast<uint32_t>(t)});
  }
  w.addNames(static_cast<uint32_t>(topics + 1), names);
  return w.build();
}

int Painted(const std::string& path) {
  std::ifstream in(path);
  int n = 0;
  for (std::string l; std::getline(in, l);)
    if (l == "lumid: painted") ++n;
  return n;
}

bool WaitPainted(const std::string& path, int count) {
  for (int i = 0; i < 20000; ++i) {
    if (Painted(path) >= count) return true;
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
  return false;
}

void Setup(TestDir& dir) {
  setenv("XENVIRONMENT", dir.write("resources", "Lumid*debugOn: true\n").c_str(), 1);
}

void BM_StartToFirstPaint(benchmark::State& state) {
  TestDir dir;
  Setup(dir);
  const std::string file = dir.write("h.vlh", HelpFileOf(static_cast<int>(state.range(0))));
  for (auto _ : state) {
    const std::string err = dir.file("err");
    unlink(err.c_str());
    HelpServerClient client;
    if (!client.start(VL_LUMID, err).received) {
      state.SkipWithError("no start message");
      return;
    }
    client.send({"OPENFILE " + file + " 1"});
    if (!WaitPainted(err, 1)) state.SkipWithError("no paint");
    client.send({"CLOSE"});
    client.process().waitExit(10);
  }
}
BENCHMARK(BM_StartToFirstPaint)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_JumpThroughProtocol(benchmark::State& state) {
  TestDir dir;
  Setup(dir);
  const std::string file = dir.write("h.vlh", HelpFileOf(2000));
  const std::string err = dir.file("err");
  HelpServerClient client;
  if (!client.start(VL_LUMID, err).received) {
    state.SkipWithError("no start message");
    return;
  }
  client.send({"OPENFILE " + file + " 1"});
  WaitPainted(err, 1);
  int painted = Painted(err), topic = 1;
  for (auto _ : state) {
    topic = topic == 1500 ? 700 : 1500;
    client.send({"JUMPTONUMBER " + std::to_string(topic)});
    if (!WaitPainted(err, painted + 1)) state.SkipWithError("no paint");
    painted = Painted(err);
  }
  long total = 0;
  for (const auto& [type, count] : ClientResourceCounts(client.display(), client.viewerWindow())) {
    total += count;
    if (type == "CURSOR" || type == "PIXMAP" || type == "GC") state.counters["x_" + type] = static_cast<double>(count);
  }
  state.counters["x_resources"] = static_cast<double>(total);
  client.send({"CLOSE"});
  client.process().waitExit(10);
}
BENCHMARK(BM_JumpThroughProtocol)->Unit(benchmark::kMillisecond)->UseRealTime();

// Resident kilobytes of a process (VmRSS), 0 when it cannot be read.
long ResidentKb(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  for (std::string l; std::getline(in, l);)
    if (l.rfind("VmRSS:", 0) == 0) return std::atol(l.c_str() + 6);
  return 0;
}

// OPENFILE of one file, then of the other, per iteration; the counters give
// the resident memory after the first 200 rounds and its growth per opened
// file from there on.
void BM_OpenFileRounds(benchmark::State& state) {
  TestDir dir;
  Setup(dir);
  const std::string files[2] = {dir.write("a.vlh", HelpFileOf(20)), dir.write("b.vlh", HelpFileOf(30))};
  const std::string err = dir.file("err");
  HelpServerClient client;
  if (!client.start(VL_LUMID, err).received) {
    state.SkipWithError("no start message");
    return;
  }
  int painted = 0, rounds = 0;
  long startKb = 0;
  auto open = [&](const std::string& file) {
    client.send({"OPENFILE " + file + " 1"});
    if (!WaitPainted(err, painted + 1)) state.SkipWithError("no paint");
    painted = Painted(err);
  };
  for (int i = 0; i < 200; ++i)
    for (const std::string& f : files) open(f);
  startKb = ResidentKb(client.process().pid());
  for (auto _ : state) {
    for (const std::string& f : files) open(f);
    ++rounds;
  }
  const long endKb = ResidentKb(client.process().pid());
  state.counters["rss_kb_after_200"] = static_cast<double>(startKb);
  state.counters["rss_kb_per_file"] = rounds ? static_cast<double>(endKb - startKb) / (2.0 * rounds) : 0;
  client.send({"CLOSE"});
  client.process().waitExit(10);
}
BENCHMARK(BM_OpenFileRounds)->Iterations(2500)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
