// The indent that centres a text on a 79-column line.
#include <string>

#include "common/centring.h"
#include "terminal/colour_output.h"
#include "terminal/centre_indent.h"

void CentreIndent(const std::string& text) {
  // A text wider than the line gets no indent at all.
  const long long spaces = CentringIndent(79 - static_cast<long long>(text.size()));
  if (spaces <= 0) return;
  PrintBrightWhite(std::string(static_cast<std::size_t>(spaces), ' '));
}
