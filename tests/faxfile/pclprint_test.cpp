// pclprint run as a program: pages coded by netpbm, output read back by a
// strict PCL reader and compared with rows worked out from netpbm's bitmap.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/fax_header.h"
#include "tests/support/faxfile/append_in_progress.h"
#include "tests/support/faxfile/fax_builder.h"
#include "tests/support/faxfile/pbm.h"
#include "tests/support/faxfile/pcl_reader.h"
#include "tests/support/faxfile/pcl_reference.h"
#include "tests/support/faxfile/tool_run.h"
#include "tests/support/iofault/iofault.h"

namespace {

const std::string kPclPrint = std::string(VL_PROGRAM_DIR) + "/pclprint";
const std::string kSupport = VL_TEST_SUPPORT_DIR;
const std::string kEol = "000000000001";

struct G3Page {
  std::string data;           // LSB-first page data from pbmtog3
  std::vector<PixelRow> rows;  // what our decoder must give: EOL rows included
};

// A page of text coded by netpbm. Decoded, it is one blank row (the
// leading EOL), the bitmap's rows and six blank rows (the closing EOLs).
G3Page textPage(const TestDir& dir, const std::string& text) {
  static int n = 0;
  std::string base = dir.file("page" + std::to_string(n++));
  EXPECT_EQ(runCommand(kSupport + "/make_g3_page " + shellQuote(text) + " " + base + ".pbm " + base + ".g3"), 0);
  G3Page p;
  p.data = readWholeFile(base + ".g3");
  Bitmap b = readPbm(base + ".pbm");
  EXPECT_GT(b.rows.size(), 10u);
  PixelRow blank(1728, 0);
  p.rows.push_back(blank);
  p.rows.insert(p.rows.end(), b.rows.begin(), b.rows.end());
  for (int i = 0; i < 6; ++i) p.rows.push_back(blank);
  return p;
}

class PclPrint : public ::testing::Test {
 protected:
  void SetUp() override {
    pages_ = {textPage(dir_, "Cover sheet for Ann"), textPage(dir_, "First page, gjpqy"),
              textPage(dir_, "Second page ||| 42")};
  }
  // The three pages as a document (the first a cover page when `cover`).
  std::string writeDoc(bool cover, std::int8_t resolution, const std::string& name = "doc.fax") {
    std::vector<FaxPagePlan> plans;
    for (const G3Page& p : pages_) {
      FaxPagePlan s;
      s.data = p.data;
      s.resolution = resolution;
      s.reservedFill = 0x5A;
      plans.push_back(s);
    }
    return dir_.write(name, buildFaxFile(plans, -1, cover));
  }
  std::vector<std::vector<PixelRow>> selected(const std::vector<int>& which) const {
    std::vector<std::vector<PixelRow>> out;
    for (int i : which) out.push_back(pages_[static_cast<std::size_t>(i)].rows);
    return out;
  }
  ToolResult print(const std::string& args) { return runTool(dir_, kPclPrint + " " + args); }

