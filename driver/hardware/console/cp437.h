// Code page 437, the PC's character set, as Unicode: the glyph the screen shows for each byte
// (control codes included, as the PC's ROM font draws them) and the way back from a character a
// UTF-8 tty sends.
#pragma once

#include <cstdint>
#include <string_view>

namespace hw {

// The UTF-8 text of the glyph of byte b. Never a control character: 0..31 and 127 are the
// ROM font's symbols, 0 and 255 blanks.
std::string_view Cp437ToUtf8(std::uint8_t b);

// The code page 437 byte whose glyph is this Unicode character, or -1 when there is none.
// Characters 32..126 are themselves; nothing maps onto 0..31 (those arrive as control keys).
int UnicodeToCp437(char32_t character);

}  // namespace hw
