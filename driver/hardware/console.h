// The console of the virtual PC as the driver's own code and the rest of the PC see it, beside
// the services it implements for the layers above (driver/local_console.h): the line input with
// a deadline on the monotonic clock, idling, the key read's wake-up, and the render. Only driver/
// includes this.
#pragma once

#include <string>

#include "driver/local_console.h"

namespace hw {

// LocalReadLine with the limits of a prompt: it also ends at the monotonic deadline, or when the
// sysop presses F10 or Ctrl-C (the tty is raw: Ctrl-C is a key). A deadline of 0 is none, and
// then those keys are ignored as by LocalReadLine.
LocalLineEnd ConsoleReadLineUntil(std::string& line, double deadline);

// Sleeps for the given seconds in poll(2), still serving the line and the keyboard (interrupts
// are delivered; keys queue up).
void IdleSeconds(double seconds);
// The next sleep of the machine (a key read's) ends no later than this monotonic time.
void KeyReadDeadline(double monotonicSeconds);

// Draws what changed on the console tty now (the machine also does this before it sleeps
// and at a bounded rate while output flows).
void ConsoleRender();

}  // namespace hw
