// The virtual 8259A at ports 0x20/0x21: eight request inputs, an edge-triggered request latch
// (IRR), the mask (IMR) and the in-service register (ISR). Internal to driver/hardware.
#pragma once

#include <cstdint>

namespace hw {

struct Pic8259 {
  std::uint8_t irr = 0;  // requests latched on a rising input edge
  std::uint8_t isr = 0;  // requests acknowledged and not yet ended
  std::uint8_t imr = 0xF8;  // the BIOS leaves timer, keyboard and cascade unmasked
  std::uint8_t inputs = 0;  // current level of each request input
  bool readIsr = false;  // OCW3 selected ISR for reads of port 0x20
};

extern Pic8259 gPicState;
// Cheap test on every port access: could PicPendingIrq find anything?
inline bool PicMayInterrupt() {
  return gPicState.isr == 0 && (gPicState.irr & ~gPicState.imr) != 0;
}
void PicReset();
// A device's interrupt output changed level.
void PicSetInput(int irq, bool high);
std::uint8_t PicRead(std::uint16_t port);
void PicWrite(std::uint16_t port, std::uint8_t value);
// The IRQ the CPU would be interrupted for now, or -1.
int PicPendingIrq();
// INTA: the request moves from IRR to ISR.
void PicAcknowledge(int irq);

}  // namespace hw
