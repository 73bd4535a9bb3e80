// The example devices file and modem database that the install lays out in
// the product home: the devices line is read from the file's first line
// (the explanation below it is never read) and names an entry of the
// example database.
#include <gtest/gtest.h>

#include <string>

#include "send/devices_line.h"
#include "send/modem_caps.h"
#include "send/sender_context.h"

namespace {

const std::string kExampleHome = std::string(VL_TEST_SUPPORT_DIR) + "/../../home";

TEST(ExampleHome, DevicesLineNamesAModemOfTheDatabase) {
  SenderContext ctx;
  ctx.home = kExampleHome;
  getDeviceFile(ctx, "device.fax");
  ASSERT_EQ(ctx.iFinalError, 0);
  const SenderSettings& s = ctx.settings;
  EXPECT_EQ(s.portPath, "/dev/ttyS0");
  EXPECT_EQ(s.devicesFields[kFieldModem], "CLASS2,GENERIC,1.0");
  EXPECT_EQ(s.dataRate, 13);  // 9600
  EXPECT_EQ(s.faxRate, 13);
  EXPECT_EQ(s.handshake, 1);
  EXPECT_EQ(s.modemClass, 2);
  EXPECT_EQ(s.sLocalID, "+1 555 0100");
  for (int i = kFieldTsi + 1; i < kDevicesFieldCount; ++i) EXPECT_EQ(s.devicesFields[i], "") << "field " << i;

  ModemCapSlots caps;
  EXPECT_EQ(igetModemCapsInto(s.devicesFields[kFieldModem], caps, (kExampleHome + "/modems").c_str(), 0, -1), 1);
}

}  // namespace
