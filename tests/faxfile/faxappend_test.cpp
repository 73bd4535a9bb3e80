// faxappend run as a program: every appended page must be byte for byte
// the source's page, with only its number and resolution changed.

#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "faxfile/faxappend.h"
#include "tests/support/faxfile/child_run.h"
#include "tests/support/faxfile/fax_builder.h"
#include "tests/support/faxfile/pcl_reader.h"
#include "tests/support/faxfile/tool_run.h"
#include "tests/support/iofault/iofault.h"

namespace {

const std::string kFaxAppend = std::string(VL_PROGRAM_DIR) + "/faxappend";
const std::string kPclprint = std::string(VL_PROGRAM_DIR) + "/pclprint";
const std::string kBitswap = std::string(VL_PROGRAM_DIR) + "/bitswap";

FaxPagePlan page(const std::string& data, std::int8_t resolution = 1, int pageNum = -1) {
  FaxPagePlan p;
  p.data = data;
  p.resolution = resolution;
  p.pageNum = pageNum;
  p.reservedFill = 0x3C;
  p.flags = 0x12;
  return p;
}

class FaxAppend : public ::testing::Test {
 protected:
  ToolResult append(const std::string& source, const std::string& target, const std::string& prefix = "") {
    return runTool(dir_, kFaxAppend + " " + shellQuote(source) + " " + shellQuote(target), prefix);
  }
  // The pages of `target` as the readers see them: the pages pclprint
  // prints, and the pages of bitswap's rewrite of a copy (0 when bitswap
  // finds none, -1 when either fails otherwise). A missing file has none.
  // The page data must be white lines only, so that pclprint's pages are
  // its form feeds.
  std::pair<int, int> readersPages(const std::string& target) {
    struct stat st;
    if (::stat(target.c_str(), &st) != 0) return {0, 0};
    ToolResult printed = runTool(dir_, kPclprint + " " + shellQuote(target));
    PclDocument pcl = readPcl(printed.out);
    int pclPages = printed.status == 0 && pcl.ok ? static_cast<int>(pcl.pages.size()) : -1;
    std::string copy = dir_.write("readers-copy.fax", readWholeFile(target));
    ToolResult swapped = runTool(dir_, kBitswap + " " + shellQuote(copy));
    int swapPages = -1;
    if (swapped.status == 0) swapPages = static_cast<int>(splitFaxFile(readWholeFile(copy)).size());
    else if (swapped.err.find("No pages in file") != std::string::npos) swapPages = 0;
    return {pclPages, swapPages};
  }
  TestDir dir_;
};

TEST(FaxAppendTargetPath, Forms) {
  struct Case {
    const char* arg;
    const char* path;
  };
  for (const Case& c : {Case{"/a/b", "/a/b"}, Case{"%1%2%/tmp/x/t", "/tmp/x/t"}, Case{"%-1%+20%rel name", "rel"},
                        Case{"%1%2%", "%1%2%"}, Case{"%1%x%/p", "%1%x%/p"}, Case{"%1%2/p", "%1%2/p"},
                        Case{"% 3% 4% /q", "/q"}})
    EXPECT_EQ(faxappendTargetPath(c.arg), c.path) << c.arg;
}

TEST(FaxAppendPlan, TargetJudgement) {
  tFaxHdr source = makeFaxHdr(page("s", 0), 2, 1);
  tFaxHdr cover = makeFaxHdr(page("c", 1), 3, 0);
  tFaxHdr plain = makeFaxHdr(page("p", 1), 2, 1);
  struct Case {
    const char* name;
    bool regular;
    off_t size;
    const tFaxHdr* first;
    bool reachable;
    const char* refusal;  // the message's start, or none
    int existing, offset, resolution;
    const tFaxHdr* kept;
  };
  const Case cases[] = {
      {"new or empty target", true, 0, nullptr, false, nullptr, 0, 0, 0, &source},
      {"target with a cover page", true, 200, &cover, true, nullptr, 3, 2, 1, &cover},
      {"target without a cover page", true, 200, &plain, true, nullptr, 2, 2, 1, &plain},
      {"page cut short", true, 200, &plain, false, "\nfaxappend: %s ends inside a page\n", 2, 2, 1, &plain},
      {"partial header", true, 10, nullptr, false, "\nfaxappend: %s is not a fax data file\n", 0, 0, 0, nullptr},
      {"FIFO or device", false, 0, nullptr, false, "\nfaxappend: %s is not a fax data file\n", 0, 0, 0, nullptr},
  };
  for (const Case& c : cases) {
    AppendPlan plan = planAppend(c.regular, c.size, c.first, c.reachable, source);
    EXPECT_STREQ(plan.refusal, c.refusal) << c.name;
    if (c.refusal != nullptr) continue;
    EXPECT_EQ(plan.existing, c.existing) << c.name;
    EXPECT_EQ(plan.offset, c.offset) << c.name;
    EXPECT_EQ(plan.resolution, c.resolution) << c.name;
    EXPECT_EQ(plan.kept.raw, c.kept->raw) << c.name;
  }
}

TEST_F(FaxAppend, NumbersPagesAfterTheTarget) {
  const std::string s1(300 * 1024, '\x11');  // longer than the first page buffer of old
  struct Case {
    const char* name;
    std::vector<FaxPagePlan> target;
    bool cover;
    std::vector<FaxPagePlan> source;
    std::vector<int> appendedNums;
    std::int8_t appendedRes;
  };
  const Case cases[] = {
      {"cover and two pages", {page("c"), page("p1"), page("p2")}, true, {page("s1", 1), page("s2", 1)}, {3, 4}, 1},
      {"two pages", {page("p1"), page("p2")}, false, {page("a"), page("b"), page("c")}, {3, 4, 5}, 1},
      {"fine target, standard source", {page("p1", 1)}, false, {page("s", 0)}, {2}, 1},
      {"standard target, fine source", {page("p1", 0)}, false, {page(s1, 1)}, {2}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string targetFile = buildFaxFile(c.target, -1, c.cover);
    std::string target = dir_.write("target.fax", targetFile);
    std::string source = dir_.write("source.fax", buildFaxFile(c.source));
    ToolResult r = append(source, target);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    auto pages = splitFaxFile(readWholeFile(target));
    auto old = splitFaxFile(targetFile);
    auto src = splitFaxFile(readWholeFile(source));
    ASSERT_EQ(pages.size(), old.size() + src.size());
    EXPECT_EQ(pages[0].hdr.num_pages(), static_cast<int>(pages.size()));
    // The target's pages are untouched, except for the count in the first header.
    for (std::size_t i = 0; i < old.size(); ++i) {
      tFaxHdr h = old[i].hdr;
      if (i == 0) h.set_num_pages(static_cast<std::int16_t>(pages.size()));
      EXPECT_EQ(pages[i].hdr.raw, h.raw);
      EXPECT_EQ(pages[i].data, old[i].data);
    }
    for (std::size_t k = 0; k < src.size(); ++k) {
      const FaxPageView& p = pages[old.size() + k];
      tFaxHdr h = src[k].hdr;
      h.set_page_num(static_cast<std::int16_t>(c.appendedNums[k]));
      h.set_resolution(c.appendedRes);
      EXPECT_EQ(p.hdr.raw, h.raw) << "appended page " << k;
      EXPECT_EQ(p.data, src[k].data);
    }
  }
}

TEST_F(FaxAppend, NewTargetIsACopyOfTheSource) {
  std::string source = dir_.write("source.fax", buildFaxFile({page("one"), page("two"), page("three")}));
  std::string target = dir_.file("sub/new.fax");
  ASSERT_EQ(::mkdir(dir_.file("sub").c_str(), 0755), 0);
  ToolResult r = append(source, "%12%34%" + target);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(readWholeFile(target), readWholeFile(source));
}

// Across file systems the kernel cannot copy for us; the pages are read and
// written instead, with the same result.
TEST_F(FaxAppend, SourceOnAnotherFileSystem) {
  struct stat shm, here;
  if (::stat("/dev/shm", &shm) != 0 || ::stat(dir_.path().c_str(), &here) != 0 || shm.st_dev == here.st_dev)
    GTEST_SKIP() << "no second file system at /dev/shm";
  std::string sourceFile = buildFaxFile({page(std::string(300 * 1024, 'a')), page("two")});
  std::string source = "/dev/shm/vl_faxappend_" + std::to_string(::getpid());
  { std::ofstream(source, std::ios::binary) << sourceFile; }
  std::string target = dir_.write("target.fax", buildFaxFile({page("t")}));
  ToolResult r = append(source, target);
  std::remove(source.c_str());
  ASSERT_EQ(r.status, 0) << r.err;
  auto pages = splitFaxFile(readWholeFile(target));
  ASSERT_EQ(pages.size(), 3u);
  EXPECT_EQ(pages[1].data, std::string(300 * 1024, 'a'));
  EXPECT_EQ(pages[2].data, "two");
  EXPECT_EQ(pages[2].hdr.page_num(), 3);
}

TEST_F(FaxAppend, AppendingAFileToItself) {
  std::string file = buildFaxFile({page("one"), page("two")});
  std::string doc = dir_.write("doc.fax", file);
  ASSERT_EQ(append(doc, doc).status, 0);
  auto pages = splitFaxFile(readWholeFile(doc));
  ASSERT_EQ(pages.size(), 4u);
  EXPECT_EQ(pages[0].hdr.num_pages(), 4);
  EXPECT_EQ(pages[3].data, "two");
  EXPECT_EQ(pages[3].hdr.page_num(), 4);
}

// A source that holds fewer pages than it says: the whole pages are
// appended, the count tells only those, and the run fails.
TEST_F(FaxAppend, ShortSourceCountsOnlyWholePages) {
  std::string targetFile = buildFaxFile({page("p1")});
  std::string full = buildFaxFile({page("aaaa"), page("bbbb"), page("cccc")});
  struct Case {
    const char* name;
    std::string source;
    int appended;
  };
  const Case cases[] = {
      {"declares 3, holds 2", buildFaxFile({page("aaaa"), page("bbbb")}, 3), 2},
      {"last page cut in its data", full.substr(0, full.size() - 1), 2},
      {"last page cut in its header", full.substr(0, 2 * 68 + 10), 2},
      {"data_len far beyond the end", buildFaxFile({page("aaaa"), [] {
                                                      FaxPagePlan p = page("bb");
                                                      p.dataLen = 0x7FFFFFFF;
                                                      return p;
                                                    }()}),
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string target = dir_.write("target.fax", targetFile);
    std::string source = dir_.write("source.fax", c.source);
    ToolResult r = append(source, target);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("only those were appended"), std::string::npos) << r.err;
    auto pages = splitFaxFile(readWholeFile(target));
    ASSERT_EQ(pages.size(), 1u + static_cast<std::size_t>(c.appended));
    EXPECT_EQ(pages[0].hdr.num_pages(), 1 + c.appended);
    EXPECT_EQ(readWholeFile(target).size(), targetFile.size() + static_cast<std::size_t>(c.appended) * 68);
  }
}

TEST_F(FaxAppend, RefusalsLeaveTheTargetAlone) {
  std::string good = buildFaxFile({page("x")});
  struct Case {
    const char* name;
    std::string source;  // empty: no source file at all
    std::string target;  // "-": no target file
    std::string err;     // the start of the message
  };
  const std::string src = dir_.file("source.fax"), tgt = dir_.file("target.fax");
  const Case cases[] = {
      {"missing source", "", good, kFaxAppend + ": can't open file " + src + ": No such file or directory\n"},
      {"source shorter than a header", "abc", good, "\nfaxappend: " + src + " is not a fax data file\n"},
      {"target of junk", good, "0123456789", "\nfaxappend: " + tgt + " is not a fax data file\n"},
      // pages behind these would be read as the last page's data or as a header
      {"target cut inside a page's data", good, buildFaxFile({page("abcdef")}).substr(0, 64 + 3),
       "\nfaxappend: " + tgt + " ends inside a page\n"},
      {"target with part of a header behind a counted page", good,
       buildFaxFile({page("ab"), page("cd")}).substr(0, 68 + 20), "\nfaxappend: " + tgt + " ends inside a page\n"},
      // the sender stops at a page of data_len 0, and readers read no more
      // pages than the first header counts: pages behind would never go out
      {"target holding a page of data_len 0", good, buildFaxFile({page("ab"), page(""), page("cd")}),
       "\nfaxappend: " + tgt + " ends inside a page\n"},
      {"target ending in a page of data_len 0", good, buildFaxFile({page("ab"), page("")}),
       "\nfaxappend: " + tgt + " ends inside a page\n"},
      {"target with a page cut short inside its count", good,
       buildFaxFile({page("ab"), page("cd"), page("ef")}, 3).substr(0, 2 * 66 + 64 + 1),
       "\nfaxappend: " + tgt + " ends inside a page\n"},
      {"too many pages", buildFaxFile({page("x")}, 32767), good, "\nfaxappend: " + tgt + " would hold more than"},
      {"new target, source without a whole page", buildFaxFile({page("x")}).substr(0, 64), "-",
       "\nfaxappend: " + src + " holds no whole page\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::remove(src.c_str());
    std::remove(tgt.c_str());
    if (!c.source.empty()) dir_.write("source.fax", c.source);
    if (c.target != "-") dir_.write("target.fax", c.target);
    ToolResult r = append(src, tgt);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.compare(0, c.err.size(), c.err), 0) << r.err;
    struct stat st;
    if (c.target == "-") EXPECT_NE(::stat(tgt.c_str(), &st), 0);
    else EXPECT_EQ(readWholeFile(tgt), c.target);
  }
  ToolResult usage = runTool(dir_, kFaxAppend + " one");
  EXPECT_EQ(usage.status, 1);
  EXPECT_EQ(usage.err, "Usage: " + kFaxAppend + " file_to_append append_to_file\n");
  ToolResult cannot = append(src, "%1%2%" + dir_.file("no/such/dir"));
  EXPECT_EQ(cannot.status, 1);
  EXPECT_EQ(cannot.err, "\nVostrel(brindlecap): Can't open/create %1%2%" + dir_.file("no/such/dir") + "\n");
}

// Every page of the result is one the readers reach: pclprint prints as
// many pages and bitswap rewrites as many as the first header counts, and
// as the file holds. The page data are white lines only (no rows printed),
// so pclprint's form feeds are its pages.
TEST_F(FaxAppend, AppendedPagesAreWithinTheReadersReach) {
  const std::string white(40, '\0');
  const FaxPagePlan w = page(white), none = page("");
  struct Case {
    const char* name;
    std::string target;  // "-": no target file
    std::string source;
    int status;
    int pages;  // -1: the target is left as it was
  };
  const Case cases[] = {
      {"two pages behind two", buildFaxFile({w, w}), buildFaxFile({w, w}), 0, 4},
      {"target holding a page of data_len 0", buildFaxFile({w, none, w}, 3), buildFaxFile({w, w}), 1, -1},
      // Pages behind the counted ones were appended by a run that never
      // committed them: they are cut, and the new pages follow the counted.
      {"target counting fewer pages than it holds", buildFaxFile({w, w, w}, 1), buildFaxFile({w, w}), 0, 3},
      {"target with part of a header behind its counted page", buildFaxFile({w}) + "Drav", buildFaxFile({w, w}), 0,
       3},
      {"target whose first header counts no page", buildFaxFile({w, w}, 0), buildFaxFile({w, w}), 0, 2},
      {"source holding a page of data_len 0: appended up to it", buildFaxFile({w}), buildFaxFile({w, none, w}), 1, 2},
      {"source beginning with a page of data_len 0", buildFaxFile({w}), buildFaxFile({none, w}), 1, -1},
      {"empty target", "", buildFaxFile({w, w}), 0, 2},
      {"empty target, source of no pages", "", buildFaxFile({w}, 0), 1, -1},
      {"empty target, source beginning with a page of data_len 0", "", buildFaxFile({none, w}), 1, -1},
      {"new target, source beginning with a page of data_len 0", "-", buildFaxFile({none, w}), 1, -1},
  };
  const std::string tgt = dir_.file("target.fax");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::remove(tgt.c_str());
    if (c.target != "-") dir_.write("target.fax", c.target);
    std::string source = dir_.write("source.fax", c.source);
    ToolResult r = append(source, tgt);
    EXPECT_EQ(r.status, c.status) << r.err;
    if (c.pages < 0) {
      struct stat st;
      if (c.target == "-") EXPECT_NE(::stat(tgt.c_str(), &st), 0);
      else EXPECT_EQ(readWholeFile(tgt), c.target);
      continue;
    }
    auto pages = splitFaxFile(readWholeFile(tgt));
    ASSERT_EQ(pages.size(), static_cast<std::size_t>(c.pages));
    EXPECT_EQ(pages[0].hdr.num_pages(), c.pages);
    ToolResult printed = runTool(dir_, kPclprint + " " + shellQuote(tgt));
    ASSERT_EQ(printed.status, 0) << printed.err;
    PclDocument pcl = readPcl(printed.out);
    ASSERT_TRUE(pcl.ok) << pcl.error;
    EXPECT_EQ(pcl.pages.size(), static_cast<std::size_t>(c.pages));
    std::string copy = dir_.write("copy.fax", readWholeFile(tgt));
    ToolResult swapped = runTool(dir_, kBitswap + " " + shellQuote(copy));
    ASSERT_EQ(swapped.status, 0) << swapped.err;
    auto rewritten = splitFaxFile(readWholeFile(copy));
    EXPECT_EQ(rewritten.size(), static_cast<std::size_t>(c.pages));
    EXPECT_EQ(rewritten[0].hdr.num_pages(), c.pages);
  }
}

// A source disk failing under the kernel's copy of the page data: the
// message names the source, not the target, and the target goes back to
// what it was. (A target that cannot be written: below.)
TEST_F(FaxAppend, SourceReadFailureNamesTheSource) {
  const std::string targetFile = buildFaxFile({page("p1")});
  const std::string sourceFile = buildFaxFile({page(std::string(100000, 'a')), page(std::string(100000, 'b'))});
  const std::string tgt = dir_.file("target.fax"), src = dir_.file("source.fax");
  struct Case {
    const char* name;
    std::string faultPath, call;
    long long after;
    std::string err;
  };
  const Case cases[] = {
      {"source read fails in the first page's data", src, "read", 64 + 50000,
       "\nfaxappend: can't read " + src + ": Input/output error\n"},
      {"source read fails in the second page's data", src, "read", 100064 + 64 + 10,
       "\nfaxappend: can't read " + src + ": Input/output error\n"},
      {"source read fails in the second page's header", src, "read", 100064 + 10,
       "\nfaxappend: can't read " + src + ": Input/output error\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dir_.write("target.fax", targetFile);
    dir_.write("source.fax", sourceFile);
    ToolResult r = append(src, tgt, ioFaultEnv(shellQuote(c.faultPath), c.call, c.after));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(readWholeFile(tgt), targetFile);
  }
}

// A FIFO or a device in the place of either file: refused at once, never
// waited on (a FIFO without a writer would block the open) and never
// written to.
TEST_F(FaxAppend, FifosAndDevicesAreRefused) {
  const std::string fifo = dir_.file("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  const std::string good = dir_.write("good.fax", buildFaxFile({page("x")}));
  struct Case {
    std::string source, target, err;
  } cases[] = {
      {fifo, good, "\nfaxappend: " + fifo + " is not a fax data file\n"},
      {good, fifo, "\nfaxappend: " + fifo + " is not a fax data file\n"},
      {good, "/dev/null", "\nfaxappend: /dev/null is not a fax data file\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source + " to " + c.target);
    ToolResult r = append(c.source, c.target, "timeout 20 ");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, c.err);
  }
  EXPECT_EQ(readWholeFile(good), buildFaxFile({page("x")}));
}

// A file size limit stops the append part way: the target goes back to
// what it was.
TEST_F(FaxAppend, WriteFailureRollsTheTargetBack) {
  std::string targetFile = buildFaxFile({page("p1"), page("p2")});
  std::string target = dir_.write("target.fax", targetFile);
  std::string source = dir_.write("source.fax", buildFaxFile({page(std::string(30000, 'a')), page(std::string(40000, 'b'))}));
  ToolResult r = append(source, target, "ulimit -f 100; ");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("can't write"), std::string::npos) << r.err;
  EXPECT_EQ(readWholeFile(target), targetFile);

  std::string fresh = dir_.file("fresh.fax");
  r = append(source, fresh, "ulimit -f 40; ");
  EXPECT_EQ(r.status, 1);
  struct stat st;
  EXPECT_NE(::stat(fresh.c_str(), &st), 0);  // a target made by the run is removed again
}

// A signal part way through: the target is either as it was or fully
// appended to.
TEST_F(FaxAppend, SignalLeavesOldOrNewTarget) {
  std::string targetFile = buildFaxFile({page("p1")});
  std::string source = dir_.write("source.fax", buildFaxFile({page(std::string(8 << 20, 'a')), page(std::string(8 << 20, 'b'))}));
  std::string done = dir_.write("done.fax", targetFile);
  ASSERT_EQ(append(source, done).status, 0);
  const std::string appended = readWholeFile(done);
  for (const char* delay : {"0.01", "0.05", "0.2"}) {
    std::string target = dir_.write("target.fax", targetFile);
    runCommand("(" + kFaxAppend + " " + source + " " + target + " & p=$!; sleep " + delay + "; kill -TERM $p; wait $p) 2>/dev/null");
    std::string after = readWholeFile(target);
    EXPECT_TRUE(after == targetFile || after == appended) << "after " << delay << " s";
  }
}

// Every signal that ends a run, and SIGKILL, at instants spread over a
// whole run (seeded, so a failure can be run again): the readers see the
// target's old pages or all the new ones, never a part, and the next append
// takes the target and adds its page behind what they saw. SIGKILL cannot
// be caught, so what it leaves must already be safe; a new target may be
// left counting no page.
TEST_F(FaxAppend, AnyEndOfTheRunLeavesTheOldPagesOrAllTheNew) {
  const std::string white(3000, '\0');
  const int kSourcePages = 150;
  const std::string targetFile = buildFaxFile({page(white), page(white)});
  const std::string source = dir_.write("source.fax", buildFaxFile(std::vector<FaxPagePlan>(kSourcePages, page(white))));
  const std::string one = dir_.write("one.fax", buildFaxFile({page(white)}));
  const std::string target = dir_.file("target.fax");
  // A whole run's length, over which the signals are spread.
  dir_.write("target.fax", targetFile);
  auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(append(source, target).status, 0);
  long long span = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start).count();
  struct Trial {
    int sig;
    bool newTarget;
  };
  std::vector<Trial> trials;
  for (int sig : {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGPIPE, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU,
                  SIGIO, SIGPWR, SIGSYS, SIGTRAP, SIGABRT, SIGSTKFLT, SIGRTMIN, SIGRTMAX})
    for (int k = 0; k < 2; ++k) trials.push_back({sig, false});
  for (int k = 0; k < 16; ++k) trials.push_back({SIGKILL, k % 4 == 3});
  // Some of these signals dump core by default: none is wanted here.
  struct rlimit noCore = {0, 0}, oldCore;
  ASSERT_EQ(::getrlimit(RLIMIT_CORE, &oldCore), 0);
  ASSERT_EQ(::setrlimit(RLIMIT_CORE, &noCore), 0);
  std::mt19937 rng(20261217);
  std::uniform_int_distribution<long long> when(0, span);
  for (const Trial& t : trials) {
    long long delay = when(rng);
    SCOPED_TRACE("signal " + std::to_string(t.sig) + (t.newTarget ? " into a new target" : "") + " after " +
                 std::to_string(delay) + " us");
    std::remove(target.c_str());
    if (!t.newTarget) dir_.write("target.fax", targetFile);
    const int oldPages = t.newTarget ? 0 : 2;
    pid_t pid = startQuiet({kFaxAppend, source, target});
    ASSERT_GT(pid, 0);
    std::this_thread::sleep_for(std::chrono::microseconds(delay));
    ::kill(pid, t.sig);
    waitChild(pid);
    auto seen = readersPages(target);
    EXPECT_TRUE(seen.first == oldPages || seen.first == oldPages + kSourcePages) << seen.first;
    EXPECT_EQ(seen.second, seen.first);
    ToolResult next = append(one, target);
    EXPECT_EQ(next.status, 0) << next.err;
    auto after = readersPages(target);
    EXPECT_EQ(after.first, seen.first + 1);
    EXPECT_EQ(after.second, seen.first + 1);
    EXPECT_EQ(splitFaxFile(readWholeFile(target)).size(), static_cast<std::size_t>(seen.first + 1));
  }
  ::setrlimit(RLIMIT_CORE, &oldCore);
}

// Two runs into one target at once: each takes the target as the other
// left it, so both blocks of pages are there, whole and numbered in turn.
// While another process holds the target's lock, neither run touches it.
TEST_F(FaxAppend, TwoRunsIntoOneTarget) {
  const int kPages = 20;
  std::vector<FaxPagePlan> a(kPages, page(std::string(20000, 'a'))), b(kPages, page(std::string(20000, 'b')));
  const std::string srcA = dir_.write("a.fax", buildFaxFile(a)), srcB = dir_.write("b.fax", buildFaxFile(b));
  const std::string targetFile = buildFaxFile({page("t")});
  const std::string target = dir_.file("target.fax");
  for (int trial = 0; trial < 12; ++trial) {
    SCOPED_TRACE("trial " + std::to_string(trial));
    dir_.write("target.fax", targetFile);
    int held = -1;
    if (trial == 0) {
      held = ::open(target.c_str(), O_RDONLY | O_CLOEXEC);
      ASSERT_EQ(::flock(held, LOCK_EX), 0);
    }
    pid_t first = startQuiet({kFaxAppend, srcA, target});
    pid_t second = startQuiet({kFaxAppend, srcB, target});
    ASSERT_GT(first, 0);
    ASSERT_GT(second, 0);
    if (held >= 0) {
      // However long they wait, they wait: the lock is held.
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
      EXPECT_EQ(readWholeFile(target), targetFile);
      ::close(held);
    }
    int stA = waitChild(first), stB = waitChild(second);
    EXPECT_TRUE(WIFEXITED(stA) && WEXITSTATUS(stA) == 0);
    EXPECT_TRUE(WIFEXITED(stB) && WEXITSTATUS(stB) == 0);
    auto pages = splitFaxFile(readWholeFile(target));
    ASSERT_EQ(pages.size(), static_cast<std::size_t>(1 + 2 * kPages));
    EXPECT_EQ(pages[0].hdr.num_pages(), 1 + 2 * kPages);
    for (std::size_t i = 1; i < pages.size(); ++i) {
      EXPECT_EQ(pages[i].hdr.page_num(), static_cast<int>(i + 1));
      // Each run's pages stay together: the first of each block decides it.
      std::size_t blockStart = i <= static_cast<std::size_t>(kPages) ? 1 : 1 + kPages;
      EXPECT_EQ(pages[i].data, pages[blockStart].data) << "page " << i;
    }
    EXPECT_NE(pages[1].data, pages[1 + kPages].data);
  }
}

// A target write failing at any place (a full disk), through either way
// the appender writes the target: the target is put back as it was.
TEST_F(FaxAppend, TargetWriteFailureAtAnyPlace) {
  const std::string targetFile = buildFaxFile({page("p1")});
  const std::string sourceFile = buildFaxFile({page(std::string(1000, 'a')), page(std::string(1000, 'b'))});
  const std::string tgt = dir_.file("target.fax"), src = dir_.write("source.fax", sourceFile);
  const long long end = static_cast<long long>(targetFile.size());
  struct Case {
    const char* name;
    long long after;
  } cases[] = {
      {"at the first appended header", end},
      {"inside the first appended header", end + 30},
      {"inside the first appended page's data", end + 64 + 500},
      {"inside the second appended header", end + 1064 + 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dir_.write("target.fax", targetFile);
    ToolResult r = append(src, tgt, ioFaultEnv(shellQuote(tgt), "write", c.after));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "\nfaxappend: can't write " + tgt + ": No space left on device\n");
    EXPECT_EQ(readWholeFile(tgt), targetFile);
  }
}

// Any cut of the source: no crash, and the target always walks to exactly
// the pages its count announces.
TEST_F(FaxAppend, TruncatedSources) {
  const std::string full = buildFaxFile({page("aaaa"), page("bbbbbbbb")});
  const std::string targetFile = buildFaxFile({page("t")});
  for (std::size_t len = 0; len <= full.size(); ++len) {
    SCOPED_TRACE(len);
    std::string target = dir_.write("target.fax", targetFile);
    std::string source = dir_.write("source.fax", full.substr(0, len));
    ToolResult r = append(source, target);
    auto pages = splitFaxFile(readWholeFile(target));
    ASSERT_FALSE(pages.empty());
    EXPECT_EQ(pages[0].hdr.num_pages(), static_cast<int>(pages.size()));
    EXPECT_EQ(r.status, len == full.size() ? 0 : 1);
  }
  for (const std::string& odd : oddHeaderVariants(full, {0, 68})) {
    std::string target = dir_.write("target.fax", targetFile);
    std::string source = dir_.write("source.fax", odd);
    append(source, target);
    auto pages = splitFaxFile(readWholeFile(target));
    ASSERT_FALSE(pages.empty());
    EXPECT_EQ(pages[0].hdr.num_pages(), static_cast<int>(pages.size()));
    for (std::size_t i = 1; i < pages.size(); ++i) EXPECT_EQ(pages[i].hdr.page_num(), static_cast<int>(i) + 1);
  }
}

}  // namespace
