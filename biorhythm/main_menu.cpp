// The main menu, the door's main loop: it redraws itself after every feature and every answer
// that selects nothing.
#include <array>
#include <string>

#include "biorhythm/answers.h"
#include "biorhythm/centred.h"
#include "biorhythm/compatibility.h"
#include "biorhythm/graph.h"
#include "biorhythm/title_menu.h"
#include "session/closing.h"
#include "terminal/colour_output.h"
#include "terminal/line_input.h"
#include "session/session_state.h"

namespace {

void QuitToBbs() { CloseDoor(Session.Title); }

struct MenuItem {
  const char* key;
  const char* rest;
  void (*action)();
};
// Answers are compared in this order.
const std::array<MenuItem, 4> kChoiceOrder = {{
    {"Q", ">uit to BBS", QuitToBbs},
    {"B", ">iorhythm", BiorhythmGraph},
    {"C", ">ompatability", CompatibilityAnalysis},
    {"I", ">nstructions", ShowInstructions},
}};
// And shown in this one.
constexpr std::array<int, 4> kShownOrder = {1, 2, 3, 0};

void DrawMenu() {
  ClearScreen();
  for (int i = 0; i < 5; ++i) NewLine("");
  PrintCentred(std::string(13, '*'), PrintBrightRed);
  NewLine("");
  PrintCentred("* Biorhythm *", PrintBrightWhite);
  NewLine("");
  PrintCentred(std::string(13, '*'), PrintBrightBlue);
  NewLine("");
  NewLine("");
  for (int index : kShownOrder) {
    MenuIndent();
    PrintYellow(kChoiceOrder[index].key);
    PrintBrightGreen(kChoiceOrder[index].rest);
    NewLine("");
  }
  PrintCentred("Selection -=>", PrintBrightRed);
}

}  // namespace

void MenuIndent() { PrintBrightGreen(std::string(32, ' ') + "<"); }

void MainMenu() {
  for (;;) {
    LeaveIfEnding();
    DrawMenu();
    LineInput();
    for (const MenuItem& item : kChoiceOrder) {
      if (!AnswerIs(item.key)) continue;
      item.action();
      break;
    }
  }
}
