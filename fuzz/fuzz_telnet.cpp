// Any bytes from a telnet caller. Invariants: however the bytes are split across reads, the
// decoded data and the answers are the same; every answer is a whole negotiation (IAC, a verb,
// an option); the decoded data holds no command byte that the caller did not double; and what
// the door sends comes back unchanged when a caller's side decodes it; the answers never outgrow
// the bytes that asked for them.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "driver/hardware/line/telnet.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

bool WholeNegotiations(const std::string& reply) {
  for (std::size_t i = 0; i < reply.size(); i += 3) {
    if (i + 3 > reply.size()) return false;
    auto iac = static_cast<std::uint8_t>(reply[i]), verb = static_cast<std::uint8_t>(reply[i + 1]);
    if (iac != hw::telnet::kIac || verb < hw::telnet::kWill || verb > hw::telnet::kDont)
      return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t split = data[0] % size;  // where the caller's bytes are cut into two reads
  const std::uint8_t* input = data + 1;
  const std::size_t length = size - 1;

  hw::TelnetCodec whole;
  std::string wholeData, wholeReply;
  whole.Decode(input, length, wholeData, wholeReply);

  hw::TelnetCodec parts;
  std::string partData, partReply;
  const std::size_t first = split < length ? split : length;
  parts.Decode(input, first, partData, partReply);
  parts.Decode(input + first, length - first, partData, partReply);

  Check(wholeData == partData);
  Check(wholeReply == partReply);
  Check(wholeData.size() <= length);
  Check(WholeNegotiations(wholeReply));
  // Memory a caller can make the door spend on answers stays below what it sent: one answer of
  // three bytes at most for each three-byte request, and none for a refusal asked again.
  Check(wholeReply.size() <= length);

  // The door's own bytes survive the round trip through a caller's decoder (both sides fresh, so
  // CR goes out as CR NUL).
  std::string encoded;
  hw::TelnetCodec door;
  door.Encode(input, length, encoded);
  hw::TelnetCodec far;
  std::string back, farReply;
  far.Decode(encoded, back, farReply);
  Check(back == std::string(reinterpret_cast<const char*>(input), length));
  Check(farReply.empty());
  return 0;
}
