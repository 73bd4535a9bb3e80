/*
 * Tests the two FILE-backed streams. OffsetFileStream reads a window of an already open file that
 * starts at a given offset, and FileStream opens its own file by path. A copy of either comes out
 * not Ok.
 */
#include "help/byte_stream.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/test_dir.h"

namespace {

TEST(OffsetFileStream, WindowOfAnOpenFile) {
  TestDir dir;
  std::string content(1000, 'j');
  content += "IMAGE";
  std::FILE* f = std::fopen(dir.write("f", content).c_str(), "rb");
  ASSERT_TRUE(f);
  {
    // Offset 1000 makes the file's byte 1000 the stream's byte 0.
    OffsetFileStream s(f, 1000);
    EXPECT_TRUE(s.Ok());
    EXPECT_EQ(s.Seek(0, SEEK_SET), 0);
    EXPECT_EQ(std::ftell(f), 1000);
    char b[3];
    EXPECT_EQ(s.Read(b, 3), 3);
    EXPECT_EQ(std::string(b, 3), "IMA");
    // Only seeks from the start move the file.
    EXPECT_EQ(s.Seek(10, SEEK_CUR), 0);
    EXPECT_EQ(std::ftell(f), 1003);
    EXPECT_EQ(s.Seek(0, SEEK_END), 0);
    EXPECT_EQ(std::ftell(f), 1003);
    EXPECT_EQ(s.Seek(2, SEEK_SET), 0);
    EXPECT_EQ(s.Read(b, 3), 3);
    EXPECT_EQ(std::string(b, 3), "AGE");
    // A read at the window's end returns 0 bytes.
    EXPECT_EQ(s.Read(b, 3), 0);
    OffsetFileStream copy(s);
    EXPECT_FALSE(copy.Ok());
  }
  // The stream left the file open.
  EXPECT_EQ(std::fseek(f, 0, SEEK_SET), 0);
  EXPECT_EQ(std::fgetc(f), 'j');
  std::fclose(f);
  // A default stream has no file.
  EXPECT_FALSE(OffsetFileStream().Ok());
}

TEST(FileStream, OpensReadsWritesAndCloses) {
  TestDir dir;
  {
    FileStream out(dir.file("w").c_str(), "wb");
    ASSERT_TRUE(out.Ok());
    EXPECT_EQ(out.Write("abcdef", 6), 6);
    FileStream copy(out);
    EXPECT_FALSE(copy.Ok());
  }
  FileStream in(dir.file("w").c_str(), "rb");
  ASSERT_TRUE(in.Ok());
  EXPECT_EQ(in.Seek(2, SEEK_SET), 0);
  char b[8];
  // A short read returns what there was: 4 of 8 bytes from offset 2.
  EXPECT_EQ(in.Read(b, 8), 4);
  EXPECT_EQ(std::string(b, 4), "cdef");
  EXPECT_FALSE(FileStream(dir.file("missing").c_str(), "rb").Ok());
  EXPECT_FALSE(FileStream(nullptr, "rb").Ok());
  EXPECT_FALSE(FileStream().Ok());
}

}  // namespace
