// One date typed as month, day and year, and its confirmation or rejection.
#include "biorhythm/date_entry.h"

#include <cmath>

#include "common/number_text.h"
#include "terminal/colour_output.h"
#include "terminal/line_input.h"
#include "session/session_state.h"

namespace {

struct PromptSet {
  const char* month;
  const char* day;
  const char* year;
  void (*print)(std::string&);
};

const PromptSet& PromptsOf(DatePrompts prompts) {
  static const PromptSet kStart = {"Enter Month you wish to start ", "Enter Day you wish to start ",
                                   "Enter Year you wish to start ", PrintBrightGreen};
  static const PromptSet kBirth = {"Month (1 - 12)", "Day (1 - 31)", "Year (####)", PrintBrightRed};
  return prompts == DatePrompts::Start ? kStart : kBirth;
}

// Prints the prompt and reads one number.
double AskNumber(const PromptSet& set, const char* prompt) {
  std::string text = prompt;
  set.print(text);
  LineInput();
  return NumberValue(Session.Answer);
}

// A whole number from low to high; a fraction, like a value out of range, is not a date.
bool WholeInRange(double value, double low, double high) {
  return value >= low && value <= high && value == std::floor(value);
}

bool Rejected() {
  RejectDate();
  return false;
}

}  // namespace

bool EnterDate(DatePrompts prompts, DateTriple& date) {
  const PromptSet& set = PromptsOf(prompts);
  PrintBrightCyan("Entry can be in form of MM;DD;YYYY");
  NewLine("");
  const double month = AskNumber(set, set.month);
  if (!WholeInRange(month, 1, 12)) return Rejected();
  const double day = AskNumber(set, set.day);
  if (!WholeInRange(day, 1, 31)) return Rejected();
  double year = AskNumber(set, set.year);
  if (year < 100) year += 1900;  // two-digit years are of the 1900s
  if (!WholeInRange(year, 1800, kLastYear)) return Rejected();
  // Only now is the year known that February needs.
  const DateTriple entered{static_cast<int>(month), static_cast<int>(day), static_cast<int>(year)};
  if (entered.day > DaysInMonth(entered.month, entered.year)) return Rejected();
  date = entered;
  ConfirmDate(date);
  return true;
}

void ConfirmDate(const DateTriple& date) {
  PrintBrightMagenta("Using Date -=> ");
  PrintYellow(NumberText(date.month) + NumberText(date.day) + NumberText(date.year));
  NewLine("");
}

void RejectDate() {
  PrintYellow("Date Not Acceptable, Please Renter");
  NewLine("");
}
