#include "send/devices_line.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

#include "tests/support/test_dir.h"

namespace {

TEST(BaudTable, NamesAreWholeAndCaseSensitive) {
  struct Case {
    const char* name;
    int code;
  } cases[] = {
      {"300", 7},   {"1200", 9},  {"2400", 11}, {"4800", 12}, {"9600", 13}, {"19200", 14},
      {"38400", 15}, {"EXTA", 14}, {"EXTB", 15}, {"9600 ", 0}, {"exta", 0}, {"960", 0},
      {"", 0},      {"57600", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(lookupBaudCode(c.name), c.code) << "[" << c.name << "]";
  EXPECT_EQ(getBaudCount(), 9);
  EXPECT_EQ(getBoardCount(), 4);
  EXPECT_EQ(lookupBoardCode("CONSENSYS"), 3);
  EXPECT_EQ(lookupBoardCode("PCXX"), 2);
  EXPECT_EQ(lookupBoardCode("pcxx"), 0);
}

TEST(DevicesLine, WholeLineFieldsAndDerivedValues) {
  struct Case {
    const char* line;
    const char* portPath;
    const char* device;
    int dataRate, faxRate, hs, cls, board;
    const char* tsi;
    const char* s0;
    int b1, b2;
  } cases[] = {
      {"ttyS1:SIMTEC,FAX2,1.0:19200:9600:1:2:COMXI:+1 555 0100:ATZ:ATE0:1:0", "/dev/ttyS1", "ttyS1", 14, 13, 1, 2,
       1, "+1 555 0100", "ATZ", 1, 0},
      // Tabs separate as colons do, and a run of separators counts as one.
      {"/dev/cua1\tSIMTEC\t\t2400::EXTB:0:1", "/dev/cua1", "cua1", 11, 15, 0, 1, 0, "", "", 0, 0},
      // An empty BOARD field moves TSI into BOARD and every later field up.
      {"ttyS0:M:9600:9600:1:2::MY ID:INIT", "/dev/ttyS0", "ttyS0", 13, 13, 1, 2, 0, "INIT", "", 0, 0},
      // A line end read from a file is no part of the last field.
      {"ttyS0:M:9600:9600:1:2:PCXX:ID\r\n", "/dev/ttyS0", "ttyS0", 13, 13, 1, 2, 2, "ID", "", 0, 0},
      // Numbers as the line's readers take them: leading digits, 16 bits.
      {"ttyS0:M:9600 :x:2x:70000", "/dev/ttyS0", "ttyS0", 0, 0, 2, 4464, 0, "", "", 0, 0},
  };
  for (const auto& c : cases) {
    SenderSettings dl;
    applyDevicesLine(dl, c.line, 0);
    EXPECT_EQ(dl.portPath, c.portPath) << c.line;
    EXPECT_EQ(dl.deviceName, c.device) << c.line;
    EXPECT_EQ(dl.dataRate, c.dataRate) << c.line;
    EXPECT_EQ(dl.faxRate, c.faxRate) << c.line;
    EXPECT_EQ(dl.handshake, c.hs) << c.line;
    EXPECT_EQ(dl.modemClass, c.cls) << c.line;
    EXPECT_EQ(dl.boardCode, c.board) << c.line;
    EXPECT_EQ(dl.sLocalID, c.tsi) << c.line;
    EXPECT_EQ(dl.devicesFields[kFieldS0], c.s0) << c.line;
    EXPECT_EQ(dl.outBitOrder, c.b1) << c.line;
    EXPECT_EQ(dl.inBitOrder, c.b2) << c.line;
  }
}

TEST(DevicesLine, PortFromOptionWinsAndLaterLineChangesOnlyItsFields) {
  SenderSettings dl;
  dl.portPath = "/dev/ttyS1";  // from -d
  dl.sLocalID = "FROM OPTION";
  applyDevicesLine(dl, "cua0:SIMTEC:9600:9600:1:2:IBMCOM:DEVICE ID:ATZ:ATE0:0:1", 0);
  EXPECT_EQ(dl.portPath, "/dev/ttyS1");
  EXPECT_EQ(dl.devicesFields[kFieldPort], "/dev/ttyS1");
  EXPECT_EQ(dl.sLocalID, "FROM OPTION");  // -i takes precedence over TSI

  // The -m text starts at MODEM and replaces only the fields it gives; all
  // values are derived again, so its HS of 0 replaces any earlier choice.
  dl.handshake = 1;  // as -H 1 would have left it
  applyDevicesLine(dl, "OTHER,X:19200:2400:0", 1);
  EXPECT_EQ(dl.devicesFields[kFieldModem], "OTHER,X");
  EXPECT_EQ(dl.dataRate, 14);
  EXPECT_EQ(dl.faxRate, 11);
  EXPECT_EQ(dl.handshake, 0);
  EXPECT_EQ(dl.modemClass, 2);  // kept from the first line
  EXPECT_EQ(dl.devicesFields[kFieldS0], "ATZ");
  EXPECT_EQ(dl.inBitOrder, 1);
  EXPECT_EQ(dl.portPath, "/dev/ttyS1");
}

TEST(DevicesLine, TsiIsCutLikeTheIdentifierOption) {
  struct Case {
    const char* tsi;
    std::string expected;
  } cases[] = {
      {"+1 555\"\rATH", "+1 555"},
      {"A\nB", "A"},
      {"PLAIN ID", "PLAIN ID"},
  };
  for (const auto& c : cases) {
    SenderSettings dl;
    applyDevicesLine(dl, std::string("p:m:9600:9600:1:2:PCXX:") + c.tsi, 0);
    EXPECT_EQ(dl.sLocalID, c.expected) << c.tsi;
  }
}

TEST(DevicesLine, FieldsAndLineAreBounded) {
  SenderSettings dl;
  std::string longField(300, 'a');
  applyDevicesLine(dl, "p:" + longField + ":9600", 0);
  EXPECT_EQ(dl.devicesFields[kFieldModem].size(), 256u);
  EXPECT_EQ(dl.dataRate, 13);

  // 20 pieces: only fields up to 14 are kept.
  std::string many = "p";
  for (int i = 1; i < 20; ++i) many += ":" + std::to_string(i);
  SenderSettings d2;
  applyDevicesLine(d2, many, 0);
  EXPECT_EQ(d2.devicesFields[14], "14");
}

}  // namespace

namespace {

TEST(GetDeviceFile, FirstLineOnlyAndRefusals) {
  TestDir dir;
  dir.write("device.fax", "ttyS3:SIMTEC,FAX2:9600:9600:1:2:IBMCOM:ID\nttyS4:OTHER:300\n");
  ::mkfifo(dir.file("fifo").c_str(), 0600);
  struct Case {
    const char* name;
    int finalError;
    const char* port;
  } cases[] = {
      {"device.fax", 0, "/dev/ttyS3"},
      {"absent", 177, "/dev/keep"},
      {"fifo", 177, "/dev/keep"},  // not a regular file: refused without blocking
  };
  for (const auto& c : cases) {
    SenderContext ctx;
    ctx.home = dir.path();
    ctx.settings.devicesFields[kFieldPort] = "keep";
    getDeviceFile(ctx, c.name);
    EXPECT_EQ(ctx.iFinalError, c.finalError) << c.name;
    if (c.finalError == 0) {
      EXPECT_EQ(ctx.settings.portPath, c.port);
      EXPECT_EQ(ctx.settings.devicesFields[kFieldModem], "SIMTEC,FAX2");
      EXPECT_EQ(ctx.settings.sLocalID, "ID");
    } else {
      EXPECT_EQ(ctx.settings.devicesFields[kFieldPort], "keep") << c.name;
      EXPECT_EQ(ctx.settings.portPath, "") << c.name;
    }
  }
}

}  // namespace
