// Bringing the PC up and down for the session layer: power on, the caller's line, the sysop's
// console, termination requests, and the way out with the terminals restored.
#pragma once

#include <string>

// The title names the door in the record a crash leaves in the error log.
void StartMachine(bool localStart, const std::string& title);
// Cables COM port comNumber to the caller's transport, its card jumpered to irq (0: the usual
// line). Returns 0 or a run-time error code.
int ConnectCallerLine(int comNumber, const std::string& hint, int irq = 0);
void ShowConsoleOnStdio();
bool ConsolePresent();
bool TerminationRequested();
[[noreturn]] void StopMachine(int status);
