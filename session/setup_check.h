// `triwaves --check [DROPFILE]`: the door folder looked at as the door would use it, run by the
// sysop as the BBS's user. Writes nothing.
#pragma once

#include <string>

// Prints each problem on stdout (the file or setting, its value, the reason), then one line
// that sums up; returns the exit status: 0 when all is well, 1 otherwise.
int CheckDoorSetup(const std::string& dropFile);
