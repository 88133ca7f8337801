// The line setting of TRIWAVES_LINE (or a drop file's hint) to a transport.
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>

#include "driver/hardware/line/transport_fd.h"
#include "driver/hardware/caller_line.h"

namespace hw {
namespace {

bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

bool ParseDescriptor(const std::string& digits, int& fd) {
  if (digits.empty() || digits.size() > 9) return false;
  fd = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return false;
    fd = fd * 10 + (c - '0');
  }
  return true;
}

}  // namespace

std::unique_ptr<Transport> OpenTransport(const std::string& setting, std::string& error) {
  if (setting.empty() || setting == "stdio") return OpenStdioTransport();
  if (StartsWith(setting, "fd:")) {
    int fd = -1;
    if (!ParseDescriptor(setting.substr(3), fd)) {
      error = "not a descriptor number: " + setting;
      return nullptr;
    }
    return OpenInheritedTransport(fd, error);
  }
  if (StartsWith(setting, "tcp:")) return OpenTcpTransport(setting.substr(4), false, error);
  if (StartsWith(setting, "listen:")) return OpenTcpTransport(setting.substr(7), true, error);
  return OpenSerialDeviceTransport(setting, error);
}

// A setting in none of the forms (stdin, TCP:bbs:23, Listen:...) would be opened as a device file
// in the door folder: every device the door can open is named by a path with a slash in it.
std::string LineSettingProblem(const std::string& setting) {
  std::string problem;
  if (StartsWith(setting, "tcp:")) problem = TcpSettingProblem(setting.substr(4));
  else if (StartsWith(setting, "listen:")) problem = TcpSettingProblem(setting.substr(7));
  else if (!setting.empty() && setting != "stdio" && !StartsWith(setting, "fd:") &&
           setting.find('/') == std::string::npos)
    problem =
        "not a line: stdio, fd:N, tcp:HOST:PORT, listen:HOST:PORT or a device path such "
        "as /dev/ttyS0";
  return problem.empty() ? "" : setting + ": " + problem;
}

namespace {

// A TCP socket handed on stdin (xinetd, inetd, systemd's Accept=yes, socat's EXEC) has nobody
// between it and the caller's client who speaks telnet; a pty or a pipe comes from a BBS that has
// done it already.
bool StdinIsTcpSocket() {
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  if (getsockname(STDIN_FILENO, reinterpret_cast<sockaddr*>(&address), &length) != 0) return false;
  int type = 0;
  socklen_t typeLength = sizeof type;
  if (getsockopt(STDIN_FILENO, SOL_SOCKET, SO_TYPE, &type, &typeLength) != 0 || type != SOCK_STREAM)
    return false;
  return address.ss_family == AF_INET || address.ss_family == AF_INET6;
}

}  // namespace

bool LineSpeaksTelnet(const std::string& setting) {
  const bool stdio = setting.empty() || setting == "stdio";
  if (!(StartsWith(setting, "fd:") || StartsWith(setting, "tcp:") ||
        StartsWith(setting, "listen:") || (stdio && StdinIsTcpSocket())))
    return false;
  const char* telnet = std::getenv("TRIWAVES_TELNET");
  return !(telnet && std::string(telnet) == "0");
}

}  // namespace hw
