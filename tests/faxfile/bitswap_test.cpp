// bitswap run as a program on files made from netpbm pages; the result is
// decoded again by plain (most significant bit first) g3topbm.

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "common/fax_header.h"
#include "tests/support/faxfile/append_in_progress.h"
#include "tests/support/faxfile/child_run.h"
#include "tests/support/faxfile/fax_builder.h"
#include "tests/support/faxfile/tool_run.h"
#include "tests/support/iofault/iofault.h"

namespace {

const std::string kBitswap = std::string(VL_PROGRAM_DIR) + "/bitswap";
const std::string kSupport = VL_TEST_SUPPORT_DIR;

std::string reversed(const std::string& data, bool quote) {
  std::string out;
  for (char c : data) {
    char r = static_cast<char>(reverseBits(static_cast<std::uint8_t>(c)));
    out += r;
    if (quote && r == 0x10) out += r;
  }
  return out;
}

std::string undoubled(const std::string& data) {
  std::string out;
  for (std::size_t i = 0; i < data.size(); ++i) {
    out += data[i];
    if (data[i] == 0x10 && i + 1 < data.size() && data[i + 1] == 0x10) ++i;
  }
  return out;
}

std::vector<std::string> entries(const std::string& dir) {
  std::vector<std::string> names;
  if (DIR* d = ::opendir(dir.c_str())) {
    while (dirent* e = ::readdir(d))
      if (e->d_name[0] != '.') names.push_back(e->d_name);
    ::closedir(d);
  }
  return names;
}

class Bitswap : public ::testing::Test {
 protected:
  FaxPagePlan page(const std::string& data, std::uint8_t flags = 0, std::int8_t resolution = 1) {
    FaxPagePlan p;
    p.data = data;
    p.flags = flags;
    p.resolution = resolution;
    p.reservedFill = 0xA5;
    return p;
  }
  std::string netpbmPage(const std::string& text, const std::string& base) {
    EXPECT_EQ(runCommand(kSupport + "/make_g3_page " + shellQuote(text) + " " + dir_.file(base + ".pbm") + " " +
                         dir_.file(base + ".g3")),
              0);
    return readWholeFile(dir_.file(base + ".g3"));
  }
  ToolResult swap(const std::string& args, const std::string& prefix = "") {
    return runTool(dir_, kBitswap + " " + args, prefix);
  }
  void expectNoTemp() {
    for (const std::string& n : entries(dir_.path())) EXPECT_EQ(n.find("_pfswp"), std::string::npos) << n;
  }

