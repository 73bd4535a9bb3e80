/*
 * Runs the built vlfwdset program on a forward file and a vl_numbers list in a test directory
 * given as VL_HOME, and checks its exit status, standard output and standard error. The
 * destination is the first forward-file line that is not empty, not a comment and does not begin
 * with a tab, taken up to its tab. The program prints the fourth field of the first list line
 * whose first field is a number and which contains that name. Runs of tabs count as one separator.
 */
#include "spool/fwdset.h"

#include <gtest/gtest.h>

#include "tests/support/run.h"
#include "tests/support/test_dir.h"

namespace {

// Bob's value is followed by a fifth field, so it prints without a line feed. The other values end
// their lines and print with it.
const std::string kList =
    "1\tBob\tSmith\t5551001\textra\n"
    "2\tAl\tJones\t5551002\n"
    "3\tWalter\tWhite\t5551003\n"
    "4\tCarol\tKing\tCarol fwd\n";

struct FwdRun {
  int status;
  std::string out, err;
};

// The real program, with VL_HOME set (or not) and one forward file.
FwdRun runFwdset(const TestDir& dir, const std::string& args, bool withHome = true) {
  // Without withHome, env -u removes VL_HOME from the program's environment. Standard error goes
  // to a file in the directory so that it can be compared whole.
  std::string cmd = std::string(withHome ? "VL_HOME='" + dir.path() + "' " : "env -u VL_HOME ") + VL_PROGRAM_DIR +
                    "/vlfwdset " + args + " 2>'" + dir.file("stderr") + "'";
  FwdRun r;
  r.status = runCommand(cmd, &r.out);
  r.err = readWholeFile(dir.file("stderr"));
  return r;
}

// A forward line without a tab keeps its line feed in the name, and so matches only a list line
// ending with that name. In "1\t\tEve\tC\tD" the empty field does not count, so D is the fourth
// field. A 600-character line is still matched and read.
TEST(Fwdset, FindsTheDestinationsValue) {
  struct Case {
    const char* name;
    std::string forward, list;
    int status;
    std::string out, err;
  } cases[] = {
      {"comment, then a name and a tab", "# to whom\nBob\tmore text\n", kList, 0, "5551001", ""},
      {"the value ends the line", "Al\tx\n", kList, 0, "5551002\n", ""},
      {"a value with blanks", "Carol\t\n", kList, 0, "Carol fwd\n", ""},
      {"a line beginning with the name is not its line", "Bob\t\n", "Bob\tBob\tx\tWRONG\n" + kList, 0, "5551001", ""},
      {"the first matching line wins", "Walter\t\n", kList + "9\tWalter\tW\tLATER\n", 0, "5551003\n", ""},
      {"substring match, as the list is meant", "Wal\t\n", kList, 0, "5551003\n", ""},
      {"no tab: the line feed is part of the name", "Jones\n", "1\tx\tJones\tNO\n2\ty\tz\tJones\n", 0, "Jones\n", ""},
      {"an empty line names nothing", "\n\nBob\t\n", kList, 0, "5551001", ""},
      {"a line feed scanned as blank shifts the fields", "Eve\t\n", "1\t\tEve\tC\tD\n", 0, "D\n", ""},
      {"only comments", "# a\n#b\n", kList, 2, "", "\nvlfwdset: ERROR:  Forward file has no destination.\n"},
      {"only empty lines", "\n\n", kList, 2, "", "\nvlfwdset: ERROR:  Forward file has no destination.\n"},
      {"a line that begins with a tab", "\tBob\n", kList, 2, "", "\nvlfwdset: ERROR:  Forward file has no destination.\n"},
      {"not in the list", "Zed\t\n", kList, 4, "", "\nvlfwdset: ERROR: Can't find Zed in recipients!\n"},
      {"matching line without a fourth field", "Dan\t\n", "5\tDan\tx\n", 4, "", "\nvlfwdset: ERROR: Can't find Dan in recipients!\n"},
      {"matching line whose first field is no number", "Dan\t\n", "x\tDan\ty\tz\n", 4, "",
       "\nvlfwdset: ERROR: Can't find Dan in recipients!\n"},
      {"a long line is judged whole", "Far\t\n", "6\t" + std::string(600, 'y') + "Far\tz\tFAR\n", 0, "FAR\n", ""},
  };
  for (const auto& c : cases) {
    TestDir dir;
    dir.write("vl_numbers", c.list);
    FwdRun r = runFwdset(dir, dir.write("fwd", c.forward));
    EXPECT_EQ(r.status, c.status) << c.name;
    EXPECT_EQ(r.out, c.out) << c.name;
    EXPECT_EQ(r.err, c.err) << c.name;
  }
}

// Exit statuses: 5 for a wrong argument count, 1 for an unreadable forward file, 3 for an
// unreadable list, and 6 when writing the value to /dev/full fails. When VL_HOME is unset, the
// message names $VL_HOME literally.
TEST(Fwdset, Failures) {
  TestDir dir;
  std::string fwd = dir.write("fwd", "Bob\t\n");
  FwdRun r = runFwdset(dir, "");
  EXPECT_EQ(r.status, 5);
  EXPECT_EQ(r.err, "\nvlfwdset: USAGE:  vlfwdset forward_file\n");
  EXPECT_EQ(runFwdset(dir, fwd + " " + fwd).status, 5);
  r = runFwdset(dir, dir.file("missing"));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "\nvlfwdset: ERROR:  Can't open" + dir.file("missing") + "\n");
  r = runFwdset(dir, fwd);  // no vl_numbers in VL_HOME
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(r.err, "\nvlfwdset: ERROR: Can't open " + dir.file("vl_numbers") + "\n");
  r = runFwdset(dir, fwd, false);
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(r.err, "\nvlfwdset: ERROR: Can't open $VL_HOME/vl_numbers\n");
  EXPECT_EQ(r.out, "");
  // A value that cannot be written is no success.
  dir.write("vl_numbers", kList);
  r = runFwdset(dir, fwd + " >/dev/full");
  EXPECT_EQ(r.status, 6);
  EXPECT_EQ(r.err, "\nvlfwdset: ERROR: Can't write the value of Bob (No space left on device)\n");
}

// awk, written by others, agrees on simple lists.
TEST(Fwdset, AgreesWithAwk) {
  TestDir dir;
  dir.write("vl_numbers", kList);
  for (const char* dest : {"Bob", "Al", "Walter", "King", "Smith"}) {
    FwdRun r = runFwdset(dir, dir.write("fwd", std::string(dest) + "\tx\n"));
    std::string awk;
    // The awk program takes the first line where the name occurs after the first character of the
    // line plus a line feed, and prints its fourth field without a line feed. The program's own
    // trailing line feed is removed before comparing.
    runCommand("awk -v d='" + std::string(dest) + "' 'index($0\"\\n\",d)>1{split($0,f,\"\\t\");printf \"%s\",f[4];exit}' '" +
                   dir.file("vl_numbers") + "'",
               &awk);
    std::string got = r.out;
    if (!got.empty() && got.back() == '\n') got.pop_back();
    EXPECT_EQ(got, awk) << dest;
  }
}

}  // namespace
