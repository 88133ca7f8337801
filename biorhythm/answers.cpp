// Answer comparisons and the guard for loops that ask again.
#include "biorhythm/answers.h"

#include <cmath>

#include "common/number_text.h"
#include "common/plain_text.h"
#include "session/closing.h"
#include "session/session_state.h"

bool AnswerIs(const std::string& upperText) { return UpperCased(Session.Answer) == upperText; }

void LeaveIfEnding() {
  if (Session.SessionEnding == 1) CloseDoor(Session.Title);
}

long long DayCountAnswer() {
  const double value = NumberValue(Session.Answer);
  if (!(value >= 1)) return 0;  // also NaN
  constexpr double kMostDays = 2147483647.0;  // beyond any graph anyone will sit through
  return static_cast<long long>(std::trunc(std::fmin(value, kMostDays)));
}
