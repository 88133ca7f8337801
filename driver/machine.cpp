// Bringing the virtual PC up and down for the session layer.
#include "driver/machine.h"

#include "driver/hardware/machine.h"
#include "session/session_state.h"

void StartMachine(bool localStart) {
  hw::MachineSetup setup;
  setup.localStart = localStart;
  setup.title = Session.Title;
  hw::PowerOn(setup);
}

int ConnectCallerLine(int comNumber, const std::string& hint) { return hw::ConnectLine(comNumber, hint); }
void ShowConsoleOnStdio() { hw::AttachStdioConsole(); }
bool ConsolePresent() { return hw::ConsoleAttached(); }
bool TerminationRequested() { return hw::TerminationRequested(); }
void StopMachine(int status) { hw::PowerOff(status); }
