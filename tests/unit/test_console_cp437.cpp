// The code page 437 glyph table, both ways.
#include <gtest/gtest.h>

#include <set>

#include "driver/hardware/console/cp437.h"

namespace {

TEST(Cp437, KnownGlyphs) {
  struct Case {
    std::uint8_t byte;
    const char* glyph;
  };
  for (Case c :
       {Case{0x01, "☺"}, Case{0x03, "♥"}, Case{0x1A, "→"}, Case{0x41, "A"}, Case{0x7F, "⌂"},
        Case{0x80, "Ç"}, Case{0x9E, "₧"}, Case{0xB0, "░"}, Case{0xC4, "─"}, Case{0xDB, "█"},
        Case{0xE1, "ß"}, Case{0xE3, "π"}, Case{0xF8, "°"}, Case{0xFE, "■"}}) {
    EXPECT_EQ(hw::Cp437ToUtf8(c.byte), c.glyph) << int(c.byte);
  }
}

TEST(Cp437, EveryGlyphIsOneDistinctPrintableCharacter) {
  std::set<std::string_view> seen;
  for (int b = 1; b < 255; ++b) {
    std::string_view g = hw::Cp437ToUtf8(static_cast<std::uint8_t>(b));
    EXPECT_TRUE(seen.insert(g).second) << "glyph of " << b << " repeats";
    const auto lead = static_cast<unsigned char>(g[0]);
    const std::size_t length = lead < 0x80 ? 1 : lead >= 0xE0 ? 3 : 2;
    EXPECT_EQ(g.size(), length) << b;
    EXPECT_FALSE(lead < 0x20 || lead == 0x7F) << b;
  }
}

TEST(Cp437, CharactersBackToBytes) {
  EXPECT_EQ(hw::UnicodeToCp437(U'A'), 'A');
  EXPECT_EQ(hw::UnicodeToCp437(U'\u00E9'), 0x82);  // é
  EXPECT_EQ(hw::UnicodeToCp437(U'\u2591'), 0xB0);  // ░
  EXPECT_EQ(hw::UnicodeToCp437(U'\u03B2'), 0xE1);  // Greek beta, typed for ß
  EXPECT_EQ(hw::UnicodeToCp437(U'\u20AC'), -1);  // € has no byte
  EXPECT_EQ(hw::UnicodeToCp437(U'\u263A'), -1);  // control glyphs never come back as controls
  EXPECT_EQ(hw::UnicodeToCp437(U'\u0009'), -1);
}

}  // namespace
