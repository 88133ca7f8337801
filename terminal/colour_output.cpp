// ColourPrint and the primitives built on it. Each public routine first gives the hot keys their
// turn, before it touches the shared remote-output variables, so that a handler's own prints
// cannot take over a prefix or colour this routine set up.
#include "terminal/colour_output.h"

#include <array>
#include <string>

#include "driver/local_console.h"
#include "driver/serial_port.h"
#include "session/session_state.h"
#include "terminal/colour_output_line_feed.h"
#include "terminal/hot_keys.h"
#include "terminal/sysop_notices.h"

namespace {

constexpr char kEsc = '\x1b';
constexpr std::size_t kKeptBytes = 4096;

// In the order of FixedColour. The SGR string and the local pair are separate settings.
constexpr std::array<FixedColourEntry, 18> kFixedColours{{
    {"1;37;40", 15, 0},  // BrightWhite
    {"1;33;40", 14, 0},  // Yellow
    {"1;32;40", 10, 0},  // BrightGreen
    {"1;36;40", 11, 0},  // BrightCyan
    {"1;36;44", 11, 1},  // BrightCyanOnBlue
    {"1;34;40", 9, 0},  // BrightBlue
    {"1;35;40", 13, 0},  // BrightMagenta
    {"1;31;40", 12, 0},  // BrightRed
    {"1;37;44", 15, 1},  // BrightWhiteOnBlue
    {"1;37;41", 15, 4},  // BrightWhiteOnRed
    {"0;30;47", 0, 15},  // BlackOnWhite
    {"1;34;42", 1, 2},  // BrightBlueOnGreen
    {"0;34;47", 1, 7},  // BlueOnWhite
    {"1;30;47", 8, 15},  // GreyOnWhite
    {"0;31;47", 4, 15},  // RedOnWhite
    {"0;1;47", 15, 15},  // BoldOnWhite
    {"1;33;44", 14, 1},  // YellowOnBlue
    {"1;33;47", 14, 15},  // YellowOnWhite
}};

// The caller's bytes of one print, gathered into one string. Every print comes here, so the
// string is kept from print to print; a print made while one is being sent (a carrier-lost
// notice) gathers into a string of its own.
class RemoteBytes {
 public:
  RemoteBytes() : text_(inUse_ ? own_ : kept_), wasInUse_(inUse_) {
    inUse_ = true;
    text_.clear();
  }
  ~RemoteBytes() {
    inUse_ = wasInUse_;
    if (&text_ == &kept_ && kept_.capacity() > kKeptBytes)
      std::string().swap(kept_);  // a rare long print
  }
  RemoteBytes(const RemoteBytes&) = delete;
  RemoteBytes& operator=(const RemoteBytes&) = delete;
  std::string& text() { return text_; }

