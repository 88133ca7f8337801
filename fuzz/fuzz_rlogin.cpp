// Any bytes from an rlogin client. Invariants: however the bytes are split across reads, the
// hand-over, its state, the data and the answer are the same; the answer is one NUL, given only
// for a complete hand-over; the fields never outgrow the longest hand-over taken; nothing reaches
// the door before the hand-over is complete; nothing but window-size messages is taken out, so
// bytes without a 0xFF come through whole.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "driver/hardware/line/rlogin.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t split = data[0] % size;
  const std::uint8_t* input = data + 1;
  const std::size_t length = size - 1;

  hw::RloginCodec whole;
  std::string wholeData, wholeReply;
  whole.Decode(input, length, wholeData, wholeReply);

  hw::RloginCodec parts;
  std::string partData, partReply;
  const std::size_t first = split < length ? split : length;
  parts.Decode(input, first, partData, partReply);
  parts.Decode(input + first, length - first, partData, partReply);

  Check(wholeData == partData);
  Check(wholeReply == partReply);
  Check(whole.State() == parts.State());
  const hw::RloginHandover& a = whole.Handover();
  const hw::RloginHandover& b = parts.Handover();
  Check(a.clientUser == b.clientUser && a.serverUser == b.serverUser && a.terminal == b.terminal);
  Check(a.clientUser.size() + a.serverUser.size() + a.terminal.size() < hw::kLongestRloginHandover);
  const bool complete = whole.State() == hw::RloginHandoverState::Complete;
  Check(wholeReply == (complete ? std::string(1, '\0') : std::string()));
  Check(complete || wholeData.empty());
  Check(wholeData.size() <= length);
  // After the hand-over, a stream without 0xFF is the caller's keys as they came.
  if (complete) {
    std::size_t nuls = 0, at = 0;
    while (nuls < 4) nuls += input[at++] == 0;
    const std::string rest(reinterpret_cast<const char*>(input) + at, length - at);
    if (rest.find('\xFF') == std::string::npos) Check(wholeData == rest);
  }
  return 0;
}
