/*
 * Checks ParseVlhScript, which turns a line-based text script into VlhWriter calls. A script must
 * build, byte for byte, the same file as the equivalent direct calls, and that file must open as a
 * HelpFile. Malformed lines are refused with an error that names the line number and quotes the
 * line.
 */
#include <gtest/gtest.h>

#include <string>

#include "help/help_file.h"
#include "tests/support/help/vlh_script.h"
#include "tests/support/test_dir.h"

namespace {

TEST(HelpFileScript, DescribesWhatTheWriterBuilds) {
  TestDir dir;
  dir.write("pic.bmp", "BMxyz");
  // Quoted text takes backslash-quote and backslash-n escapes. A para line takes either no numbers
  // or all eight attributes, and its tag lines follow it. Keyword and name lines belong to the
  // list header above them, and image reads its file from the script's directory.
  const std::string script =
      "# a comment\n"
      "topic 5 \"Sending \\\"faxes\\\"\"\n"
      "para \"First\\nline\" 1 2 3 4 5 6 7 8\n"
      "tag 0 4 1 7\n"
      "tag 6 9 8 0\n"
      "para \"plain\"\n"
      "\n"
      "keywords 100\n"
      "keyword \"fax send\" 5\n"
      "names 101\n"
      "name intro.htm 5\n"
      "name 0x10 0xFFFFFFFF\n"
      "image 9 pic.bmp\n"
      "entry 7 123 9\n"
      "topic 6 \"\"\n";
  VlhWriter fromScript;
  std::string error;
  ASSERT_TRUE(ParseVlhScript(script, dir.path(), fromScript, error)) << error;

  VlhWriter direct;
  VlhParagraph first;
  first.text = "First\nline";
  first.attributes = {1, 2, 3, 4, 5, 6, 7, 8};
  first.tags = {{0, 4, 1, 7}, {6, 9, 8, 0}};
  VlhParagraph plain;
  plain.text = "plain";
  direct.addTopic(5, "Sending \"faxes\"", {first, plain});
  direct.addKeywords(100, {{"fax send", 5}});
  // The name 0x10 stays text, while 0xFFFFFFFF is read as a hexadecimal topic id.
  direct.addNames(101, {{"intro.htm", 5}, {"0x10", 0xFFFFFFFF}});
  direct.addImage(9, "BMxyz");
  direct.addRawEntry(7, 123, 9);
  direct.addTopic(6, "", {});
  EXPECT_EQ(fromScript.build(), direct.build());

  HelpFile hf(dir.write("s.vlh", fromScript.build()));
  ASSERT_TRUE(hf.IsGood());
  EXPECT_EQ(hf.FindTopicByName("intro"), 5);
}

TEST(HelpFileScript, RefusesWhatItCannotUse) {
  struct Case {
    const char* script;
    const char* error;
  } cases[] = {
      {"para \"x\"\n", "line 1: cannot use \"para \"x\"\""},
      {"topic 1 \"t\"\npara \"x\" 1 2 3\n", "line 2: cannot use \"para \"x\" 1 2 3\""},
      {"topic 1 \"t\"\ntag 1 2 3 4\n", "line 2: cannot use \"tag 1 2 3 4\""},
      {"topic x \"t\"\n", "line 1: cannot use \"topic x \"t\"\""},
      {"keywords 1\nname a 2\n", "line 2: cannot use \"name a 2\""},
      {"topic 1 \"open\n", "line 1: unterminated text"},
      {"image 3 missing.bmp\n", "line 1: cannot read ./missing.bmp"},
      {"entry 1 2\n", "line 1: cannot use \"entry 1 2\""},
      {"topic 1 \"t\"\npara \"x\" 1 2 3 4 5 6 7 -8\n", "line 2: cannot use \"para \"x\" 1 2 3 4 5 6 7 -8\""},
  };
  // Refused in turn: a para with no topic, three attributes, a tag with no paragraph, a
  // non-numeric id, a name under a keywords list, a missing image whose path is joined to the
  // directory ".", an entry with two numbers, and a negative attribute.
  for (const auto& c : cases) {
    VlhWriter w;
    std::string error;
    EXPECT_FALSE(ParseVlhScript(c.script, ".", w, error)) << c.script;
    EXPECT_EQ(error, c.error) << c.script;
  }
}

}  // namespace
