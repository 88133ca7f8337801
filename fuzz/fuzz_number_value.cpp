// Any text read as a number and written back: the number is finite, its text has the door's
// shape (sign column, digits, at most one point, at most 7 significant digits) and reading that
// text again gives the same text.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "common/number_text.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

void CheckShape(const std::string& text) {
  Check(text.size() >= 2 && text.size() <= 46 && (text[0] == ' ' || text[0] == '-'));
  std::string digits;  // the significant digits, whole-number trailing zeros left out
  int points = 0;
  for (std::size_t i = 1; i < text.size(); ++i) {
    if (text[i] == '.') {
      ++points;
      continue;
    }
    Check(text[i] >= '0' && text[i] <= '9');
    if (!digits.empty() || text[i] != '0') digits += text[i];
  }
  Check(points <= 1);
  if (points == 1) Check(text.back() != '0' && text.back() != '.');
  while (!digits.empty() && digits.back() == '0') digits.pop_back();
  Check(digits.size() <= 7);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string input(reinterpret_cast<const char*>(data), size);
  double value = NumberValue(input);
  Check(std::isfinite(value));
  std::string text = NumberText(value);
  CheckShape(text);
  Check(NumberText(NumberValue(text)) == text);
  // The written number is the read one to 7 significant digits.
  double back = NumberValue(text);
  Check(std::fabs(back - value) <= std::fabs(value) * 5e-7 + 1e-38);
  return 0;
}
