// What the caller reads before the rows: the legend and the heading block.
#include <array>
#include <cmath>
#include <string>

#include "biorhythm/graph.h"
#include "common/number_text.h"
#include "terminal/colour_output.h"
#include "session/session_state.h"

namespace {

// A legend line is a run of pieces, green (G), yellow (Y) or cyan (C).
struct Piece {
  char colour;
  const char* text;
};
using LegendLine = std::array<Piece, 5>;  // unused pieces have a null text

const std::array<LegendLine, 13> kLegend = {{
    {{{'G', "The "},
      {'Y', "MIDDLE"},
      {'G', " line "},
      {'Y', "(0)"},
      {'G', " is your mid or critical point and is"}}},
    {{{'G', "When accidents are more likely to occur."}}},
    {{{'G', "The "},
      {'Y', "HIGH"},
      {'G', " end "},
      {'Y', "(+)"},
      {'G', " is when you may have more energy in that area."}}},
    {{{'G', "The "},
      {'Y', "LOW"},
      {'G', " end "},
      {'Y', "(-)"},
      {'G', " is when you may have less energy in that area."}}},
    {{{'G', "Regard the lows as a time to relax."}}},
    {},
    {{{'C', "Symbols Used in the Graph:"}}},
    {{{'G', "<"}, {'Y', "P"}, {'G', "> Physical Cycle      (23-Day)"}}},
    {{{'G', "<"}, {'Y', "E"}, {'G', "> Emotional Cycle     (28-Day)"}}},
    {{{'G', "<"}, {'Y', "I"}, {'G', "> Intellectual Cycle  (33-Day)"}}},
    {{{'G', "<"}, {'Y', "*"}, {'G', "> Indicates a Double or Triple, High, Low or Critical Day"}}},
    {},
    {},
}};

void PrintPiece(const Piece& piece) {
  if (piece.colour == 'Y') PrintYellow(piece.text);
  else if (piece.colour == 'C') PrintBrightCyan(piece.text);
  else PrintBrightGreen(piece.text);
}

// "August 1 1994": the full month name, then day and year with no comma.
void PrintStartingForm(const DateTriple& date) {
  PrintYellow(MonthNames[date.month]);
  PrintYellow(NumberText(date.day) + NumberText(date.year));
}

}  // namespace

void GraphLegend() {
  NewLine("");
  NewLine("");
  for (const LegendLine& line : kLegend) {
    for (const Piece& piece : line)
      if (piece.text != nullptr) PrintPiece(piece);
    NewLine("");
  }
}

void GraphHeading(const GraphDates& dates, long long count) {
  const DateTriple& reference = dates.reference;
  PrintBrightCyan("Birth / Reference Date -=> ");
  PrintYellow(std::string(WeekdayNames[dates.referenceWeekday]) + "  ");
  PrintYellow(MonthNames[reference.month]);
  PrintYellow(NumberText(reference.day) + "," + NumberText(reference.year));
  NewLine("");

  PrintBrightCyan("       Date Statistics -=>");
  // Years of 365 days, cut down to hundredths: 11838 days are 32.43 years.
  PrintYellow(NumberText(std::floor(static_cast<double>(dates.age) * 100 / 365) / 100));
  PrintBrightGreen(" Years or");
  PrintYellow(NumberText(static_cast<double>(dates.age)));
  PrintBrightGreen(" days ago.");
  NewLine("");

  PrintBrightGreen("Here is the graph for ");
  PrintYellow(std::string(Caller(UserName)));
  NewLine("");
  PrintBrightGreen("Starting on ---=> ");
  PrintStartingForm(dates.start);
  NewLine("");
  PrintBrightGreen("And ending on -=> ");
  PrintStartingForm(GraphEndingDate(dates.start, count));
  NewLine("");
  NewLine("");
}
