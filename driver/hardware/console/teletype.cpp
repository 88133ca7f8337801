// Teletype output into the displayed page: a cursor, a colour, and a text window (rows
// top..bottom) that wraps at column 80 and scrolls.
#include <algorithm>
#include <cstring>

#include "driver/hardware/console.h"
#include "driver/hardware/console/console_render.h"
#include "driver/hardware/console/screen_memory.h"

namespace hw {
namespace {

struct Teletype {
  CursorState cursor;
  int top = 1, bottom = kScreenRows;
  std::uint8_t attribute = 0x07;
  // The cursor has filled column 80 and the wrap waits for the next byte, so a full line
  // followed by a new line takes one row, not two, and filling the window's last cell does not
  // scroll it before anything else is printed. (The BIOS teletype wraps at once; the door's
  // screens are laid out for the deferred wrap, as ttys do it.) While it waits, the cursor
  // reports column 80.
  bool wrapPending = false;
};
Teletype gTty;

void ScrollWindowUp() {
  std::uint8_t* page = DisplayedPage();
  const int rowBytes = kScreenColumns * 2;
  std::memmove(page + CellOffset(gTty.top, 1), page + CellOffset(gTty.top + 1, 1),
               static_cast<std::size_t>((gTty.bottom - gTty.top) * rowBytes));
  // Simplification: the new row takes the current colour.
  BiosClearWindow(gTty.bottom - 1, 0, gTty.bottom - 1, kScreenColumns - 1, gTty.attribute);
}

// Down one row: scroll at the window's bottom. Simplification: below the window (the status
// rows) the cursor moves down to row 25 and stays there; nothing outside the window scrolls.
void LineFeed() {
  if (gTty.cursor.row == gTty.bottom) {
    ScrollWindowUp();
  } else if (gTty.cursor.row < kScreenRows) {
    ++gTty.cursor.row;
  }
}

void CarriageReturnLineFeed() {
  gTty.wrapPending = false;
  gTty.cursor.column = 1;
  LineFeed();
}

}  // namespace

CursorState TeletypeCursor() { return gTty.cursor; }
void ResetTeletype() { gTty = Teletype{}; }

}  // namespace hw

// The services driver/local_console.h declares, on the room's own state above.
using namespace hw;

void LocalEraseBack() {
  if (gTty.wrapPending) {
    gTty.wrapPending = false;
  } else if (gTty.cursor.column > 1) {
    --gTty.cursor.column;
  } else if (gTty.cursor.row > gTty.top) {
    --gTty.cursor.row;
    gTty.cursor.column = kScreenColumns;
  } else {
    return;
  }
  std::uint8_t* cell = DisplayedPage() + CellOffset(gTty.cursor.row, gTty.cursor.column);
  cell[0] = ' ';
  cell[1] = gTty.attribute;
  RenderSoon();
}

// A background above 7 sets bit 7 of the attribute, which the console shows as a bright
// background (a VGA with blinking switched off).
void LocalSetColour(int foreground, int background) {
  gTty.attribute = static_cast<std::uint8_t>((foreground & 0x0F) | ((background & 0x07) << 4) |
                                             ((background & 0x08) ? 0x80 : 0));
}

// Glyphs go on in runs along the cursor's row, the column held in a local: the page's bytes
// may alias anything, so the teletype's fields would be read again after every cell.
void LocalPrint(const std::string& bytes) {
  std::uint8_t* const page = DisplayedPage();
  const std::uint8_t attribute = gTty.attribute;
  const char* at = bytes.data();
  const char* const end = at + bytes.size();
  while (at < end) {
    if (*at == '\r') {
      CarriageReturnLineFeed();
      ++at;
      continue;
    }
    if (gTty.wrapPending) CarriageReturnLineFeed();
    int column = gTty.cursor.column;
    std::uint8_t* cell = page + CellOffset(gTty.cursor.row, column);
    for (; at < end && *at != '\r'; ++at, cell += 2) {
      cell[0] = static_cast<std::uint8_t>(*at);
      cell[1] = attribute;
      if (column == kScreenColumns) {
        gTty.wrapPending = true;
        ++at;
        break;
      }
      ++column;
    }
    gTty.cursor.column = column;
  }
  RenderSoon();
}

void LocalNewLine() {
  CarriageReturnLineFeed();
  RenderSoon();
}

// A window that no longer holds the cursor sends it to the window's top left; a cursor inside
// stays where it is.
void LocalSetWindow(int topRow, int bottomRow) {
  topRow = std::clamp(topRow, 1, kScreenRows);
  bottomRow = std::clamp(bottomRow, topRow, kScreenRows);
  gTty.top = topRow;
  gTty.bottom = bottomRow;
  if (gTty.cursor.row < topRow || gTty.cursor.row > bottomRow) LocalLocate(topRow, 1);
}

void LocalClearWindow() {
  BiosClearWindow(gTty.top - 1, 0, gTty.bottom - 1, kScreenColumns - 1, gTty.attribute);
  LocalLocate(gTty.top, 1);
}

void LocalClearScreen() {
  BiosClearWindow(0, 0, kScreenRows - 1, kScreenColumns - 1, gTty.attribute);
  LocalLocate(1, 1);
}

void LocalLocate(int row, int column) {
  gTty.cursor.row = std::clamp(row, 1, kScreenRows);
  gTty.cursor.column = std::clamp(column, 1, kScreenColumns);
  gTty.wrapPending = false;
}

int LocalCursorRow() { return gTty.cursor.row; }

int LocalCursorColumn() { return gTty.cursor.column; }

void LocalShowCursor(bool visible) { gTty.cursor.visible = visible; }
