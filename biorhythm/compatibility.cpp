// The compatibility feature: two birth dates in, three percentages and their average out.
#include "biorhythm/compatibility.h"

#include <array>

#include "biorhythm/answers.h"
#include "biorhythm/date_entry.h"
#include "common/number_text.h"
#include "terminal/colour_output.h"
#include "terminal/line_input.h"
#include "session/session_state.h"

namespace {

struct CycleFactor {
  int period;
  float factor;
  const char* label;
};
const std::array<CycleFactor, 3> kCycles = {{
    {23, kPhysicalFactor, "Physical     (23 - Day)"},
    {28, kEmotionalFactor, "Emotional    (28 - Day)"},
    {33, kIntellectualFactor, "Intellectual (33 - Day)"},
}};

// Each person's entry restarts on its own after a rejection; the first one from a clear screen.
DateTriple AskPerson(const char* heading, bool clearFirst) {
  DateTriple date;
  do {
    LeaveIfEnding();
    if (clearFirst) {
      ClearScreen();
      NewLine("");
      NewLine("");
      NewLine("");
    }
    PrintBrightCyanOnBlue(heading);
    NewLine("");
  } while (!EnterDate(DatePrompts::Birth, date));
  return date;
}

// "Date -=> Monday August 15, 1994"
void ShowPerson(const char* name, const DateTriple& date) {
  PrintBrightCyan(name);
  NewLine("");
  PrintBrightGreen("Date -=> ");
  PrintYellow(std::string(WeekdayNames[DayNumberOf(date).weekday]) + " ");
  PrintYellow(MonthNames[date.month] + NumberText(date.day) + "," + NumberText(date.year));
  NewLine("");
}

void ShowPercentages(DayCount difference) {
  PrintBrightCyan("Compatability:");
  NewLine("");
  double sum = 0;
  for (const CycleFactor& cycle : kCycles) {
    const float percent = CompatibilityPercent(difference, cycle.period, cycle.factor);
    sum += percent;
    PrintBrightGreen(cycle.label);
    PrintYellow(NumberText(percent) + "%");
    NewLine("");
  }
  PrintBrightMagenta(std::string(12, ' ') + "Average -=>");
  PrintYellow(NumberText(sum / 3) + "%");
  NewLine("");
  NewLine("");
  NewLine("");
}

void ShowAnalysis(const DateTriple& first, const DateTriple& second) {
  const DayCount a = DayNumberOf(first).dayNumber;
  const DayCount b = DayNumberOf(second).dayNumber;
  ClearScreen();
  NewLine("");
  NewLine("");
  NewLine("");
  PrintBrightGreen("Analysis Of Compatability For:");
  NewLine("");
  NewLine("");
  ShowPerson("Person 1", first);
  NewLine("");
  ShowPerson("Person 2", second);
  NewLine("");
  ShowPercentages(a > b ? a - b : b - a);
}

}  // namespace

void CompatibilityAnalysis() {
  do {
    const DateTriple first = AskPerson("Birth Date Of Person #1:", true);
    const DateTriple second = AskPerson("Birth Date Of Person #2:", false);
    ShowAnalysis(first, second);
    Session.OutText = "Do Another (y/N)";
    LineInput();
  } while (AnswerIs("Y"));
}
