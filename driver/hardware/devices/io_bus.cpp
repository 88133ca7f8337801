// The bus: PortIn/PortOut to the PIC and the four UARTs, the vector table, the CPU's interrupt
// flag, and interrupt delivery. There are no threads: an interrupt is taken after every port
// access, at EnableInterrupts and after the machine loop's events, as a CPU would take it between
// two instructions: only while interrupts are enabled, never inside a handler.
#include <array>

#include "driver/hardware/hardware.h"
#include "driver/hardware/devices/io_bus.h"
#include "driver/hardware/devices/pic8259.h"
#include "driver/hardware/line/line_waits.h"
#include "driver/hardware/mainboard/poll_loop.h"

namespace hw {
namespace {

// The cards at 0x3F8, 0x2F8, 0x3E8, 0x2E8 with their IRQ jumpers as a PC ships them: COM1 and COM3 on IRQ 4, COM2 and COM4 on IRQ 3.
constexpr int kComIrq[kComPorts] = {4, 3, 4, 3};
constexpr std::uint16_t kComBase[kComPorts] = {0x3F8, 0x2F8, 0x3E8, 0x2E8};

std::array<Uart8250, kComPorts> gUarts;
std::array<InterruptHandler, 256> gVectors{};
BusTap* gTap = nullptr;
bool gInHandler = false;  // an interrupt handler runs: the CPU takes no other
bool gIntr = false;  // the PIC's INTR output

using bus_short_path::gBus;
using bus_short_path::InterruptDue;

// Every general access, and everything else that may change an entry, moves the count on.
void NoteGeneralAccess() {
#ifndef NDEBUG
  ++gBus.epoch;
#endif
}

// After any change of the handler state or INTR.
void NoteInterruptGate() {
  using bus_short_path::kGateHeld;
  const bool held = gInHandler || !gIntr;
  gBus.gate = (gBus.gate & ~kGateHeld) | (held ? kGateHeld : 0);
}

// CLI sections open now.
unsigned DisableDepth() { return gBus.gate / bus_short_path::kGateSection; }

void Serve(bus_short_path::Entry& e, const char8_t* status, std::uint8_t mask,
           std::uint8_t expect) {
  if (!status) return;
  e.status = status;
  e.mask = mask;
  e.expect = expect;
}

// One COM port's entries as its UART published them, or none while a tap watches the bus.
void ServeCom(std::size_t index) {
  using bus_short_path::kFirstComPort;
  NoteGeneralAccess();
  bus_short_path::Entry* at = gBus.ports + (kComBase[index] - kFirstComPort);
  for (int offset = 0; offset < 8; ++offset) at[offset] = {};
  if (gTap) return;
  const UartShortEntries& p = gUarts[index].published;
  Serve(at[uart::kLsr], p.lsr, p.lsrMask, p.lsrExpect);
  Serve(at[uart::kMsr], p.msr, p.msrMask, p.msrExpect);
  if (p.sendData && p.sendLength && p.sendLimit) {
    at[uart::kRbrThr].data = p.sendData;
    at[uart::kRbrThr].length = p.sendLength;
    at[uart::kRbrThr].limit = p.sendLimit;
  }
}

void ServeAllComs() {
  for (std::size_t i = 0; i < kComPorts; ++i) ServeCom(i);
}

int ComIndexAt(std::uint16_t port) {
  for (int i = 0; i < kComPorts; ++i)
    if ((port & 0xFFF8) == kComBase[i]) return i;
  return -1;
}

Uart8250* UartAt(std::uint16_t port) {
  const int index = ComIndexAt(port);
  return index < 0 ? nullptr : &gUarts[static_cast<std::size_t>(index)];
}

bool IsPicPort(std::uint16_t port) { return port == 0x20 || port == 0x21; }

// A status read whose value itself shows the driver cannot go on (THRE clear, CTS clear) may be
// a turn of a line wait: the line decides, and sleeps until it can move (line_waits.h).
void NoteStatusRead(int index, BlockedStatus status, bool blocked) {
  if (blocked) LineStatusBlocked(index + 1, status, gInHandler);
}

}  // namespace

bus_short_path::Bus bus_short_path::gBus;

namespace {
// Power-on: the cards get their jumpers, and each UART publishes what the bus may answer.
const bool gPoweredUp = [] {
  for (int i = 0; i < kComPorts; ++i) UartReset(gUarts[i], kComIrq[i]);
  return true;
}();
}  // namespace

// The general way of a port access: every register, the PIC, the tap.
std::uint8_t PortInGeneral(std::uint16_t port) {
  NoteGeneralAccess();
  std::uint8_t value = 0xFF;  // nothing answers: the bus floats high
  if (const int index = ComIndexAt(port); index >= 0) {
    const int offset = port & 7;
    value = UartRead(gUarts[static_cast<std::size_t>(index)], offset);
    if (offset == uart::kLsr) NoteStatusRead(index, BlockedStatus::Lsr, !(value & uart::kLsrThre));
    else if (offset == uart::kMsr)
      NoteStatusRead(index, BlockedStatus::Msr, !(value & uart::kMsrCts));
  } else if (IsPicPort(port)) {
    value = PicRead(port);
  }
  if (gTap) gTap->Access(false, port, value);
  if (InterruptDue()) DeliverInterrupts();
  return value;
}

void PortOutGeneral(std::uint16_t port, std::uint8_t value) {
  NoteGeneralAccess();
  if (gTap) gTap->Access(true, port, value);
  if (Uart8250* u = UartAt(port)) UartWrite(*u, port & 7, value);
  else if (IsPicPort(port)) PicWrite(port, value);
  if (InterruptDue()) DeliverInterrupts();
}

InterruptHandler GetVector(std::uint8_t vector) { return gVectors[vector]; }
void SetVector(std::uint8_t vector, InterruptHandler handler) { gVectors[vector] = handler; }

void DeliverInterrupts() {
  while (DisableDepth() == 0 && !gInHandler) {
    int irq = PicPendingIrq();
    if (irq < 0) return;
    NoteGeneralAccess();
    PicAcknowledge(irq);
    InterruptHandler handler = gVectors[static_cast<std::size_t>(irq + 8)];
    gInHandler = true;  // the CPU clears IF on entry; handlers never nest
    NoteInterruptGate();
    if (handler) handler();
    else PicWrite(0x20, 0x20);  // an unhooked vector: the BIOS's default handler ends it
    gInHandler = false;
    NoteInterruptGate();
    NoteActivity();
  }
}

void AttachBusTap(BusTap* tap) {
  gTap = tap;
  ServeAllComs();
}

void PublishShortEntries(const Uart8250& u) {
  const auto index = static_cast<std::size_t>(&u - gUarts.data());
  if (index >= kComPorts) return;  // a UART off the bus (a test's own) has no short way
  ServeCom(index);
}

void SetIntr(bool requesting) {
  NoteGeneralAccess();
  gIntr = requesting;
  NoteInterruptGate();
}

Uart8250& ComUart(int comNumber) { return gUarts[static_cast<std::size_t>(comNumber - 1)]; }

// Inside a handler the machine loop is already on the stack: the line polls its wires directly.
void Halt(double maxSeconds) {
  NoteGeneralAccess();
  if (gInHandler) PollLinesDirectly();
  else MachineSleep(maxSeconds);
}

void ResetBus() {
  PicReset();
  for (int i = 0; i < kComPorts; ++i) UartReset(gUarts[i], kComIrq[i]);  // each publishes anew
  gVectors.fill(nullptr);
  gBus.gate &= bus_short_path::kGateHeld;  // no CLI section open
  gInHandler = false;
  NoteInterruptGate();
}

}  // namespace hw
