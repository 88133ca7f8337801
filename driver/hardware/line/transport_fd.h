// Transports on file descriptors: stdin/stdout, an inherited descriptor, a connected socket.
// Internal to driver/hardware.
#pragma once

#include <termios.h>

#include <memory>

#include "driver/hardware/line/transport.h"

namespace hw {

class FdTransport : public Transport {
 public:
  // `owned`: the descriptors are closed at release (sockets this door opened itself).
  FdTransport(int readFd, int writeFd, bool owned);
  int ReadFd() const override { return readFd_; }
  int WriteFd() const override { return writeFd_; }
  IoResult Read(std::uint8_t* buffer, std::size_t size) override;
  IoResult Write(const std::uint8_t* bytes, std::size_t size) override;
  void Release() override;
  // A terminal used as the line: raw (no ICRNL, no echo, no signals) until release.
  void MakeTtyRaw();

 private:
  void MakeNonBlocking(int fd, int& savedFlags);

  int readFd_, writeFd_;
  bool owned_;
  bool socket_ = false;  // sockets use MSG_DONTWAIT and MSG_NOSIGNAL; others O_NONBLOCK
  int savedReadFlags_ = -1, savedWriteFlags_ = -1;
  bool ttySaved_ = false;
  termios savedTty_{};
  bool released_ = false;
};

std::unique_ptr<Transport> OpenStdioTransport();
std::unique_ptr<Transport> OpenInheritedTransport(int fd, std::string& error);
std::unique_ptr<Transport> OpenTcpTransport(const std::string& hostPort, bool listen,
                                            std::string& error);
// Why HOST:PORT can never be opened ("not HOST:PORT", a port outside 1-65535); empty when it may be.
std::string TcpSettingProblem(const std::string& hostPort);
std::unique_ptr<Transport> OpenSerialDeviceTransport(const std::string& path, std::string& error);

}  // namespace hw
