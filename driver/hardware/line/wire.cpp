#include "driver/hardware/line/wire.h"

#include <poll.h>

#include <algorithm>
#include <chrono>

#include "driver/hardware/line/line_waits.h"
#include "driver/hardware/mainboard/pc_clock_control.h"
#include "driver/hardware/pc_clock.h"
#include "driver/hardware/mainboard/poll_loop.h"

namespace hw {
namespace {

// Bytes the wire holds for the UART before it stops reading the transport; the caller's side
// then waits in the kernel's socket buffer, so nothing is lost and memory stays small.
constexpr std::size_t kReceiveLimit = 64 * 1024;
constexpr std::size_t kReadChunk = 64 * 1024;

// Output waiting for a caller who does not read, beyond which the wire stops taking the caller's
// input: each read may add telnet answers, and they must not pile up without end.
constexpr std::size_t kPendingLimit = 64 * 1024;

// No descriptor tells when a modem raises CTS again: output it holds back is tried this often.
constexpr double kCtsRecheckSeconds = 0.05;
// The longest a change of rate or format waits for the bytes written before it (the closing
// lines, when the port is closed), as long as the way out waits for the last of them.
constexpr double kSettingsFlushSeconds = 2.0;

std::uint8_t gReadBuffer[kReadChunk];  // one thread, one read at a time

void OnReadable(void* context, short revents) {
  Wire* wire = static_cast<Wire*>(context);
  if (revents & POLLNVAL) {
    wire->HangUp();
    return;
  }
  wire->ReadAvailable();
}

void OnWritable(void* context, short revents) {
  Wire* wire = static_cast<Wire*>(context);
  if (revents & POLLNVAL) {
    wire->HangUp();
    return;
  }
  wire->Flush();  // a closed reader shows up as EPIPE here
}

void OnEither(void* context, short revents) {
  if (revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) OnReadable(context, revents);
  Wire* wire = static_cast<Wire*>(context);
  if (!wire->HungUp() && (revents & POLLOUT)) wire->Flush();
}

// Adds, changes or removes one poll source so that it waits for exactly `events`. A source is
// removed rather than left with no events, since poll(2) still reports a hang-up on it.
void Watch(int fd, short events, PollCallback callback, Wire* wire, int& source, short& current) {
  if (fd < 0) return;
  if (events == 0) {
    if (source >= 0) RemovePollSource(source);
    source = -1;
  } else if (source < 0) {
    source = AddPollSource(fd, events, callback, wire);
  } else if (events != current) {
    SetPollEvents(source, events);
  }
  current = events;
}

}  // namespace

Wire::Wire(std::unique_ptr<Transport> transport, LineProtocol protocol)
    : transport_(std::move(transport)),
      protocol_(protocol),
      telnetOn_(protocol == LineProtocol::Telnet),
      utf8_(LineCharsetSetting() == LineCharset::Utf8),
      charsetUndecided_(LineCharsetSetting() == LineCharset::Auto) {
  pending_.reserve(2 * kWireTransmitCapacity);
  if (telnetOn_) pending_ = telnet_.Greeting();
}

Wire::~Wire() { Release(); }

void Wire::SetHandlers(const UartPortHandlers& handlers) {
  uart_ = handlers;
  if (!uart_.changed) return;
  RefreshModemLines();
  Flush();
  UpdatePollSources();
  Changed(true);
}

std::uint8_t Wire::TakeInput() {
  std::uint8_t b = static_cast<std::uint8_t>(received_[receivePos_++]);
  if (receivePos_ == received_.size()) {
    received_.clear();
    receivePos_ = 0;
    UpdatePollSources();  // room again: read the transport
  }
  return b;
}

void Wire::Feed(const std::string& bytes) {
  if (bytes.empty()) return;
  if (receivePos_ > 0 && receivePos_ >= received_.size() / 2) {
    received_.erase(0, receivePos_);
    receivePos_ = 0;
  }
  received_ += bytes;
  fed_ += bytes.size();
  BytesArrived();
}

void Wire::HandleReadResult(IoResult result, const std::uint8_t* data) {
  if (result.status == IoStatus::Closed) {
    HangUp();
    return;
  }
  if (result.status != IoStatus::Done || result.bytes == 0) return;
  std::string plain, reply;
  if (telnetOn_) {
    telnet_.Decode(data, result.bytes, plain, reply);
  } else if (protocol_ == LineProtocol::Rlogin) {
    const RloginHandoverState before = rlogin_.State();
    rlogin_.Decode(data, result.bytes, plain, reply);
    if (rlogin_.State() != before) Changed(true);  // whoever waits for the hand-over looks again
  } else {
    plain.assign(reinterpret_cast<const char*>(data), result.bytes);
  }
  std::string typed;
  keys_.Filter(plain, KeyTimingSeconds(), typed);
  if (!reply.empty() && !dead_) {
    pending_ += reply;  // answers go out as they are, never 0xFF-doubled
    Flush();
  }
  FeedKeys(typed);
}

void Wire::FeedKeys(const std::string& typed) {
  if (!utf8_) {
    Feed(typed);
    return;
  }
  std::string keys;
  charset_.Decode(typed, keys);
  Feed(keys);
}

bool Wire::SettleHeldKeys() {
  if (keys_.Deadline() == 0 || released_) return false;
  const std::uint64_t fedBefore = fed_;
  if (KeyTimingSeconds() >= keys_.Deadline()) ReadAvailable();  // what came meanwhile may finish it
  const double now = KeyTimingSeconds();
  if (keys_.Deadline() > 0 && now < keys_.Deadline()) {
    WakeNoLaterThan(MonotonicSeconds() + (keys_.Deadline() - now) * ClockRate());
  } else if (keys_.Deadline() > 0) {
    std::string typed;
    keys_.Expire(now, typed);
    FeedKeys(typed);
  }
  return fed_ != fedBefore;
}

bool Wire::TakesInput() const {
  return !hungUp_ && !released_ && received_.size() - receivePos_ < kReceiveLimit &&
         pending_.size() - pendingPos_ < kPendingLimit;
}

void Wire::ReadAvailable() {
  while (TakesInput()) {
    IoResult result = transport_->Read(gReadBuffer, kReadChunk);
    HandleReadResult(result, gReadBuffer);
    if (result.status != IoStatus::Done || result.bytes < kReadChunk) break;
  }
  UpdatePollSources();
}

// THR bytes become wire bytes (UTF-8 first, so that telnet escaping applies to what goes out),
// after whatever is still pending.
void Wire::TakeThrIntoPending() {
  const auto* out = reinterpret_cast<const std::uint8_t*>(transmit_);
  std::size_t outLen = send_.length;
  if (utf8_) {
    translated_.clear();
    Utf8LineCodec::Encode(out, send_.length, translated_);
    out = reinterpret_cast<const std::uint8_t*>(translated_.data());
    outLen = translated_.size();
  }
  if (telnetOn_) {
    telnet_.Encode(out, outLen, pending_);
  } else {
    pending_.append(reinterpret_cast<const char*>(out), outLen);
  }
  taken_ += send_.length;
  send_.length = 0;
}

void Wire::Transmit(std::uint8_t b) {
  if (dead_) return;  // nobody listens any more
  if (send_.length == kWireTransmitCapacity) TakeThrIntoPending();  // written while THRE was clear
  transmit_[send_.length++] = b;
  if (send_.length == kWireTransmitCapacity) Flush();
}

// Read before every write, so no byte goes to a modem that has dropped CTS. Held, the wire
// stops watching for room and the machine wakes to look at CTS again.
bool Wire::HeldByCts() {
  if (!honourCts_) return false;
  RefreshModemLines();
  heldByCts_ = !modem_.cts;
  if (heldByCts_) WakeNoLaterThan(MonotonicSeconds() + kCtsRecheckSeconds);
  return heldByCts_;
}

bool Wire::Flush() {
  if (dead_ || released_) return false;
  bool moved = false, tookThr = false;
  heldByCts_ = false;
  for (;;) {
    if (pendingPos_ == pending_.size()) {
      pending_.clear();
      pendingPos_ = 0;
      if (send_.length == 0) break;
      TakeThrIntoPending();
      tookThr = true;
    }
    if (HeldByCts()) break;
    IoResult result =
        transport_->Write(reinterpret_cast<const std::uint8_t*>(pending_.data()) + pendingPos_,
                          pending_.size() - pendingPos_);
    if (result.status == IoStatus::Closed) {
      HangUp();
      return true;
    }
    if (result.status != IoStatus::Done) break;
    pendingPos_ += result.bytes;
    moved = true;
  }
  UpdatePollSources();
  if (moved || tookThr) Changed(false);
  return moved || tookThr;
}

void Wire::FlushWithin(double seconds) {
  auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  Flush();
  while (!dead_ && !released_ && !Drained()) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        end - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd fd{transport_->WriteFd(), POLLOUT, 0};
    if (fd.fd < 0) break;
    if (heldByCts_)  // room is there, CTS is not: look again shortly
      poll(
          nullptr, 0,
          static_cast<int>(std::min(static_cast<double>(left.count()), kCtsRecheckSeconds * 1000)));
    else poll(&fd, 1, static_cast<int>(left.count()));
    Flush();
  }
}

