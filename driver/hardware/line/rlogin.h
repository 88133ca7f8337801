// rlogin on the caller's socket, as a pure byte-in/byte-out object: the hand-over the client
// opens with (NUL, client user, NUL, server user, NUL, terminal/speed, NUL), answered with one
// NUL, then the caller's bytes with the client's window-size messages taken out. No descriptors
// here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace hw {

// Longer than any hand-over a client or gateway sends (names of a few dozen bytes, a terminal
// type and speed): more than this before the last NUL is no rlogin client.
constexpr std::size_t kLongestRloginHandover = 512;

enum class RloginHandoverState {
  Waiting,  // not all of it has come yet
  Complete,  // all four NULs: the fields are known and the NUL answer is given
  Malformed,  // the first byte was no NUL: not an rlogin client
  TooLong,  // kLongestRloginHandover bytes without the last NUL
};

struct RloginHandover {
  std::string clientUser, serverUser, terminal;  // terminal as sent: "ansi-bbs/38400"
};

class RloginCodec {
 public:
  // Caller's bytes in; data for the door appended to `data`, the answer for the client (the one
  // NUL, once the hand-over is complete) to `reply`. Any split of the input across calls gives
  // the same result. After a malformed or too long hand-over nothing more is taken.
  void Decode(const std::uint8_t* in, std::size_t size, std::string& data, std::string& reply);
  void Decode(const std::string& in, std::string& data, std::string& reply) {
    Decode(reinterpret_cast<const std::uint8_t*>(in.data()), in.size(), data, reply);
  }
  RloginHandoverState State() const { return state_; }
  const RloginHandover& Handover() const { return handover_; }

 private:
  void TakeHandoverByte(std::uint8_t b, std::string& reply);
  void TakeDataByte(std::uint8_t b, std::string& data);

  RloginHandoverState state_ = RloginHandoverState::Waiting;
  RloginHandover handover_;
  std::size_t handoverBytes_ = 0;
  int nuls_ = 0;
  std::string held_;  // bytes that may begin a window-size message: FF, FF FF, FF FF s
  std::size_t windowBytes_ = 0;  // bytes of a window-size message still to drop
};

}  // namespace hw
