// The ROM font of the PC's text mode, glyph by glyph.
#include "driver/hardware/console/cp437.h"

#include <array>
#include <map>

namespace hw {
namespace {

// Byte 0 is drawn blank by the ROM font; byte 255 is a blank too (a no-break space).
constexpr std::array<std::string_view, 256> kGlyphs = {
    " ", "☺", "☻",  "♥",      "♦", "♣", "♠", "•", "◘", "○", "◙", "♂", "♀", "♪", "♫", "☼", "►",  "◄",
    "↕", "‼", "¶",  "§",      "▬", "↨", "↑", "↓", "→", "←", "∟", "↔", "▲", "▼", " ", "!", "\"", "#",
    "$", "%", "&",  "'",      "(", ")", "*", "+", ",", "-", ".", "/", "0", "1", "2", "3", "4",  "5",
    "6", "7", "8",  "9",      ":", ";", "<", "=", ">", "?", "@", "A", "B", "C", "D", "E", "F",  "G",
    "H", "I", "J",  "K",      "L", "M", "N", "O", "P", "Q", "R", "S", "T", "U", "V", "W", "X",  "Y",
    "Z", "[", "\\", "]",      "^", "_", "`", "a", "b", "c", "d", "e", "f", "g", "h", "i", "j",  "k",
    "l", "m", "n",  "o",      "p", "q", "r", "s", "t", "u", "v", "w", "x", "y", "z", "{", "|",  "}",
    "~", "⌂", "Ç",  "ü",      "é", "â", "ä", "à", "å", "ç", "ê", "ë", "è", "ï", "î", "ì", "Ä",  "Å",
    "É", "æ", "Æ",  "ô",      "ö", "ò", "û", "ù", "ÿ", "Ö", "Ü", "¢", "£", "¥", "₧", "ƒ", "á",  "í",
    "ó", "ú", "ñ",  "Ñ",      "ª", "º", "¿", "⌐", "¬", "½", "¼", "¡", "«", "»", "░", "▒", "▓",  "│",
    "┤", "╡", "╢",  "╖",      "╕", "╣", "║", "╗", "╝", "╜", "╛", "┐", "└", "┴", "┬", "├", "─",  "┼",
    "╞", "╟", "╚",  "╔",      "╩", "╦", "╠", "═", "╬", "╧", "╨", "╤", "╥", "╙", "╘", "╒", "╓",  "╫",
    "╪", "┘", "┌",  "█",      "▄", "▌", "▐", "▀", "α", "ß", "Γ", "π", "Σ", "σ", "µ", "τ", "Φ",  "Θ",
    "Ω", "δ", "∞",  "φ",      "ε", "∩", "≡", "±", "≥", "≤", "⌠", "⌡", "÷", "≈", "°", "∙", "·",  "√",
    "ⁿ", "²", "■",  "\u00A0",
};

char32_t DecodeGlyph(std::string_view utf8) {
  auto byte = [&](std::size_t i) {
    return static_cast<char32_t>(static_cast<unsigned char>(utf8[i]));
  };
  if (utf8.size() == 1) return byte(0);
  if (utf8.size() == 2) return ((byte(0) & 0x1F) << 6) | (byte(1) & 0x3F);
  return ((byte(0) & 0x0F) << 12) | ((byte(1) & 0x3F) << 6) | (byte(2) & 0x3F);
}

const std::map<char32_t, int>& ReverseTable() {
  static const std::map<char32_t, int> table = [] {
    std::map<char32_t, int> t;
    for (int b = 128; b < 256; ++b) t.emplace(DecodeGlyph(kGlyphs[b]), b);
    t.emplace(U'\u2302', 127);  // the house glyph of DEL
    // Greek small beta and the ohm sign have been typed for 0xE1 and 0xEA as well.
    t.emplace(U'\u03B2', 0xE1);
    t.emplace(U'\u2126', 0xEA);
    return t;
  }();
  return table;
}

}  // namespace

std::string_view Cp437ToUtf8(std::uint8_t b) { return kGlyphs[b]; }

int UnicodeToCp437(char32_t character) {
  if (character >= 32 && character < 127) return static_cast<int>(character);
  const auto& table = ReverseTable();
  auto found = table.find(character);
  return found == table.end() ? -1 : found->second;
}

}  // namespace hw