 private:
  static inline std::string kept_;
  static inline bool inUse_ = false;
  std::string own_;
  std::string& text_;
  bool wasInUse_;
};

// The background each fixed colour's SGR string leaves on the caller's terminal.
constexpr std::array<int, kFixedColours.size()> kFixedSgrBackgrounds = [] {
  std::array<int, kFixedColours.size()> backgrounds{};
  for (std::size_t i = 0; i < kFixedColours.size(); ++i)
    backgrounds[i] = SgrBackground(kFixedColours[i].sgr);
  return backgrounds;
}();

void SendToCaller(std::string& bytes) {
  BlackBeforeLineFeeds(bytes);
  SendString(bytes);
}

// Text that runs on past the end of the cursor's row (or holds a CR, which the console takes as
// a line break) reaches the rows under it.
bool ReachesNextRow(const std::string& text) {
  constexpr std::size_t kColumns = 80;
  const std::size_t column = static_cast<std::size_t>(LocalCursorColumn());  // 1-based
  return column - 1 + text.size() > kColumns || text.find('\r') != std::string::npos;
}

// The local screen gets the bytes as they are: the console shows every byte but CR as a glyph.
// `sgr` is the colour sequence's parameters: AnsiAttr, or a fixed colour's own (which a fixed
// colour print would have put in AnsiAttr only to clear it again); `sgrBackground` the
// background it leaves.
void ColourPrintNow(std::string& text, int foreground, int background, std::string_view sgr,
                    int sgrBackground) {
  if (ReachesNextRow(text)) WipeNoticesUnderTitle();
  LocalSetColour(foreground, background);
  LocalPrint(text);
  if (CallerConnected()) {
    RemoteBytes gathered;
    std::string& remote = gathered.text();
    if (!Session.RemotePrefix.empty()) {
      remote += Session.RemotePrefix;
      BlackBeforeLineFeeds(remote);
    }
    if (std::string_view(Caller(AnsiFlag)) == "TRUE") {
      constexpr char kIntroducer[] = {kEsc, '['};
      remote.append(kIntroducer, sizeof kIntroducer);
      remote.append(sgr);
      remote += 'm';
      CallerSgrSent(sgrBackground);
    }
    const std::size_t textStart = remote.size();
    remote += text;
    BlackBeforeLineFeeds(remote, textStart);
    SendString(remote);
  }
  Session.RemotePrefix.clear();
  Session.AnsiAttr.clear();
  text.clear();
}

void ColourPrintNow(std::string& text, int foreground, int background) {
  ColourPrintNow(text, foreground, background, Session.AnsiAttr, SgrBackground(Session.AnsiAttr));
}

void PrintFixedNow(FixedColour colour, std::string& text) {
  const FixedColourEntry& entry = FixedColourOf(colour);
  ColourPrintNow(text, entry.foreground, entry.background, entry.sgr,
                 kFixedSgrBackgrounds[static_cast<std::size_t>(colour)]);
}

}  // namespace

bool CallerConnected() { return !OutputStaysLocal(); }

const FixedColourEntry& FixedColourOf(FixedColour colour) {
  return kFixedColours[static_cast<std::size_t>(colour)];
}

void ColourPrint(std::string& text, int foreground, int background) {
  ServiceHotKeys();
  ColourPrintNow(text, foreground, background);
}

void PrintFixed(FixedColour colour, std::string& text) {
  ServiceHotKeys();
  PrintFixedNow(colour, text);
}

void NewLine(std::string& text) {
  ServiceHotKeys();
  Session.RemotePrefix = "\n\r";  // the caller's line break comes before the text
  PrintFixedNow(FixedColour::BrightWhite, text);
  WipeNoticesUnderTitle();  // before the line break can scroll them up
  LocalNewLine();
}

void ClearScreen() {
  ServiceHotKeys();
  std::string empty;
  PrintFixedNow(FixedColour::BrightWhite, empty);
  LocalClearWindow();
  if (CallerConnected()) {
    if (Caller(AnsiFlag) == "TRUE") {
      // Terminals of today leave the cursor where it was on a clear; a PC's ANSI driver homed it.
      Session.RemotePrefix = std::string(1, kEsc) + "[2J" + kEsc + "[H";
      Session.AnsiAttr = "0";
    } else {
      Session.RemotePrefix = "\n\n\n";
    }
  }
  Session.LineCount = 0;
  ColourPrintNow(Session.OutText, 0, 0);
}

void MoveCursor(int row, int column) {
  ServiceHotKeys();
  std::string parameters = std::to_string(row) + ";" + std::to_string(column) + ";H";
  LocalLocate(row, column);
  SendAnsi(parameters);
}

void SendAnsi(std::string& parameters) {
  ServiceHotKeys();
  parameters = std::string(1, kEsc) + "[" + parameters;
  if (CallerConnected()) {
    std::string bytes = parameters;
    SendToCaller(bytes);
  }
}

void EraseLastChar() {
  ServiceHotKeys();
  if (CallerConnected()) {
    std::string bytes = "\b \b";
    SendToCaller(bytes);
  }
  LocalEraseBack();
}

void PressEnterPrompt(std::string& text) {
  text = "Press ";
  PrintBrightWhite(text);
  text = "[";
  PrintBrightGreen(text);
  text = "Enter";
  PrintYellow(text);
  text = "]";
  PrintBrightGreen(text);
  text = " to continue...";
  PrintBrightCyan(text);
}