  TestDir dir_;
};

// Pages coded least significant bit first come out most significant bit
// first: after collapsing the doubled 0x10 bytes, plain g3topbm gives back
// the bitmap netpbm started from.
TEST_F(Bitswap, OutputDecodesWithPlainG3topbm) {
  std::string a = netpbmPage("Page one 0x08 0x10", "a"), b = netpbmPage("Page two ----", "b");
  std::string doc = dir_.write("doc.fax", buildFaxFile({page(a), page(b)}));
  ToolResult r = swap(doc);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  auto pages = splitFaxFile(readWholeFile(doc));
  ASSERT_EQ(pages.size(), 2u);
  const std::string bases[] = {"a", "b"};
  const std::string data[] = {a, b};
  for (std::size_t i = 0; i < 2; ++i) {
    const tFaxHdr& h = pages[i].hdr;
    EXPECT_TRUE(h.signatureExact());
    EXPECT_EQ(h.num_pages(), 2);
    EXPECT_EQ(h.page_num(), static_cast<int>(i) + 1);
    EXPECT_EQ(h.resolution(), 0);
    EXPECT_EQ(h.flags(), FH_REVERSED);
    EXPECT_EQ(h.data_len(), pages[i].data.size());
    EXPECT_EQ(pages[i].data, reversed(data[i], true));
    for (std::size_t at : {28u, 30u, 31u, 34u, 55u, 61u, 63u}) EXPECT_EQ(h.raw[at], 0xA5) << at;
    std::string msb = dir_.write("msb.g3", undoubled(pages[i].data));
    ASSERT_EQ(runCommand("g3topbm " + msb + " > " + dir_.file("back.pbm")), 0);
    EXPECT_EQ(readWholeFile(dir_.file("back.pbm")), readWholeFile(dir_.file(bases[i] + ".pbm")));
  }
}

TEST_F(Bitswap, OptionsAndPageModes) {
  const std::string dle = "\x08\x08\x41";  // 0x08 reversed is the escape byte 0x10
  struct Case {
    const char* name;
    std::string options;
    std::vector<FaxPagePlan> in;
    std::vector<std::string> outData;  // data of each page written
    std::vector<int> pageNums;
    std::int8_t resolution;
    bool headers;
    std::string err;
  };
  const Case cases[] = {
      {"escape bytes doubled", "", {page(dle)}, {"\x10\x10\x10\x10\x82"}, {1}, 0, true, ""},
      {"-q leaves them single", "-q", {page(dle)}, {"\x10\x10\x82"}, {1}, 0, true, ""},
      {"a reversed page is copied as it is", "", {page(dle, FH_REVERSED), page("\x08", FH_PRINTED)},
       {dle, "\x10\x10"}, {1, 2}, 0, true, ""},
      {"-F converts a reversed page again", "-F", {page(dle, FH_REVERSED)}, {"\x10\x10\x10\x10\x82"}, {1}, 0, true,
       "\nBITSWAP: was already reversed - forcing again"},
      {"-c -f", "-c -f", {page("\x01", 0, 0), page("\x02", 0, 0)}, {"\x80", "\x40"}, {0, 1}, 1, true, ""},
      {"-s after -f", "-f -s", {page("\x01")}, {"\x80"}, {1}, 0, true, ""},
      {"unknown options are ignored", "-x -zz", {page("\x01")}, {"\x80"}, {1}, 0, true, ""},
      {"-h strips the headers", "-h", {page(dle), page("\x01")}, {"\x10\x10\x10\x10\x82", "\x80"}, {}, 0, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string doc = dir_.write("doc.fax", buildFaxFile(c.in));
    ToolResult r = swap(c.options + " " + doc);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, c.err);
    std::string out = readWholeFile(doc);
    if (!c.headers) {
      std::string all;
      for (const std::string& d : c.outData) all += d;
      EXPECT_EQ(out, all);
      continue;
    }
    auto pages = splitFaxFile(out);
    ASSERT_EQ(pages.size(), c.outData.size());
    for (std::size_t i = 0; i < pages.size(); ++i) {
      EXPECT_EQ(pages[i].data, c.outData[i]);
      EXPECT_EQ(pages[i].hdr.data_len(), c.outData[i].size());
      EXPECT_EQ(pages[i].hdr.page_num(), c.pageNums[i]);
      EXPECT_EQ(pages[i].hdr.num_pages(), static_cast<int>(pages.size()));
      EXPECT_EQ(pages[i].hdr.resolution(), c.resolution);
      EXPECT_EQ(pages[i].hdr.flags(), FH_REVERSED);
    }
    expectNoTemp();
  }
}

TEST_F(Bitswap, SecondRunOnlyRenumbers) {
  std::string a = netpbmPage("Twice", "a");
  std::string doc = dir_.write("doc.fax", buildFaxFile({page(a), page(a)}));
  ASSERT_EQ(swap(doc).status, 0);
  auto once = splitFaxFile(readWholeFile(doc));
  ASSERT_EQ(swap("-c " + doc).status, 0);
  auto twice = splitFaxFile(readWholeFile(doc));
  ASSERT_EQ(twice.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(twice[i].data, once[i].data);
    EXPECT_EQ(twice[i].hdr.page_num(), static_cast<int>(i));
    EXPECT_EQ(twice[i].hdr.flags(), FH_REVERSED);
  }
}

TEST_F(Bitswap, NoActionChangesNothing) {
  std::string file = buildFaxFile({page("\x08\x08"), page("\x01")});
  std::string doc = dir_.write("doc.fax", file);
  ToolResult r = swap("-n " + doc);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(readWholeFile(doc), file);
  expectNoTemp();
}

// Every refusal leaves the input as it was and no temporary file behind.
TEST_F(Bitswap, RefusalsLeaveTheInputAlone) {
  FaxPagePlan empty = page("");
  empty.pageNum = 7;
  FaxPagePlan good = page("\x01\x02");
  std::string badSig = buildFaxFile({good, good});
  badSig[64 + 2 + 23] = 'X';  // the second page's signature padding
  std::string noPages = buildFaxFile({good}, 0);
  // One page more than a page count can say: it wraps to -32768, a count
  // that bounds nothing.
  std::string tooMany = buildFaxFile(std::vector<FaxPagePlan>(32768, page("\x01")));
  struct Case {
    const char* name;
    std::string options;
    std::string file;
    std::string err;
  };
  const std::string doc = dir_.file("doc.fax");
  const Case cases[] = {
      {"data_len 0", "", buildFaxFile({good, empty}), "\nbitswap: Page #7 has value of 0 bytes\n"},
      {"num_pages 0", "", noPages, "\nbitswap: No pages in file " + doc + ".\n"},
      {"bad signature", "", badSig,
       "\nbitswap: '" + doc + "' Not a Vostrel file!\n Bytecount = 1 Pagelen=2, Pages=2 \n"},
      {"bad signature, no action", "-n", badSig,
       "\nbitswap: '" + doc + "' Not a Vostrel file!\n Bytecount = 1 Pagelen=2, Pages=2 \n"},
      {"a text file", "", "my note\n", "\nbitswap: No pages in file " + doc + ".\n"},
      {"a text file, headers stripped", "-h", "my note\n", "\nbitswap: No pages in file " + doc + ".\n"},
      {"a text file, no action", "-n", "my note\n", "\nbitswap: No pages in file " + doc + ".\n"},
      {"a header and no data, headers stripped", "-h", buildFaxFile({good}).substr(0, 64),
       "\nbitswap: No pages in file " + doc + ".\n"},
      {"more than 32767 pages", "", tooMany, "\nbitswap: " + doc + " holds more than 32767 pages\n"},
      {"more than 32767 pages, no action", "-n", tooMany, "\nbitswap: " + doc + " holds more than 32767 pages\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dir_.write("doc.fax", c.file);
    ToolResult r = swap(c.options + " " + doc);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(readWholeFile(doc), c.file);
    expectNoTemp();
  }
  // The most pages a count can say are taken.
  dir_.write("doc.fax", tooMany.substr(0, 32767 * 65));
  ASSERT_EQ(swap(doc).status, 0);
  auto pages = splitFaxFile(readWholeFile(doc));
  ASSERT_EQ(pages.size(), 32767u);
  EXPECT_EQ(pages[0].hdr.num_pages(), 32767);
  EXPECT_EQ(pages.back().hdr.page_num(), 32767);
}

TEST_F(Bitswap, CommandLineErrors) {
  const std::string usage =
      "\n** bitswap: USAGE: [-hfnq] bitswap pathname\n**\t-h  Strip headers\n\t-f  Fine resolution\n\t-s  Standard "
      "resolution\n\t-n  Take no action (debug)\n\t-q  Quote (escape) the DLEs\n\t-F Force changes\n";
  struct Case {
    std::string args, err;
  };
  // a FIFO without a writer would block the open: it is refused at once
  const std::string fifo = dir_.file("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  for (const Case& c : {Case{"", usage}, Case{"-f -h", usage},
                        Case{dir_.file("none"), "\n** bitswap: ERROR: Can't open input file " + dir_.file("none") + "\n"},
                        Case{fifo, "\n** bitswap: ERROR: Can't open input file " + fifo + "\n"}}) {
    ToolResult r = swap(c.args, "timeout 20 ");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, c.err);
  }
}

