// The start-up run in-process, with doubles for the steps that other parts of
// the sender provide (the grab, the capability lookup, the modem
// initialisation, the dial loop and the exit path).
#include "send/startup.h"

#include <fnmatch.h>
#include <pty.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <string>
#include <vector>

#include "common/fax_header.h"
#include "send/modem_caps.h"
#include "send/sender_context.h"
#include "send/status_entries.h"
#include "tests/support/run.h"
#include "tests/support/test_dir.h"

namespace {

// Builds a data file image: a tFaxHdr with the given page count, page number 1 and data length,
// followed by dataLen filler bytes. Without the signature the run rejects the file with 131.
std::string faxFile(int numPages, std::uint32_t dataLen, bool signature = true) {
  tFaxHdr h;
  if (signature) h.set_signature();
  h.set_num_pages(static_cast<std::int16_t>(numPages));
  h.set_page_num(1);
  h.set_data_len(dataLen);
  return std::string(h.raw.begin(), h.raw.end()) + std::string(dataLen, 'p');
}

// The fixture lays out a home tree, a locks file and a one-page doc1 under a temporary directory.
// It opens a pseudo-terminal for the port and replaces the sender's steps with doubles that count
// calls and return scripted results.
class Startup : public ::testing::Test {
 public:
  void SetUp() override {
    home = dir.path() + "/home";
    for (const char* d : {"", "/send", "/send/status", "/send/log", "/send/data", "/tmp", "/bin"})
      ::mkdir((home + d).c_str(), 0755);
    // runSender reads the home path from this file. The cases that remove it, make it relative or
    // leave it blank end with 126.
    vostrel = dir.write("Vostrel", home + "\n");
    write("tmp/locks", "STATUS: WAITING FOR OUTGOING FAX @ 10:00:00\n");
    write("send/data/doc1", faxFile(1, 8));
    // The slave side's name becomes the -d argument, so the port checks see a real tty.
    ASSERT_EQ(::openpty(&master, &slave, ptyName, nullptr, nullptr), 0);
    ctx.pid = ::getpid();
    ctx.startTime = std::time(nullptr);
    // Invoker 0/0 matches the owner of every file made here. Cases that switch to 65534 are
    // refused the job or the port.
    ctx.invoker = InvokerIds{0, 0, {}};
    ctx.settings.modemClass = 2;  // what a devices line gives
    // Each call counts a grab. With no scripted codes it returns 1. Otherwise it sets iFinalError
    // to this attempt's code, repeating the last one, and returns 0; for example, {162, 163} gives
    // 162 and then 163, and that run ends with 163 after two grabs.
    steps.checkSystemStatus = [this](SenderContext& c) {
      ++grabs;
      if (grabCodes.empty()) return 1;
      c.iFinalError = grabCodes[std::min<std::size_t>(grabs - 1, grabCodes.size() - 1)];
      return 0;
    };
    // Records the modem name that was looked up and loads both init strings. A capsFound of 0
    // makes the run end with 134.
    steps.igetModemCaps = [this](SenderContext& c, const char* modem, const char*) {
      capsAskedFor = modem;
      c.ModemCaps[ModemInit1] = init1;
      c.ModemCaps[ModemInit2] = init2;
      return capsFound;
    };
    // Logs each call as "init/expect". initResults scripts the outcome of each call, repeating the
    // last one, and a failure sets iFinalError to 175 and returns 0.
    steps.InitModem = [this](SenderContext& c, const char* init, const char* expect) {
      inits.push_back(std::string(init) + "/" + expect);
      bool ok = initResults.empty() ? true : initResults[std::min(inits.size() - 1, initResults.size() - 1)];
      if (!ok) c.iFinalError = 175;
      return ok ? 1 : 0;
    };
    // Reaching the dial loop is the success point, so counting the call and clearing iFinalError
    // is enough.
    steps.runDialLoop = [this](SenderContext& c) {
      ++dials;
      c.iFinalError = 0;
    };
    steps.ExitAll = [this](SenderContext&) { ++exits; };
  }
  // Also called directly between table cases, so each case starts with fresh descriptors. SIGINT
  // is restored because the run's clean start ignores it.
  void TearDown() override {
    ::close(master);
    ::close(slave);
    for (int fd : {ctx.statusFd, ctx.pipeFd, ctx.locksFd, ctx.fileErrorLog, ctx.portFd})
      if (fd >= 0) ::close(fd);
    std::signal(SIGINT, SIG_DFL);
  }
  void write(const std::string& rel, const std::string& content) { dir.write("home/" + rel, content); }
  std::string read(const std::string& rel) { return readWholeFile(home + "/" + rel); }
  bool exists(const std::string& rel) { return ::access((home + "/" + rel).c_str(), F_OK) == 0; }

