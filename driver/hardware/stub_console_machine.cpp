// Placeholder until the console half of the virtual PC lands.
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "driver/hardware/clock.h"
#include "driver/hardware/console.h"
#include "driver/hardware/machine.h"
#include "driver/hardware/machine_loop.h"
#include "driver/hardware/testing.h"
#include "driver/hardware/video.h"

namespace hw {
namespace {
unsigned char gVideo[0x8000];
int gRow = 1, gCol = 1;
}
BiosVideoState BiosGetVideoState() { return {3, 80, 0}; }
std::uint8_t BiosCharGenRows(std::uint8_t) { return 24; }
std::uint8_t BiosEgaInfo(std::uint8_t) { return 0; }
std::uint16_t BiosPageOffset() { return 0; }
std::uint32_t BiosTickCount() { return 0; }
std::uint8_t StatusPortIn(std::uint16_t) { return 0; }
std::uint8_t* VideoMemory(std::uint16_t) { return gVideo; }
void BiosClearWindow(int, int, int, int, std::uint8_t) {}
void ConsoleSetColour(int, int) {}
void ConsoleWrite(const std::string& bytes) { gCol += static_cast<int>(bytes.size()); }
void ConsoleNewLine() { gCol = 1; }
void ConsoleSetWindow(int, int) {}
void ConsoleClearWindow() { gRow = gCol = 1; }
void ConsoleClearScreen() { gRow = gCol = 1; }
void ConsoleLocate(int row, int column) { gRow = row; gCol = column; }
int ConsoleRow() { return gRow; }
int ConsoleColumn() { return gCol; }
void ConsoleShowCursor(bool) {}
std::string KeyboardPoll() { return {}; }
std::string KeyboardRead() { return {}; }
void KeyboardTrap(std::uint8_t, bool) {}
bool TakeTrappedKey(std::uint8_t) { return false; }
bool KeyboardPresent() { return false; }
bool ConsoleReadLine(std::string&) { return false; }
void IdleSeconds(double) {}
void ConsoleRender() {}
LocalTime WallClock() { return {2026, 12, 23, 12, 0, 0}; }
double MonotonicSeconds() { return 0; }
void PowerOn(const MachineSetup&) {}
void AttachStdioConsole() {}
bool ConsoleAttached() { return false; }
bool TerminationRequested() { return false; }
void PowerOff(int status) { std::exit(status); }
int AddPollSource(int, short, PollCallback, void*) { return 0; }
void SetPollEvents(int, short) {}
void RemovePollSource(int) {}
void NoteActivity() {}
bool TakeActivity() { return false; }
void PollDevicesNow() {}
void MachineSleep(double) {}
void AddBeforeSleepHook(SleepHook, void*) {}
void WakeNoLaterThan(double) {}
void SetAfterEventsHook(SleepHook, void*) {}
void ResetMachineLoop() {}
namespace testing {
void ResetMachine() {}
void TypeOnConsole(const std::string&) {}
void PressKey(const std::string&) {}
void DetachConsole() {}
std::string ScreenRowText(int) { return std::string(80, ' '); }
std::uint8_t ScreenAttribute(int, int) { return 7; }
void UseManualClock(const LocalTime&) {}
void AdvanceClock(double) {}
void SetExitHook(ExitHook) {}
}  // namespace testing
}  // namespace hw
