// SerialPort: the interrupt-driven 8250 driver for the caller's line. Receiving fills a
// 2048-byte ring from the UART's receive interrupt with XON/XOFF and RTS/CTS flow control;
// sending is polled a byte at a time. One driver instance, module-wide.
#pragma once

#include <cstdint>
#include <string>

// Returns the MSR value read last. port: 0 (disable), 1..4, or a base address; irq 0 = default.
int OpenPort(int port, int irq, int dataBits, int parity, std::uint32_t rate, int flow);
// The IRQ line COM port 1..4 has on a PC as it ships (4 for COM1 and COM3, 3 for COM2 and COM4).
int StandardIrq(int port);
// Whether the driver can be served on that IRQ line: one of the first interrupt controller's.
constexpr bool ServableIrq(int irq) { return irq >= 1 && irq <= 7; }
// Whether OpenPort's flow code asks for RTS/CTS: 2, or any code but 0 and 1 (both flows).
constexpr bool FlowUsesRtsCts(int flow) { return flow != 0 && flow != 1; }
void ClosePort();
void FlushInput();
int InputReady();
int ReadByte();
void SendString(const std::string& text);
int SendByte(std::uint8_t b);
void SetCarrierMode(int mode);
int CarrierLost();
void SetDtr(int on);
void SetRts(int on);
std::uint16_t BaudDivisor(std::uint32_t rate);
void ReceiveInterrupt();

// Carrier mode 2 raises this when a lost carrier stops a send or an input poll. The door installs
// no receiver; nullptr means nobody listens.
using CarrierLostNotice = void (*)();
extern CarrierLostNotice CarrierLostHook;

// Asked on every turn of SendByte's waits (CTS, the caller's XON, THRE): true gives the byte up
// as a lost carrier does in mode 1, so a caller holding the line cannot keep the door from a way
// out that is due. nullptr means nobody asks.
using SendWaitBreaker = bool (*)();
extern SendWaitBreaker SendWaitBreakHook;

// Driver fields, exposed for tests of the register-level behaviour.
struct SerialPortState {
  int PortEnabled = 1;
  int CarrierMode = 2;
  int XonXoffFlow = 0;
  int RtsCtsFlow = 0;
  bool PortOpen = false;  // OpenPort set up a real port and ClosePort has not run
};
const SerialPortState& SerialPortFields();
int RingCountNow();
int XoffSentNow();
int TransmitPausedNow();
int RingOverrunsNow();  // bytes that found the ring full and were not stored
// Back to the state before OpenPort (tests that open the port more than once per process).
void ResetSerialPort();
