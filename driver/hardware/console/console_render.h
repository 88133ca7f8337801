// When the console is drawn: before every sleep, and at a bounded rate while output flows.
// Internal to driver/hardware.
#pragma once

namespace hw {

void RenderSoon();   // after output: draws when the last frame is old enough
void RepaintAll();   // the next frame redraws the whole terminal (attach, resize)
void ResetRenderer();
// The last frame, then the terminal handed back as a shell expects it (see LeaveTerminal), after
// waiting at most `drainSeconds` for what the terminal has still to take.
void RenderFinalFrame(double drainSeconds = 1.0);

}  // namespace hw
