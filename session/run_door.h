// The whole run of the door for one command line.
#pragma once

#include <string>

// From the command line to the title screen and the main menu; never returns.
[[noreturn]] void RunDoor(const std::string& commandLine);
