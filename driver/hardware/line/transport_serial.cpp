// A serial device (or a pty) as the line: raw termios, the rate and format the driver programs
// into the UART, and the modem lines DCD/CTS/DSR in and DTR/RTS out.
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "driver/hardware/line/transport_fd.h"

namespace hw {
namespace {

constexpr std::uint32_t kUartClock = 115200;  // rate = 115200 / divisor
constexpr int kDrainLookMilliseconds = 50;

struct Speed {
  std::uint32_t rate;
  speed_t code;
};
constexpr Speed kSpeeds[] = {
    {50, B50},       {75, B75},         {110, B110},   {134, B134},     {150, B150},
    {200, B200},     {300, B300},       {600, B600},   {1200, B1200},   {1800, B1800},
    {2400, B2400},   {4800, B4800},     {9600, B9600}, {19200, B19200}, {38400, B38400},
    {57600, B57600}, {115200, B115200},
};

// The nearest rate the device knows.
speed_t SpeedCode(std::uint32_t rate) {
  const Speed* best = &kSpeeds[0];
  for (const Speed& s : kSpeeds) {
    std::uint32_t d = s.rate > rate ? s.rate - rate : rate - s.rate;
    std::uint32_t bestD = best->rate > rate ? best->rate - rate : rate - best->rate;
    if (d < bestD) best = &s;
  }
  return best->code;
}

std::uint32_t SpeedRate(speed_t code) {
  for (const Speed& s : kSpeeds)
    if (s.code == code) return s.rate;
  return 0;
}

constexpr tcflag_t kSizes[] = {CS5, CS6, CS7, CS8};

class SerialDeviceTransport : public FdTransport {
 public:
  SerialDeviceTransport(int fd, const termios& original)
      : FdTransport(fd, fd, false), fd_(fd), original_(original) {}

  bool ReadModemLines(ModemInputs& lines) override {
    int bits = 0;
    if (ioctl(fd_, TIOCMGET, &bits) != 0) return false;  // a pty has no modem lines
    lines.cts = bits & TIOCM_CTS;
    lines.dsr = bits & TIOCM_DSR;
    lines.dcd = bits & TIOCM_CAR;
    return true;
  }

  void SetModemOutputs(bool dtr, bool rts) override {
    int bits = 0;
    if (ioctl(fd_, TIOCMGET, &bits) != 0) return;
    bits = dtr ? bits | TIOCM_DTR : bits & ~TIOCM_DTR;
    bits = rts ? bits | TIOCM_RTS : bits & ~TIOCM_RTS;
    ioctl(fd_, TIOCMSET, &bits);
  }

  // The kernel's RTS/CTS handling: the device sends no byte while CTS is off. (On a pty the flag
  // is kept but nothing checks it; a pty has no modem lines.)
  void SetHardwareFlow(bool on) override {
    termios t{};
    if (tcgetattr(fd_, &t) != 0) return;
    t.c_cflag = on ? t.c_cflag | CRTSCTS : t.c_cflag & ~static_cast<tcflag_t>(CRTSCTS);
    tcsetattr(fd_, TCSANOW, &t);
  }

  // LCR bits 0-1 word length, bit 2 two stop bits, bit 3 parity, bit 4 even, bit 5 stick parity.
  // A break (bit 6) is not passed on.
  bool HasLineSettings() const override { return true; }

  void SetLineSettings(std::uint16_t divisor, std::uint8_t lcr) override {
    termios t{};
    if (tcgetattr(fd_, &t) != 0) return;
    if (divisor != 0) {
      speed_t code = SpeedCode(kUartClock / divisor);
      cfsetispeed(&t, code);
      cfsetospeed(&t, code);
    }
    t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | CSTOPB | PARENB | PARODD | CMSPAR);
    t.c_cflag |= kSizes[lcr & 3];
    if (lcr & 0x04) t.c_cflag |= CSTOPB;
    if (lcr & 0x08) {
      t.c_cflag |= PARENB;
      if (!(lcr & 0x10)) t.c_cflag |= PARODD;
      if (lcr & 0x20) t.c_cflag |= CMSPAR;
    }
    tcsetattr(fd_, DrainUnlessHeld() ? TCSADRAIN : TCSANOW, &t);
  }

  bool CurrentLineSettings(std::uint16_t& divisor, std::uint8_t& lcr) override {
    termios t{};
    if (tcgetattr(fd_, &t) != 0) return false;
    std::uint32_t rate = SpeedRate(cfgetospeed(&t));
    divisor = static_cast<std::uint16_t>(rate && rate <= kUartClock ? kUartClock / rate : 1);
    lcr = 0;
    for (std::uint8_t i = 0; i < 4; ++i)
      if ((t.c_cflag & CSIZE) == kSizes[i]) lcr = i;
    if (t.c_cflag & CSTOPB) lcr |= 0x04;
    if (t.c_cflag & PARENB) {
      lcr |= 0x08;
      if (!(t.c_cflag & PARODD)) lcr |= 0x10;
      if (t.c_cflag & CMSPAR) lcr |= 0x20;
    }
    return true;
  }

  void Release() override {
    if (deviceReleased_) return;
    deviceReleased_ = true;
    // What the kernel still holds for a modem that keeps CTS off would go out against CTS under
    // the BBS's own settings, which may not check it. The modem asked for no more: those bytes
    // go nowhere.
    const bool drained = DrainUnlessHeld();
    if (!drained) tcflush(fd_, TCOFLUSH);
    tcsetattr(fd_, drained ? TCSADRAIN : TCSANOW, &original_);
    FdTransport::Release();
    close(fd_);
  }

 private:
  // What the kernel holds goes at the settings it was written for, however slow the line. A
  // drain would also wait for as long as the modem holds CTS off, and the door with it: the
  // queue is looked at instead, and the wait ends (false) once CTS holds it.
  bool DrainUnlessHeld() {
    for (;;) {
      int queued = 0;
      if (ioctl(fd_, TIOCOUTQ, &queued) != 0 || queued <= 0) return true;
      if (CtsHoldsOutput()) return false;
      poll(nullptr, 0, kDrainLookMilliseconds);  // no descriptor tells when the queue is empty
    }
  }

  bool CtsHoldsOutput() {
    termios t{};
    ModemInputs lines;
    return tcgetattr(fd_, &t) == 0 && (t.c_cflag & CRTSCTS) && ReadModemLines(lines) && !lines.cts;
  }

  int fd_;
  termios original_;
  bool deviceReleased_ = false;
};

}  // namespace

std::unique_ptr<Transport> OpenSerialDeviceTransport(const std::string& path, std::string& error) {
  int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    error = path + ": " + std::strerror(errno);
    return nullptr;
  }
  termios original{};
  if (tcgetattr(fd, &original) != 0) {
    error = path + ": not a terminal device";
    close(fd);
    return nullptr;
  }
  termios raw = original;
  cfmakeraw(&raw);
  // The door watches DCD itself; reads must not depend on it, and closing must not hang up a
  // caller the BBS still owns.
  raw.c_cflag |= CLOCAL | CREAD;
  raw.c_cflag &=
      ~static_cast<tcflag_t>(HUPCL | CRTSCTS);  // CTS: on when cabled for it (SetHardwareFlow)
  raw.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);  // the driver does XON/XOFF
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  tcsetattr(fd, TCSANOW, &raw);
  return std::make_unique<SerialDeviceTransport>(fd, original);
}

}  // namespace hw
