// The caller's character set on the wire. The door speaks code page 437; a caller on a UTF-8
// terminal (TRIWAVES_CHARSET=utf8, or found so by asking the terminal) gets every byte above 127 as the UTF-8 of its glyph, and the
// UTF-8 characters such a caller types arrive as one key each. Bytes 0..127 (text, ANSI
// sequences, LF, CR, BS, ESC, BEL) pass unchanged both ways. Internal to driver/hardware.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace hw {

// TRIWAVES_CHARSET: cp437, utf8, or auto (the default): the door asks an ANSI caller's terminal.
enum class LineCharset { Cp437, Utf8, Auto };
LineCharset LineCharsetSetting();

class Utf8LineCodec {
 public:
  // Door bytes (code page 437) to UTF-8, appended to `out`.
  static void Encode(const std::uint8_t* in, std::size_t size, std::string& out);
  // Caller bytes to door bytes, appended to `out`: each UTF-8 character outside ASCII becomes one
  // byte above 127 (its code page 437 byte, or 0xFE when it has none), which the door's answer
  // rules ignore. A character split across reads is joined; a malformed sequence is one key.
  void Decode(const std::string& in, std::string& out);

 private:
  void FinishCharacter(std::string& out);

  char32_t partial_ = 0;
  int expected_ = 0;  // continuation bytes still to come
};

}  // namespace hw
