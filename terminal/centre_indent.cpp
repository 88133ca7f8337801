// The indent that centres a text on a 79-column line.
#include <string>

#include "terminal/colour_output.h"
#include "terminal/sysop_interventions.h"

void CentreIndent(const std::string& text) {
  const long long width = 79 - static_cast<long long>(text.size());
  // floor((79 - length) / 2); a text wider than the line gets no indent at all.
  const long long spaces = width >= 0 ? width / 2 : -((-width + 1) / 2);
  if (spaces < 0) return;
  PrintBrightWhite(std::string(static_cast<std::size_t>(spaces), ' '));
}
