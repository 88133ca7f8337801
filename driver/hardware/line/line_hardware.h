// What the machine's power switch needs from the line half (UARTs, PIC, wires).
// Internal to driver/hardware.
#pragma once

#include <string>

namespace hw {

void ResetLineHardware();  // UARTs and PIC to power-on state, wires detached
void ReleaseLines();  // flush and close every wire, restore a terminal used as the line
bool LinesCabled();  // a wire is plugged into some COM port
// The descriptor TRIWAVES_LINE names as fd:N, or -1; and that of any line setting.
int LineDescriptorNamed();
int LineDescriptorOf(const std::string& setting);
// A caller's wire is open and its descriptor shows no hang-up (a socket the peer has not shut).
bool LineStillThere();
void CarrierHangup();  // SIGHUP: every wire drops DCD (called from the machine loop, not a signal handler)
// A crash: puts back the terminal modes and descriptor flags of a line on stdin/stdout or an
// inherited descriptor. Async-signal-safe; it only replays what was saved when the line opened.
void RestoreLinesSignalSafe();

}  // namespace hw
