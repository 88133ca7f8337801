// The instructions file shown page by page, then the closing banner.
#include <string>
#include <vector>

#include "biorhythm/answers.h"
#include "biorhythm/centred.h"
#include "biorhythm/title_menu.h"
#include "common/text_file.h"
#include "driver/clock.h"
#include "driver/local_console.h"
#include "terminal/colour_output.h"
#include "terminal/error_handler.h"
#include "terminal/line_input.h"
#include "session/session_state.h"

namespace {

// The count starts at 2 after the clear, so the first page holds 20 lines and later ones 22.
constexpr int kFirstPageCount = 2;
constexpr int kPageEnd = 22;
constexpr double kBannerSeconds = 5;

std::vector<std::string> ReadInstructions() {
  const std::string path = FindFileAnyCase(Session.BaseName + ".INS");
  std::vector<std::string> lines;
  // Ninety pages are more than any caller reads; a line wider than a few screens is cut.
  Guarded([&] { return ReadTextLines(path, lines, {.maxLines = 2000, .maxLineBytes = 1024}); });
  return lines;
}

// True when the caller answered E.
bool PagePrompt() {
  PrintYellow("Press ");
  PrintBrightWhite("ENTER");
  PrintYellow(" to continue... or");
  PrintBrightWhite(" E");
  PrintYellow(" to end.");
  PrintBrightCyan(Session.OutText);
  LineInput();
  return AnswerIs("E");
}

void ShowLines(const std::vector<std::string>& lines) {
  for (const std::string& line : lines) {
    Session.OutText = line;
    PrintBrightCyan(Session.OutText);
    PagedNewLine();
    if (Session.LineCount != kPageEnd) continue;
    if (PagePrompt()) return;
    ClearScreen();
  }
}

// Measured on the clock, so an early wake-up sleeps again for the rest (a few times at most:
// a clock that stands still must not keep the door here).
void WaitSeconds(double seconds) {
  const double until = ClockSeconds() + seconds;
  double left = seconds;
  for (int wakeUps = 0; left > 0 && wakeUps < 20; ++wakeUps) {
    PauseSeconds(left);
    left = until - ClockSeconds();
  }
}

void ReleasesBanner() {
  ClearScreen();
  for (int i = 0; i < 10; ++i) {
    Session.OutText.clear();
    PagedNewLine();
  }
  PrintCentred(" Watch for future Owlbright Releases ", PrintBrightWhiteOnBlue);
  WaitSeconds(kBannerSeconds);
}

}  // namespace

void ShowInstructions() {
  ClearScreen();
  Session.LineCount = kFirstPageCount;
  ShowLines(ReadInstructions());
  if (Session.LineCount != kFirstPageCount) PagePause();
  ReleasesBanner();
}
