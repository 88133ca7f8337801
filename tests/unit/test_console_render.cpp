// The renderer as a pure function, read back through a small terminal model that also checks
// that nothing but the renderer's own CSI sequences and printable characters comes out.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "driver/hardware/console/cp437.h"
#include "driver/hardware/console/screen_render.h"

namespace {

using hw::ScreenFrame;
using hw::TtySize;

// Enough of a VT100 for what the renderer may send: CUP, SGR, ED 2, DECTCEM, DECAWM.
struct TtyModel {
  int rows, columns;
  std::vector<std::vector<std::string>> glyph, sgr;
  int row = 1, column = 1;
  std::string currentSgr;
  bool cursorVisible = true, autowrap = true;
  int cellsWritten = 0;
  std::vector<std::string> faults;

  TtyModel(int r, int c)
      : rows(r),
        columns(c),
        glyph(r + 1, std::vector<std::string>(c + 1, " ")),
        sgr(r + 1, std::vector<std::string>(c + 1)) {}

  void Feed(const std::string& bytes) {
    for (std::size_t i = 0; i < bytes.size();) {
      auto b = static_cast<unsigned char>(bytes[i]);
      if (b == 0x1B) {
        i = Escape(bytes, i);
      } else {
        i = Character(bytes, i);
      }
    }
  }

  std::size_t Escape(const std::string& s, std::size_t i) {
    if (i + 1 >= s.size() || s[i + 1] != '[') {
      faults.push_back("ESC not followed by [");
      return i + 1;
    }
    std::size_t j = i + 2;
    bool privateMode = j < s.size() && s[j] == '?';
    if (privateMode) ++j;
    std::string params;
    while (j < s.size() && ((s[j] >= '0' && s[j] <= '9') || s[j] == ';')) params += s[j++];
    if (j >= s.size()) {
      faults.push_back("unfinished CSI");
      return j;
    }
    char final = s[j];
    if (privateMode && params == "25" && (final == 'h' || final == 'l')) {
      cursorVisible = final == 'h';
    } else if (privateMode && params == "7" && (final == 'h' || final == 'l')) {
      autowrap = final == 'h';
    } else if (!privateMode && final == 'H') {
      int r = 1, c = 1;
      std::sscanf(params.c_str(), "%d;%d", &r, &c);
      if (r < 1 || r > rows || c < 1 || c > columns)
        faults.push_back("cursor moved off the terminal: " + params);
      row = r;
      column = c;
    } else if (!privateMode && final == 'm') {
      currentSgr = params;
    } else if (!privateMode && final == 'J' && params == "2") {
      for (auto& line : glyph) std::fill(line.begin(), line.end(), " ");
    } else {
      faults.push_back("unexpected sequence " + params + final);
    }
    return j + 1;
  }

  std::size_t Character(const std::string& s, std::size_t i) {
    auto b = static_cast<unsigned char>(s[i]);
    std::size_t length = b < 0x80 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
    char32_t cp = length == 1 ? b : (b & (0x7F >> length));
    for (std::size_t k = 1; k < length && i + k < s.size(); ++k) cp = (cp << 6) | (s[i + k] & 0x3F);
    if (cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp < 0xA0))
      faults.push_back("control character " + std::to_string(cp));
    if (row < 1 || row > rows || column < 1 || column > columns) {
      faults.push_back("character off the terminal");
    } else {
      glyph[row][column] = s.substr(i, length);
      sgr[row][column] = currentSgr;
      ++cellsWritten;
      if (column < columns) ++column;
      else if (autowrap) faults.push_back("wrote the last column with autowrap on");
    }
    return i + length;
  }
};

ScreenFrame BlankFrame() {
  ScreenFrame f;
  for (std::size_t i = 0; i < f.cells.size(); i += 2) {
    f.cells[i] = ' ';
    f.cells[i + 1] = 0x07;
  }
  return f;
}

void Put(ScreenFrame& f, int row, int column, std::uint8_t ch, std::uint8_t attribute) {
  f.cells[hw::CellOffset(row, column)] = ch;
  f.cells[hw::CellOffset(row, column) + 1] = attribute;
}

