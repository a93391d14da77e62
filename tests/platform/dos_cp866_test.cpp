/*
 * Checks the conversion between CP866 bytes and UTF-8: each single byte must survive the round
 * trip, the table must give each byte its own code point, a few known strings convert both ways,
 * and text outside CP866 is refused.
 */
#include <gtest/gtest.h>

#include "platform/cp866.h"

namespace ravex::platform {
namespace {

TEST(DosCp866, EveryByteSurvivesTheRoundTrip) {
  // Each byte is converted alone, so a failure names the exact byte that went wrong.
  for (int b = 0; b < 256; ++b) {
    const std::string one(1, static_cast<char>(b));
    const std::string utf8 = Cp866ToUtf8(one);
    const auto back = Utf8ToCp866(utf8);
    ASSERT_TRUE(back.has_value()) << "byte " << b;
    EXPECT_EQ(*back, one) << "byte " << b;
  }
}

TEST(DosCp866, CodePointsAreDistinct) {
  // Two bytes on one code point would make two DOS names one host name.
  for (int a = 0; a < 256; ++a)
    for (int b = a + 1; b < 256; ++b)
      ASSERT_NE(kCp866ToUnicode[a], kCp866ToUnicode[b]) << a << " " << b;
}

TEST(DosCp866, KnownBytes) {
  struct Case {
    std::string_view cp866;
    std::string_view utf8;
  } cases[] = {
      {"\xB0\xB0\xB0", "░░░"},
      {"\x80\x9F\xA0\xAF\xE0\xEF", "АЯапря"},
      {"\xF0\xF1", "Ёё"},
      {"RAVEXE-C.", "RAVEXE-C."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Cp866ToUtf8(c.cp866), c.utf8);
    EXPECT_EQ(Utf8ToCp866(c.utf8), std::string(c.cp866));
  }
  // Characters with no CP866 byte make the conversion return no value at all.
  EXPECT_FALSE(Utf8ToCp866("日本").has_value());
  EXPECT_EQ(CP866("Ошибка").view(), "\x8E\xE8\xA8\xA1\xAA\xA0");
}

}  // namespace
}  // namespace ravex::platform
