#include <gtest/gtest.h>

#include <string>

#include "base/byteorder.h"

using namespace base;

// Bytes with the top bit set read through a plain char pointer catch a
// sign-extended byte spilling into the higher ones.
TEST(ByteOrder, ReadsAndWritesFieldsOfEitherOrder) {
  const std::string bytes("\xFF\x80\x01\xFE\x7F\x00\x90\xAB", 8);
  const char* p = bytes.data();
  EXPECT_EQ(Le16(p), 0x80FFu);
  EXPECT_EQ(Le32(p), 0xFE0180FFu);
  EXPECT_EQ(Le64(p), 0xAB90007FFE0180FFull);
  EXPECT_EQ(Be16(p), 0xFF80u);
  EXPECT_EQ(Be32(p), 0xFF8001FEu);
  EXPECT_EQ(Le32(p + 4), 0xAB90007Fu);

  std::string put(8, '\0');
  PutLe64(put.data(), Le64(p));
  EXPECT_EQ(put, bytes);
  PutLe16(put.data(), 0x1234);
  PutLe32(put.data() + 2, 0x89ABCDEF);
  EXPECT_EQ(put.substr(0, 6), std::string("\x34\x12\xEF\xCD\xAB\x89"));
  PutBe32(put.data(), 0x89ABCDEF);
  EXPECT_EQ(put.substr(0, 4), std::string("\x89\xAB\xCD\xEF"));

  std::string appended;
  AppendLe16(appended, 0x80FF);
  AppendLe32(appended, 0xFE0180FF);
  AppendLe64(appended, 0xAB90007FFE0180FFull);
  EXPECT_EQ(appended, bytes.substr(0, 2) + bytes.substr(0, 4) + bytes);
}
