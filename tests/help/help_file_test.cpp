#include "help/help_file.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "help/help_file_names.h"
#include "help/image_dib.h"
#include "help/image_limits.h"
#include "tests/support/address_space.h"
#include "tests/support/help/image_fixtures.h"
#include "tests/support/help/vlh_writer.h"
#include "tests/support/test_dir.h"

namespace {

// One topic (id 5) with one paragraph and one tag, one keyword, one name,
// written by hand from the format tables: the writer must produce exactly
// these bytes, so the writer and the reader cannot share a misreading.
const unsigned char kGolden[] = {
    // header: magic, 0x01, 0x00, directory offset 158
    'L', 'U', 'M', 'I', 'D', '1', '0', '0', '0', '0', 0x01, 0x00, 158, 0, 0, 0,
    // 16: topic record: unused word, 1 paragraph, title "Hi"
    0xEF, 0xBE, 0xAD, 0xDE, 1, 0, 0, 0, 2, 0, 0, 0, 'H', 'i',
    // unused word, unused string "u", unused word
    0xEF, 0xBE, 0xAD, 0xDE, 1, 0, 0, 0, 'u', 0xEF, 0xBE, 0xAD, 0xDE,
    // paragraph: length 3, attributes 1..8, text "abc"
    3, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0,
    5, 0, 0, 0, 6, 0, 0, 0, 7, 0, 0, 0, 8, 0, 0, 0, 'a', 'b', 'c',
    // tag {start 0, end 2, type 1, value 7}, then the end of the tag list
    0, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 7, 0, 0, 0,
    0xFF, 0xFF, 0, 0, 0xEF, 0xBE, 0xAD, 0xDE, 0xEF, 0xBE, 0xAD, 0xDE, 0xEF, 0xBE, 0xAD, 0xDE,
    // 114: keyword list: unused word, 1 entry: "fax" -> topic 5
    0xEF, 0xBE, 0xAD, 0xDE, 1, 0, 0, 0, 3, 0, 0, 0, 'f', 'a', 'x', 5, 0, 0, 0,
    // 133: name index: unused word, 1 entry: "intro.htm" -> topic 5
    0xEF, 0xBE, 0xAD, 0xDE, 1, 0, 0, 0, 9, 0, 0, 0, 'i', 'n', 't', 'r', 'o', '.', 'h', 't', 'm', 5, 0, 0, 0,
    // 158: directory of 3 entries {id, offset, type}
    3, 0, 0, 0,
    5, 0, 0, 0, 16, 0, 0, 0, 1, 0, 0, 0,
    100, 0, 0, 0, 114, 0, 0, 0, 3, 0, 0, 0,
    101, 0, 0, 0, 133, 0, 0, 0, 4, 0, 0, 0,
};

VlhWriter goldenDescription() {
  VlhWriter w;
  w.unusedString = "u";
  VlhParagraph p;
  p.text = "abc";
  p.attributes = {1, 2, 3, 4, 5, 6, 7, 8};
  p.tags = {{0, 2, 1, 7}};
  w.addTopic(5, "Hi", {p});
  w.addKeywords(100, {{"fax", 5}});
  w.addNames(101, {{"intro.htm", 5}});
  return w;
}

VlhParagraph para(const std::string& text, std::vector<TagRecord> tags = {}) {
  VlhParagraph p;
  p.text = text;
  p.tags = std::move(tags);
  return p;
}

std::vector<TagRecord> tagList(const TopicParagraph& p) { return {p.tags.begin(), p.tags.end()}; }

TEST(VlhWriter, MatchesHandWrittenFile) {
  std::string golden(reinterpret_cast<const char*>(kGolden), sizeof kGolden);
  EXPECT_EQ(goldenDescription().build(), golden);
}

TEST(HelpFile, ReadsHandWrittenFile) {
  TestDir dir;
  HelpFile hf(dir.write("g.vlh", std::string(reinterpret_cast<const char*>(kGolden), sizeof kGolden)));
  ASSERT_EQ(hf.GetStatus(), 0);
  EXPECT_EQ(hf.IsGood(), 1);
  EXPECT_EQ(hf.GetTitle(), "");
  ASSERT_EQ(hf.Directory().size(), 3u);
  auto topic = hf.LoadTopic(-1);
  ASSERT_TRUE(topic);
  EXPECT_EQ(hf.GetTitle(), "Hi");
  EXPECT_EQ(topic->TopicId(), 5);
  ASSERT_EQ(topic->ParagraphCount(), 1);
  const TopicParagraph* p = topic->Paragraph(0);
  ASSERT_TRUE(p);
  EXPECT_STREQ(p->Text(), "abc");
  EXPECT_EQ(p->length, 3u);
  EXPECT_EQ(p->attributes, (std::array<std::uint32_t, 8>{1, 2, 3, 4, 5, 6, 7, 8}));
  auto tags = tagList(*p);
  ASSERT_EQ(tags.size(), 1u);
  EXPECT_EQ(tags[0].start, 0u);
  EXPECT_EQ(tags[0].end, 2u);
  EXPECT_EQ(tags[0].type, 1u);
  EXPECT_EQ(tags[0].value, 7u);
  ASSERT_EQ(hf.KeywordCount(), 1);
  EXPECT_EQ(hf.Keywords()[0].text, "fax");
  EXPECT_EQ(hf.Keywords()[0].topicId, 5);
  EXPECT_EQ(hf.FindTopicByName("intro"), 5);
}

TEST(HelpFile, HeaderStatus) {
  std::string good = goldenDescription().build();
  struct Case {
    const char* what;
    std::string data;
    int status;
  } cases[] = {
      {"valid", good, 0},
      {"byte 10 is 0x02", good.substr(0, 10) + '\x02' + good.substr(11), 2},
      {"byte 11 is 0x01", good.substr(0, 11) + '\x01' + good.substr(12), 3},
      {"one magic byte changed", "LUMID1000X" + good.substr(10), 1},
      {"empty file", "", 1},
      {"magic only", good.substr(0, 10), 2},
      {"eleven bytes", good.substr(0, 11), 3},
      {"no directory offset", good.substr(0, 12), 4},
      {"directory offset past the end", good.substr(0, 12) + std::string("\xff\xff\x00\x00", 4), 4},
  };
  TestDir dir;
  for (const auto& c : cases) {
    HelpFile hf(dir.write("h.vlh", c.data));
    EXPECT_EQ(hf.GetStatus(), c.status) << c.what;
    EXPECT_EQ(hf.IsGood(), c.status == 0 ? 1 : 0) << c.what;
  }
  HelpFile missing(dir.file("missing.vlh"));
  EXPECT_EQ(missing.GetStatus(), 10);
}

// Only a regular file is read: a FIFO (no writer ever comes), a directory
// or a device cannot be opened, and the constructor returns at once. A
// child with an alarm turns a blocked open into a failure, not a hang.
TEST(HelpFile, OnlyARegularFileOpens) {
  TestDir dir;
  ASSERT_EQ(::mkfifo(dir.file("fifo.vlh").c_str(), 0600), 0);
  for (const std::string& path : {dir.file("fifo.vlh"), dir.path(), std::string("/dev/zero")}) {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      alarm(10);
      HelpFile hf(path);
      _exit(hf.GetStatus() == HelpFile::kStatusOpenFailed ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << path << ": " << (WIFSIGNALED(status) ? "blocked" : "not refused as a file that cannot be opened");
  }
}

TEST(HelpFile, TopicOrderWrapsAround) {
  // Topics at directory indexes 2, 5 and 7; the others are images and lists.
  VlhWriter w;
  w.addImage(50, "x").addKeywords(51, {}).addTopic(10, "a", {});
  w.addImage(52, "y").addNames(53, {}).addTopic(20, "b", {});
  w.addImage(54, "z").addTopic(30, "c", {});
  TestDir dir;
  HelpFile hf(dir.write("o.vlh", w.build()));
  ASSERT_TRUE(hf.IsGood());
  EXPECT_EQ(hf.TopicCount(), 3);
  struct Case {
    int loaded, next, prev;
  } cases[] = {{10, 20, 30}, {20, 30, 10}, {30, 10, 20}};
  for (const auto& c : cases) {
    ASSERT_TRUE(hf.LoadTopic(c.loaded));
    EXPECT_EQ(hf.CurrentTopicId(), c.loaded);
    EXPECT_EQ(hf.NextTopicId(), c.next) << c.loaded;
    EXPECT_EQ(hf.PrevTopicId(), c.prev) << c.loaded;
    EXPECT_EQ(hf.CurrentTopicId(), c.loaded);  // neither moves the current topic
  }
  // A missing topic leaves everything as it was.
  EXPECT_FALSE(hf.LoadTopic(99));
  EXPECT_EQ(hf.CurrentTopicId(), 30);
  EXPECT_EQ(hf.GetTitle(), "c");
  // -1 is the first topic of the directory.
  auto contents = hf.LoadTopic(-1);
  ASSERT_TRUE(contents);
  EXPECT_EQ(contents->TopicId(), 10);
}

TEST(HelpFile, OneTopicAndNoTopic) {
  TestDir dir;
  VlhWriter one;
  one.addImage(1, "i").addTopic(7, "only", {});
  HelpFile hf(dir.write("1.vlh", one.build()));
  ASSERT_TRUE(hf.LoadTopic(7));
  EXPECT_EQ(hf.NextTopicId(), 7);
  EXPECT_EQ(hf.PrevTopicId(), 7);

  VlhWriter none;
  none.addImage(1, "i");
  HelpFile empty(dir.write("0.vlh", none.build()));
  ASSERT_TRUE(empty.IsGood());
  EXPECT_EQ(empty.NextTopicId(), 0);
  EXPECT_EQ(empty.PrevTopicId(), 0);
  EXPECT_FALSE(empty.LoadTopic(-1));

  HelpFile noDirectory(dir.write("e.vlh", VlhWriter().build()));
  ASSERT_TRUE(noDirectory.IsGood());
  EXPECT_EQ(noDirectory.CurrentTopicId(), 0);
  EXPECT_EQ(noDirectory.NextTopicId(), 0);
  EXPECT_EQ(noDirectory.PrevTopicId(), 0);
}

TEST(HelpFile, FindTopicByName) {
  VlhWriter w;
  w.addNames(90, {{"intro.htm", 1}, {"Intro.htm#top", 2}, {"intro.html", 3}, {"123", 4}, {"x.y", 5},
                  {"a.htm#b.c", 6}, {"intro.htm#s2", 7}, {"\xe9t\xe9.htm", 8}});
  TestDir dir;
  HelpFile hf(dir.write("n.vlh", w.build()));
  ASSERT_EQ(hf.NameCount(), 8);
  std::string longName(300, 'a');
  struct Case {
    std::string name;
    int topic;
  } cases[] = {
      {"intro", 1},          {"INTRO.HTM", 1},   {"intro#top", 2},     {"intro#s2", 7},
      {"intro.htm#s2", 7},   {"a#b.c", 6},       {"x.y", 5},           {"123", 4},
      {"intro.html", 3},     {"intr", 0},        {"", 0},              {"\xe9t\xe9", 8},
      {longName + "#x", 0},  {longName, 0},      {"x.y#z", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(hf.FindTopicByName(c.name), c.topic) << c.name;

  HelpFile noNames(dir.write("e.vlh", VlhWriter().addTopic(1, "t", {}).build()));
  EXPECT_EQ(noNames.FindTopicByName("intro"), 0);
}

TEST(HelpFileNames, LookupNameAndCompare) {
  struct Case {
    const char* name;
    const char* lookup;
  } names[] = {
      {"intro", "intro.htm"},      {"intro#s2", "intro.htm#s2"}, {"a#b.c", "a.htm#b.c"},
      {"intro.htm#s2", "intro.htm#s2"}, {"x.y", "x.y"},          {"123", "123"},
      {"", ""},                    {"#", ".htm#"},              {"a#b#c", "a.htm#b#c"},
  };
  for (const auto& c : names) EXPECT_EQ(TopicLookupName(c.name), c.lookup) << c.name;

  struct Order {
    const char* a;
    const char* b;
    int result;
  } orders[] = {
      {"abc", "ABC", 0}, {"ab", "abc", -1}, {"abc", "ab", 1}, {"abd", "ABC", 1},
      {"ABC", "abd", -1}, {"", "", 0},     {"_", "a", 1} /* after upper-casing, "_" > "A" */,    {"\xe9", "a", 1},
  };
  for (const auto& o : orders) EXPECT_EQ(CompareNoCase(o.a, o.b), o.result) << o.a << " " << o.b;
}

TEST(HelpFile, ListsTitlesAndTags) {
  VlhWriter w;
  w.addKeywords(80, {{"old", 1}});
  w.addNames(81, {{"zeta.htm", 2}, {"Beta.htm", 3}});
  w.addTopic(1, "Ab \t\n", {para("one", {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}}), para("two"),
                            para("three", {{0x1FFFF, 1, 2, 3}})});
  w.addTopic(2, "   ", {});
  w.addKeywords(82, {{"fax\nsend", 2}, {"b", 0xFFFFFFFF}});
  w.addNames(83, {{"alpha.htm", 4}, {"Gamma\n.htm", 5}});
  TestDir dir;
  HelpFile hf(dir.write("l.vlh", w.build()));
  ASSERT_TRUE(hf.IsGood());

  // Only the later keyword list; newlines become blanks; ids are signed.
  ASSERT_EQ(hf.KeywordCount(), 2);
  EXPECT_EQ(hf.Keywords()[0].text, "fax send");
  EXPECT_EQ(hf.Keywords()[1].topicId, -1);
  // Both name indexes, merged and sorted without regard to case, byte-exact.
  std::vector<std::string> names;
  for (const auto& n : hf.NameIndex()) names.push_back(n.name);
  EXPECT_EQ(names, (std::vector<std::string>{"alpha.htm", "Beta.htm", "Gamma\n.htm", "zeta.htm"}));
  EXPECT_EQ(hf.FindTopicByName("BETA"), 3);

  auto t1 = hf.LoadTopic(1);
  ASSERT_TRUE(t1);
  EXPECT_EQ(hf.GetTitle(), "Ab");
  ASSERT_EQ(t1->ParagraphCount(), 3);
  auto tags = tagList(*t1->Paragraph(0));
  ASSERT_EQ(tags.size(), 3u);  // reverse of file order
  EXPECT_EQ(tags[0].start, 9u);
  EXPECT_EQ(tags[1].start, 5u);
  EXPECT_EQ(tags[2].start, 1u);
  EXPECT_TRUE(t1->Paragraph(1)->tags.empty());
  auto ordinary = tagList(*t1->Paragraph(2));
  ASSERT_EQ(ordinary.size(), 1u);
  EXPECT_EQ(ordinary[0].start, 0x1FFFFu);
  // Paragraph indexes: -1 is 0, count is the empty paragraph, beyond is none.
  EXPECT_EQ(t1->Paragraph(-1), t1->Paragraph(0));
  ASSERT_NE(t1->Paragraph(3), nullptr);
  EXPECT_EQ(t1->Paragraph(3)->Text(), nullptr);
  EXPECT_EQ(t1->Paragraph(3)->length, 0u);
  EXPECT_EQ(t1->Paragraph(3)->attributes, (std::array<std::uint32_t, 8>{}));
  EXPECT_EQ(t1->Paragraph(4), nullptr);
  EXPECT_EQ(t1->Paragraph(-2), nullptr);

  ASSERT_TRUE(hf.LoadTopic(2));
  EXPECT_EQ(hf.GetTitle(), "");
}

TEST(HelpFile, TopicIdSharedWithEarlierEntry) {
  // Ids are expected to be unique; when not, a topic is read at the offset
  // of the lowest entry carrying its id, whatever that entry's type.
  const std::uint32_t otherOffset = 16;  // the first record
  VlhWriter w;
  w.addTopic(3, "other", {para("y")});
  w.addRawEntry(1, otherOffset, kEntryImage);  // id 1 as an image, pointing at topic 3's record
  w.addTopic(1, "real", {para("x")});
  TestDir dir;
  HelpFile hf(dir.write("d.vlh", w.build()));
  auto t = hf.LoadTopic(1);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->TopicId(), 1);
  EXPECT_EQ(hf.GetTitle(), "other");
  EXPECT_EQ(hf.CurrentTopicId(), 1);
}

// Opens, loads every topic, looks up names and walks the topic order.
void exercise(const std::string& path) {
  HelpFile hf(path);
  if (!hf.IsGood()) return;
  for (const auto& e : hf.Directory()) {
    auto t = hf.LoadTopic(static_cast<std::int32_t>(e.id));
    if (!t) continue;
    for (int i = -1; i <= t->ParagraphCount(); ++i) {
      const TopicParagraph* p = t->Paragraph(i);
      ASSERT_TRUE(p);
      if (p->Text()) {
        ASSERT_EQ(p->text.size(), p->length + 1u);
      }
    }
  }
  hf.FindTopicByName("intro");
  hf.LoadTopic(-1);
  hf.NextTopicId();
  hf.PrevTopicId();
  hf.CurrentTopicId();
}

VlhWriter sweepDescription() {
  VlhWriter w;
  w.addTopic(1, "First", {para("Hello world", {{0, 4, 1, 2}, {6, 10, 8, 0}}), para("")});
  w.addTopic(2, "Second", {para("x", {{0, 0, 15, 1}})});
  w.addKeywords(3, {{"hello", 1}, {"world", 2}});
  w.addNames(4, {{"first.htm", 1}, {"second.htm", 2}});
  w.addImage(5, "BM");
  return w;
}

TEST(HelpFile, EveryTruncationIsSafe) {
  std::string file = sweepDescription().build();
  TestDir dir;
  for (std::size_t n = 0; n <= file.size(); ++n) {
    SCOPED_TRACE(n);
    exercise(dir.write("t.vlh", file.substr(0, n)));
  }
  // Cut inside the last topic's tag list: the topic fails, the file opens.
  VlhWriter w;
  w.directoryFirst = true;
  w.addTopic(1, "cut", {para("abc", {{0, 1, 1, 1}})});
  std::string cut = w.build();
  HelpFile hf(dir.write("c.vlh", cut.substr(0, cut.size() - 8)));
  ASSERT_TRUE(hf.IsGood());
  EXPECT_FALSE(hf.LoadTopic(1));
  EXPECT_EQ(hf.GetTitle(), "");
}

TEST(HelpFile, EveryCorruptCountIsSafe) {
  std::vector<std::size_t> fields;
  std::string file = sweepDescription().build(&fields);
  ASSERT_GT(fields.size(), 20u);
  TestDir dir;
  const std::uint32_t values[] = {0, 1, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF,
                                  static_cast<std::uint32_t>(file.size()),
                                  static_cast<std::uint32_t>(file.size() + 1)};
  for (auto at : fields)
    for (auto v : values) {
      SCOPED_TRACE(testing::Message() << "field at " << at << " = " << v);
      std::string bad = file;
      patchU32(bad, at, v);
      exercise(dir.write("f.vlh", bad));
    }
}

TEST(HelpFile, CorruptCountsFailCleanly) {
  TestDir dir;
  std::vector<std::size_t> fields;
  VlhWriter w;
  w.addTopic(1, "t", {para("abc")});
  std::string file = w.build(&fields);
  // fields: [0] directory offset, [1] paragraph count, [2] title length,
  // [3] unused string length, [4] paragraph length, then the directory.
  struct Case {
    const char* what;
    std::size_t field;
    std::uint32_t value;
  } cases[] = {
      {"paragraph count 2^32-1", 1, 0xFFFFFFFF},
      {"paragraph count beyond the file", 1, 1000},
      {"title longer than the file", 2, 0x7FFFFFFF},
      {"paragraph text longer than the file", 4, 0xFFFFFFF0},
  };
  for (const auto& c : cases) {
    std::string bad = file;
    patchU32(bad, fields[c.field], c.value);
    HelpFile hf(dir.write("b.vlh", bad));
    ASSERT_TRUE(hf.IsGood()) << c.what;
    EXPECT_FALSE(hf.LoadTopic(1)) << c.what;
  }
  std::string bad = file;
  patchU32(bad, fields[fields.size() - 2], 0x10000000);  // directory count
  EXPECT_EQ(HelpFile(dir.write("d.vlh", bad)).GetStatus(), 4);
}

// Files made to be costly: each opens with the lists a real file would
// give, never more names than the file can hold. (Their time and memory
// are measured by bench/help.)
TEST(HelpFile, CraftedListsStayBoundedByTheFile) {
  // A name index of empty names, every entry {0, n}: read from the start of
  // any of its entries it is again an index of n names.
  const std::uint32_t n = 2000;
  VlhWriter::Entries empties(n, {"", n});
  VlhWriter::Entries keywords;
  for (int i = 0; i < 100000; ++i) keywords.push_back({"keyword " + std::to_string(i), static_cast<std::uint32_t>(i)});
  struct Case {
    const char* what;
    std::function<void(VlhWriter&)> build;
    int keywordCount;
    int nameCount;  // -1: at most the file's size / 8
  } cases[] = {
      {"one name index listed 1,000 times",
       [](VlhWriter& w) {
         w.addNames(1, {{"intro.htm", 7}, {"Index.htm", 8}, {"zeta.htm", 9}});
         for (int i = 0; i < 1000; ++i) w.addRawEntry(1, 16, kEntryNameIndex);
       },
       0, 3},
      {"index records overlapping at every entry",
       [&](VlhWriter& w) {
         w.addNames(1, empties);
         for (std::uint32_t e = 0; e < n; ++e) w.addRawEntry(1, 16 + 8 + 8 * e, kEntryNameIndex);
       },
       0, -1},
      {"100,000 keywords", [&](VlhWriter& w) { w.addKeywords(2, keywords); }, 100000, 0},
  };
  TestDir dir;
  for (const auto& c : cases) {
    VlhWriter w;
    c.build(w);
    std::string data = w.build();
    HelpFile hf(dir.write("c.vlh", data));
    ASSERT_TRUE(hf.IsGood()) << c.what;
    EXPECT_EQ(hf.KeywordCount(), c.keywordCount) << c.what;
    if (c.nameCount >= 0)
      EXPECT_EQ(hf.NameCount(), c.nameCount) << c.what;
    else
      EXPECT_LE(hf.NameCount(), static_cast<int>(data.size() / 8)) << c.what;
  }
  // The repeated index still finds its names, and the keywords keep their order.
  VlhWriter repeated;
  cases[0].build(repeated);
  HelpFile names(dir.write("r.vlh", repeated.build()));
  EXPECT_EQ(names.FindTopicByName("index"), 8);
  VlhWriter many;
  cases[2].build(many);
  HelpFile keywordFile(dir.write("k.vlh", many.build()));
  ASSERT_EQ(keywordFile.KeywordCount(), 100000);
  EXPECT_EQ(keywordFile.Keywords()[99999].text, "keyword 99999");
  EXPECT_EQ(keywordFile.Keywords()[99999].topicId, 99999);
}

#if !defined(__SANITIZE_ADDRESS__)
// With too little memory for a file's lists the constructor still returns,
// reporting the file as damaged. (The address sanitizer cannot run under an
// address space limit.)
TEST(HelpFile, OutOfMemoryIsADamagedFileNotAnException) {
  // 3,000,000 empty names: 24 MB of file, more than 100 MB held.
  const std::uint32_t names = 3000000;
  TestDir dir;
  std::string path = dir.write("m.vlh", VlhWriter().addNames(2, VlhWriter::Entries(names, {"", 1})).build());
  std::string smallPath =
      dir.write("s.vlh", VlhWriter().addTopic(3, "t", {para("x")}).addNames(1, {{"a.htm", 3}}).build());

  const int code = RunWithAddressSpaceRoom(64u << 20, [&] {
    HelpFile hf(path);
    if (hf.GetStatus() != HelpFile::kStatusDamaged) return 2;
    HelpFile other(smallPath);
    if (!other.IsGood() || !other.LoadTopic(3)) return 3;
    return 0;
  });
  EXPECT_EQ(code, 0) << "1: an exception, 2: not damaged, 3: a small file refused, -1: the child died";
}
#endif

}  // namespace

namespace {

std::string fixture(const std::string& name) {
  return readWholeFile(std::string(VL_TEST_SUPPORT_DIR) + "/help/images/" + name);
}

TEST(HelpFile, EmbeddedImages) {
  VlhWriter w;
  w.addTopic(1, "with images", {para("x")});
  w.addImage(10, fixture("m4.bmp"));
  w.addImage(11, fixture("r8.bmp"));
  w.addImage(12, fixture("m.gif"));
  w.addImage(13, fixture("mi.gif"));
  w.addImage(14, "neither BMP nor GIF");
  w.addImage(15, fixture("m4.bmp"));
  w.addImage(15, fixture("m.gif"));  // the later entry with an id wins
  w.addTopic(16, "id of a topic", {});
  TestDir dir;
  HelpFile hf(dir.write("i.vlh", w.build()));
  ASSERT_TRUE(hf.IsGood());
  struct Case {
    int id;
    const char* file;  // nullptr: no image
  } cases[] = {{10, "m4.bmp"}, {11, "r8.bmp"}, {12, "m.gif"}, {13, "mi.gif"},
               {14, nullptr},  {15, "m.gif"},  {16, nullptr}, {99, nullptr}};
  for (const auto& c : cases) {
    auto image = hf.LoadEmbeddedDib(c.id);
    ASSERT_EQ(image != nullptr, c.file != nullptr) << c.id;
    if (!image) continue;
    std::string path = std::string(VL_TEST_SUPPORT_DIR) + "/help/images/" + c.file;
    EXPECT_EQ(Rgb(*image), Oracle(std::string(kConvert) + " " + path + " -depth 8 rgb:-")) << c.id;
  }
  // Images and topics share the file position: each read seeks first.
  auto topic = hf.LoadTopic(1);
  ASSERT_TRUE(topic);
  EXPECT_STREQ(topic->Paragraph(0)->Text(), "x");
  EXPECT_TRUE(hf.LoadEmbeddedDib(12));
  EXPECT_TRUE(hf.LoadTopic(16));
}

// A damaged image record gives no image, or one whose pixels the limits
// allow and whose rows the bitmap holds in full.
::testing::AssertionResult NoImageOrWithinLimits(const std::unique_ptr<DibImage>& image) {
  if (!image) return ::testing::AssertionSuccess();
  const zDibBitmap* dib = image->CurrentEntry();
  if (!dib) return ::testing::AssertionFailure() << "an image without a bitmap";
  if (!ImageSizeAllowed(dib->Width(), dib->Height()))
    return ::testing::AssertionFailure() << dib->Width() << " x " << dib->Height() << " is outside the limits";
  if (dib->HasBits() && dib->Bits().size() < static_cast<std::size_t>(dib->Stride()) * dib->Height())
    return ::testing::AssertionFailure() << "rows missing from the bitmap";
  return ::testing::AssertionSuccess();
}

TEST(HelpFile, EmbeddedImagesTruncatedAndCorrupt) {
  VlhWriter w;
  w.addImage(1, fixture("r8.bmp"));
  w.addImage(2, fixture("mi.gif"));
  std::vector<std::size_t> fields;
  std::string file = w.build(&fields);
  TestDir dir;
  for (std::size_t n = 0; n < file.size(); n += 7) {
    HelpFile hf(dir.write("t.vlh", file.substr(0, n)));
    EXPECT_TRUE(NoImageOrWithinLimits(hf.LoadEmbeddedDib(1))) << "cut at " << n;
    EXPECT_TRUE(NoImageOrWithinLimits(hf.LoadEmbeddedDib(2))) << "cut at " << n;
  }
  for (auto at : fields)
    for (std::uint32_t v : {0u, 0x7FFFFFFFu, 0xFFFFFFFFu, static_cast<std::uint32_t>(file.size() - 3)}) {
      std::string bad = file;
      patchU32(bad, at, v);
      HelpFile hf(dir.write("c.vlh", bad));
      EXPECT_TRUE(NoImageOrWithinLimits(hf.LoadEmbeddedDib(1))) << at << " := " << v;
      EXPECT_TRUE(NoImageOrWithinLimits(hf.LoadEmbeddedDib(2))) << at << " := " << v;
    }
}

}  // namespace
