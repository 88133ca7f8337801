// Cabling of the COM ports: the transport TRIWAVES_LINE (or the drop file's hint) names goes
// behind a UART, and every wire is written out and let go on the way out.
#include <unistd.h>

#include <array>
#include <cstdlib>

#include "driver/machine.h"
#include "driver/hardware/devices/io_bus.h"
#include "driver/hardware/line/line_cabling.h"
#include "driver/hardware/line/line_charset.h"
#include "driver/hardware/line/line_hardware.h"
#include "driver/hardware/line/line_waits.h"
#include "driver/hardware/caller_line.h"
#include "driver/hardware/mainboard/signals.h"
#include "driver/hardware/line/transport.h"
#include "driver/hardware/devices/uart8250.h"
#include "driver/hardware/mainboard/poll_loop.h"
#include "driver/hardware/pc_clock.h"

namespace hw {
namespace {

constexpr int kDeviceIoError = 57;
// At the way out the last lines ("Please wait for the BBS to reload") still reach the caller,
// unless the caller's side stopped reading.
constexpr double kReleaseFlushSeconds = 2.0;

std::array<std::unique_ptr<Wire>, kComPorts> gWires;
std::array<LineProtocol, kComPorts> gWireProtocol{};  // what the line's setting speaks
bool gRlogin = false;  // the door serves an rlogin caller: every line speaks rlogin
std::array<bool, kComPorts> gCtsFlow{};  // whether the line honours CTS (CableCtsFlow)
std::string gLineFailure;

int gCallerCom = 0;  // the COM port the caller's line is cabled to (the last ConnectLine's)

bool ValidCom(int comNumber) { return comNumber >= 1 && comNumber <= kComPorts; }

}  // namespace

int LineDescriptorOf(const std::string& setting) {
  if (setting.rfind("fd:", 0) != 0 || setting.size() < 4 || setting.size() > 12) return -1;
  if (setting.find_first_not_of("0123456789", 3) != std::string::npos) return -1;
  return std::stoi(setting.substr(3));
}

void PlugWire(int comNumber, std::unique_ptr<Wire> wire) {
  if (!ValidCom(comNumber)) return;
  UnplugWire(comNumber);
  gWires[static_cast<std::size_t>(comNumber - 1)] = std::move(wire);
  Wire* plugged = gWires[static_cast<std::size_t>(comNumber - 1)].get();
  plugged->HonourCts(gCtsFlow[static_cast<std::size_t>(comNumber - 1)]);
  HookLineIntoLoop();
  UartPlug(ComUart(comNumber), plugged);  // the UART registers its callbacks with the wire
}

void UnplugWire(int comNumber) {
  if (!ValidCom(comNumber)) return;
  auto& slot = gWires[static_cast<std::size_t>(comNumber - 1)];
  if (!slot) return;
  UartUnplug(ComUart(comNumber));  // before anything else runs
  slot->Release();
  slot.reset();
}

Wire* CallerWire() { return ComWire(gCallerCom); }

Wire* ComWire(int comNumber) {
  return ValidCom(comNumber) ? gWires[static_cast<std::size_t>(comNumber - 1)].get() : nullptr;
}

void ServiceLinesNow() {
  for (auto& wire : gWires)
    if (wire) {
      wire->Flush();
      wire->ReadAvailable();
      wire->RefreshModemLines();
    }
  DeliverInterrupts();
}

void CableCtsFlow(int comNumber, bool on) {
  if (!ValidCom(comNumber)) return;
  gCtsFlow[static_cast<std::size_t>(comNumber - 1)] = on;
  if (Wire* wire = ComWire(comNumber)) wire->HonourCts(on);
}

void SetComIrqJumper(int comNumber, int irq) {
  if (!ValidCom(comNumber) || irq < 1 || irq > 7) return;
  UartSetIrq(ComUart(comNumber), irq);
}

int ConnectLine(int comNumber, const std::string& hint, bool hintRaw) {
  gCallerCom = comNumber;
  if (!ValidCom(comNumber)) return kDeviceIoError;
  if (ComWire(comNumber)) return 0;  // already cabled (a test's memory wire)
  std::string setting = CallerLineSetting(hint);
  std::string error;
  // A drop file's handle (DOOR32.SYS 0, 1 or 2) that is the sysop's own terminal is no caller:
  // a BBS hands over sockets, and talking telnet to the console would leave nobody at it.
  if (const int fd = LineDescriptorOf(setting);
      fd >= 0 && fd <= 2 && isatty(fd) && (isatty(STDIN_FILENO) || isatty(STDOUT_FILENO))) {
    gLineFailure = setting + " is the sysop's console, not a caller's line";
    return kDeviceIoError;
  }
  std::unique_ptr<Transport> transport = OpenTransport(setting, error);
  // The sysop gave up on the wait for a caller (or closed the terminal): nothing failed, and
  // nobody is there to close for.
  if (!transport && (TerminationRequested() || HangupSignalled())) StopMachine(0);
  if (!transport) {
    gLineFailure = error.empty() ? setting + ": cannot be opened" : error;
    return kDeviceIoError;
  }
  gLineFailure.clear();
  // A drop file that names the BBS's own bridge: the caller's bytes come without telnet, unless
  // TRIWAVES_LINE names the line itself.
  const char* bound = std::getenv("TRIWAVES_LINE");
  const bool plainHint = hintRaw && !(bound && *bound);
  const LineProtocol protocol = gRlogin                                   ? LineProtocol::Rlogin
                                : LineSpeaksTelnet(setting) && !plainHint ? LineProtocol::Telnet
                                                                          : LineProtocol::Raw;
  gWireProtocol[static_cast<std::size_t>(comNumber - 1)] = protocol;
  PlugWire(comNumber, std::make_unique<Wire>(std::move(transport), protocol));
  return 0;
}

void ResetLineHardware() {
  for (int com = 1; com <= kComPorts; ++com) UnplugWire(com);
  gRlogin = false;
  gCtsFlow = {};
  ResetLineWaits();
  ResetBus();
}

// The wires stay plugged in, released: the line is gone for the UART, and a memory wire still
// holds what was sent for the test to read.
void ReleaseLines() {
  for (auto& wire : gWires)
    if (wire) wire->FlushWithin(kReleaseFlushSeconds);
  for (auto& wire : gWires)
    if (wire) wire->Release();  // the UART sees the line go
}

bool LinesCabled() {
  for (auto& wire : gWires)
    if (wire) return true;
  return false;
}

int LineDescriptorNamed() { return LineDescriptorOf(CallerLineSetting("")); }

bool LineStillThere() {
  for (auto& wire : gWires)
    if (wire && wire->StillThere()) return true;
  return false;
}

void CarrierHangup() {
  for (auto& wire : gWires)
    if (wire) wire->HangUp();
}

}  // namespace hw

