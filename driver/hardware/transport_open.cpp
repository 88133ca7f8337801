// The line specification of TRIWAVES_LINE (or a drop file's hint) to a transport.
#include <cstdlib>

#include "driver/hardware/transport_fd.h"

namespace hw {
namespace {

// Picks a transport by the specification's prefix, with anything unrecognised taken as a serial
// device. A malformed descriptor number gives null and a reason in error. The same prefixes decide
// whether the line may speak Telnet, which stdio and serial devices do not.
bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

bool ParseDescriptor(const std::string& digits, int& fd) {
  // Nine digits reach at most 999999999, which fits a 32-bit int, so the sum below cannot
  // overflow.
  if (digits.empty() || digits.size() > 9) return false;
  fd = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return false;
    fd = fd * 10 + (c - '0');
  }
  return true;
}

}  // namespace

std::unique_ptr<Transport> OpenTransport(const std::string& spec, std::string& error) {
  if (spec.empty() || spec == "stdio") return OpenStdioTransport();
  if (StartsWith(spec, "fd:")) {
    int fd = -1;
    if (!ParseDescriptor(spec.substr(3), fd)) {
      error = "not a descriptor number: " + spec;
      return nullptr;
    }
    return OpenInheritedTransport(fd, error);
  }
  if (StartsWith(spec, "tcp:")) return OpenTcpTransport(spec.substr(4), false, error);
  if (StartsWith(spec, "listen:")) return OpenTcpTransport(spec.substr(7), true, error);
  return OpenSerialDeviceTransport(spec, error);
}

bool SpecSpeaksTelnet(const std::string& spec) {
  if (!(StartsWith(spec, "fd:") || StartsWith(spec, "tcp:") || StartsWith(spec, "listen:"))) return false;
  const char* setting = std::getenv("TRIWAVES_TELNET");
  // Only the exact value "0" turns Telnet off; unset, empty or "no" leaves it on.
  return !(setting && std::string(setting) == "0");
}

}  // namespace hw
