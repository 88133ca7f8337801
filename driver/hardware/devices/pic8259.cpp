// The virtual 8259A. Simplified from the chip: no initialisation command words (the BIOS has
// programmed it: vectors 8..15, edge triggered, fully nested), no priority rotation or special
// mask mode, no cascaded slave, and an in-service request blocks every other one, since the door's
// handlers never nest.
#include "driver/hardware/devices/pic8259.h"

#include "driver/hardware/devices/io_bus.h"

namespace hw {

Pic8259 gPicState;

namespace {

Pic8259& gPic = gPicState;

constexpr std::uint16_t kCommandPort = 0x20;
constexpr std::uint8_t kNonSpecificEoi = 0x20;

// INTR follows the registers after every change.
void Changed() { SetIntr(PicMayInterrupt()); }

std::uint8_t Bit(int irq) { return static_cast<std::uint8_t>(1u << irq); }

// Lowest set bit: IRQ 0 has the highest priority.
int HighestPriority(std::uint8_t bits) {
  for (int irq = 0; irq < 8; ++irq)
    if (bits & Bit(irq)) return irq;
  return -1;
}

void Command(std::uint8_t value) {
  if ((value & 0xE0) == kNonSpecificEoi) {
    int irq = HighestPriority(gPic.isr);
    if (irq >= 0) gPic.isr = static_cast<std::uint8_t>(gPic.isr & ~Bit(irq));
  } else if ((value & 0xE0) == 0x60) {  // specific EOI for the IRQ in bits 0-2
    gPic.isr = static_cast<std::uint8_t>(gPic.isr & ~Bit(value & 7));
  } else if ((value & 0x18) == 0x08) {  // OCW3: which register a read of 0x20 returns
    if (value & 0x02) gPic.readIsr = (value & 0x01) != 0;
  }
  // ICW1 and the remaining OCW2 forms are not modelled: the BIOS set the chip up once.
}

}  // namespace

void PicReset() {
  gPic = Pic8259{};
  Changed();
}

void PicSetInput(int irq, bool high) {
  if (irq < 0 || irq > 7) return;
  std::uint8_t bit = Bit(irq);
  bool wasHigh = (gPic.inputs & bit) != 0;
  if (high && !wasHigh) gPic.irr |= bit;  // edge-triggered: only a rising edge latches
  // A request withdrawn before it was acknowledged is dropped (the chip would answer the INTA
  // with a spurious IRQ 7 instead, which the door never hooks).
  if (!high && wasHigh) gPic.irr = static_cast<std::uint8_t>(gPic.irr & ~bit);
  gPic.inputs = high ? static_cast<std::uint8_t>(gPic.inputs | bit)
                     : static_cast<std::uint8_t>(gPic.inputs & ~bit);
  Changed();
}

std::uint8_t PicRead(std::uint16_t port) {
  if (port == kCommandPort) return gPic.readIsr ? gPic.isr : gPic.irr;
  return gPic.imr;
}

void PicWrite(std::uint16_t port, std::uint8_t value) {
  if (port == kCommandPort) Command(value);
  else gPic.imr = value;  // OCW1; a latched request that is unmasked now fires
  Changed();
}

int PicPendingIrq() {
  if (!PicMayInterrupt()) return -1;
  return HighestPriority(static_cast<std::uint8_t>(gPic.irr & ~gPic.imr));
}

void PicAcknowledge(int irq) {
  gPic.irr = static_cast<std::uint8_t>(gPic.irr & ~Bit(irq));
  gPic.isr |= Bit(irq);
  Changed();
}

}  // namespace hw
