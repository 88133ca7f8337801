// The renderer as a pure function: from the frame the tty shows to the frame it should
// show, the bytes that take it there. Internal to driver/hardware.
#pragma once

#include <string>
#include <vector>

#include "driver/hardware/console/screen_memory.h"

namespace hw {

struct TtySize {
  int rows = kScreenRows;
  int columns = kScreenColumns;
  bool operator==(const TtySize&) const = default;
};

struct ScreenFrame {
  ScreenCells cells{};
  CursorState cursor;
};

// The screen row (1-based) each tty row shows. A tty of 25 rows or more shows the
// screen as it is; a shorter one keeps the status rows 24-25 at its bottom and above them as
// much of the window as fits, moved up where needed so that the cursor's row stays in view.
std::vector<int> VisibleRows(TtySize size, int cursorRow);

// The bytes that turn the tty from `previous` (nullptr: unknown, repaint everything) into
// `current`. Only cells that changed are written, each as its code page 437 glyph in UTF-8 and
// its attribute as SGR colours; autowrap is off while drawing; columns past the tty's
// width are left out. Empty when nothing changed.
std::string RenderFrame(const ScreenFrame* previous, const ScreenFrame& current, TtySize size);

// The bytes that hand the tty back to a shell after the last frame: colours reset, cursor
// shown, autowrap on, and the cursor where the shell's prompt should go: on the line below the
// lowest row the door left anything on (below its 25 rows on a taller tty), scrolling the
// tty once when that row is its last, so the prompt overwrites nothing the door showed.
std::string LeaveTty(const ScreenFrame& last, TtySize size);

// The SGR sequence of a PC attribute: foreground bits 0-3 (8..15 bright), background bits 4-6,
// and bit 7 as a bright background.
std::string AttributeSgr(std::uint8_t attribute);

}  // namespace hw