TEST_F(Bitswap, KeepsModeOwnerAndFollowsSymbolicLinks) {
  std::string doc = dir_.write("doc.fax", buildFaxFile({page("\x01")}));
  ::chmod(doc.c_str(), 0640);
  const bool root = ::geteuid() == 0;
  if (root) {
    ASSERT_EQ(::chown(doc.c_str(), 65534, 65534), 0);
  }
  ASSERT_EQ(::symlink("doc.fax", dir_.file("link.fax").c_str()), 0);
  ASSERT_EQ(swap(dir_.file("link.fax")).status, 0);
  struct stat st, lst;
  ASSERT_EQ(::stat(doc.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  if (root) {
    EXPECT_EQ(st.st_uid, 65534u);
    EXPECT_EQ(st.st_gid, 65534u);
  }
  ASSERT_EQ(::lstat(dir_.file("link.fax").c_str(), &lst), 0);
  EXPECT_TRUE(S_ISLNK(lst.st_mode));
  EXPECT_EQ(splitFaxFile(readWholeFile(doc)).at(0).data, "\x80");
  expectNoTemp();
}

// A user who may write the file but not its directory: the new copy is
// made elsewhere and copied into the existing file, which keeps its inode
// and owner.
TEST_F(Bitswap, WritableFileInAReadOnlyDirectory) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run bitswap as another user";
  std::string doc = dir_.write("doc.fax", buildFaxFile({page("\x08\x01"), page("\x02")}));
  ::chmod(dir_.path().c_str(), 0755);
  ::chmod(doc.c_str(), 0666);
  struct stat before, after;
  ASSERT_EQ(::stat(doc.c_str(), &before), 0);
  const std::string file = readWholeFile(doc);
  // Nowhere to write a copy: refused, the file untouched.
  ToolResult r = swap(doc, "TMPDIR=" + dir_.file("tmp") + " setpriv --reuid=65534 --regid=65534 --clear-groups ");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("Can't open output file"), std::string::npos) << r.err;
  EXPECT_EQ(readWholeFile(doc), file);
  ASSERT_EQ(::mkdir(dir_.file("tmp").c_str(), 01777), 0);
  ::chmod(dir_.file("tmp").c_str(), 01777);
  r = swap(doc, "TMPDIR=" + dir_.file("tmp") + " setpriv --reuid=65534 --regid=65534 --clear-groups ");
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_EQ(::stat(doc.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_uid, 0u);
  auto pages = splitFaxFile(readWholeFile(doc));
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(pages[0].data, std::string("\x10\x10\x80"));
  EXPECT_TRUE(entries(dir_.file("tmp")).empty());
}

// When the copy into the existing file fails part way, the file is never
// left shorter than it was: it is written over without being emptied first
// and cut to the new length only once the whole copy is in. The message
// names where the whole new copy is kept. With headers stripped the new
// file is shorter, and a copy that goes through is cut to exactly it.
TEST_F(Bitswap, FailedCopyIntoTheFileKeepsItsLength) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run bitswap as another user";
  // No byte reverses to the escape byte, so the new file is as long as the old.
  const std::string file = buildFaxFile({page(std::string(3000, '\x41')), page(std::string(2000, '\x03'))});
  const std::string done = dir_.write("done.fax", file);
  ASSERT_EQ(swap(done).status, 0);
  const std::string converted = readWholeFile(done);
  ASSERT_EQ(converted.size(), file.size());
  ::chmod(dir_.path().c_str(), 0755);
  ASSERT_EQ(::mkdir(dir_.file("tmp").c_str(), 01777), 0);
  ::chmod(dir_.file("tmp").c_str(), 01777);
  const std::string asNobody = "TMPDIR=" + dir_.file("tmp") + " setpriv --reuid=65534 --regid=65534 --clear-groups ";
  struct Case {
    const char* what;
    long long failAt;  // -1: no failure
  } cases[] = {{"first write fails", 0}, {"write fails inside the first page", 64 + 100}, {"no failure", -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string doc = dir_.write("doc.fax", file);
    ::chmod(doc.c_str(), 0666);
    std::string prefix = c.failAt < 0 ? asNobody : ioFaultEnv(shellQuote(doc), "write", c.failAt) + asNobody;
    ToolResult r = swap(doc, prefix);
    std::string after = readWholeFile(doc);
    if (c.failAt < 0) {
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_TRUE(after == converted);
      EXPECT_TRUE(entries(dir_.file("tmp")).empty());
      continue;
    }
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(after.size(), file.size());
    // What was not written over is still the old file's.
    EXPECT_TRUE(after.size() == file.size() &&
                after.compare(static_cast<std::size_t>(c.failAt), std::string::npos, file,
                              static_cast<std::size_t>(c.failAt)) == 0);
    const std::string kept = "; the rewritten file is kept as ";
    std::string::size_type at = r.err.find(kept);
    ASSERT_NE(at, std::string::npos) << r.err;
    EXPECT_EQ(r.err.rfind("\n** bitswap: ERROR: Can't replace " + doc + ": can't write " + doc +
                              ": No space left on device",
                          0),
              0u)
        << r.err;
    std::string keptPath = r.err.substr(at + kept.size());
    if (!keptPath.empty() && keptPath.back() == '\n') keptPath.pop_back();
    EXPECT_EQ(keptPath.rfind(dir_.file("tmp/_pfswp"), 0), 0u) << keptPath;
    EXPECT_TRUE(readWholeFile(keptPath) == converted);
    std::remove(keptPath.c_str());
  }
  std::string doc = dir_.write("doc.fax", file);
  ::chmod(doc.c_str(), 0666);
  ToolResult r = swap("-h " + doc, asNobody);
  ASSERT_EQ(r.status, 0) << r.err;
  auto pages = splitFaxFile(converted);
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_TRUE(readWholeFile(doc) == pages[0].data + pages[1].data);
}

// A read error is no end of the file: a run that stopped there would put a
// file of fewer pages in the input's place. The input stays as it was.
TEST_F(Bitswap, ReadErrorsLeaveTheInputAlone) {
  const std::string first = std::string(3000, '\x41'), second = std::string(2000, '\x08');
  const std::string file = buildFaxFile({page(first), page(second)});
  const long long secondAt = 64 + static_cast<long long>(first.size());
  const std::string doc = dir_.file("doc.fax");
  struct Case {
    const char* what;
    long long failAt;
  } cases[] = {
      {"inside the first header", 20},
      {"inside the first page's data", 64 + 1000},
      {"at the second header", secondAt},
      {"inside the second header", secondAt + 30},
      {"inside the last page's data", secondAt + 64 + 1500},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dir_.write("doc.fax", file);
    ToolResult r = swap(doc, ioFaultEnv(shellQuote(doc), "read", c.failAt));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "\n** bitswap: ERROR: Can't read input file " + doc + ": Input/output error\n");
    EXPECT_TRUE(readWholeFile(doc) == file);
    expectNoTemp();
  }
  ToolResult r = swap(doc, ioFaultEnv(shellQuote(doc), "read", static_cast<long long>(file.size()) + 1));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(splitFaxFile(readWholeFile(doc)).size(), 2u);
}

