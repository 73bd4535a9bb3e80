/*
 * Checks sessionReportLines, which turns eight negotiated session parameters into seven report
 * lines in a fixed order. The order is resolution, speed, page width with length, compression,
 * error correction, binary file transfer and scan time per line. A parameter value with no table
 * entry leaves only the label text. Binary file transfer instead reads any non-zero value, even
 * -2, as enabled.
 */
#include "send/session_report.h"

#include <gtest/gtest.h>

namespace {

TEST(SessionReport, TheRemoteStationInWords) {
  EXPECT_EQ(sessionReportLines({1, 3, 0, 2, 0, 0, 0, 3}),
            (std::vector<std::string>{"VERTICAL RESOLUTION: 196 L.P.I", "SPEED: 9600",
                                      "PAGE WIDTH: 1728 LENGTH unlimited", "COMPRESSION: 1-D modified Huffman",
                                      "ERROR CORRECTION: DISABLED", "BINARY FILE TRANSFER: DISABLED",
                                      "SCAN TIME/LINE: 10 ms"}));
  EXPECT_EQ(sessionReportLines({0, 5, 4, 1, 2, 2, 1, 6}),
            (std::vector<std::string>{"VERTICAL RESOLUTION: 98 L.P.I", "SPEED: 14400", "PAGE WIDTH: 864 LENGTH B4 364mm",
                                      "COMPRESSION: 2-D uncompressed mode", "ERROR CORRECTION: ECM, 256 bytes/frame",
                                      "BINARY FILE TRANSFER: ENABLED", "SCAN TIME/LINE: 40 ms"}));
}

// Each entry checks one line index from 0 to 6. A missing table entry empties only its own part,
// so width 7 still shows the A4 length, and length 3 still shows width 2432.
TEST(SessionReport, ValuesOutsideTheTablesAddNothing) {
  struct Case {
    SessionParms p;
    int line;
    const char* text;
  } cases[] = {
      {{0, 6, 0, 0, 0, 0, 0, 0}, 1, "SPEED: "},
      {{0, -1, 0, 0, 0, 0, 0, 0}, 1, "SPEED: "},
      {{0, 0, 7, 0, 0, 0, 0, 0}, 2, "PAGE WIDTH:  LENGTH A4 297mm"},
      {{0, 0, 2, 3, 0, 0, 0, 0}, 2, "PAGE WIDTH: 2432 LENGTH "},
      {{0, 0, 0, 0, 3, 0, 0, 0}, 3, "COMPRESSION: 2-D modified Read"},
      {{0, 0, 0, 0, 4, 0, 0, 0}, 3, "COMPRESSION: "},
      {{0, 0, 0, 0, 0, 3, 0, 0}, 4, "ERROR CORRECTION: "},
      {{0, 0, 0, 0, 0, 1, 0, 0}, 4, "ERROR CORRECTION: ECM, 64 bytes/frame"},
      {{0, 0, 0, 0, 0, 0, -2, 0}, 5, "BINARY FILE TRANSFER: ENABLED"},
      {{0, 0, 0, 0, 0, 0, 0, 8}, 6, "SCAN TIME/LINE: "},
      {{2, 0, 0, 0, 0, 0, 0, 1}, 6, "SCAN TIME/LINE: "},
      {{2, 0, 0, 0, 0, 0, 0, 1}, 0, "VERTICAL RESOLUTION: 196 L.P.I"},
  };
  for (const Case& c : cases) EXPECT_EQ(sessionReportLines(c.p)[c.line], c.text) << c.text;
}

// The same scan code reads differently by resolution. For codes 2, 4 and 6 the 196 L.P.I time is
// half the 98 L.P.I time; for example, code 2 gives 10 ms at 98 L.P.I but 5 ms at 196 L.P.I.
TEST(SessionReport, ScanTimeByResolution) {
  const char* vr0[] = {"0 ms", "5 ms", "10 ms", "10 ms", "20 ms", "20 ms", "40 ms", "40 ms"};
  const char* vr1[] = {"0 ms", "5 ms", "5 ms", "10 ms", "10 ms", "20 ms", "20 ms", "40 ms"};
  for (int st = 0; st < 8; ++st) {
    EXPECT_EQ(sessionReportLines({0, 0, 0, 0, 0, 0, 0, st})[6], std::string("SCAN TIME/LINE: ") + vr0[st]) << st;
    EXPECT_EQ(sessionReportLines({1, 0, 0, 0, 0, 0, 0, st})[6], std::string("SCAN TIME/LINE: ") + vr1[st]) << st;
  }
}

}  // namespace
