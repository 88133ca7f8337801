#include "biorhythm/centred.h"

#include "terminal/centre_indent.h"

void PrintCentred(const std::string& text, void (*print)(std::string&)) {
  CentreIndent(text);
  std::string copy = text;  // the print empties what it is given
  print(copy);
}