  // Unless base is false, builds a complete valid job: doc1, one number, the 9600 data rate, the
  // EXTB fax rate, 2 tries, no deferral and the pty as port. The extra arguments come last, so
  // they override these.
  int run(std::vector<std::string> extra, bool base = true) {
    std::vector<std::string> args{"sendurant"};
    if (base) {
      for (const char* a : {"-x", "doc1", "-t", "5551234", "-I", "9600", "-F", "EXTB", "-r", "2", "-l", "0"})
        args.push_back(a);
      args.push_back("-d");
      args.push_back(ptyName);
    }
    args.insert(args.end(), extra.begin(), extra.end());
    return runSender(ctx, args, steps, vostrel.c_str());
  }

  TestDir dir;
  std::string home, vostrel;
  int master = -1, slave = -1;
  char ptyName[256] = {};
  SenderContext ctx;
  SenderSteps steps;
  std::vector<int> grabCodes;
  int grabs = 0, dials = 0, exits = 0;
  int capsFound = 1;
  std::string capsAskedFor, init1 = "ATZ", init2 = "AT&F";
  std::vector<std::string> inits;
  std::vector<bool> initResults;
};

const std::string kTime = "[0-2][0-9]:[0-5][0-9]:[0-5][0-9]";

// Shell-style match of the whole text ("*" also spans line feeds).
bool like(const std::string& text, const std::string& pattern) {
  // With flags 0, "*" and "?" also match slashes and leading dots in the text.
  return ::fnmatch(pattern.c_str(), text.c_str(), 0) == 0;
}

// A full successful run. The earlier status line is kept, and INITIALIZE plus PROCID are appended.
// The locks file gains a claim line, and home gets a FIFO named _vlpipe. The queue file defaults
// to home/tmp/oqueue, and retryWait is 60 with no -w given.
TEST_F(Startup, ReachesTheDialLoop) {
  write("send/status/doc1", "STATUS: earlier run\n");
  // -m derives rates, handshake and class from its own fields.
  EXPECT_EQ(run({"-m", "ACME,X1:9600:EXTB:0:2"}), 0);
  EXPECT_EQ(dials, 1);
  EXPECT_EQ(exits, 1);
  EXPECT_EQ(grabs, 1);
  EXPECT_EQ(inits, (std::vector<std::string>{"ATZ/OK", "AT&F/OK"}));
  EXPECT_TRUE(like(read("send/status/doc1"), "STATUS: earlier run\nSTATUS: INITIALIZE @ " + kTime + "\nPROCID: " +
                                                 std::to_string(::getpid()) + "\n"))
      << read("send/status/doc1");
  char claim[64];
  // %11d right-aligns the pid in 11 columns, as in the claim line the run writes.
  std::snprintf(claim, sizeof claim, "SENDING OUTGOING FAX(ES)\tPROCID: %11d @ ", static_cast<int>(::getpid()));
  EXPECT_TRUE(like(read("tmp/locks"), "STATUS: WAITING FOR OUTGOING FAX @ 10:00:00\nSTATUS: " + std::string(claim) +
                                          kTime + "\n"))
      << read("tmp/locks");
  struct stat st;
  ASSERT_EQ(::stat((home + "/_vlpipe").c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  EXPECT_FALSE(exists("send/log/doc1"));  // debug level 0: no log
  EXPECT_EQ(ctx.settings.queueFile, home + "/tmp/oqueue");
  EXPECT_EQ(ctx.settings.retryTries, 2);
  EXPECT_EQ(ctx.settings.retryWait, 60);
}

// Every case ends with its exit code and exactly one ExitAll, never reaching the dial loop.
// lastEntry is an fnmatch pattern for the status file's final line. grabs shows how far the run
// got: port errors end before the grab, the rest after it.
TEST_F(Startup, FailuresAndTheirEntries) {
  struct Case {
    const char* name;
    std::vector<std::string> extra;
    std::function<void(Startup&)> setup;
    int code;
    const char* lastEntry;  // pattern of the status file's last line; null: no status file
    int grabs;
  } cases[] = {
      {"data file missing", {"-x", "gone"}, nullptr, 130, "STATUS: FAILED - NO FAX FILE DURATION 00:00:0?", 1},
      {"several data files", {"-x", "doc1:doc2"}, nullptr, 130, "STATUS: FAILED - NO FAX FILE DURATION *", 1},
      {"bad signature", {}, [](Startup& t) { t.write("send/data/doc1", faxFile(1, 8, false)); }, 131, "PROCID: *", 1},
      {"short data file", {}, [](Startup& t) { t.write("send/data/doc1", "short"); }, 131, "PROCID: *", 1},
      {"no pages", {}, [](Startup& t) { t.write("send/data/doc1", faxFile(0, 8)); }, 131, "PROCID: *", 1},
      {"empty first page", {}, [](Startup& t) { t.write("send/data/doc1", faxFile(1, 0)); }, 131, "PROCID: *", 1},
      {"dotdot port", {"-d", "../etc/x"}, nullptr, 133, "STATUS: FAILED - INVALID PORT @ *", 0},
      {"non-tty port", {"-d", "null"}, nullptr, 133, "STATUS: FAILED - INVALID PORT @ *", 0},
      // A user's run refused the port leaves no status file of theirs behind.
      {"port of no use to the caller", {}, [](Startup& t) { t.ctx.invoker = InvokerIds{65534, 65534, {}}; ::chown((t.home + "/send/data/doc1").c_str(), 65534, 65534); },
       133, nullptr, 0},
      {"unknown modem", {}, [](Startup& t) { t.capsFound = 0; }, 134, "STATUS: FAILED - INVALID MODEM @ *", 1},
      {"no data rate", {"-I", "bogus"}, nullptr, 135, "STATUS: FAILED - INVALID DATA RATE @ *", 1},
      {"no fax rate", {"-F", "96"}, nullptr, 136, "STATUS: FAILED - INVALID FAX RATE @ *", 1},
      {"handshake 2", {"-H", "2"}, nullptr, 137, "STATUS: FAILED - INVALID FLOW-CONTROL @ *", 1},
      {"handshake 65536", {"-H", "65536"}, nullptr, 137, "STATUS: FAILED - INVALID FLOW-CONTROL @ *", 1},
      {"class 0", {}, [](Startup& t) { t.ctx.settings.modemClass = 0; }, 165, "STATUS: FAILED - INVALID CLASS @ *", 1},
      {"class 3", {}, [](Startup& t) { t.ctx.settings.modemClass = 3; }, 165, "STATUS: FAILED - INVALID CLASS @ *", 1},
      {"init 1 fails", {}, [](Startup& t) { t.initResults = {false}; }, 175, "STATUS: FAILED - INITIALIZE 1 @ *", 1},
      {"init 2 fails", {}, [](Startup& t) { t.initResults = {true, false}; }, 175,
       "STATUS: FAILED - INITIALIZE 2 @ *", 1},
      {"no number", {"-t", ""}, nullptr, 146, "STATUS: FAILED STATUS 146 DURATION *", 1},
      {"receiver busy", {}, [](Startup& t) { t.grabCodes = {162, 163}; }, 163, "PROCID: *", 2},
  };
  for (const auto& c : cases) {
    // State is reset by hand: TearDown closes what the last run opened, the counters and scripts
    // are cleared, and old status files are removed. That way each case's status file holds only
    // its own run.
    TearDown();
    ctx = SenderContext();
    grabs = dials = exits = 0;
    grabCodes.clear();
    inits.clear();
    initResults.clear();
    capsFound = 1;
    ::unlink((home + "/send/status/doc1").c_str());
    ::unlink((home + "/send/status/gone").c_str());
    ::unlink((home + "/send/status/doc1:doc2").c_str());
    SetUp();
    if (c.setup) c.setup(*this);
    EXPECT_EQ(run(c.extra), c.code) << c.name;
    EXPECT_EQ(exits, 1) << c.name;
    EXPECT_EQ(dials, 0) << c.name;
    EXPECT_EQ(grabs, c.grabs) << c.name;
    // The status file read is the one for the -x value when the case starts with -x, otherwise the
    // one for doc1.
    std::string job = c.extra.size() >= 2 && c.extra[0] == "-x" ? c.extra[1] : "doc1";
    if (c.lastEntry == nullptr) {
      EXPECT_NE(::access((home + "/send/status/" + job).c_str(), F_OK), 0) << c.name;
      continue;
    }
    std::string status = read("send/status/" + job);
    // Searching from size()-2 skips the final line feed, so last is the final line with its
    // newline. With a single line, npos + 1 wraps to 0 and the whole text is taken.
    std::string last = status.substr(status.rfind('\n', status.size() - 2) + 1);
    EXPECT_TRUE(like(last, std::string(c.lastEntry) + "\n")) << c.name << ": " << status;
  }
}

TEST_F(Startup, InitialisationTriesAndEmptyStrings) {
  // The first init string fails twice and passes on the third try. The second string then runs
  // once, and the run still returns 0.
  initResults = {false, false, true};
  EXPECT_EQ(run({}), 0);
  EXPECT_EQ(inits, (std::vector<std::string>{"ATZ/OK", "ATZ/OK", "ATZ/OK", "AT&F/OK"}));
  // S0 and S1 of the command line replace the database's strings; an empty one is skipped.
  TearDown();
  inits.clear();
  initResults.clear();
  ctx = SenderContext();
  SetUp();
  init1 = "";
  init2 = "";
  EXPECT_EQ(run({"-S", "ATS0=0"}), 0);
  EXPECT_EQ(inits, (std::vector<std::string>{"ATS0=0/OK"}));
}

// Runs that stop before any status file exists. Base arguments are left out, so each case gives
// only its own. Refused arguments return 1; home problems return 126 and log problems 127. No job
// (128) and the devices file (177) end after one ExitAll.
TEST_F(Startup, EndsBeforeTheStatusFile) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::function<void(Startup&)> setup;
    int code;
    int exits;
  } cases[] = {
      {"usage", {"-x", "doc1", "-h"}, nullptr, 1, 0},
      {"refused job name", {"-x", "../doc1", "-t", "1"}, nullptr, 1, 0},
      {"CR in a number", {"-x", "doc1", "-t", "123\rATZ"}, nullptr, 1, 0},
      {"number too long", {"-x", "doc1", "-t", "123456789012"}, nullptr, 1, 0},
      {"no home", {"-x", "doc1"}, [](Startup& t) { ::unlink(t.vostrel.c_str()); }, 126, 0},
      {"relative home", {"-x", "doc1"}, [](Startup& t) { t.dir.write("Vostrel", "home\n"); }, 126, 0},
      {"empty home", {"-x", "doc1"}, [](Startup& t) { t.dir.write("Vostrel", "  \n"); }, 126, 0},
      {"log cannot be made", {"-x", "doc1", "-D", "5"}, [](Startup& t) { ::rmdir((t.home + "/send/log").c_str()); },
       127, 0},
      {"debug without job", {"-D", "5"}, nullptr, 127, 0},
      {"no job", {"-t", "1"}, nullptr, 128, 1},
      {"devices file", {"-x", "doc1", "-f", "device.fax"}, nullptr, 177, 1},
      {"someone else's job", {"-x", "doc1"}, [](Startup& t) { t.ctx.invoker = InvokerIds{65534, 65534, {}}; }, 1, 0},
  };
  // send/log is recreated each time, so the case that removes it does not affect the next.
  for (const auto& c : cases) {
    TearDown();
    ctx = SenderContext();
    exits = 0;
    ::rmdir((home + "/send/log").c_str());
    ::mkdir((home + "/send/log").c_str(), 0755);
    ::unlink((home + "/send/status/doc1").c_str());
    SetUp();
    if (c.setup) c.setup(*this);
    testing::internal::CaptureStderr();
    EXPECT_EQ(run(c.args, false), c.code) << c.name;
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(exits, c.exits) << c.name;
    EXPECT_FALSE(exists("send/status/doc1")) << c.name;
    // Usage also returns 1 but is not checked for the refusal prefix.
    if (c.code == 1 && std::string(c.name) != "usage") {
      EXPECT_EQ(err.rfind("\nSendurant: -", 0), 0u) << err;
    }
  }
}

TEST_F(Startup, AnotherUsersJobIsLeftAlone) {
  // doc1's data file is root's; nobody may not run it, nor empty its log.
  write("send/log/doc1", "the owner's log");
  write("send/status/doc1", "STATUS: owner's run\n");
  ctx.invoker = InvokerIds{65534, 65534, {}};
  testing::internal::CaptureStderr();
  // The run is refused with 1 before any grab or ExitAll, even with -D 5. So the owner's log and
  // status file keep their exact contents.
  EXPECT_EQ(run({"-D", "5"}), 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "\nSendurant: -x: the job belongs to another user\n");
  EXPECT_EQ(read("send/log/doc1"), "the owner's log");
  EXPECT_EQ(read("send/status/doc1"), "STATUS: owner's run\n");
  EXPECT_EQ(exits, 0);
  EXPECT_EQ(grabs, 0);
}

// Level 1 from home/.debug makes a log with the start banner and the level-1 steps, but not the
// level-8 device name line. The log is created with mode 0644.
TEST_F(Startup, DebugLevelFromTheHomeAndLevelOneOnly) {
  write(".debug", "1\n");
  EXPECT_EQ(run({}), 0);
  std::string log = read("send/log/doc1");
  EXPECT_EQ(log.rfind("\nMain: ***** STATUS and LOG created ", 0), 0u) << log;
  EXPECT_NE(log.find("\nMain: Set signal trapping\nMain: Get remaining command line options"), std::string::npos);
  EXPECT_NE(log.find("\nmakeLockEntry: BEGIN"), std::string::npos);
  EXPECT_EQ(log.find("Set device name"), std::string::npos);  // level 8
  struct stat st;
  ASSERT_EQ(::stat((home + "/send/log/doc1").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0644u);
}

TEST_F(Startup, CommandLineDebugLevelWinsOverTheHome) {
  write(".debug", "1\n");
  // -D 8 replaces the .debug level, so the level-8 line naming the pty path appears.
  EXPECT_EQ(run({"-D", "8"}), 0);
  EXPECT_NE(read("send/log/doc1").find("\nMain: Set device name (port) " + std::string(ptyName)), std::string::npos);
}

TEST_F(Startup, SymlinkedStatusFileIsNeitherFollowedNorRemoved) {
  dir.write("victim", "keep\n");
  ::symlink(dir.file("victim").c_str(), (home + "/send/status/doc1").c_str());
  // A status file that is a symlink ends the run with 128. The target keeps its content and the
  // link itself remains.
  EXPECT_EQ(run({}), 128);
  EXPECT_EQ(readWholeFile(dir.file("victim")), "keep\n");
  struct stat st;
  ASSERT_EQ(::lstat((home + "/send/status/doc1").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
}

TEST_F(Startup, TheCheckedPortIsTheRunsPort) {
  // What the path names after the test does not matter: the run keeps the
  // descriptor that the caller's rights opened.
  int seen = -1;
  // The double compares the device numbers of ctx.portFd and the pty slave. That shows the
  // descriptor reaching InitModem is the opened pty.
  steps.InitModem = [&](SenderContext& c, const char*, const char*) {
    struct stat a, b;
    if (::fstat(c.portFd, &a) == 0 && ::fstat(slave, &b) == 0 && a.st_rdev == b.st_rdev) seen = c.portFd;
    return 1;
  };
  write(".debug", "8\n");
  EXPECT_EQ(run({}), 0);
  ASSERT_GE(seen, 0);
  std::string log = read("send/log/doc1");
  // At level 8 the log names the opened descriptor, which must be the one InitModem saw.
  EXPECT_NE(log.find("\nMain: Opened iPortIO " + std::to_string(seen)), std::string::npos) << log;
  // The port is tested before the line is taken from the daemon.
  EXPECT_LT(log.find("OPEN DEVICE PORT"), log.find("makeLockEntry: BEGIN"));
}

TEST_F(Startup, SeveralDataFilesAreNamedAsTheReason) {
  testing::internal::CaptureStderr();
  // -x a:b names two data files. The run reports this as a fax file it couldn't open and ends with
  // 130.
  EXPECT_EQ(run({"-x", "a:b"}), 130);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "\nSendurant: Couldn't open fax file -x names 2 data files; a job sends exactly one\n");
}

TEST_F(Startup, TerminationSignalDuringTheGrabEndsWith158) {
  // The grab double raises SIGTERM itself. EXPECT_EXIT runs this in a child process, which must
  // exit with 158 after writing a SIGTERM failure with a duration under ten seconds.
  steps.checkSystemStatus = [](SenderContext& c) {
    ::raise(SIGTERM);
    c.iFinalError = 162;
    return 0;
  };
  EXPECT_EXIT(run({}), ::testing::ExitedWithCode(158), "");
  std::string status = read("send/status/doc1");
  EXPECT_TRUE(like(status, "*\nSTATUS: FAILED - SIGTERM DURATION 00:00:0?\n")) << status;
}

}  // namespace
