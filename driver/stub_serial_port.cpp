// Placeholder until the serial driver lands.
#include "driver/serial_port.h"

CarrierLostNotice CarrierLostHook = nullptr;
namespace { SerialPortState gFields; }
int OpenPort(int port, int, int, int, std::uint32_t, int) { if (port == 0) gFields.PortEnabled = 0; return 0; }
void ClosePort() {}
void FlushInput() {}
int InputReady() { return 0; }
int ReadByte() { return 0; }
void SendString(const std::string&) {}
int SendByte(std::uint8_t) { return 1; }
void SetCarrierMode(int mode) { gFields.CarrierMode = mode; }
int CarrierLost() { return 0; }
void SetDtr(int) {}
void SetRts(int) {}
std::uint16_t BaudDivisor(std::uint32_t rate) { return rate ? static_cast<std::uint16_t>(115200 / rate) : 0; }
void ReceiveInterrupt() {}
const SerialPortState& SerialPortFields() { return gFields; }
int RingCountNow() { return 0; }
int XoffSentNow() { return 0; }
int TransmitPausedNow() { return 0; }
