// The sysop's chat with the caller, the notice that sends the caller back to the BBS, and the
// watch that turns a dropped carrier into a local-only door with a notice and a log line.
#include "terminal/sysop_interventions.h"

#include "common/centring.h"
#include "driver/door_clock.h"
#include "driver/local_console.h"
#include "driver/screen_writer.h"
#include "driver/serial_port.h"
#include "session/session_state.h"
#include "terminal/colour_output.h"
#include "terminal/error_handler.h"
#include "terminal/hot_keys.h"
#include "terminal/watchdogs.h"

namespace {

constexpr char kEsc = 27;
constexpr char kCr = 13;
constexpr char kLf = 10;
constexpr char kBs = 8;
constexpr unsigned char kDel = 127;
constexpr int kChatWrapColumn = 72;  // a space typed beyond it starts a new line

int FloorHalf(int n) { return static_cast<int>(CentringIndent(n)); }

bool SpaceAtLineEnd(const std::string& pending) {
  return pending == " " && LocalCursorColumn() > kChatWrapColumn;
}

// Every byte of the caller's burst, each handled on its own, so that no byte hides the ones
// behind it and none is left waiting for the sysop's next key. A byte of 128 or above is a
// character (its code page 437 glyph; a UTF-8 caller's line turns it into UTF-8 both ways);
// DEL is today's terminals' Backspace. ESC (only the sysop ends a chat), LF and the other
// control bytes are not shown.
void TakeCallerBytes(std::string& pending) {
  // A caller who never stops sending still leaves the sysop's keys a turn.
  constexpr int kBurstLimit = 2048;
  for (int taken = 0; taken < kBurstLimit && InputReady(); ++taken) {
    pending.assign(1, static_cast<char>(ReadByte()));
    const unsigned char byte = static_cast<unsigned char>(pending[0]);
    if (SpaceAtLineEnd(pending)) {
      NewLine(pending);
    } else if (byte == kCr) {
      NewLine("");
      Session.RemotePrefix = std::string(1, kLf);
      PrintBrightCyan(pending);
    } else if (byte == kBs || byte == kDel) {
      EraseLastChar();
    } else if (byte >= 32) {
      PrintBrightCyan(pending);
    }
    pending.clear();
  }
}

bool ControlByte(char c) {
  const unsigned char byte = static_cast<unsigned char>(c);
  return byte < 32 || byte == kDel;
}

// The sysop's key (not ESC): shown on both screens, CR and BS with their line effects. Any other
// control byte (an arrow's or F-key's leading NUL, Ctrl-S's XOFF, a BEL) shows as its glyph on the
// sysop's screen only: on the caller's terminal it would stop the line, ring or start a sequence.
// What is left (an extended key's scan code, such as the H of Up) goes to both.
void ShowSysopKey(std::string& pending) {
  if (SpaceAtLineEnd(pending)) {
    NewLine(pending);
    return;
  }
  if (pending[0] == kCr) {
    NewLine("");
    Session.RemotePrefix = std::string(1, kLf);
    PrintBrightWhite(pending);
    return;
  }
  if (pending[0] == kBs) {
    EraseLastChar();
    pending.clear();
    PrintBrightWhite(pending);
    return;
  }
  std::string shown;
  for (const char c : pending) {
    if (ControlByte(c)) {
      if (!shown.empty()) PrintBrightWhite(shown);
      const FixedColourEntry& white = FixedColourOf(FixedColour::BrightWhite);
      LocalSetColour(white.foreground, white.background);
      LocalPrint(std::string(1, c));
    } else {
      shown += c;
    }
  }
  if (!shown.empty()) PrintBrightWhite(shown);
  pending.clear();
}

void ShowSysopEscHint() {
  LocalSetColour(15, 0);
  LocalPrint("Sysop, press ");
  LocalSetColour(14, 0);
  LocalPrint("ESC ");
  LocalSetColour(15, 0);
  LocalPrint("to exit.");
}

}  // namespace

// No time or idle checks run here. A caller who hangs up ends the chat and the door through the
// carrier path at once, and a console that goes away ends the chat, so neither side is held. The key read
// sleeps until a key, a line byte or the hang-up arrives, so the chat costs no CPU while quiet.
void SysopChat(std::string& pending) {
  NewLine("");
  PrintBrightGreen("<Chat Mode Engaged>");
  NewLine("");
  ShowSysopEscHint();
  NewLine("");
  for (;;) {
    TakeCallerBytes(pending);
    CarrierCheck();
    pending =
        InputReady() ? LocalKeyPoll() : LocalKeyRead();  // sleeps only with no caller byte waiting
    ServiceHotKeys();  // F10 (and a termination request) stay live during a chat
    // Only the sysop's ESC ends it, or the sysop's going: a console that detaches or closes
    // mid-chat leaves nobody to answer or to press ESC, and the caller would be held there.
    if (!LocalKeyboardPresent()) break;
    if (pending.empty()) continue;
    if (pending[0] == kEsc) break;
    ShowSysopKey(pending);
  }
  NewLine("");
  PrintBrightGreen("<Chat Mode Ended>");
  NewLine("");
}

void SysopReturnNotice(std::string& scratch) {
  NewLine("");
  NewLine("");
  const int indent = FloorHalf(37 - static_cast<int>(Setting(BbsName).size()));
  scratch = std::string(indent > 0 ? indent : 0, ' ') + "Sysop ";
  PrintYellow(scratch);
  PrintBrightRed("has requested that you ");
  PrintBrightWhite("return ");
  PrintBrightRed("to ");
  scratch = Setting(BbsName) + " . . .";
  PrintYellow(scratch);
  NewLine("");
  NewLine("");
}

void CarrierWatch() {
  if (OutputStaysLocal()) return;
  Session.SessionEnding = static_cast<float>(CarrierLost());
  if (Session.SessionEnding == 0) return;
  ClosePort();
  Session.PortOpenedForCaller = false;
  Session.LocalOnly = 1;
  Session.SessionEnding = 1;
  LocalClearWindow();
  Session.OutText = " Carrier Dropped - Returning to " + Setting(BbsName) + " ";
  WriteAt(13, FloorHalf(51 - static_cast<int>(Setting(BbsName).size())), Session.OutText, 79);
  Session.OutText = Caller(UserName) + " Dropped Carrier on " + DateText() + " at " + TimeText();
  AppendErrorLog(Session.BaseName);
  // The record must not turn up in the closing lines or the idle warning, which print OutText.
  Session.OutText.clear();
}
