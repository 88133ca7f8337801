// The graph's date dialog: the start month or date, then the birth or reference date.
#include "biorhythm/answers.h"
#include "biorhythm/date_entry.h"
#include "terminal/colour_output.h"
#include "terminal/line_input.h"
#include "session/session_state.h"

namespace {

DateTriple AskStartDate() {
  PrintBrightCyanOnBlue("Graph Start Date:");
  NewLine("");
  PrintBrightGreen("Use this month for start of graph (Y/n)?");
  LineInput();
  DateTriple start;
  if (AnswerIs("N")) {
    // A rejection repeats from the hint line, not from the question.
    while (!EnterDate(DatePrompts::Start, start)) LeaveIfEnding();
  } else {
    start = CurrentMonthStart();
    ConfirmDate(start);
  }
  return start;
}

DateTriple AskReferenceDate() {
  DateTriple reference;
  do {
    LeaveIfEnding();
    PrintBrightCyanOnBlue("Birth / Reference Date:");
    NewLine("");
  } while (!EnterDate(DatePrompts::Birth, reference));
  return reference;
}

void ReferenceTooLate() {
  PrintYellow("Reference Date Cannot be later than Graph Date");
  NewLine("");
  PressEnterPrompt(Session.OutText);
  LineInput();
}

}  // namespace

void AskGraphDates(GraphDates& dates) {
  for (;;) {
    LeaveIfEnding();
    ClearScreen();
    dates.start = AskStartDate();
    const DayAndWeekday start = DayNumberOf(dates.start);
    dates.reference = AskReferenceDate();
    const DayAndWeekday reference = DayNumberOf(dates.reference);
    if (reference.dayNumber <= start.dayNumber) {
      dates.age = start.dayNumber - reference.dayNumber;
      dates.referenceWeekday = reference.weekday;
      return;
    }
    ReferenceTooLate();
  }
}