TEST(ConsoleRender, FullFrameShowsEveryCellAndTheCursor) {
  ScreenFrame f = BlankFrame();
  Put(f, 1, 1, 'H', 0x07);
  Put(f, 25, 80, 'Z', 0x4F);
  f.cursor = {3, 7, true};
  TtyModel t(25, 80);
  t.Feed(hw::RenderFrame(nullptr, f, {25, 80}));
  EXPECT_TRUE(t.faults.empty()) << t.faults.front();
  EXPECT_EQ(t.cellsWritten, 80 * 25);
  EXPECT_EQ(t.glyph[1][1], "H");
  EXPECT_EQ(t.glyph[25][80], "Z");
  EXPECT_EQ(t.sgr[25][80], "0;97;41");  // bright white on red
  EXPECT_FALSE(t.autowrap);
  EXPECT_TRUE(t.cursorVisible);
  EXPECT_EQ(t.row, 3);
  EXPECT_EQ(t.column, 7);
}

TEST(ConsoleRender, DiffWritesOnlyChangedCells) {
  ScreenFrame before = BlankFrame(), after = BlankFrame();
  Put(after, 10, 40, 'x', 0x07);
  Put(after, 20, 2, 'y', 0x1E);
  TtyModel t(25, 80);
  t.Feed(hw::RenderFrame(&before, after, {25, 80}));
  EXPECT_TRUE(t.faults.empty());
  EXPECT_EQ(t.cellsWritten, 2);
  EXPECT_EQ(t.glyph[10][40], "x");
  EXPECT_EQ(t.glyph[20][2], "y");
  EXPECT_EQ(t.sgr[20][2], "0;93;44");  // yellow on blue
}

TEST(ConsoleRender, NothingChangedSendsNothing) {
  ScreenFrame f = BlankFrame();
  EXPECT_EQ(hw::RenderFrame(&f, f, {25, 80}), "");
  ScreenFrame moved = f;
  moved.cursor.column = 5;
  EXPECT_EQ(hw::RenderFrame(&f, moved, {25, 80}), "\x1b[1;5H\x1b[?25h");
}

TEST(ConsoleRender, AttributesAsSgr) {
  struct Case {
    std::uint8_t attribute;
    const char* sgr;
  };
  for (Case c :
       {Case{0x07, "\x1b[0;37;40m"}, Case{0x0F, "\x1b[0;97;40m"}, Case{0x1B, "\x1b[0;96;44m"},
        Case{0x47, "\x1b[0;37;41m"}, Case{0x08, "\x1b[0;90;40m"}, Case{0x62, "\x1b[0;32;43m"},
        Case{0xF0, "\x1b[0;30;107m"}, Case{0x9C, "\x1b[0;91;104m"}}) {
    EXPECT_EQ(hw::AttributeSgr(c.attribute), c.sgr) << int(c.attribute);
  }
}

TEST(ConsoleRender, ControlBytesInCellsBecomeGlyphs) {
  ScreenFrame before = BlankFrame(), after = BlankFrame();
  const std::uint8_t bytes[] = {0x00, 0x01, 0x07, 0x0A, 0x0D, 0x1B, 0x7F, 0x9B, 0xFF};
  const char* glyphs[] = {" ", "☺", "•", "◙", "♪", "←", "⌂", "¢", "\u00A0"};
  for (int i = 0; i < 9; ++i) Put(after, 1, 1 + 2 * i, bytes[i], 0x07);
  TtyModel t(25, 80);
  t.Feed(hw::RenderFrame(&before, after, {25, 80}));
  EXPECT_TRUE(t.faults.empty());
  for (int i = 0; i < 9; ++i) EXPECT_EQ(t.glyph[1][1 + 2 * i], glyphs[i]) << int(bytes[i]);
}

TEST(ConsoleRender, AnyBytesInAnyCellsSendNoControls) {
  std::mt19937 random(7);
  ScreenFrame previous = BlankFrame();
  TtyModel t(25, 80);
  t.Feed(hw::RenderFrame(nullptr, previous, {25, 80}));
  for (int round = 0; round < 20; ++round) {
    ScreenFrame f = previous;
    for (auto& b : f.cells) {
      if (random() % 3 == 0) b = static_cast<std::uint8_t>(random());
    }
    f.cursor = {static_cast<int>(random() % 25) + 1, static_cast<int>(random() % 80) + 1,
                random() % 2 == 0};
    t.Feed(hw::RenderFrame(&previous, f, {25, 80}));
    ASSERT_TRUE(t.faults.empty()) << t.faults.front();
    for (int r = 1; r <= 25; ++r) {
      for (int c = 1; c <= 80; ++c) {
        int at = hw::CellOffset(r, c);
        ASSERT_EQ(t.glyph[r][c], hw::Cp437ToUtf8(f.cells[at]));
        ASSERT_EQ("\x1b[" + t.sgr[r][c] + "m", hw::AttributeSgr(f.cells[at + 1]));
      }
    }
    previous = f;
  }
}

