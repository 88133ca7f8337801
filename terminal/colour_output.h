// Everything the door shows goes through here: the local screen in PC colours and, while a
// caller is connected, the caller's terminal, with an ANSI colour sequence ahead of each piece
// when the caller has ANSI. Every print routine leaves the text variable it was given empty.
#pragma once

#include <string>
#include <string_view>

void ColourPrint(std::string& text, int foreground, int background);
// Whether what is printed also goes to a caller (the session is not local-only).
bool CallerConnected();

// The fixed colours of the door's palette: one SGR string and one local pair each.
enum class FixedColour {
  BrightWhite,
  Yellow,
  BrightGreen,
  BrightCyan,
  BrightCyanOnBlue,
  BrightBlue,
  BrightMagenta,
  BrightRed,
  BrightWhiteOnBlue,
  BrightWhiteOnRed,
  BlackOnWhite,
  BrightBlueOnGreen,
  BlueOnWhite,
  GreyOnWhite,
  RedOnWhite,
  BoldOnWhite,
  YellowOnBlue,
  YellowOnWhite,
};
struct FixedColourEntry {
  std::string_view sgr;  // sent as ESC "[" sgr "m"
  int foreground;  // local colours
  int background;
};
const FixedColourEntry& FixedColourOf(FixedColour colour);
void PrintFixed(FixedColour colour, std::string& text);

// PrintYellow(text) for a variable (emptied), PrintYellow("literal") for a constant.
#define TRIWAVES_FIXED_COLOUR_ROUTINE(Name)                                           \
  inline void Print##Name(std::string& text) { PrintFixed(FixedColour::Name, text); } \
  inline void Print##Name(std::string&& text) { PrintFixed(FixedColour::Name, text); }
TRIWAVES_FIXED_COLOUR_ROUTINE(BrightWhite)
TRIWAVES_FIXED_COLOUR_ROUTINE(Yellow)
TRIWAVES_FIXED_COLOUR_ROUTINE(BrightGreen)
TRIWAVES_FIXED_COLOUR_ROUTINE(BrightCyan)
TRIWAVES_FIXED_COLOUR_ROUTINE(BrightCyanOnBlue)
TRIWAVES_FIXED_COLOUR_ROUTINE(BrightBlue)
TRIWAVES_FIXED_COLOUR_ROUTINE(BrightMagenta)
TRIWAVES_FIXED_COLOUR_ROUTINE(BrightRed)
TRIWAVES_FIXED_COLOUR_ROUTINE(BrightWhiteOnBlue)
TRIWAVES_FIXED_COLOUR_ROUTINE(BrightWhiteOnRed)
TRIWAVES_FIXED_COLOUR_ROUTINE(BlackOnWhite)
TRIWAVES_FIXED_COLOUR_ROUTINE(BrightBlueOnGreen)
TRIWAVES_FIXED_COLOUR_ROUTINE(BlueOnWhite)
TRIWAVES_FIXED_COLOUR_ROUTINE(GreyOnWhite)
TRIWAVES_FIXED_COLOUR_ROUTINE(RedOnWhite)
TRIWAVES_FIXED_COLOUR_ROUTINE(BoldOnWhite)
TRIWAVES_FIXED_COLOUR_ROUTINE(YellowOnBlue)
TRIWAVES_FIXED_COLOUR_ROUTINE(YellowOnWhite)
#undef TRIWAVES_FIXED_COLOUR_ROUTINE

void NewLine(std::string& text);
inline void NewLine(std::string&& text) { NewLine(text); }
void ClearScreen();
void MoveCursor(int row, int column);
void SendAnsi(std::string& parameters);
void EraseLastChar();
void PressEnterPrompt(std::string& text);
