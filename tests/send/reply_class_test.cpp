#include "send/reply_class.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

constexpr std::size_t kBuf = 4096;

int classify(const std::string& reply, int length = 0) {
  char buf[kBuf] = {};
  std::memcpy(buf, reply.data(), std::min(reply.size(), kBuf));
  return classifyReply(buf, kBuf, length).result;
}

TEST(ClassifyReply, Table) {
  struct Case {
    std::string reply;
    int length;
    int expected;
  } cases[] = {
      {"\r\nOK\r\n", 0, 0},
      {"\r\nCONNECT 9600\r\n", 0, 10},  // the later row "CONNECT 96" wins over "CONNECT"
      {"\r\nCONNECT\r\n", 0, 6},
      {"\r\nCONNECT 14400\r\n", 0, 11},
      {"\r\nCONNECT 1200\r\n", 0, 7},
      {"\r\nNO CARRIER\r\n\r\nBUSY\r\n", 0, 4},
      {"\r\nNO CARRIER\r\n", 0, 3},
      {"\r\nNO DIALTONE\r\n", 0, 2},
      {"\r\nNO DIAL TONE\r\n", 0, -1},
      {"\r\nOK\r\n\r\nERROR\r\n", 0, 1},
      {"\r\n+FCON\r\n\r\n+FDCS: 1,3,0,2,0,0,0,3\r\n", 0, 1001},
      {"\r\n+FDIS: 1,3,0,2,0,0,0,3\r\n\r\n+FHNG: 0\r\n", 0, 1008},
      {"\r\n+FHNG: 11\r\n", 0, 4},
      {"\r\n+FCON\r\n\r\nNO CARRIER\r\n", 0, 3},
      {"\r\n+FCSI: \"REMOTE\"\r\n\r\nOK\r\n", 0, 1005},  // Class 2 reports come first
      {"\r\n+FPTS:1\r\n\r\nOK\r\n", 0, 1006},
      {"\r\nVOICE\r\n", 0, 5},
      {"\r\nFAX\r\n", 0, 13},
      {"\r\nRING\r\n", 0, 12},
      {"garbage", 0, -1},
      {"", 0, -1},
      {std::string("\0\0OK", 4), 0, 0},  // found behind zero bytes
      {"\r\nOK\r\n", 20, -255},
      {"\r\nOK\r\n", -1, -255},
  };
  for (const auto& c : cases) EXPECT_EQ(classify(c.reply, c.length), c.expected) << "[" << c.reply << "]";
}

TEST(ClassifyReply, OverrideTextsEndAtFirstZeroByte) {
  // "+FHNG" behind a zero byte is found, but "NO CARRIER" behind one is not
  // an override: the override is looked for in the reply text only.
  std::string reply = std::string("\r\n+FHNG: 50\r\n") + '\0' + "NO CARRIER";
  EXPECT_EQ(classify(reply), 1008);
  EXPECT_EQ(classify(std::string("x\0+FCON\r\n", 9)), 1000);
}

TEST(ClassifyReply, FullBufferWithoutZeroByte) {
  char buf[kBuf];
  std::memset(buf, 'A', kBuf);
  std::memcpy(buf + kBuf - 10, "NO CARRIER", 10);  // at the very end, no terminator
  EXPECT_EQ(classifyReply(buf, kBuf, 0).result, 3);
  std::memcpy(buf + 100, "+FCON", 5);
  EXPECT_EQ(classifyReply(buf, kBuf, 0).result, 3);
}

TEST(ClassifyReply, CountsMatchingRows) {
  char buf[kBuf] = {};
  std::strcpy(buf, "\r\nCONNECT 9600\r\nOK\r\n");
  ReplyClass rc = classifyReply(buf, kBuf, 0);
  EXPECT_EQ(rc.result, 10);  // "CONNECT 96" is the last of the rows found
  EXPECT_EQ(rc.class2Matches, 0);
  EXPECT_EQ(rc.resultMatches, 3);  // OK, CONNECT, CONNECT 96
}

}  // namespace
