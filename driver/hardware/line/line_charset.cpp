#include "driver/hardware/line/line_charset.h"

#include <cstdlib>
#include <cstring>

#include "driver/hardware/console/cp437.h"

namespace hw {
namespace {

// What a character with no code page 437 glyph becomes: a byte above 127 like every other
// non-ASCII key, so it is ignored as an answer, and a visible block should it ever be shown.
constexpr std::uint8_t kNoGlyph = 0xFE;

int ContinuationCount(unsigned char lead) {
  if ((lead & 0xE0) == 0xC0) return 1;
  if ((lead & 0xF0) == 0xE0) return 2;
  if ((lead & 0xF8) == 0xF0) return 3;
  return -1;  // a stray continuation byte or 0xF8..0xFF
}

}  // namespace

LineCharset LineCharsetSetting() {
  const char* setting = std::getenv("TRIWAVES_CHARSET");
  if (!setting || !*setting) return LineCharset::Auto;
  for (const char* name : {"utf8", "UTF8", "utf-8", "UTF-8"})
    if (std::strcmp(setting, name) == 0) return LineCharset::Utf8;
  for (const char* name : {"cp437", "CP437"})
    if (std::strcmp(setting, name) == 0) return LineCharset::Cp437;
  return LineCharset::Auto;
}

void Utf8LineCodec::Encode(const std::uint8_t* in, std::size_t size, std::string& out) {
  for (std::size_t i = 0; i < size; ++i) {
    if (in[i] < 128) {
      out += static_cast<char>(in[i]);
    } else {
      out += Cp437ToUtf8(in[i]);
    }
  }
}

void Utf8LineCodec::FinishCharacter(std::string& out) {
  int b = UnicodeToCp437(partial_);
  out += static_cast<char>(b >= 128 ? b : kNoGlyph);
  expected_ = 0;
  partial_ = 0;
}

void Utf8LineCodec::Decode(const std::string& in, std::string& out) {
  for (unsigned char c : in) {
    if (expected_ > 0) {
      if ((c & 0xC0) == 0x80) {
        partial_ = (partial_ << 6) | (c & 0x3F);
        if (--expected_ == 0) FinishCharacter(out);
        continue;
      }
      partial_ = 0;  // cut short: the broken character is still one key
      FinishCharacter(out);
    }
    if (c < 128) {
      out += static_cast<char>(c);
      continue;
    }
    int more = ContinuationCount(c);
    if (more < 0) {
      out += static_cast<char>(kNoGlyph);
      continue;
    }
    expected_ = more;
    partial_ = c & (0x3F >> more);
  }
}

}  // namespace hw
