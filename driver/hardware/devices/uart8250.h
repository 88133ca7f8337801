// The virtual 8250/16450 UART: the register file a driver sees at base+0..base+7, with its
// interrupt output going to the PIC through OUT2. Bytes come from and go to the port plugged into
// it (uart_port.h), which it reaches only through that port and the callbacks it registers there.
// Internal to driver/hardware.
#pragma once

#include <cstddef>
#include <cstdint>

#include "driver/hardware/devices/uart_port.h"

namespace hw {

namespace uart {
// Register offsets.
constexpr int kRbrThr = 0, kIer = 1, kIir = 2, kLcr = 3, kMcr = 4, kLsr = 5, kMsr = 6, kScr = 7;
// IER
constexpr std::uint8_t kIerReceived = 0x01, kIerThre = 0x02, kIerLine = 0x04, kIerModem = 0x08;
// IIR
constexpr std::uint8_t kIirNone = 0x01, kIirLine = 0x06, kIirReceived = 0x04, kIirThre = 0x02,
                       kIirModem = 0x00;
// LCR
constexpr std::uint8_t kLcrDlab = 0x80;
// MCR
constexpr std::uint8_t kMcrDtr = 0x01, kMcrRts = 0x02, kMcrOut1 = 0x04, kMcrOut2 = 0x08,
                       kMcrLoop = 0x10;
// LSR
constexpr std::uint8_t kLsrDr = 0x01, kLsrOe = 0x02, kLsrErrors = 0x1E, kLsrThre = 0x20,
                       kLsrTemt = 0x40;
// MSR
constexpr std::uint8_t kMsrDcts = 0x01, kMsrDdsr = 0x02, kMsrTeri = 0x04, kMsrDdcd = 0x08,
                       kMsrDeltas = 0x0F, kMsrCts = 0x10, kMsrDsr = 0x20, kMsrRi = 0x40,
                       kMsrDcd = 0x80;
}  // namespace uart

// What a UART lets the bus answer by itself, so that a byte sent costs a status read and an
// append: a read of LSR or MSR while (status & mask) == expect, and a THR write while it only
// joins the port's send buffer (sendData[*sendLength] while *sendLength < *sendLimit; no
// sendData when a THR write does more). The UART's own record, published to the bus whenever it
// changes (PublishShortEntries); the bus changes nothing of the UART's.
struct UartShortEntries {
  const char8_t* lsr = nullptr;
  std::uint8_t lsrMask = 0, lsrExpect = 1;
  const char8_t* msr = nullptr;
  std::uint8_t msrMask = 0, msrExpect = 1;
  char8_t* sendData = nullptr;
  std::size_t* sendLength = nullptr;
  const std::size_t* sendLimit = nullptr;
};

struct Uart8250 {
  // The status registers the bus may answer reads from by itself (see UartShortEntries): char8_t,
  // like the port's send buffer, so an append there does not make the compiler reload them.
  char8_t lsr = uart::kLsrThre | uart::kLsrTemt;
  char8_t msr = 0;
  bool thrEmptyPending = false;  // the THRE interrupt source: set when THR empties
  bool thrAppends = false;  // a THR write only joins the port's buffer (published)
  std::uint8_t rbr = 0, ier = 0, iir = uart::kIirNone, lcr = 0x03, scr = 0;
  // The state a BBS leaves the port in: DTR, RTS and OUT2 on, so that putting back the MCR a door
  // found never hangs up a caller the BBS still owns.
  std::uint8_t mcr = uart::kMcrDtr | uart::kMcrRts | uart::kMcrOut2;
  std::uint8_t dll = 1, dlm = 0;  // 115200 bit/s
  bool interruptLine = false;  // the output the PIC sees (after the OUT2 gate)
  int irq = 4;  // the card's IRQ jumper
  std::uint16_t appliedDivisor = 0;  // line settings last handed to the port
  std::uint8_t appliedLcr = 0;
  UartPort* port = nullptr;  // nothing plugged in when null
  UartShortEntries published;  // what the bus may answer by itself, as last published
};

void UartReset(Uart8250& u, int irq);
// The card's IRQ jumper moves to `irq`: a request the UART holds up leaves the old line (as the
// pin is pulled off it) and rises on the new one.
void UartSetIrq(Uart8250& u, int irq);
// A port goes in (the UART takes the device's line settings, the port the UART's DTR and RTS, and
// the UART's callbacks) or comes out; either way the UART publishes its entries anew before
// anything else runs.
void UartPlug(Uart8250& u, UartPort* port);
void UartUnplug(Uart8250& u);
std::uint8_t UartRead(Uart8250& u, int offset);
void UartWrite(Uart8250& u, int offset, std::uint8_t value);
// The one routine that recomputes IIR and the interrupt line; called after every change.
void UartUpdateInterrupt(Uart8250& u);

}  // namespace hw
