// The scale above the graph field: the minus sign in column 24, the 0 and the rule's branch in
// column 50, the plus sign in column 75.
#include <string>

#include "biorhythm/graph.h"
#include "terminal/colour_output.h"

void ScaleHeader() {
  PrintBrightWhiteOnBlue("       DATE" + std::string(11, ' ') + "(-)");
  PrintBrightWhiteOnBlue(std::string(23, ' ') + "(0)");
  PrintBrightWhiteOnBlue(std::string(22, ' ') + "(+)");
  NewLine("");
  PrintBrightWhite(std::string(49, kHorizontalLine) + kTeeDown + std::string(26, kHorizontalLine));
  NewLine("");
}
