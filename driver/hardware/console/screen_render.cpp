// Cells to tty bytes. The output is built only from the glyph table and the renderer's own
// CSI sequences, so no byte of the screen's text can ever act as a control on the tty.
#include "driver/hardware/console/screen_render.h"

#include <algorithm>
#include <cstring>

#include "driver/hardware/console/cp437.h"

namespace hw {
namespace {

// PC colour order (blue first) to ANSI colour order (red first).
constexpr int kAnsiColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// Unchanged cells between two changed ones are redrawn rather than skipped with a cursor move
// when the gap is this short: fewer bytes either way.
constexpr int kGapWorthRedrawing = 4;

std::string Number(int n) { return std::to_string(n); }

std::string MoveTo(int terminalRow, int column) {
  return "\x1b[" + Number(terminalRow) + ";" + Number(column) + "H";
}

struct Painter {
  std::string out;
  int attribute = -1;  // the tty's current SGR state, unknown at first

  void Cell(const std::uint8_t* cell) {
    if (cell[1] != attribute) {
      attribute = cell[1];
      out += AttributeSgr(cell[1]);
    }
    out += Cp437ToUtf8(cell[0]);
  }
};

bool CellDiffers(const ScreenFrame* previous, const ScreenFrame& current, int row, int column) {
  if (previous == nullptr) return true;
  int at = CellOffset(row, column);
  return previous->cells[at] != current.cells[at] ||
         previous->cells[at + 1] != current.cells[at + 1];
}

// The changed runs of one screen row, drawn on its tty row.
void PaintRow(Painter& p, const ScreenFrame* previous, const ScreenFrame& current, int screenRow,
              int terminalRow, int width) {
  const int rowStart = CellOffset(screenRow, 1);
  if (previous != nullptr &&
      std::memcmp(previous->cells.data() + rowStart, current.cells.data() + rowStart,
                  kScreenColumns * 2) == 0) {
    return;  // most rows of most frames
  }
  int column = 1;
  while (column <= width) {
    if (!CellDiffers(previous, current, screenRow, column)) {
      ++column;
      continue;
    }
    int end = column;  // last changed column of the run
    for (int next = column + 1; next <= width && next - end <= kGapWorthRedrawing; ++next) {
      if (CellDiffers(previous, current, screenRow, next)) end = next;
    }
    p.out += MoveTo(terminalRow, column);
    for (int c = column; c <= end; ++c) p.Cell(current.cells.data() + CellOffset(screenRow, c));
    column = end + 1;
  }
}

std::string CursorPart(const ScreenFrame& current, const std::vector<int>& rows, TtySize size) {
  auto at = std::find(rows.begin(), rows.end(), current.cursor.row);
  if (!current.cursor.visible || at == rows.end()) return "\x1b[?25l";
  int terminalRow = static_cast<int>(at - rows.begin()) + 1;
  return MoveTo(terminalRow, std::min(current.cursor.column, size.columns)) + "\x1b[?25h";
}

}  // namespace

std::vector<int> VisibleRows(TtySize size, int cursorRow) {
  const int height = std::max(size.rows, 1);
  std::vector<int> rows;
  if (height >= kScreenRows) {
    for (int r = 1; r <= kScreenRows; ++r) rows.push_back(r);
    return rows;
  }
  if (height < 3) {  // too small for a split: just the cursor's neighbourhood
    int top = std::clamp(cursorRow - height + 1, 1, kScreenRows - height + 1);
    for (int r = top; r < top + height; ++r) rows.push_back(r);
    return rows;
  }
  const int windowRows = height - 2;
  int top = kScreenRows - 2 - windowRows + 1;  // the window's rows ending at row 23
  if (cursorRow < top) top = cursorRow;
  for (int r = top; r < top + windowRows; ++r) rows.push_back(r);
  rows.push_back(kScreenRows - 1);
  rows.push_back(kScreenRows);
  return rows;
}

std::string AttributeSgr(std::uint8_t attribute) {
  const int fg = attribute & 0x0F, bg = (attribute >> 4) & 0x07;
  const int fgCode = (fg < 8 ? 30 : 90) + kAnsiColour[fg & 7];
  const int bgCode = ((attribute & 0x80) ? 100 : 40) + kAnsiColour[bg];
  return "\x1b[0;" + Number(fgCode) + ";" + Number(bgCode) + "m";
}

namespace {

// A cell the eye can see: a glyph other than a blank one, or a background colour.
bool CellShows(const ScreenCells& cells, int at) {
  const std::uint8_t glyph = cells[static_cast<std::size_t>(at)];
  const std::uint8_t attribute = cells[static_cast<std::size_t>(at) + 1];
  return (glyph != 0 && glyph != ' ' && glyph != 0xFF) || (attribute & 0x70) != 0;
}

}  // namespace

std::string LeaveTty(const ScreenFrame& last, TtySize size) {
  std::string out = "\x1b[0m\x1b[?25h\x1b[?7h";
  if (size.rows > kScreenRows) return out + MoveTo(kScreenRows + 1, 1);
  const std::vector<int> rows = VisibleRows(size, last.cursor.row);
  int lastShown = 0;  // the tty row of the lowest row with anything on it
  for (std::size_t i = 0; i < rows.size(); ++i) {
    for (int column = 1; column <= kScreenColumns; ++column) {
      if (CellShows(last.cells, CellOffset(rows[i], column))) lastShown = static_cast<int>(i) + 1;
    }
  }
  const int height = static_cast<int>(rows.size());
  if (lastShown < height) return out + MoveTo(lastShown + 1, 1);
  return out + MoveTo(height, 1) + "\r\n";  // the tty scrolls once: the bottom row stays
}

std::string RenderFrame(const ScreenFrame* previous, const ScreenFrame& current, TtySize size) {
  const std::vector<int> rows = VisibleRows(size, current.cursor.row);
  // A view that moved shows other rows on the same tty rows: everything is drawn again.
  if (previous != nullptr && VisibleRows(size, previous->cursor.row) != rows) previous = nullptr;
  const int width = std::clamp(size.columns, 1, kScreenColumns);

  Painter p;
  if (previous == nullptr) p.out = "\x1b[?25l\x1b[?7l\x1b[0m\x1b[2J";
  const std::size_t before = p.out.size();
  for (std::size_t i = 0; i < rows.size(); ++i) {
    PaintRow(p, previous, current, rows[i], static_cast<int>(i) + 1, width);
  }
  const bool drewCells = p.out.size() > before;
  std::string cursor = CursorPart(current, rows, size);
  if (previous != nullptr && !drewCells && CursorPart(*previous, rows, size) == cursor) return "";
  if (previous != nullptr && drewCells) p.out.insert(0, "\x1b[?25l\x1b[?7l");
  return p.out + cursor;
}

}  // namespace hw
