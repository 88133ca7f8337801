// Bringing the PC up and down for the session layer: power on, the caller's line, the sysop's
// console, termination requests, and the way out with the terminals restored.
#pragma once

#include <string>

void StartMachine(bool localStart);
int ConnectCallerLine(int comNumber, const std::string& hint);  // 0 or a run-time error code
void ShowConsoleOnStdio();
bool ConsolePresent();
bool TerminationRequested();
[[noreturn]] void StopMachine(int status);