void Wire::SetLineSettings(std::uint16_t divisor, std::uint8_t lcr) {
  if (!transport_->HasLineSettings()) return;
  FlushWithin(kSettingsFlushSeconds);
  transport_->SetLineSettings(divisor, lcr);
}

void Wire::DropCarrierOnly() {
  if (hungUp_) return;
  hungUp_ = true;
  UpdatePollSources();
  Changed(true);
}

bool Wire::StillThere() const {
  if (hungUp_ || released_) return false;
  const int fd = transport_->ReadFd();
  if (fd < 0) return true;  // a memory wire: only its carrier says
  pollfd p{fd, POLLRDHUP, 0};
  return poll(&p, 1, 0) == 0 || !(p.revents & (POLLHUP | POLLERR | POLLNVAL | POLLRDHUP));
}

void Wire::HangUp() {
  if (dead_) return;
  hungUp_ = true;
  dead_ = true;
  taken_ += send_.length;
  send_.length = 0;
  send_.limit = 0;
  pending_.clear();
  pendingPos_ = 0;
  UpdatePollSources();
  Changed(true);
}

bool Wire::RefreshModemLines() {
  ModemInputs lines;
  if (released_ || !transport_->ReadModemLines(lines)) return false;
  bool changed = lines.cts != modem_.cts || lines.dsr != modem_.dsr || lines.dcd != modem_.dcd;
  modem_ = lines;
  if (changed) Changed(true);
  return changed;
}

