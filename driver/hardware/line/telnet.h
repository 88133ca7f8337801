// Telnet on the caller's socket, as a pure byte-in/byte-out object: negotiation answers and
// command stripping on the way in, 0xFF doubling on the way out. No descriptors here.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace hw {

namespace telnet {
constexpr std::uint8_t kSe = 240, kSb = 250, kWill = 251, kWont = 252, kDo = 253, kDont = 254,
                       kIac = 255;
constexpr std::uint8_t kBinary = 0, kEcho = 1, kSuppressGoAhead = 3;
}  // namespace telnet

class TelnetCodec {
 public:
  // What the door offers when the caller connects: it echoes, suppresses go-ahead both ways and
  // talks binary both ways.
  std::string Greeting();
  // Caller's bytes in; plain data appended to `data`, answers for the caller appended to `reply`.
  // Any split of the input across calls gives the same result.
  void Decode(const std::uint8_t* in, std::size_t size, std::string& data, std::string& reply);
  void Decode(const std::string& in, std::string& data, std::string& reply) {
    Decode(reinterpret_cast<const std::uint8_t*>(in.data()), in.size(), data, reply);
  }
  // Door's bytes out, appended to `out`: 0xFF doubled; CR NUL for a CR unless the caller took
  // binary mode.
  void Encode(const std::uint8_t* in, std::size_t size, std::string& out) const;

 private:
  // Each side of each option (RFC 1143, without the queue bits).
  enum class Side : std::uint8_t { No, WantYes, Yes };
  enum class State : std::uint8_t { Data, Command, Option, Sub, SubCommand };

  void Negotiate(std::uint8_t verb, std::uint8_t option, std::string& reply);
  static bool WeOffer(std::uint8_t option);
  static bool WeAccept(std::uint8_t option);

  State state_ = State::Data;
  std::uint8_t verb_ = 0;
  std::size_t subBytes_ = 0;  // bytes of the subnegotiation under way
  bool afterCr_ = false;
  std::array<Side, 256> us_{};  // options this side performs
  std::array<Side, 256> him_{};  // options the caller performs
  // Options already refused, each side: asked again, they get no answer (the state stays No).
  std::array<bool, 256> refusedUs_{};
  std::array<bool, 256> refusedHim_{};
};

}  // namespace hw
