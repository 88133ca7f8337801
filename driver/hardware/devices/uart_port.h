// What a UART sees of whatever is plugged into its connector: bytes in and out, the modem lines
// and the line settings. The UART registers its callbacks here and calls nothing else of the
// line; the wire behind a COM port (../line/wire.h) implements it. Internal to driver/hardware.
#pragma once

#include <cstddef>
#include <cstdint>

namespace hw {

// The modem inputs on the connector.
struct ModemInputs {
  bool cts = true, dsr = true, dcd = true;
};

// The end of the port's send buffer, the port's own record that the UART publishes to the bus:
// the bus appends THR bytes there by itself while length < limit (0 when nothing may be taken).
struct PortSendEnd {
  char8_t* data = nullptr;
  std::size_t length = 0;
  std::size_t limit = 0;
};

// What the UART asks to be told. The port calls `received` when bytes arrived for it to take and
// `changed` when anything else it follows moved (modem lines, carrier, room to send); either may
// come from inside a port call.
struct UartPortHandlers {
  void* opaque = nullptr;
  void (*received)(void* opaque) = nullptr;
  void (*changed)(void* opaque) = nullptr;
};

class UartPort {
 public:
  // Plugged in: the port tells the UART its state at once. Empty handlers: pulled out.
  virtual void SetHandlers(const UartPortHandlers& handlers) = 0;

  // The bytes that arrived, one at a time, as RBR takes them.
  virtual bool HasInput() const = 0;
  virtual std::uint8_t TakeInput() = 0;

  // THR bytes: room for one more, everything gone out, and the buffer's end for the bus.
  virtual bool CanTransmit() const = 0;
  virtual void Transmit(std::uint8_t b) = 0;
  virtual bool Drained() const = 0;
  virtual PortSendEnd* SendEnd() = 0;

  virtual ModemInputs Modem() const = 0;
  virtual bool HungUp() const = 0;  // the carrier is gone for good
  virtual void SetModemOutputs(bool dtr, bool rts) = 0;
  // The divisor and format: set when the driver changes them, read when the UART is plugged in.
  virtual void SetLineSettings(std::uint16_t divisor, std::uint8_t lcr) = 0;
  virtual bool CurrentLineSettings(std::uint16_t& divisor, std::uint8_t& lcr) = 0;

 protected:
  ~UartPort() = default;
};

}  // namespace hw