// A file size limit makes the temporary file's writes fail part way.
TEST_F(Bitswap, WriteFailureKeepsTheInput) {
  std::string big(200000, '\x08');
  std::string file = buildFaxFile({page(big)});
  std::string doc = dir_.write("doc.fax", file);
  ToolResult r = swap(doc, "ulimit -f 100; ");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("Can't write output file"), std::string::npos) << r.err;
  EXPECT_EQ(readWholeFile(doc), file);
  expectNoTemp();
}

// A signal part way through: the file is either still the old one or the
// whole new one, and no temporary file is left.
TEST_F(Bitswap, SignalLeavesOldOrNewFile) {
  std::string file = buildFaxFile({page(std::string(8 << 20, '\x08')), page(std::string(8 << 20, '\x41'))});
  std::string done = dir_.write("done.fax", file);
  ASSERT_EQ(swap(done).status, 0);
  const std::string converted = readWholeFile(done);
  for (const char* delay : {"0.01", "0.05", "0.2"}) {
    std::string doc = dir_.write("doc.fax", file);
    runCommand("(" + kBitswap + " " + doc + " & p=$!; sleep " + delay + "; kill -TERM $p; wait $p) 2>/dev/null");
    std::string after = readWholeFile(doc);
    EXPECT_TRUE(after == file || after == converted) << "after " << delay << " s";
    expectNoTemp();
  }
}

