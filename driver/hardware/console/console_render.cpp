// Mirrors the displayed page to the console tty by diff against the frame last drawn.
#include <optional>

#include "driver/hardware/mainboard/pc_clock_control.h"
#include "driver/hardware/console.h"
#include "driver/hardware/console/console_output.h"
#include "driver/hardware/console/console_render.h"
#include "driver/hardware/console/console_tty.h"
#include "driver/hardware/console/screen_render.h"

namespace hw {
namespace {

// While output flows the tty is drawn at most this often (the sleep draws the rest). The
// interval is measured on the kernel's tick clock, read at every 16th print (RenderSoon): a frame
// may come a little early or late, but over any stretch of output the frames stay within this
// rate.
constexpr double kFrameInterval = 1.0 / 60;

struct Renderer {
  std::optional<ScreenFrame> shown;  // what the tty shows; none: unknown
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
  if (!ConsoleTtyAttached() || ConsoleOutputBacklogged()) return;  // drawn once it drains
  WatchConsoleTtySize();
  ScreenFrame frame = CurrentFrame();
  if (gRenderer.shown && gRenderer.shown->cells == frame.cells &&
      SameCursor(gRenderer.shown->cursor, frame.cursor)) {
    return;  // the common case before a sleep: nothing to draw
  }
  std::string bytes =
      RenderFrame(gRenderer.shown ? &*gRenderer.shown : nullptr, frame, ConsoleTtySize());
  gRenderer.lastFrameAt = Now();
  if (bytes.empty()) return;
  if (WriteToConsoleTty(bytes)) gRenderer.shown = frame;
}

// Output comes in many small prints: the clock is looked at on every 16th only.
void RenderSoon() {
  constexpr unsigned kPrintsPerClockReading = 16;
  static unsigned prints = 0;
  if (++prints % kPrintsPerClockReading != 0) return;
  if (ConsoleTtyAttached() && Now() - gRenderer.lastFrameAt >= kFrameInterval) ConsoleRender();
}

void RepaintAll() { gRenderer.shown.reset(); }

void ResetRenderer() { gRenderer = Renderer{}; }

void RenderFinalFrame(double drainSeconds) {
  if (!ConsoleTtyAttached()) return;
  DrainConsoleOutput(drainSeconds);
  ConsoleRender();
  WriteToConsoleTty(LeaveTty(CurrentFrame(), ConsoleTtySize()));
}

}  // namespace hw
