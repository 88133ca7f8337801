// Placeholder until colour output, line input and the hot keys land.
#include "terminal/colour_output.h"
#include "terminal/hot_keys.h"
#include "terminal/line_input.h"
#include "session/session_state.h"

void ColourPrint(std::string& text, int, int) { text.clear(); }
const FixedColourEntry& FixedColourOf(FixedColour) { static FixedColourEntry e{"1;37;40", 15, 0}; return e; }
void PrintFixed(FixedColour, std::string& text) { text.clear(); }
void NewLine(std::string& text) { text.clear(); }
void ClearScreen() {}
void MoveCursor(int, int) {}
void SendAnsi(std::string& p) { p.clear(); }
void EraseLastChar() {}
void PressEnterPrompt(std::string& text) { text.clear(); }
void LineInput() { Session.Answer.clear(); }
void WaitKey() { Session.Answer.clear(); }
void GetKey(std::string& key) { key.clear(); }
void PagedNewLine() { Session.OutText.clear(); }
void PagePause() {}
void ProperCase(std::string&) {}
void ArmHotKeys(bool) {}
void DisarmHotKeys() {}
void ServiceHotKeys() {}