// Every signal that ends a run, and SIGKILL, at instants spread over a
// whole run (seeded): the file is still the old one or the whole new one,
// and after a signal that can be caught no temporary file is left. `asUser`
// runs bitswap as a user who may write the file but not its directory, so
// the new copy is written over the file in place.
void signalsAtAnyInstant(const TestDir& dir, const std::string& asUser) {
  const std::string file = buildFaxFile({FaxPagePlan{std::string(3 << 20, '\x41')}, FaxPagePlan{std::string(3 << 20, '\x03')}});
  const std::string doc = dir.file("doc.fax");
  const std::string tmp = dir.file("tmp");
  std::vector<std::string> command = {"/usr/bin/env", "TMPDIR=" + tmp};
  if (!asUser.empty()) command.insert(command.end(), {"setpriv", "--reuid=" + asUser, "--regid=" + asUser, "--clear-groups"});
  command.insert(command.end(), {kBitswap, doc});
  auto run = [&]() { return startQuiet(command); };
  dir.write("doc.fax", file);
  ::chmod(doc.c_str(), 0666);
  auto start = std::chrono::steady_clock::now();
  int status = waitChild(run());
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  long long span = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start).count();
  const std::string converted = readWholeFile(doc);
  ASSERT_NE(converted, file);
  struct rlimit noCore = {0, 0}, oldCore;  // some of these signals dump core by default
  ASSERT_EQ(::getrlimit(RLIMIT_CORE, &oldCore), 0);
  ASSERT_EQ(::setrlimit(RLIMIT_CORE, &noCore), 0);
  std::mt19937 rng(1217);
  std::uniform_int_distribution<long long> when(0, span);
  std::vector<int> signals;
  for (int sig : {SIGHUP, SIGINT, SIGTERM, SIGPIPE, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGIO,
                  SIGPWR, SIGSYS, SIGRTMIN, SIGRTMAX})
    signals.insert(signals.end(), {sig, sig});
  signals.insert(signals.end(), 8, SIGKILL);
  for (int sig : signals) {
    long long delay = when(rng);
    SCOPED_TRACE("signal " + std::to_string(sig) + " after " + std::to_string(delay) + " us");
    dir.write("doc.fax", file);
    ::chmod(doc.c_str(), 0666);
    pid_t pid = run();
    ASSERT_GT(pid, 0);
    std::this_thread::sleep_for(std::chrono::microseconds(delay));
    ::kill(pid, sig);
    waitChild(pid);
    std::string after = readWholeFile(doc);
    bool wholeNewCopyKept = false;
    for (const std::string& where : {dir.path(), tmp})
      for (const std::string& n : entries(where)) {
        if (n.find("_pfswp") == std::string::npos) continue;
        EXPECT_EQ(sig, SIGKILL) << "left behind: " << n;
        if (readWholeFile(where + "/" + n) == converted) wholeNewCopyKept = true;
        std::remove((where + "/" + n).c_str());
      }
    // Nothing can stop SIGKILL in the middle of the copy over the file in
    // place; the whole new copy is then kept beside it.
    const bool cutCopyOverFile = sig == SIGKILL && !asUser.empty() && wholeNewCopyKept;
    EXPECT_TRUE(after == file || after == converted || cutCopyOverFile)
        << "neither old nor new, " << after.size() << " bytes";
  }
  ::setrlimit(RLIMIT_CORE, &oldCore);
}