  TestDir dir_;
  std::vector<G3Page> pages_;
};

TEST_F(PclPrint, RowsMatchTheBitmapInEveryMode) {
  struct Case {
    const char* options;
    std::int8_t resolution;
    bool noScale;
  };
  for (const Case& c : {Case{"", 1, false}, Case{"-n", 1, true}, Case{"", 0, false}, Case{"-n", 0, true}}) {
    SCOPED_TRACE(std::string("options '") + c.options + "' resolution " + std::to_string(c.resolution));
    std::string doc = writeDoc(false, c.resolution);
    ToolResult r = print(std::string(c.options) + " " + doc);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    PclDocument pcl = readPcl(r.out);
    ASSERT_TRUE(pcl.ok) << pcl.error;
    auto expect = referencePages(selected({0, 1, 2}), c.noScale, c.resolution == 0);
    ASSERT_EQ(pcl.pages.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) EXPECT_TRUE(pcl.pages[i] == expect[i]) << "page " << i;
  }
}

TEST_F(PclPrint, PageSelection) {
  struct Case {
    const char* options;
    bool cover;
    std::vector<int> printed;  // source pages, in order
  };
  const Case cases[] = {
      {"", true, {0, 1, 2}},
      {"-c", true, {1, 2}},       // the cover is skipped and not counted
      {"-c", false, {0, 1, 2}},   // no page is numbered 0
      {"-p2", true, {1}},         // a cover that is printed is page 1
      {"-c -p2", true, {2}},
      {"-n -p2-3", true, {1, 2}},
      {"-nc -p2-3", true, {2}},  // without the cover only two pages are counted
      {"-p2-9", false, {1, 2}},
      {"-p4", false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("options '") + c.options + "'");
    std::string doc = writeDoc(c.cover, 1);
    ToolResult r = print(std::string(c.options) + " " + doc);
    ASSERT_EQ(r.status, 0) << r.err;
    PclDocument pcl = readPcl(r.out);
    ASSERT_TRUE(pcl.ok) << pcl.error;
    bool noScale = std::string(c.options).find('n') != std::string::npos;
    auto expect = referencePages(selected(c.printed), noScale, false);
    EXPECT_TRUE(pcl.pages == expect);
  }
}

TEST_F(PclPrint, MarksTheFilePrintedAndChangesNothingElse) {
  std::string doc = writeDoc(true, 1);
  std::string before = readWholeFile(doc);
  ASSERT_EQ(print("-p3 " + doc).status, 0);
  std::string after = readWholeFile(doc);
  ASSERT_EQ(after.size(), before.size());
  for (std::size_t i = 0; i < before.size(); ++i) {
    if (i == 60) EXPECT_EQ(static_cast<unsigned char>(after[i]), static_cast<unsigned char>(before[i] | 0x02));
    else EXPECT_EQ(after[i], before[i]) << "byte " << i;
  }
  // Printing again leaves the mark as it is.
  ASSERT_EQ(print(doc).status, 0);
  EXPECT_EQ(readWholeFile(doc), after);
}

// faxappend holds the file's lock for its run and writes the page count
// last. A print that marks the file meanwhile waits for it: the count and
// the mark are both kept, and the pages printed are those the file holds
// once the append is through.
TEST_F(PclPrint, MarkingWaitsForAnAppendInProgress) {
  std::vector<FaxPagePlan> plans;
  for (const G3Page& p : pages_) {
    FaxPagePlan s;
    s.data = p.data;
    s.resolution = 1;
    plans.push_back(s);
  }
  // The append's state before its last step: the third page written, the count still 2.
  std::string doc = dir_.write("doc.fax", buildFaxFile(plans, 2));
  ToolResult r;
  ASSERT_TRUE(runDuringAppend(doc, 3, [&] { return print(doc); }, r));
  ASSERT_EQ(r.status, 0) << r.err;
  tFaxHdr after;
  std::string bytes = readWholeFile(doc);
  std::copy_n(bytes.begin(), kFaxHdrSize, after.raw.begin());
  EXPECT_EQ(after.num_pages(), 3);
  EXPECT_NE(after.flags() & FH_PRINTED, 0);
  PclDocument pcl = readPcl(r.out);
  ASSERT_TRUE(pcl.ok) << pcl.error;
  EXPECT_EQ(pcl.pages.size(), 3u);
}

TEST_F(PclPrint, CommandLineErrors) {
  std::string doc = writeDoc(false, 1);
  std::string readOnly = writeDoc(false, 1, "ro.fax");
  ::chmod(readOnly.c_str(), 0444);
  const std::string usage =
      kPclPrint +
      " [-nc] [-pnn-nn] filename\n          -n  No scale to 8x11 page at 300dpi\n          -c  No Coversheet print\n"
      "          -p  Page range - default is ALL\n";
  struct Case {
    std::string args;
    std::string err;
  };
  const Case cases[] = {
      {"", "Usage: " + usage},
      {"-n -p2", "Usage: " + usage},
      {doc + " -n", "\npclprint: invalid argument '" + doc + "'\n"},
      {"-p3-2 " + doc, "\npclprint: End page MUST be greater than start page\n"},
      {dir_.file("missing"), kPclPrint + ": can't open file " + dir_.file("missing") + ": No such file or directory\n"},
      // opens for writing, but its first read fails
      {"/proc/self/mem", "\npclprint: can't read /proc/self/mem: Input/output error\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    ToolResult r = print(c.args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.out, "");
  }
  if (::geteuid() != 0) {
    ToolResult r = print(readOnly);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("can't open file"), std::string::npos);
  }
}

// A FIFO (with or without a writer) or a device in the place of the file:
// refused at once, with nothing printed. Opened for writing too, a FIFO
// would be its own writer and its end would never come; the bound only
// keeps a failure from hanging the test.
TEST_F(PclPrint, FifosAndDevicesAreRefused) {
  const std::string fifo = dir_.file("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  const std::string doc = readWholeFile(writeDoc(false, 1));
  ASSERT_LT(doc.size(), 65536u);  // fits the FIFO's buffer
  struct Case {
    const char* name;
    std::string path;
    bool fed;  // the test holds the FIFO open with a whole fax file in it
  } cases[] = {
      {"a FIFO without a writer", fifo, false},
      {"a FIFO holding a fax file", fifo, true},
      {"an empty device", "/dev/null", false},
      {"an endless device", "/dev/zero", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int writer = -1;
    if (c.fed) {
      writer = ::open(fifo.c_str(), O_RDWR | O_CLOEXEC);
      ASSERT_GE(writer, 0);
      ASSERT_EQ(::write(writer, doc.data(), doc.size()), static_cast<ssize_t>(doc.size()));
    }
    ToolResult r = runTool(dir_, kPclPrint + " " + shellQuote(c.path), "timeout 60 ");
    if (writer >= 0) ::close(writer);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, kPclPrint + ": can't open file " + c.path + ": not a regular file\n");
    EXPECT_EQ(r.out, "");
  }
}

// The decoder stops early inside page 1 (a make-up code before an EOL);
// page 2 is still found by page 1's data_len and printed exactly.
TEST_F(PclPrint, NextPageIsFoundByDataLength) {
  FaxPagePlan p1, p2;
  p1.data = pages_[0].data + BitWriter().bits(kEol + "11011" + kEol).bytes() + pages_[1].data;
  p2.data = pages_[2].data;
  std::string doc = dir_.write("junk.fax", buildFaxFile({p1, p2}));
  ToolResult r = print("-n " + doc);
  ASSERT_EQ(r.status, 0);
  PclDocument pcl = readPcl(r.out);
  ASSERT_TRUE(pcl.ok) << pcl.error;
  auto decoded = selected({0, 2});
  decoded[0].push_back(PixelRow(1728, 0));  // the EOL in front of the stop
  EXPECT_TRUE(pcl.pages == referencePages(decoded, true, false));
}

TEST_F(PclPrint, RunsPastTheRowEndStayInsideTheRow) {
  FaxPagePlan p;
  // White 2000, black 1000 (make-up 960 + 40), then EOL.
  p.data = BitWriter().bits("000000010010 101010 0000001110011 000001101100" + kEol).bytes();
  std::string doc = dir_.write("wide.fax", buildFaxFile({p}));
  ToolResult r = print("-n " + doc);
  ASSERT_EQ(r.status, 0);
  PclDocument pcl = readPcl(r.out);
  ASSERT_TRUE(pcl.ok) << pcl.error;
  PixelRow row(2560, 0);
  for (int x = 2000; x < 2560; ++x) row[static_cast<std::size_t>(x)] = 1;
  EXPECT_TRUE(pcl.pages == referencePages({{row}}, true, false));
}

TEST_F(PclPrint, ReversedPagesAreWarnedAbout) {
  FaxPagePlan p;
  p.data = pages_[1].data;
  p.flags = FH_REVERSED;
  std::string doc = dir_.write("rev.fax", buildFaxFile({p}));
  ToolResult r = print(doc);
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.err.find("page 1 is stored in reversed bit order"), std::string::npos) << r.err;
}

TEST_F(PclPrint, FailedOutputIsReported) {
  std::string doc = writeDoc(false, 1);
  std::string status;
  ASSERT_EQ(runCommand(kPclPrint + " " + doc + " >/dev/full 2>" + dir_.file("err") + "; echo $?", &status), 0);
  EXPECT_EQ(status, "1\n");
  EXPECT_NE(readWholeFile(dir_.file("err")).find("can't write the output"), std::string::npos);
}

// A read error is no end of file: the pages read so far are printed, the
// page it cut ends with its form feed and the stream is closed, but the
// error is reported and the status is 1, so a print job is not taken for
// done. A fault offset past the file's end shows the shim changes nothing.
TEST_F(PclPrint, ReadErrorsAreReported) {
  std::string doc = writeDoc(false, 1);
  const long long hdr = static_cast<long long>(kFaxHdrSize);
  const long long first = hdr + static_cast<long long>(pages_[0].data.size());
  const long long half = static_cast<long long>(pages_[1].data.size()) / 2;
  const long long size = static_cast<long long>(readWholeFile(doc).size());
  struct Case {
    const char* what;
    long long after;
    std::size_t whole, partial;  // pages printed whole, and cut by the error
  } cases[] = {
      {"inside the first header", 10, 0, 0},
      {"inside the first page's data", hdr + 40, 0, 1},
      {"at the second page's header", first, 1, 0},
      {"inside the second page's header", first + 20, 1, 0},
      {"inside the second page's data", first + hdr + half, 1, 1},
      {"inside the last page's data", size - 5, 2, 1},
      {"past the end of the file", size + 1, 3, 0},
  };
  auto expect = referencePages(selected({0, 1, 2}), false, false);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ToolResult r = runTool(dir_, kPclPrint + " " + doc, ioFaultEnv(shellQuote(doc), "read", c.after));
    if (c.whole == 3) {
      EXPECT_EQ(r.status, 0);
      EXPECT_EQ(r.err, "");
    } else {
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.err, "\npclprint: can't read " + doc + ": Input/output error\n");
    }
    if (c.after < hdr) {
      EXPECT_EQ(r.out, "");  // nothing for the printer at all
      continue;
    }
    PclDocument pcl = readPcl(r.out);
    ASSERT_TRUE(pcl.ok) << pcl.error;
    ASSERT_EQ(pcl.pages.size(), c.whole + c.partial);
    for (std::size_t i = 0; i < c.whole; ++i) EXPECT_TRUE(pcl.pages[i] == expect[i]) << "page " << i;
    if (c.partial) {
      const auto& cut = pcl.pages.back();
      const auto& full = expect[c.whole];
      ASSERT_LT(cut.size(), full.size());
      EXPECT_TRUE(std::equal(cut.begin(), cut.end(), full.begin()));
    }
  }
}

