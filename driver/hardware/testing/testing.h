// Test controls of the virtual PC, the testing library's one header: a machine with no
// terminals, keys typed by the test, a wire in memory, a bus trace, a clock the test moves, and an
// exit that the test can catch. Tests, benchmarks and fuzz targets link it; the door never does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "driver/hardware/pc_clock.h"

namespace hw {

// One port access, for tests that check the driver's register-level order.
struct BusAccess {
  bool write;
  std::uint16_t port;
  std::uint8_t value;
  bool operator==(const BusAccess&) const = default;
};
// Records every PortIn/PortOut into `trace` until called with null.
void TraceBus(std::vector<BusAccess>* trace);

}  // namespace hw

namespace hw::testing {

// Back to power-on state: blank screen, window 1..25, no keys, no wires, UARTs and PIC reset,
// vectors empty, real clocks, default exit.
void ResetMachine();

// Raw bytes as a terminal would send them to the console keyboard (escape sequences included).
void TypeOnConsole(const std::string& terminalBytes);
// One PC key string straight into the keyboard queue (trapping still applies).
void PressKey(const std::string& pcKey);
// No console at all (LocalKeyboardPresent false, LocalReadLine fails at once).
void DetachConsole();

// Screen reading.
std::string ScreenRowText(int row);  // 80 character bytes of the row (1-based)
std::uint8_t ScreenAttribute(int row, int column);

// A wire in memory behind COM port comNumber (1..4), carrier on.
void AttachMemoryWire(int comNumber);
void CallerSends(int comNumber, const std::string& bytes);  // bytes arriving from the caller
std::string TakeSentBytes(int comNumber);  // bytes the door sent, emptied
void DropCarrier(int comNumber);
// The memory wire as a serial device with modem lines the test sets (a pty pair has none).
void SetModemLines(int comNumber, bool cts, bool dsr, bool dcd);
// The caller's CTS drops now, as the UART's modem input sees it at once, and is on again from
// `seconds` later on the door's clock (seen at the next look at the modem lines).
void DropCallerCts(int comNumber, double seconds);
// The device takes no byte while full (its own buffer), as a slow line's does.
void SetLineDeviceFull(int comNumber, bool full);
// Whether the device was told to check CTS itself (the kernel's RTS/CTS handling).
bool LineDeviceHardwareFlow(int comNumber);
// The memory wire as a serial device (SetModemLines) takes rates and formats too: the bytes that
// had reached the caller at each change, in order.
std::vector<std::size_t> BytesReachedAtLineSettings(int comNumber);
// Bytes that reached the caller so far, the wire's buffer written out first (bytes leave it when
// it fills, before the machine sleeps, and when the test asks), and bytes the door has sent,
// whether they reached the caller yet or not.
std::size_t BytesReachedCaller(int comNumber);
std::size_t BytesDoorSent(int comNumber);
// Runs `act` once, as soon as `bytes` bytes have reached the caller: what a caller does on
// reading that far, such as sending XOFF. Acts are planned in the order they come.
void WhenCallerHas(int comNumber, std::size_t bytes, std::function<void()> act);

// Manual clock: it moves only when the test says, or when the machine idles (an idle sleep of t
// seconds advances it by t, so time limits can be tested without waiting).
void UseManualClock(const LocalTime& start);
void AdvanceClock(double seconds);

// StopMachine calls this instead of exiting; it must not return (throw from it).
using ExitHook = void (*)(int status);
void SetExitHook(ExitHook hook);

}  // namespace hw::testing
