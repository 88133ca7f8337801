// When the console is drawn: before every sleep, and at a bounded rate while output flows.
// Internal to driver/hardware.
#pragma once

namespace hw {

void RenderSoon();  // after output: draws when the last frame is old enough
void RepaintAll();  // the next frame redraws the whole tty (attach, resize)
void ResetRenderer();
// The last frame, then the tty handed back as a shell expects it (see LeaveTty), after
// waiting at most `drainSeconds` for what the tty has still to take.
void RenderFinalFrame(double drainSeconds = 1.0);

}  // namespace hw
