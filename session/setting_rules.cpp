// The rules behind the start-up notices about DOORTIME and COMnIRQ and behind `--check`: a value
// is read as its leading number, so a value written another way is told, never guessed at.
#include "session/setting_rules.h"

#include <cmath>
#include <string>

#include "common/number_text.h"
#include "common/plain_text.h"
#include "driver/serial_port.h"

namespace {

constexpr std::size_t kLongestShownValue = 32;
constexpr double kLargestIrqValue = 65535;  // the same bound the reader holds an IRQ to

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Where the leading number NumberValue reads ends: blanks, a sign, digits with one point.
std::size_t NumberEnd(const std::string& text, bool& anyDigit) {
  std::size_t at = 0;
  while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
  bool point = false;
  anyDigit = false;
  for (; at < text.size(); ++at) {
    if (IsDigit(text[at])) {
      anyDigit = true;
    } else if (text[at] == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  return at;
}

// What follows the number is more of a number the door does not read: an exponent (1E3), a
// second point or a comma (1,5), digits after a blank (1 000). A word (60 MINUTES) is not.
bool ReadShort(const std::string& value) {
  bool anyDigit = false;
  const std::string rest = TrimSpaces(value.substr(NumberEnd(value, anyDigit)), " \t");
  if (!anyDigit || rest.empty()) return false;
  return rest[0] == 'E' || rest[0] == '.' || rest[0] == ',' || IsDigit(rest[0]);
}

std::string Minutes(double minutes) {
  return TrimSpaces(NumberText(minutes)) + (minutes == 1 ? " minute" : " minutes");
}

}  // namespace

std::string ValueAsShown(const std::string& value) {
  return ControlsAsQuestionMarks(value.substr(0, kLongestShownValue));
}

std::string DoorTimeProblem(const std::string& value) {
  if (value.empty()) return "has no DOORTIME: every caller gets 0 minutes";
  const double minutes = NumberValue(value);
  const std::string set = "sets DOORTIME=" + ValueAsShown(value);
  if (minutes <= 0) return set + ": every caller gets 0 minutes";
  // The allowance is counted a minute short: one minute or less ends a call at its first prompt.
  const std::string endsAtOnce = "every call ends at its first prompt";
  if (ReadShort(value))
    return set + ", read as " + Minutes(minutes) + ": " +
           (minutes <= 1 ? endsAtOnce : std::string("write the minutes as digits, such as 60"));
  if (minutes <= 1) return set + ": a call gets a minute less, so " + endsAtOnce;
  return "";
}

std::string IrqProblem(int port, const std::string& value, bool unservable) {
  const std::string key = "COM" + std::to_string(port) + "IRQ=" + ValueAsShown(value);
  const std::string usual =
      ": COM" + std::to_string(port) + " uses IRQ " + std::to_string(StandardIrq(port));
  if (value.empty()) return "";
  bool anyDigit = false;
  NumberEnd(value, anyDigit);
  if (!anyDigit) return key + " is no number" + usual;
  const double number = NumberValue(value);
  if (!std::isfinite(number) || std::fabs(number) > kLargestIrqValue)
    return key + " is no IRQ line" + usual;
  if (ReadShort(value)) return key + " is read as " + TrimSpaces(NumberText(number));
  const long irq = std::lround(number);
  if (unservable && irq != 0 && !ServableIrq(static_cast<int>(irq)))
    return key + " cannot be served" + usual;
  return "";
}
