// When the console is drawn: before every sleep, and at a bounded rate while output flows.
// Internal to driver/hardware.
#pragma once

namespace hw {

void RenderSoon();   // after output: draws when the last frame is old enough
void RepaintAll();   // the next frame redraws the whole terminal (attach, resize)
void ResetRenderer();
// The last frame, then the terminal left as a shell expects it: colours reset, cursor shown,
// autowrap on, the cursor on the line below the door's screen.
void RenderFinalFrame();

}  // namespace hw