// Every cut of a document and every odd header value: the program ends
// with a well-formed PCL stream, and the file changes at most in byte 60.
TEST_F(PclPrint, TruncatedAndOddFilesNeverCrash) {
  FaxPagePlan a, b;
  a.data = pages_[0].data;
  b.data = pages_[1].data;
  const std::string whole = buildFaxFile({a, b});
  std::vector<std::string> files;
  for (std::size_t len = 0; len <= whole.size(); len += (len < 140 ? 1 : 7)) files.push_back(whole.substr(0, len));
  for (const std::string& f : oddHeaderVariants(whole, {0, kFaxHdrSize + a.data.size()})) files.push_back(f);
  for (std::size_t i = 0; i < files.size(); ++i) {
    std::string path = dir_.write("cut.fax", files[i]);
    ToolResult r = print(path);
    ASSERT_EQ(r.status, 0) << "file " << i << ": " << r.err;
    PclDocument pcl = readPcl(r.out);
    ASSERT_TRUE(pcl.ok) << "file " << i << ": " << pcl.error;
    std::string after = readWholeFile(path);
    ASSERT_EQ(after.size(), files[i].size());
    if (after.size() >= kFaxHdrSize) after[60] = files[i][60];
    EXPECT_EQ(after, files[i]) << "file " << i;
  }
}

}  // namespace
