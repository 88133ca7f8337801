// The rows of one graph, with the month prompts, the twenty-row pauses and the banners.
#include <string>

#include "biorhythm/answers.h"
#include "biorhythm/banners.h"
#include "biorhythm/graph.h"
#include "terminal/colour_output.h"
#include "terminal/line_input.h"
#include "session/session_state.h"

namespace {

constexpr int kRowsPerPause = 20;

struct RowsState {
  DateTriple row;
  int weekday = 0;
  DayCount age = 0;
  int lastMonthShown = 0;  // none yet: the first row always names its month
  bool nonStop = false;
  bool nonStopEngaged = false;
};

// Shows a prompt, waits for one key, then rubs the prompt out again.
void PromptForKey(const std::string& prompt) {
  PrintBrightRed(std::string(prompt));
  WaitKey();
  for (std::size_t i = 0; i < prompt.size(); ++i) EraseLastChar();
}

// The first row of a month: the month prompt (paged display), then the scale header. False when
// the caller answered Q.
bool MonthStart(RowsState& rows, long long rowNumber) {
  const bool paged = !rows.nonStop && !rows.nonStopEngaged;
  if (paged) PromptForKey("<pause>...<N>onstop...<Q>uit...");
  if (AnswerIs("Q")) return false;
  if (!rows.nonStop && rowNumber == 1) ClearScreen();  // legend and heading have been read
  if (!rows.nonStopEngaged) ScaleHeader();
  if (rows.nonStop || AnswerIs("N")) rows.nonStopEngaged = true;
  return true;
}

void StepRow(RowsState& rows) {
  ++rows.age;
  StepRowDate(rows.row);
  rows.weekday = (rows.weekday + 1) % 7;
}

void EndRow(const RowsState& rows) {
  Session.OutText.clear();
  PagedNewLine();
  if (rows.nonStopEngaged)
    Session.LineCount = 0;  // so that PagedNewLine never pauses a non-stop display
  else if (Session.LineCount == kRowsPerPause) PromptForKey("<pause>");
}

}  // namespace

void GraphRows(const GraphDates& dates, long long count, bool nonStop) {
  RowsState rows;
  rows.nonStop = nonStop;
  rows.row = dates.start;
  rows.age = dates.age;
  rows.weekday = static_cast<int>((dates.age + dates.referenceWeekday) % 7);
  for (long long rowNumber = 1; rowNumber <= count; ++rowNumber) {
    if (rowNumber > 1) StepRow(rows);  // the first row shows the start date itself
    if (rows.row.month != rows.lastMonthShown && !MonthStart(rows, rowNumber)) return;
    if (rows.row.month == 13) {
      NewYearBanner();
      TurnYearOver(rows.row);
    }
    SpecialDayBanners(rows.row, rows.weekday, dates.reference);
    DrawGraphRow(rows.row, rows.weekday, rows.age, rows.lastMonthShown);
    EndRow(rows);
  }
}