TEST_F(Bitswap, AnyEndOfTheRunLeavesTheOldFileOrTheNew) {
  ASSERT_EQ(::mkdir(dir_.file("tmp").c_str(), 0700), 0);
  signalsAtAnyInstant(dir_, "");
}

// The same where the new copy is written over the file itself: the copy is
// finished before any signal takes effect.
TEST_F(Bitswap, AnyEndOfTheRunInPlaceLeavesTheOldFileOrTheNew) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run bitswap as another user";
  ::chmod(dir_.path().c_str(), 0755);
  ASSERT_EQ(::mkdir(dir_.file("tmp").c_str(), 01777), 0);
  ::chmod(dir_.file("tmp").c_str(), 01777);
  signalsAtAnyInstant(dir_, "65534");
}

// Pages behind the ones the first header counts were appended by a run
// that never committed them: no reader reads them, and the rewrite leaves
// them out, even when they are not whole pages.
// faxappend holds the file's lock for its run and writes the page count
// last: a rewrite waits for it, so the page it appended is neither left
// behind the count nor lost with the file the rewrite replaces.
TEST_F(Bitswap, WaitsForAnAppendInProgress) {
  const FaxPagePlan a = page("\x01\x02"), b = page("\x03");
  // The append's state before its last step: the third page written, the count still 2.
  const std::string doc = dir_.write("doc.fax", buildFaxFile({a, b, b}, 2));
  ToolResult r;
  ASSERT_TRUE(runDuringAppend(doc, 3, [&] { return swap(doc); }, r));
  ASSERT_EQ(r.status, 0) << r.err;
  auto pages = splitFaxFile(readWholeFile(doc));
  ASSERT_EQ(pages.size(), 3u);
  const std::string want[] = {reversed("\x01\x02", true), reversed("\x03", true), reversed("\x03", true)};
  for (std::size_t i = 0; i < pages.size(); ++i) {
    EXPECT_EQ(pages[i].data, want[i]) << "page " << i;
    EXPECT_EQ(pages[i].hdr.flags(), FH_REVERSED) << "page " << i;
  }
  EXPECT_EQ(pages[0].hdr.num_pages(), 3);
  expectNoTemp();
}

