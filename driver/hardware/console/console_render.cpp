// Mirrors the displayed page to the console terminal by diff against the frame last drawn.
#include <optional>

#include "driver/hardware/machine/clock_control.h"
#include "driver/hardware/console.h"
#include "driver/hardware/console/console_output.h"
#include "driver/hardware/console/console_render.h"
#include "driver/hardware/console/console_terminal.h"
#include "driver/hardware/console/screen_render.h"

namespace hw {
namespace {

// While output flows the terminal is drawn at most this often (the sleep draws the rest). The
// interval is measured on the kernel's tick clock, read at every 16th print (RenderSoon): a frame
// may come a little early or late, but over any stretch of output the frames stay within this
// rate.
constexpr double kFrameInterval = 1.0 / 60;

struct Renderer {
  std::optional<ScreenFrame> shown;  // what the terminal shows; none: unknown
  double lastFrameAt = 0;
};
Renderer gRenderer;

double Now() { return CoarseRealSeconds(); }

bool SameCursor(const CursorState& a, const CursorState& b) {
  return a.row == b.row && a.column == b.column && a.visible == b.visible;
}

ScreenFrame CurrentFrame() { return {CopyOfPage(), TeletypeCursor()}; }

}  // namespace

void ConsoleRender() {
  if (!ConsoleTerminalAttached() || ConsoleOutputBacklogged()) return;  // drawn once it drains
  WatchConsoleTerminalSize();
  ScreenFrame frame = CurrentFrame();
  if (gRenderer.shown && gRenderer.shown->cells == frame.cells && SameCursor(gRenderer.shown->cursor, frame.cursor)) {
    return;  // the common case before a sleep: nothing to draw
  }
  std::string bytes = RenderFrame(gRenderer.shown ? &*gRenderer.shown : nullptr, frame, ConsoleTerminalSize());
  gRenderer.lastFrameAt = Now();
  if (bytes.empty()) return;
  if (WriteToConsoleTerminal(bytes)) gRenderer.shown = frame;
}

// Output comes in many small prints: the clock is looked at on every 16th only.
void RenderSoon() {
  constexpr unsigned kPrintsPerClockReading = 16;
  static unsigned prints = 0;
  if (++prints % kPrintsPerClockReading != 0) return;
  if (ConsoleTerminalAttached() && Now() - gRenderer.lastFrameAt >= kFrameInterval) ConsoleRender();
}

void RepaintAll() { gRenderer.shown.reset(); }

void ResetRenderer() { gRenderer = Renderer{}; }

void RenderFinalFrame(double drainSeconds) {
  if (!ConsoleTerminalAttached()) return;
  DrainConsoleOutput(drainSeconds);
  ConsoleRender();
  WriteToConsoleTerminal(LeaveTerminal(CurrentFrame(), ConsoleTerminalSize()));
}

}  // namespace hw
