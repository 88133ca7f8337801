// The rlogin caller's line: its hand-over waited for in the machine loop, a refusal said on it,
// and who is at the other end.
#include "driver/machine.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include "driver/hardware/line/line_cabling.h"
#include "driver/hardware/mainboard/poll_loop.h"
#include "driver/hardware/pc_clock.h"

// The services driver/machine.h declares, on the caller's wire.
using namespace hw;

HandoverEnd AwaitRloginHandover(double seconds, ::RloginHandover& handover) {
  const double deadline = MonotonicSeconds() + seconds;
  for (;;) {
    Wire* wire = CallerWire();
    if (!wire) return HandoverEnd::HungUp;
    switch (wire->HandoverState()) {
      case RloginHandoverState::Complete:
        handover = {wire->Handover().clientUser, wire->Handover().serverUser,
                    wire->Handover().terminal};
        wire->Flush();  // the NUL answer goes out before anything else happens
        return HandoverEnd::Complete;
      case RloginHandoverState::Malformed: return HandoverEnd::Malformed;
      case RloginHandoverState::TooLong: return HandoverEnd::TooLong;
      case RloginHandoverState::Waiting: break;
    }
    if (wire->HungUp()) return HandoverEnd::HungUp;
    const double left = deadline - MonotonicSeconds();
    if (left <= 0) return HandoverEnd::Stalled;
    MachineSleep(left);
  }
}

void SayOnCallerLine(const std::string& text) {
  Wire* wire = CallerWire();
  if (!wire) return;
  for (char c : text + "\r\n") wire->Transmit(static_cast<std::uint8_t>(c));
  wire->Flush();
}

std::string CallerPeerName() {
  Wire* wire = CallerWire();
  const int fd = wire ? wire->TheTransport()->ReadFd() : -1;
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  if (fd < 0 || getpeername(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) return "";
  char text[INET6_ADDRSTRLEN] = "";
  if (address.ss_family == AF_INET) {
    const auto* v4 = reinterpret_cast<const sockaddr_in*>(&address);
    inet_ntop(AF_INET, &v4->sin_addr, text, sizeof text);
    return std::string(text) + ":" + std::to_string(ntohs(v4->sin_port));
  }
  if (address.ss_family == AF_INET6) {
    const auto* v6 = reinterpret_cast<const sockaddr_in6*>(&address);
    inet_ntop(AF_INET6, &v6->sin6_addr, text, sizeof text);
    return "[" + std::string(text) + "]:" + std::to_string(ntohs(v6->sin6_port));
  }
  return "";
}
