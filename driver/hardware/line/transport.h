// What a wire needs from whatever the caller is on: a socket, stdin/stdout, a serial device, or
// memory in tests. Reads and writes never block. Internal to driver/hardware.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "driver/hardware/devices/uart_port.h"

namespace hw {

enum class IoStatus {
  Done,  // `bytes` moved
  WouldBlock,  // nothing now; poll the descriptor
  Closed,  // end of file, EIO, a reset or a broken pipe: the caller is gone
};
struct IoResult {
  IoStatus status;
  std::size_t bytes;
};

class Transport {
 public:
  virtual ~Transport() = default;
  virtual int ReadFd() const { return -1; }
  virtual int WriteFd() const { return -1; }
  virtual IoResult Read(std::uint8_t* buffer, std::size_t size) = 0;
  virtual IoResult Write(const std::uint8_t* bytes, std::size_t size) = 0;
  // Serial devices only: the modem lines and the line format. Others have no modem lines.
  virtual bool ReadModemLines(ModemInputs&) { return false; }
  virtual void SetModemOutputs(bool /*dtr*/, bool /*rts*/) {}
  // CTS gates what the device sends, byte by byte (the kernel's RTS/CTS handling).
  virtual void SetHardwareFlow(bool /*on*/) {}
  // Whether the line has a rate and format at all (a serial device): bytes written at one
  // setting must then leave before the next is made.
  virtual bool HasLineSettings() const { return false; }
  virtual void SetLineSettings(std::uint16_t /*divisor*/, std::uint8_t /*lcr*/) {}
  // The divisor and LCR the device is set to now, so the UART starts out as the BBS left it.
  virtual bool CurrentLineSettings(std::uint16_t& /*divisor*/, std::uint8_t& /*lcr*/) {
    return false;
  }
  // Restores terminal modes and descriptor flags and closes what this transport opened. Safe to
  // call more than once.
  virtual void Release() {}
  // listen: only, before the door greets its caller: when this connection closed before it
  // sent a byte, hands over the listening socket, to wait on for the next one (ListenAgain);
  // else -1, and the listening is over.
  virtual int ListenerIfNoCaller() { return -1; }
};

// Opens the transport a line setting names (stdio, fd:N, tcp:HOST:PORT, listen:HOST:PORT,
// a device path). Null when it cannot be opened; `error` then says why, for the sysop.
std::unique_ptr<Transport> OpenTransport(const std::string& setting, std::string& error);
// The next caller on a listening socket a listen: transport handed over (ListenerIfNoCaller);
// null when the wait ended (a termination request, a hang-up, a failed accept), the socket then
// closed.
std::unique_ptr<Transport> ListenAgain(int server);
// Whether the setting's transport carries telnet unless TRIWAVES_TELNET=0.
bool LineSpeaksTelnet(const std::string& setting);

}  // namespace hw
