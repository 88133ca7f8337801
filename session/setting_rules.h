// What a value of TRIWAVES.cfg does to a call, in words for the sysop: the rules the door tells
// at start-up and `--check` tells beforehand. Each takes the value as the file's reader stores
// it (upper-cased, comment cut off) and returns "" when the value does what it seems to.
#pragma once

#include <string>

// DOORTIME: none, 0 or less (no time at all), 1 or less (counted a minute short: no time
// either), or a number the door reads otherwise than it is written (1E3 is read as 1).
// Returns the words after the file's name: "sets DOORTIME=1E3, read as 1 minute: ...".
std::string DoorTimeProblem(const std::string& value);
// COMnIRQ: no number at all (NAN), or none an IRQ line can be (9999999999), and the door
// takes the port's usual line. With `unservable`: also a number past the first interrupt
// controller's lines (8 and up, negative), which the door tells when it opens the port.
std::string IrqProblem(int port, const std::string& value, bool unservable);
// A value the way the sysop sees it: cut short, no control bytes.
std::string ValueAsShown(const std::string& value);