void Wire::SetModemOutputs(bool dtr, bool rts) {
  if (!released_) transport_->SetModemOutputs(dtr, rts);
}

void Wire::HonourCts(bool on) {
  if (released_ || on == honourCts_) return;
  honourCts_ = on;
  transport_->SetHardwareFlow(on);
  if (!on) Flush();  // what CTS held goes now
}

int Wire::PollFds(pollfd* fds, int max) const {
  int count = 0;
  int readFd = transport_->ReadFd(), writeFd = transport_->WriteFd();
  if (readFd == writeFd && readFd >= 0 && (readEvents_ | writeEvents_) && count < max) {
    fds[count++] = {readFd, static_cast<short>(readEvents_ | writeEvents_), 0};
    return count;
  }
  if (readFd >= 0 && readEvents_ && count < max) fds[count++] = {readFd, readEvents_, 0};
  if (writeFd >= 0 && writeEvents_ && count < max) fds[count++] = {writeFd, writeEvents_, 0};
  return count;
}

void Wire::UpdatePollSources() {
  short wantRead = TakesInput() ? POLLIN : 0;
  short wantWrite = !dead_ && !released_ && !heldByCts_ && !Drained() ? POLLOUT : 0;
  int readFd = transport_->ReadFd(), writeFd = transport_->WriteFd();
  if (readFd >= 0 && readFd == writeFd) {
    short both = readEvents_ | writeEvents_;
    Watch(readFd, static_cast<short>(wantRead | wantWrite), OnEither, this, readSource_, both);
    readEvents_ = wantRead;
    writeEvents_ = wantWrite;
    return;
  }
  Watch(readFd, wantRead, OnReadable, this, readSource_, readEvents_);
  Watch(writeFd, wantWrite, OnWritable, this, writeSource_, writeEvents_);
}

void Wire::BytesArrived() {
  if (uart_.received) uart_.received(uart_.opaque);
  LineProgress(true);
}

void Wire::Changed(bool forTheDoor) {
  if (uart_.changed) uart_.changed(uart_.opaque);
  LineProgress(forTheDoor);
}

void Wire::Release() {
  if (released_) return;
  Flush();
  hungUp_ = dead_ = true;
  send_.limit = 0;
  UpdatePollSources();
  released_ = true;
  if (readSource_ >= 0) RemovePollSource(readSource_);
  if (writeSource_ >= 0) RemovePollSource(writeSource_);
  readSource_ = writeSource_ = -1;
  transport_->Release();
  // The line is gone for the UART, which stays plugged in: it sees that once, then nothing more.
  if (uart_.changed) uart_.changed(uart_.opaque);
  uart_ = {};
}

}  // namespace hw
