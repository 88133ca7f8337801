// One row of the graph and where each cycle stands on it.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "biorhythm/graph.h"
#include "common/number_text.h"
#include "terminal/colour_output.h"

int CyclePosition(DayCount age, int period) {
  const double turns = static_cast<double>(age) / period;
  const double phase = turns - std::floor(turns);
  // The full turn is 6.28318, not 2 pi to more digits, and floor goes towards minus infinity:
  // the positions run from 24 to 75 and are not symmetric about the middle line.
  return static_cast<int>(std::floor(std::sin(phase * 6.28318) * 25.25)) + kMiddleColumn;
}

namespace {

void DrawDateColumns(const DateTriple& row, int rowWeekday, int& lastMonthShown) {
  std::string label = "   ";
  if (row.month != lastMonthShown || row.day == 15) {
    label = ShortName(MonthNames[row.month]);
    lastMonthShown = row.month;
  }
  PrintBrightCyan(label + " ");
  // Days below 10 get one more blank so that the day and year always fill nine columns.
  PrintBrightMagenta((row.day < 10 ? " " : "") + NumberText(row.day) + "," + NumberText(row.year));
  PrintYellow("  " + ShortName(WeekdayNames[rowWeekday]));
}

struct Positions {
  int physical, emotional, intellectual;
};

// A coincidence is drawn as "*" in the colour of the first cycle of physical, emotional,
// intellectual that stands there; the middle line shows only where no cycle does.
void DrawSymbol(int column, const Positions& at, std::string& gap) {
  void (*print)(std::string&) = nullptr;
  char symbol = 0;
  if (column == at.physical) {
    symbol = column == at.emotional || column == at.intellectual ? '*' : 'P';
    print = PrintBrightBlue;
  } else if (column == at.emotional) {
    symbol = column == at.intellectual ? '*' : 'E';
    print = PrintBrightRed;
  } else if (column == at.intellectual) {
    symbol = 'I';
    print = PrintBrightGreen;
  } else {
    symbol = kVerticalLine;
    print = PrintBrightWhite;
  }
  PrintBrightWhite(gap);  // also when it is empty
  std::string text(1, symbol);
  print(text);
}

// The columns of the field that show something, left to right, each once.
int MarkedColumns(const Positions& at, std::array<int, 4>& marks) {
  marks = {at.physical, at.emotional, at.intellectual, kMiddleColumn};
  std::sort(marks.begin(), marks.end());
  auto last = std::unique(marks.begin(), marks.end());
  auto first = marks.begin();
  while (first != last && *first < kFieldFirstColumn) ++first;
  while (last != first && *(last - 1) > kFieldLastColumn) --last;
  std::copy(first, last, marks.begin());
  return static_cast<int>(last - first);
}

}  // namespace

// Each marked column is printed after the blanks since the one before; blanks after the last
// are never printed.
void DrawGraphRow(const DateTriple& row, int rowWeekday, DayCount age, int& lastMonthShown) {
  DrawDateColumns(row, rowWeekday, lastMonthShown);
  const Positions at = {CyclePosition(age, 23), CyclePosition(age, 28), CyclePosition(age, 33)};
  std::array<int, 4> marks;
  const int count = MarkedColumns(at, marks);
  std::string gap;
  int previous = kFieldFirstColumn - 1;
  for (int i = 0; i < count; ++i) {
    const int column = marks[static_cast<std::size_t>(i)];
    gap.assign(static_cast<std::size_t>(column - previous - 1), ' ');
    DrawSymbol(column, at, gap);
    previous = column;
  }
}
