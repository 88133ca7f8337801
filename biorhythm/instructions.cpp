// The instructions file shown page by page, then the closing banner.
#include <cstddef>
#include <string>

#include "biorhythm/answers.h"
#include "biorhythm/centred.h"
#include "biorhythm/title_menu.h"
#include "common/text_file.h"
#include "driver/door_clock.h"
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

// A real file, ANSI art included, has no line near this long; a longer one is shown in pieces of
// it, one after another, rather than kept whole in memory or cut.
constexpr std::size_t kLongestPiece = 1 << 20;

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

// The file is read as it is shown, a page at a time, to its end: no count of lines, and no
// more of it in memory than the line being shown. A read retried after a device error starts
// the file again and passes over the lines already shown.
void ShowLines() {
  const std::string path = FindFileAnyCase(Session.BaseName + ".INS");
  long long shown = 0;
  Guarded([&] {
    long long passed = 0;
    return ForEachTextPiece(path, kLongestPiece, [&](const std::string& line) {
      if (passed++ < shown) return true;
      ++shown;
      Session.OutText = line;
      PrintBrightCyan(Session.OutText);
      PagedNewLine();
      if (Session.LineCount != kPageEnd) return true;
      if (PagePrompt()) return false;
      ClearScreen();
      return true;
    });
  });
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
  ShowLines();
  if (Session.LineCount != kFirstPageCount) PagePause();
  ReleasesBanner();
}
