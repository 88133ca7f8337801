// A powered-up line half of the virtual PC with no port opened yet, for the UART, PIC and serial
// driver tests.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/hardware/hardware.h"
#include "driver/hardware/devices/io_bus.h"
#include "driver/hardware/line/line_hardware.h"
#include "driver/hardware/testing/testing.h"
#include "driver/serial_port.h"

namespace line_test {

using Trace = std::vector<hw::BusAccess>;
inline hw::BusAccess In(std::uint16_t port, std::uint8_t value) { return {false, port, value}; }
inline hw::BusAccess Out(std::uint16_t port, std::uint8_t value) { return {true, port, value}; }

class LineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    hw::testing::ResetMachine();
    hw::ResetLineHardware();
    ResetSerialPort();
  }
  void TearDown() override {
    hw::TraceBus(nullptr);
    ClosePort();
    CarrierLostHook = nullptr;
    SendWaitBreakHook = nullptr;
    hw::ResetLineHardware();
    ResetSerialPort();
  }
  static std::string Bytes(int count, char first = 'a') {
    std::string s;
    for (int i = 0; i < count; ++i) s += static_cast<char>(first + i % 26);
    return s;
  }
  static std::string ReadAll() {
    std::string s;
    while (InputReady()) s += static_cast<char>(ReadByte());
    return s;
  }
};

}  // namespace line_test
