// The text screen of the virtual PC: cell memory of the displayed page (character byte, then
// attribute byte) and the BIOS facts the screen writer asks for. Only driver/ includes this.
#pragma once

#include <cstdint>

namespace hw {

constexpr int kScreenColumns = 80;
constexpr int kScreenRows = 25;

struct BiosVideoState {
  std::uint8_t mode;  // INT 10h/0Fh AL: 3 = 80x25 colour text
  std::uint8_t columns;  // AH
  std::uint8_t page;  // BH
};

BiosVideoState BiosGetVideoState();  // INT 10h function 0Fh
std::uint8_t BiosCharGenRows(std::uint8_t presetDl);  // INT 10h 1130h BH=0: returns DL (rows - 1)
std::uint8_t BiosEgaInfo(std::uint8_t presetBl);  // INT 10h 12h BL=10h: BL back (10h = no EGA)
std::uint16_t BiosPageOffset();  // word at 0040:004E
std::uint32_t BiosTickCount();  // dword at 0040:006C, 18.2 ticks a second

// Video memory of segment 0xB800 (colour) or 0xB000 (mono): 32 KiB, the displayed page at
// BiosPageOffset(). Writes show on the sysop's console at the next render.
std::uint8_t* VideoMemory(std::uint16_t segment);

// INT 10h function 07h with AL = 0: blank the window (0-based, inclusive) with the attribute.
void BiosClearWindow(int top, int left, int bottom, int right, std::uint8_t attribute);

}  // namespace hw