// The services driver/machine.h declares, on the room's own state above.
using namespace hw;

std::string CallerLineSetting(const std::string& hint) {
  const char* line = std::getenv("TRIWAVES_LINE");
  if (line && *line) return line;
  if (!hint.empty()) return hint;
  return "stdio";
}

void SpeakRloginOnCallerLine() { gRlogin = true; }

std::string CallerLineFailure() { return gLineFailure; }

std::string CallerCharsetSetting() {
  switch (LineCharsetSetting()) {
    case LineCharset::Cp437: return "cp437";
    case LineCharset::Utf8: return "utf8";
    case LineCharset::Auto: break;
  }
  return "auto";
}

bool TakeNextCallerIfNoneYet() {
  const int comNumber = gCallerCom;
  Wire* wire = ComWire(comNumber);
  if (!wire) return false;
  const int server = wire->TheTransport()->ListenerIfNoCaller();
  if (server < 0) return false;
  UnplugWire(comNumber);  // the knock's connection is closed now, not when the next one comes
  std::unique_ptr<Transport> next = ListenAgain(server);
  // The sysop gave up the wait, as at the first one.
  if (!next && (TerminationRequested() || HangupSignalled())) StopMachine(0);
  if (!next) {
    gLineFailure = "listen: the wait for the next caller failed";
    return false;  // no wire: the carrier is gone, and the door closes as for any lost caller
  }
  PlugWire(comNumber, std::make_unique<Wire>(
                          std::move(next), gWireProtocol[static_cast<std::size_t>(comNumber - 1)]));
  return true;
}

bool CallerCharsetToFind() {
  Wire* wire = CallerWire();
  return wire && wire->CharsetUndecided();
}

void ExpectCallerCursorReport() {
  if (Wire* wire = CallerWire()) wire->ExpectCursorReport();
}

// Sleeps in the machine loop, which wakes when the caller's bytes arrive.
bool AwaitCallerCursorReport(double seconds, int& column) {
  const double deadline = MonotonicSeconds() + seconds;
  int row = 0;
  for (;;) {
    Wire* wire = CallerWire();
    if (!wire || wire->HungUp() || TerminationRequested()) return false;
    if (wire->CursorReported(row, column)) return true;
    const double left = deadline - MonotonicSeconds();
    if (left <= 0) return false;
    MachineSleep(left);
  }
}

void UseCallerCharset(bool utf8) {
  if (Wire* wire = CallerWire()) wire->UseUtf8(utf8);
}