TEST(ConsoleRender, SmallTtyKeepsStatusRowsAndCursorRow) {
  ScreenFrame f = BlankFrame();
  for (int r = 1; r <= 25; ++r) Put(f, r, 1, static_cast<std::uint8_t>('A' + r - 1), 0x07);
  Put(f, 5, 60, '*', 0x07);  // beyond a 40-column terminal
  f.cursor = {23, 70, true};
  TtyModel t(12, 40);
  t.Feed(hw::RenderFrame(nullptr, f, {12, 40}));
  EXPECT_TRUE(t.faults.empty()) << t.faults.front();
  EXPECT_EQ(t.glyph[1][1], "N");  // rows 14..23 of the window
  EXPECT_EQ(t.glyph[10][1], "W");
  EXPECT_EQ(t.glyph[11][1], "X");  // status rows 24 and 25
  EXPECT_EQ(t.glyph[12][1], "Y");
  EXPECT_EQ(t.row, 10);  // the cursor's row 23 is on terminal row 10
  EXPECT_EQ(t.column, 40);  // clipped to the last column

  ScreenFrame top = f;
  top.cursor = {2, 1, true};  // the view moves up to the cursor, status rows stay
  TtyModel moved(12, 40);
  moved.Feed(hw::RenderFrame(nullptr, f, {12, 40}));
  moved.Feed(hw::RenderFrame(&f, top, {12, 40}));
  EXPECT_TRUE(moved.faults.empty());
  EXPECT_EQ(moved.glyph[1][1], "B");
  EXPECT_EQ(moved.glyph[10][1], "K");
  EXPECT_EQ(moved.glyph[11][1], "X");
  EXPECT_EQ(moved.row, 1);
}

TEST(ConsoleRender, VisibleRowsForEveryHeightHoldTheCursor) {
  for (int height = 1; height <= 30; ++height) {
    for (int cursor = 1; cursor <= 25; ++cursor) {
      auto rows = hw::VisibleRows({height, 80}, cursor);
      ASSERT_EQ(static_cast<int>(rows.size()), std::min(height, 25));
      ASSERT_NE(std::find(rows.begin(), rows.end(), cursor), rows.end()) << height << " " << cursor;
      if (height >= 3) {
        ASSERT_EQ(rows[rows.size() - 2], 24);
        ASSERT_EQ(rows.back(), 25);
      }
    }
  }
}

TEST(ConsoleRender, LeavingPutsTheShellsCursorWhereNothingIsLost) {
  ScreenFrame f = BlankFrame();
  Put(f, 4, 1, 'P', 0x07);  // the door's last line
  f.cursor = {2, 1, false};
  const std::string reset = "\x1b[0m\x1b[?25h\x1b[?7h";
  EXPECT_EQ(hw::LeaveTty(f, {25, 80}), reset + "\x1b[5;1H");  // below the lowest text
  EXPECT_EQ(hw::LeaveTty(f, {40, 80}), reset + "\x1b[26;1H");  // below the screen
  Put(f, 25, 1, 'S', 0x4F);  // the status line on the last row
  EXPECT_EQ(hw::LeaveTty(f, {25, 80}), reset + "\x1b[25;1H\r\n");  // scrolled once
  EXPECT_EQ(hw::LeaveTty(f, {10, 80}), reset + "\x1b[10;1H\r\n");  // a small view too
}

TEST(ConsoleRender, ResizedTtyIsRepaintedWhole) {
  ScreenFrame f = BlankFrame();
  Put(f, 3, 3, 'q', 0x07);
  TtyModel t(30, 100);
  t.Feed(hw::RenderFrame(nullptr, f, {30, 100}));
  EXPECT_TRUE(t.faults.empty());
  EXPECT_EQ(t.cellsWritten, 80 * 25);
  EXPECT_EQ(t.glyph[3][3], "q");
  EXPECT_EQ(t.glyph[26][1], " ");  // below the screen: cleared, not drawn
}

}  // namespace
