// The title screen: the star figure with today's date, the rule, the title and the BBS name.
#include <string>

#include "biorhythm/calendar.h"
#include "biorhythm/centred.h"
#include "biorhythm/title_menu.h"
#include "common/number_text.h"
#include "driver/door_clock.h"
#include "terminal/colour_output.h"
#include "terminal/line_input.h"
#include "terminal/sysop_notices.h"
#include "session/session_state.h"

namespace {

constexpr int kDateRowYellowRun = 12;  // the eighth row of the figure carries the date

const char* OrdinalSuffix(int day) {
  switch (day) {
    case 1:
    case 21:
    case 31: return "st";
    case 2:
    case 22: return "nd";
    case 3:
    case 23: return "rd";
    default: return "th";
  }
}

// "    Wednesday    December    23rd    2026"
void PrintToday() {
  const CalendarDate today = TodayDate();
  const DateTriple date{today.month, today.day, today.year};
  const std::string gap(4, ' ');
  PrintBrightWhite(gap + WeekdayNames[DayNumberOf(date).weekday]);
  PrintBrightRed(gap + MonthNames[date.month]);
  PrintBrightCyan(gap + NumberText(date.day));
  PrintBrightCyan(OrdinalSuffix(date.day));
  PrintBrightBlue(gap + NumberText(date.year));
}

void StarRow(int yellowRun, int redRun, int blueRun) {
  PrintYellow(std::string(static_cast<std::size_t>(yellowRun), ' ') + "*");
  PrintBrightRed(std::string(static_cast<std::size_t>(redRun), ' ') + "*");
  PrintBrightBlue(std::string(static_cast<std::size_t>(blueRun), ' ') + "*");
  if (yellowRun == kDateRowYellowRun) PrintToday();
  NewLine("");
}

// Ten rows of three stars closing in towards the left edge.
void StarFigure() {
  StarRow(40, 10, 10);
  int sideRun = 8;
  for (int yellowRun = 36; yellowRun >= 1; yellowRun -= 4, --sideRun)
    StarRow(yellowRun, sideRun, sideRun);
}

void Rule() {
  PrintBrightWhiteOnBlue("*");
  PrintBrightWhiteOnBlue(std::string(77, '\xC4'));  // code page 437 horizontal line
  NewLine("");
  NewLine("");
}

}  // namespace

void TitleScreen() {
  ClearScreen();
  StarFigure();
  Rule();
  PrintCentred(Session.Title + " " + Session.Version, PrintBrightRed);
  NewLine("");
  NewLine("");
  PrintCentred(Setting(BbsName), PrintBrightGreen);
  NewLine("");
  for (int i = 0; i < 3; ++i) NewLine("");
  PrintBrightWhite(std::string(25, ' '));
  PressEnterPrompt(Session.OutText);
  ShowNoticesUnderTitle();
  LineInput();  // any answer goes on to the menu
}
