// The graph feature: the dialog before the rows and the question after them.
#include "biorhythm/answers.h"
#include "biorhythm/graph.h"
#include "terminal/colour_output.h"
#include "terminal/line_input.h"
#include "session/session_state.h"

namespace {

constexpr long long kRemoteDayLimit = 365;

// The day count; 0 when the caller wants no graph after all.
long long AskDayCount() {
  NewLine("");
  NewLine("");
  PrintBrightGreen("How many days do you want Graphed (0 - 365)?");
  LineInput();
  long long count = DayCountAnswer();
  if (count > kRemoteDayLimit && Session.LocalOnly != 1) {
    PrintBrightCyan("Sorry you are limited to 365 days because of time");
    NewLine("");
    PressEnterPrompt(Session.OutText);
    LineInput();
    count = kRemoteDayLimit;
  }
  return count;
}

bool AskNonStop() {
  PrintBrightCyan("Do you want this display to be non-stop (y/N)?");
  LineInput();
  return AnswerIs("Y");
}

}  // namespace

void BiorhythmGraph() {
  do {
    GraphDates dates;
    AskGraphDates(dates);
    const long long count = AskDayCount();
    if (count == 0) return;
    const bool nonStop = AskNonStop();
    if (!nonStop) ClearScreen();
    GraphLegend();
    GraphHeading(dates, count);
    GraphRows(dates, count, nonStop);
    NewLine("");
    Session.OutText = "Do Another (y/N)";
    LineInput();
  } while (AnswerIs("Y"));
}
