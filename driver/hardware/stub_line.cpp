// Placeholder until the line half of the virtual PC lands.
#include "driver/hardware/hardware.h"
#include "driver/hardware/line_hardware.h"
#include "driver/hardware/machine.h"
#include "driver/hardware/testing.h"

// Line hardware with no UART behind it: port writes and vectors go nowhere, and the test's traffic
// passes through two shared strings, whatever port number is given.
extern std::string gStubLineSent;
extern std::string gStubLineReceived;

namespace hw {
// With all bits set, a poll for THRE (0x20) or CTS (0x10) ends at its first read, and carrier
// (0x80) reads as present.
std::uint8_t PortIn(std::uint16_t) { return 0xFF; }
void PortOut(std::uint16_t, std::uint8_t) {}
InterruptHandler GetVector(std::uint8_t) { return nullptr; }
void SetVector(std::uint8_t, InterruptHandler) {}
void DisableInterrupts() {}
void EnableInterrupts() {}
int ConnectLine(int, const std::string&) { return 0; }
void ResetLineHardware() {}
void ReleaseLines() {}
void CarrierHangup() {}
namespace testing {
void AttachMemoryWire(int) { gStubLineSent.clear(); gStubLineReceived.clear(); }
void CallerSends(int, const std::string& bytes) { gStubLineReceived += bytes; }
// The swap leaves the global empty, so the next call returns only newer bytes.
std::string TakeSentBytes(int) { std::string s; s.swap(gStubLineSent); return s; }
void DropCarrier(int) {}
}  // namespace testing
}  // namespace hw
