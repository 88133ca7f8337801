#include "driver/hardware/line/telnet.h"

#include <cstring>

namespace hw {
using namespace telnet;

namespace {

// No option the door takes has a subnegotiation this long. One that runs past it never had its
// IAC SE: it is dropped, and what follows is the caller's data again instead of being swallowed.
constexpr std::size_t kSubnegotiationLimit = 512;

void Put(std::string& out, std::uint8_t verb, std::uint8_t option) {
  out += static_cast<char>(kIac);
  out += static_cast<char>(verb);
  out += static_cast<char>(option);
}

}  // namespace

bool TelnetCodec::WeOffer(std::uint8_t option) {
  return option == kEcho || option == kSuppressGoAhead || option == kBinary;
}

// The caller may suppress go-ahead and send binary; its own echo would double every key.
bool TelnetCodec::WeAccept(std::uint8_t option) {
  return option == kSuppressGoAhead || option == kBinary;
}

std::string TelnetCodec::Greeting() {
  std::string out;
  for (std::uint8_t option : {kEcho, kSuppressGoAhead, kBinary}) {
    Put(out, kWill, option);
    us_[option] = Side::WantYes;
  }
  for (std::uint8_t option : {kSuppressGoAhead, kBinary}) {
    Put(out, kDo, option);
    him_[option] = Side::WantYes;
  }
  return out;
}

// An answer only where the state changes, so two sides never answer each other for ever; an
// option the door refuses is refused once, however often the caller asks.
void TelnetCodec::Negotiate(std::uint8_t verb, std::uint8_t option, std::string& reply) {
  bool ours = verb == kDo || verb == kDont;
  bool positive = verb == kDo || verb == kWill;
  Side& side = ours ? us_[option] : him_[option];
  bool& refused = ours ? refusedUs_[option] : refusedHim_[option];
  bool allowed = ours ? WeOffer(option) : WeAccept(option);
  std::uint8_t yes = ours ? kWill : kDo;
  std::uint8_t no = ours ? kWont : kDont;
  if (positive) {
    if (side == Side::Yes) return;
    if (side == Side::WantYes) {
      side = Side::Yes;
    } else if (allowed) {
      side = Side::Yes;
      Put(reply, yes, option);
    } else if (!refused) {
      refused = true;
      Put(reply, no, option);
    }
  } else {
    if (side == Side::Yes) Put(reply, no, option);
    side = Side::No;
  }
}

void TelnetCodec::Decode(const std::uint8_t* in, std::size_t size, std::string& data,
                         std::string& reply) {
  for (std::size_t i = 0; i < size; ++i) {
    std::uint8_t c = in[i];
    switch (state_) {
      case State::Data:
        if (c == kIac) {
          state_ = State::Command;
        } else if (afterCr_ && (c == '\n' || c == '\0')) {
          afterCr_ = false;  // CR LF and CR NUL are one Enter
        } else {
          afterCr_ = c == '\r';
          data += static_cast<char>(c);
        }
        break;
      case State::Command:
        if (c == kIac) {
          afterCr_ = false;
          data += static_cast<char>(kIac);
          state_ = State::Data;
        } else if (c >= kWill && c <= kDont) {
          verb_ = c;
          state_ = State::Option;
        } else if (c == kSb) {
          state_ = State::Sub;
          subBytes_ = 0;
        } else {
          state_ = State::Data;  // NOP, GA, AYT and the rest carry nothing for the door
        }
        break;
      case State::Option:
        Negotiate(verb_, c, reply);
        state_ = State::Data;
        break;
      case State::Sub:
        if (c == kIac) state_ = State::SubCommand;
        if (++subBytes_ >= kSubnegotiationLimit) state_ = State::Data;
        break;
      case State::SubCommand:
        state_ = c == kSe ? State::Data : State::Sub;  // IAC IAC is a data byte of the option
        if (state_ == State::Sub && ++subBytes_ >= kSubnegotiationLimit) state_ = State::Data;
        break;
    }
  }
}

void TelnetCodec::Encode(const std::uint8_t* in, std::size_t size, std::string& out) const {
  bool binary = us_[kBinary] == Side::Yes;
  std::size_t start = 0;
  for (std::size_t i = 0; i < size; ++i) {
    std::uint8_t c = in[i];
    if (c != kIac && (binary || c != '\r')) continue;
    out.append(reinterpret_cast<const char*>(in + start), i + 1 - start);
    out += c == kIac ? static_cast<char>(kIac) : '\0';
    start = i + 1;
  }
  out.append(reinterpret_cast<const char*>(in + start), size - start);
}

}  // namespace hw
