// Placeholder until the serial driver lands: records what is sent and plays back what the test's
// caller sends, through the memory-wire test controls.
#include "driver/serial_port.h"

#include <string>

std::string gStubLineSent;      // shared with the line placeholder's test controls
std::string gStubLineReceived;  // likewise

CarrierLostNotice CarrierLostHook = nullptr;
namespace { SerialPortState gFields; }
int OpenPort(int port, int, int, int, std::uint32_t, int) {
  if (port == 0) gFields.PortEnabled = 0; else gFields.PortOpen = true;
  return 0;
}
void ClosePort() { gFields.PortOpen = false; }
void FlushInput() { gStubLineReceived.clear(); }
int InputReady() { return gFields.PortOpen && !gStubLineReceived.empty() ? 1 : 0; }
int ReadByte() {
  if (gStubLineReceived.empty()) return 0;
  int b = static_cast<unsigned char>(gStubLineReceived[0]);
  gStubLineReceived.erase(0, 1);
  return b;
}
void SendString(const std::string& text) { if (gFields.PortOpen && gFields.PortEnabled) gStubLineSent += text; }
int SendByte(std::uint8_t b) { if (gFields.PortOpen && gFields.PortEnabled) gStubLineSent += static_cast<char>(b); return 1; }
void SetCarrierMode(int mode) { gFields.CarrierMode = mode; }
int CarrierLost() { return 0; }
void SetDtr(int) {}
void SetRts(int) {}
std::uint16_t BaudDivisor(std::uint32_t rate) { return rate ? static_cast<std::uint16_t>(115200 / rate) : 0; }
void ReceiveInterrupt() {}
const SerialPortState& SerialPortFields() { return gFields; }
int RingCountNow() { return static_cast<int>(gStubLineReceived.size()); }
int XoffSentNow() { return 0; }
int TransmitPausedNow() { return 0; }
