// A wire joins one UART to its transport, as the UART's port (devices/uart_port.h): the UART's
// callbacks hear from it, and it knows nothing else of the UART. Received bytes (telnet already
// taken out) wait in the wire until the UART's RBR is free and RTS is high, so the virtual
// hardware never drops a byte; bytes written to THR gather in the wire's transmit buffer and go
// out in large writes when it fills and before the machine sleeps. Internal to driver/hardware.
#pragma once

#include <poll.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "driver/hardware/devices/uart_port.h"
#include "driver/hardware/line/caller_keys.h"
#include "driver/hardware/line/line_charset.h"
#include "driver/hardware/line/rlogin.h"
#include "driver/hardware/line/telnet.h"
#include "driver/hardware/line/transport.h"

namespace hw {

// What the transport carries besides the caller's bytes.
enum class LineProtocol : std::uint8_t {
  Raw,  // nothing: the bytes as they are
  Telnet,  // negotiation and commands, 0xFF doubled
  Rlogin,  // the hand-over first, then the client's window-size messages among the bytes
};

constexpr std::size_t kWireTransmitCapacity = 16 * 1024;

class Wire final : public UartPort {
 public:
  Wire(std::unique_ptr<Transport> transport, LineProtocol protocol);
  Wire(std::unique_ptr<Transport> transport, bool telnet)
      : Wire(std::move(transport), telnet ? LineProtocol::Telnet : LineProtocol::Raw) {}
  ~Wire();
  Wire(const Wire&) = delete;
  Wire& operator=(const Wire&) = delete;

  // Plugged into a UART (its handlers), the wire starts watching its descriptors.
  void SetHandlers(const UartPortHandlers& handlers) override;

  // --- receiving ---
  bool HasInput() const override { return receivePos_ < received_.size(); }
  std::uint8_t TakeInput() override;
  void Feed(const std::string& bytes);  // bytes from the caller, already free of telnet
  // Before the machine sleeps: a key sequence held for its next byte is settled once its wait
  // is over and the line has brought nothing more, or else the machine wakes when it is over.
  // True when that gave the UART a key.
  bool SettleHeldKeys();

  // --- sending ---
  bool CanTransmit() const override { return send_.length < kWireTransmitCapacity; }
  void Transmit(std::uint8_t b) override;
  bool Drained() const override { return send_.length == 0 && pendingPos_ == pending_.size(); }
  std::size_t Unsent() const { return send_.length + pending_.size() - pendingPos_; }
  // THR bytes the wire has taken so far, either way they came; it only grows.
  std::uint64_t BytesTaken() const { return taken_ + send_.length; }
  // Where the bus's short path appends THR bytes while the buffer has room to spare.
  PortSendEnd* SendEnd() override { return &send_; }
  // Writes what it can without blocking; true when anything left the wire.
  bool Flush();
  // At the way out: keeps writing until everything is out, the caller is gone, or the time ends.
  void FlushWithin(double seconds);

  // --- the caller's terminal ---
  // TRIWAVES_CHARSET=auto: code page 437 until the door has asked the terminal.
  bool CharsetUndecided() const { return charsetUndecided_; }
  void UseUtf8(bool utf8) {
    utf8_ = utf8;
    charsetUndecided_ = false;
  }
  void ExpectCursorReport() { keys_.ExpectCursorReport(); }
  bool CursorReported(int& row, int& column) const { return keys_.CursorReported(row, column); }

  // --- rlogin ---
  // How far the client's hand-over has come, and its fields once complete. A wire that speaks
  // no rlogin has none to wait for: Complete, and empty fields.
  RloginHandoverState HandoverState() const {
    return protocol_ == LineProtocol::Rlogin ? rlogin_.State() : RloginHandoverState::Complete;
  }
  const RloginHandover& Handover() const { return rlogin_.Handover(); }

  // --- carrier and modem lines ---
  bool HungUp() const override { return hungUp_; }
  // Not hung up, and the transport's descriptor shows no hang-up of its own.
  bool StillThere() const;
  void HangUp();  // the caller is gone: carrier drops, nothing more is sent
  // Carrier drops but the wire still takes what is sent (a memory wire, so tests see it).
  void DropCarrierOnly();
  // Serial device lines; a wire without modem lines has CTS and DSR on and DCD while it is open.
  ModemInputs Modem() const override { return modem_; }
  bool RefreshModemLines();  // true when a line changed
  void SetModemOutputs(bool dtr, bool rts) override;
  // Hardware flow on the cable: while CTS is off the wire writes nothing, and the device itself is
  // told to check CTS before every byte.
  void HonourCts(bool on);
  // The UART's divisor or format changed: what the wire holds leaves first, as the chip had sent
  // it at the old setting before the driver could change it.
  void SetLineSettings(std::uint16_t divisor, std::uint8_t lcr) override;
  bool CurrentLineSettings(std::uint16_t& divisor, std::uint8_t& lcr) override {
    return transport_->CurrentLineSettings(divisor, lcr);
  }

  // --- the machine loop ---
  void ReadAvailable();  // reads what the transport has, up to the receive limit
  // Descriptors and events this wire waits for now (for a direct poll inside a handler).
  int PollFds(pollfd* fds, int max) const;
  void Release();

  // Memory transports keep what was sent; see line_testing.cpp.
  Transport* TheTransport() { return transport_.get(); }

 private:
  void BytesArrived();
  void Changed(bool forTheDoor);
  void UpdatePollSources();
  // Room for more of the caller's bytes, and the caller is reading what the wire sends.
  bool TakesInput() const;
  void HandleReadResult(IoResult result, const std::uint8_t* data);
  void FeedKeys(const std::string& typed);  // the caller's keys in the door's character set
  void TakeThrIntoPending();
  bool HeldByCts();

  std::unique_ptr<Transport> transport_;
  LineProtocol protocol_;
  bool telnetOn_;
  TelnetCodec telnet_;
  RloginCodec rlogin_;
  bool utf8_;  // the caller's terminal takes UTF-8 rather than code page 437
  bool charsetUndecided_;
  Utf8LineCodec charset_;
  CallerKeyFilter keys_;
  std::string translated_;  // THR bytes as UTF-8, before telnet escaping
  UartPortHandlers uart_;  // the UART plugged in: empty when none
  bool hungUp_ = false;  // carrier lost
  bool dead_ = false;  // transport gone: sent bytes are dropped
  bool released_ = false;
  ModemInputs modem_;
  bool honourCts_ = false;
  bool heldByCts_ =
      false;  // output waits for CTS: no event tells of its return, so it is looked at again

  std::string received_;  // decoded bytes not yet taken by the UART
  std::size_t receivePos_ = 0;
  std::uint64_t fed_ = 0;  // bytes handed to received_ so far

  // THR bytes not yet encoded: send_.data[0, send_.length) of transmit_. The short path stops
  // one byte short of full, so that the byte that fills it goes the way that flushes.
  char8_t transmit_[kWireTransmitCapacity];
  PortSendEnd send_{transmit_, 0, kWireTransmitCapacity - 1};
  std::uint64_t taken_ = 0;  // THR bytes taken before those in send_
  std::string pending_;  // encoded bytes not yet accepted by the transport
  std::size_t pendingPos_ = 0;

  int readSource_ = -1, writeSource_ = -1;  // machine-loop source ids, -1 when not watched
  short readEvents_ = 0, writeEvents_ = 0;
};

}  // namespace hw
