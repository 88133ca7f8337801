// The virtual 8259A as the serial driver relies on it: edge-triggered requests, the mask at 0x21,
// in-service until a non-specific EOI or its own specific one, IRR and ISR read through OCW3,
// vector IRQ + 8, and delivery only where a CPU would take it.
#include <string>

#include "driver/hardware/devices/pic8259.h"
#include "line_test_fixture.h"

namespace {

using line_test::LineTest;

std::string gRan;  // which handlers ran, in order
bool gSendEoi = true;

void HandlerIrq3() {
  gRan += '3';
  if (gSendEoi) hw::PortOut(0x20, 0x20);
}
void HandlerIrq4() {
  gRan += '4';
  if (gSendEoi) hw::PortOut(0x20, 0x20);
}
// A handler that touches a port, so a nested delivery would show up as a second entry.
void HandlerIrq5() {
  gRan += "5(";
  hw::PicSetInput(3, true);
  hw::PortIn(0x21);
  gRan += ")";
  hw::PortOut(0x20, 0x20);
}

class Pic : public LineTest {
 protected:
  void SetUp() override {
    LineTest::SetUp();
    gRan.clear();
    gSendEoi = true;
    hw::SetVector(11, HandlerIrq3);
    hw::SetVector(12, HandlerIrq4);
    hw::SetVector(13, HandlerIrq5);
    hw::PortOut(0x21, 0xC7);  // IRQ 3, 4, 5 unmasked
  }
  static void Pulse(int irq) {
    hw::PicSetInput(irq, true);
    hw::PicSetInput(irq, false);
  }
};

TEST_F(Pic, RequestRunsTheHandlerOnVectorIrqPlusEight) {
  hw::PicSetInput(3, true);
  hw::PortIn(0x21);
  EXPECT_EQ(gRan, "3");
}

TEST_F(Pic, RequestMadeWhileMaskedFiresOnUnmask) {
  hw::PortOut(0x21, 0xFF);
  hw::PicSetInput(4, true);
  hw::PortIn(0x21);
  EXPECT_EQ(gRan, "");
  hw::PortOut(0x21, 0xEF);
  EXPECT_EQ(gRan, "4");
}

TEST_F(Pic, LevelStayingHighIsOneRequestUntilItFallsAndRisesAgain) {
  hw::PicSetInput(3, true);
  hw::PortIn(0x21);
  hw::PortIn(0x21);
  EXPECT_EQ(gRan, "3");
  hw::PicSetInput(3, false);
  hw::PicSetInput(3, true);
  hw::PortIn(0x21);
  EXPECT_EQ(gRan, "33");
}

TEST_F(Pic, InServiceBlocksEveryRequestUntilEndOfInterrupt) {
  gSendEoi = false;
  hw::PicSetInput(4, true);
  hw::PortIn(0x21);
  hw::PicSetInput(3, true);
  hw::PortIn(0x21);
  EXPECT_EQ(gRan, "4");
  hw::PortOut(0x20, 0x20);  // non-specific EOI
  EXPECT_EQ(gRan, "43");
}

void HandlerWithoutEoi() { gRan += '*'; }

// A specific EOI (0x60 + IRQ) ends the interrupt it names and leaves every other in service.
TEST_F(Pic, SpecificEoiEndsOnlyTheIrqItNames) {
  for (std::uint8_t vector = 8; vector < 16; ++vector) hw::SetVector(vector, HandlerWithoutEoi);
  hw::PortOut(0x21, 0x00);
  auto inService = [] {
    hw::PortOut(0x20, 0x0B);  // OCW3: read the in-service register
    return hw::PortIn(0x20);
  };
  for (int irq = 0; irq < 8; ++irq) {
    SCOPED_TRACE(irq);
    const std::uint8_t bit = static_cast<std::uint8_t>(1u << irq);
    hw::PicSetInput(irq, true);
    hw::PortIn(0x21);
    ASSERT_EQ(inService(), bit);
    for (int other = 0; other < 8; ++other)
      if (other != irq) hw::PortOut(0x20, static_cast<std::uint8_t>(0x60 | other));
    EXPECT_EQ(inService(), bit) << "another IRQ's EOI ended this one";
    hw::PortOut(0x20, static_cast<std::uint8_t>(0x60 | irq));
    EXPECT_EQ(inService(), 0);
    hw::PicSetInput(irq, false);
  }
  EXPECT_EQ(gRan, "********");
}

// OCW3 picks what a read of 0x20 returns: the request register from power-up and after 0x0A,
// the in-service register after 0x0B; an OCW3 without its read bit (0x08) keeps the choice.
TEST_F(Pic, Ocw3PicksTheRequestOrTheInServiceRegister) {
  gSendEoi = false;
  hw::PortOut(0x21, 0xF7);  // IRQ 4 masked: its request stays latched
  hw::PicSetInput(4, true);
  hw::PicSetInput(3, true);  // taken: in service until an EOI
  hw::PortIn(0x21);
  ASSERT_EQ(gRan, "3");
  const struct {
    std::uint8_t ocw3;
    std::uint8_t reads;
  } steps[] = {{0x00, 0x10}, {0x0B, 0x08}, {0x08, 0x08}, {0x0A, 0x10}, {0x08, 0x10}, {0x0B, 0x08}};
  for (const auto& step : steps) {
    SCOPED_TRACE(static_cast<int>(step.ocw3));
    if (step.ocw3 != 0) hw::PortOut(0x20, step.ocw3);
    EXPECT_EQ(hw::PortIn(0x20), step.reads);
  }
  hw::PortOut(0x20, 0x20);  // the EOI: IRQ 4 still masked, nothing else runs
  EXPECT_EQ(hw::PortIn(0x20), 0x00) << "in service after the EOI";
  hw::PortOut(0x20, 0x0A);
  EXPECT_EQ(hw::PortIn(0x20), 0x10);
  EXPECT_EQ(gRan, "3");
}

TEST_F(Pic, LowerIrqGoesFirstWhenBothWait) {
  hw::DisableInterrupts();
  hw::PicSetInput(4, true);
  hw::PicSetInput(3, true);
  hw::EnableInterrupts();
  EXPECT_EQ(gRan, "34");
}

TEST_F(Pic, NothingRunsInsideNestedDisableSections) {
  hw::DisableInterrupts();
  hw::DisableInterrupts();
  Pulse(3);
  hw::PicSetInput(3, true);
  hw::PortIn(0x21);
  hw::EnableInterrupts();
  EXPECT_EQ(gRan, "");
  hw::EnableInterrupts();
  EXPECT_EQ(gRan, "3");
}

TEST_F(Pic, HandlersNeverNest) {
  hw::PicSetInput(5, true);
  hw::PortIn(0x21);
  EXPECT_EQ(gRan, "5()3");
}

TEST_F(Pic, WithdrawnRequestDoesNotFire) {
  hw::PortOut(0x21, 0xFF);
  Pulse(3);
  hw::PortOut(0x21, 0xC7);
  EXPECT_EQ(gRan, "");
}

TEST_F(Pic, UnhookedVectorEndsItsOwnInterrupt) {
  hw::SetVector(11, nullptr);
  hw::PicSetInput(3, true);
  hw::PortIn(0x21);
  hw::PicSetInput(4, true);
  hw::PortIn(0x21);
  EXPECT_EQ(gRan, "4");
}

TEST_F(Pic, MaskRegisterReadsBackAndPowersUpWithTheComLinesMasked) {
  hw::ResetLineHardware();
  EXPECT_EQ(hw::PortIn(0x21) & 0x18, 0x18);
  hw::PortOut(0x21, 0x5A);
  EXPECT_EQ(hw::PortIn(0x21), 0x5A);
}

}  // namespace
