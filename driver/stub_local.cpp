// Placeholder until the driver's console, clock and machine wrappers land.
#include "driver/clock.h"
#include "driver/local_console.h"
#include "driver/machine.h"
#include <cstdlib>

// Answers the driver's console, clock and machine calls with fixed results: output is dropped, no
// key or line arrives, and no console is reported. The clock and date calls agree on one frozen
// moment, and StopMachine is the one call with an effect, ending the process.
void LocalSetColour(int, int) {}
void LocalPrint(const std::string&) {}
void LocalNewLine() {}
void LocalSetWindow(int, int) {}
void LocalClearWindow() {}
void LocalClearScreen() {}
void LocalLocate(int, int) {}
int LocalCursorRow() { return 1; }
int LocalCursorColumn() { return 1; }
void LocalShowCursor(bool) {}
std::string LocalKeyPoll() { return {}; }
std::string LocalKeyRead() { return {}; }
void ArmHotKey(std::uint8_t, bool) {}
bool TakeHotKey(std::uint8_t) { return false; }
bool LocalKeyboardPresent() { return false; }
bool LocalReadLine(std::string&) { return false; }
void PauseSeconds(double) {}
// 43200 is 12 * 3600, the noon that TimeText spells out; it never advances, so elapsed time
// measured here is zero.
double ClockSeconds() { return 43200; }
CalendarDate TodayDate() { return {12, 23, 2026}; }
std::string DateText() { return "12-23-2026"; }
std::string TimeText() { return "12:00:00"; }
void StartMachine(bool) {}
int ConnectCallerLine(int, const std::string&) { return 0; }
void ShowConsoleOnStdio() {}
bool ConsolePresent() { return false; }
bool TerminationRequested() { return false; }
void StopMachine(int status) { std::exit(status); }