TEST_F(Bitswap, PagesBehindTheCountAreLeftOut) {
  const FaxPagePlan a = page("\x01\x02"), b = page("\x03"), none = page("");
  struct Case {
    const char* name;
    std::string options;
    std::string file;
    std::size_t pages;
  };
  const Case cases[] = {
      {"one counted of three", "", buildFaxFile({a, b, b}, 1), 1},
      {"two counted and a page of data_len 0", "", buildFaxFile({a, b, none}, 2), 2},
      {"a page of data_len 0 behind the count, no action", "-n", buildFaxFile({a, none}, 1), 1},
      {"one counted of two, headers stripped", "-h", buildFaxFile({a, b}, 1), 0},
  };
  const std::string doc = dir_.file("doc.fax");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dir_.write("doc.fax", c.file);
    ToolResult r = swap(c.options + " " + doc);
    EXPECT_EQ(r.status, 0) << r.err;
    std::string after = readWholeFile(doc);
    if (c.options == "-n") {
      EXPECT_EQ(after, c.file);
    } else if (c.options == "-h") {
      EXPECT_EQ(after, reversed("\x01\x02", true));
    } else {
      auto pages = splitFaxFile(after);
      EXPECT_EQ(pages.size(), c.pages);
      EXPECT_EQ(after.size(), c.pages * kFaxHdrSize + 2 + (c.pages - 1));
      if (!pages.empty()) {
        EXPECT_EQ(pages[0].hdr.num_pages(), static_cast<int>(c.pages));
      }
    }
  }
}

// Cut anywhere, the file is either rewritten into a well-formed document or
// refused whole; it never becomes something in between. Without one whole
// header, or with a header and no data after it (length 64), there is no
// page: the file is refused and left byte for byte. A page cut inside its
// data is kept as far as it goes; a header with nothing after it, or a part
// of one, is no page and is dropped, and num_pages counts what is left, so
// the result passes a second run and reads to its end.
TEST_F(Bitswap, TruncatedFiles) {
  const std::string first = "\x08\x01\x02\x03\x04\x05\x06", second = "\x10\x20\x30";
  const std::string whole = buildFaxFile({page(first), page(second)});
  const std::size_t secondData = 64 + first.size() + 64;  // where the second page's data begins
  for (std::size_t len = 0; len <= whole.size(); ++len) {
    SCOPED_TRACE(len);
    std::string cut = whole.substr(0, len);
    std::string doc = dir_.write("cut.fax", cut);
    ToolResult r = swap(doc);
    std::string after = readWholeFile(doc);
    expectNoTemp();
    if (len <= 64) {
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.err, "\nbitswap: No pages in file " + doc + ".\n");
      EXPECT_EQ(after, cut);
      continue;
    }
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> kept = {first.substr(0, len - 64)};
    if (len > secondData) kept.push_back(second.substr(0, len - secondData));
    auto out = splitFaxFile(after);
    ASSERT_EQ(out.size(), kept.size());
    std::size_t size = 0;
    for (std::size_t i = 0; i < kept.size(); ++i) {
      EXPECT_EQ(out[i].data, reversed(kept[i], true));
      EXPECT_EQ(out[i].hdr.data_len(), out[i].data.size());
      EXPECT_EQ(out[i].hdr.page_num(), static_cast<int>(i) + 1);
      size += 64 + out[i].data.size();
    }
    EXPECT_EQ(out[0].hdr.num_pages(), static_cast<int>(kept.size()));
    EXPECT_EQ(after.size(), size);  // nothing behind the last page
    ToolResult again = swap(doc);
    EXPECT_EQ(again.status, 0) << again.err;
  }
}

// Odd header values: refused whole (a zero count or length), or rewritten
// with each page's data as far as the file holds it.
TEST_F(Bitswap, OddHeaderValues) {
  const std::string whole = buildFaxFile({page("\x08\x01\x02\x03\x04\x05\x06"), page("\x10\x20\x30")});
  for (const std::string& odd : oddHeaderVariants(whole, {0, 64 + 7})) {
    std::string doc = dir_.write("odd.fax", odd);
    ToolResult r = swap(doc);
    std::string after = readWholeFile(doc);
    expectNoTemp();
    auto in = splitFaxFile(odd);
    bool zero = false;
    for (const auto& p : in) zero = zero || p.hdr.data_len() == 0 || p.hdr.num_pages() == 0;
    ASSERT_EQ(r.status, zero ? 1 : 0) << r.err;
    if (zero) {
      EXPECT_EQ(after, odd);
      continue;
    }
    auto out = splitFaxFile(after);
    ASSERT_EQ(out.size(), in.size());
    for (std::size_t i = 0; i < in.size(); ++i) EXPECT_EQ(out[i].data, reversed(in[i].data, true));
  }
}

}  // namespace
