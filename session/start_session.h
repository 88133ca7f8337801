// Start-up: from the command line to the title screen.
#pragma once

#include <string>

void StartSession(float& localOnly);
void SetEndTime();
// The whole run for one command line; never returns.
[[noreturn]] void RunDoor(const std::string& commandLine);
