// The caller on real descriptors: a socket handed over as fd:N (raw and telnet), tcp: and
// listen: sockets, a pty as a serial device, and the carrier following the caller's side.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "driver/hardware/pc_clock.h"
#include "driver/hardware/caller_line.h"
#include "driver/hardware/mainboard/poll_loop.h"
#include "line_test_fixture.h"
#include "tests/unit/door_test_fixture.h"

namespace {

using line_test::LineTest;
using Clock = std::chrono::steady_clock;

constexpr auto kDeadline = std::chrono::seconds(10);

class LineTransport : public LineTest {
 protected:
  void SetUp() override {
    LineTest::SetUp();
    unsetenv("TRIWAVES_LINE");
    setenv("TRIWAVES_TELNET", "0", 1);
  }
  void TearDown() override {
    LineTest::TearDown();
    for (int fd : fds_) close(fd);
    unsetenv("TRIWAVES_TELNET");
  }
  // A socket pair: the door's end as fd:N, the caller's end returned.
  int CallerSocket() {
    int pair[2];
    EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    fds_.push_back(pair[1]);
    doorFd_ = pair[0];
    fds_.push_back(pair[0]);
    EXPECT_EQ(hw::ConnectLine(1, "fd:" + std::to_string(pair[0])), 0);
    OpenPort(1, 0, 8, 0, 38400, 3);
    SetCarrierMode(1);
    return pair[1];
  }
  // Lets the machine run until `done` holds or the deadline passes.
  static bool RunUntil(const std::function<bool()>& done) {
    auto end = Clock::now() + kDeadline;
    while (!done()) {
      if (Clock::now() > end) return false;
      hw::MachineSleep(0.01);
    }
    return true;
  }
  // Reads what the door sent until `count` bytes came, running the machine meanwhile.
  static std::string CallerReads(int fd, std::size_t count) {
    std::string got;
    RunUntil([&] {
      char buffer[4096];
      pollfd p{fd, POLLIN, 0};
      if (poll(&p, 1, 0) == 1 && (p.revents & POLLIN)) {
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n > 0) got.append(buffer, static_cast<std::size_t>(n));
      }
      return got.size() >= count;
    });
    return got;
  }
  // Runs the machine until the door has read everything the caller wrote.
  bool DoorReadEverything() {
    return RunUntil([this] {
      int waiting = 0;
      ioctl(doorFd_, FIONREAD, &waiting);
      return waiting == 0;
    });
  }
  static void CallerWrites(int fd, const std::string& bytes) {
    ASSERT_EQ(send(fd, bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
  }
  std::vector<int> fds_;
  int doorFd_ = -1;
};

TEST_F(LineTransport, SocketCarriesBothWaysAndItsCloseDropsTheCarrier) {
  int caller = CallerSocket();
  SendString("hello");
  EXPECT_EQ(CallerReads(caller, 5), "hello");
  CallerWrites(caller, "abc");
  EXPECT_TRUE(RunUntil([] { return RingCountNow() == 3; }));
  EXPECT_EQ(CarrierLost(), 0);
  CallerWrites(caller, "de");
  shutdown(caller, SHUT_RDWR);
  EXPECT_TRUE(RunUntil([] { return RingCountNow() == 5; }));
  EXPECT_EQ(CarrierLost(), 0) << "the carrier lasts while received bytes wait for the door";
  EXPECT_EQ(ReadAll(), "abcde");
  EXPECT_TRUE(RunUntil([] { return CarrierLost() == 1; }));
}

TEST_F(LineTransport, MegabyteToASlowCallerArrivesWholeWithoutLoss) {
  int caller = CallerSocket();
  std::string text;
  for (int i = 0; i < 1 << 20; ++i) text += static_cast<char>(((i * 31 + i / 4096) & 0x7F) | 0x20);
  std::string got;
  std::atomic<bool> finished{false};
  std::thread reader([&] {
    char buffer[65536];
    while (got.size() < text.size()) {
      pollfd p{caller, POLLIN, 0};
      if (poll(&p, 1, 10000) <= 0) break;
      ssize_t n = recv(caller, buffer, sizeof buffer, 0);
      if (n <= 0) break;
      got.append(buffer, static_cast<std::size_t>(n));
    }
    finished = true;
  });
  SendString(text);  // far more than the socket holds: the door waits on THRE as the caller reads
  RunUntil([&] { return finished.load(); });
  reader.join();
  EXPECT_EQ(got.size(), text.size());
  EXPECT_TRUE(got == text);
}

// A driver that writes THR without looking at THRE, to a caller who reads nothing meanwhile:
// the wire still keeps every byte, in order, and they all arrive once the caller reads.
TEST_F(LineTransport, ThrWrittenPastAFullWireKeepsEveryByte) {
  int caller = CallerSocket();
  std::string text;
  for (int i = 0; i < 300000; ++i) text += static_cast<char>('a' + i % 26);
  for (char c : text) hw::PortOut(0x3F8, static_cast<std::uint8_t>(c));
  std::string got;
  char buffer[65536];
  RunUntil([&] {
    ssize_t n;
    while ((n = recv(caller, buffer, sizeof buffer, MSG_DONTWAIT)) > 0)
      got.append(buffer, static_cast<std::size_t>(n));
    return got.size() >= text.size();
  });
  EXPECT_EQ(got.size(), text.size());
  EXPECT_TRUE(got == text);
}

// The caller pastes a megabyte while the door is busy: the wire stops reading, the socket holds
// the rest, RTS holds the wire, and everything arrives once the door reads again.
TEST_F(LineTransport, MegabyteFromTheCallerWhileTheDoorIsBusyArrivesWholeAndInOrder) {
  int caller = CallerSocket();
  std::string burst;
  for (int i = 0; i < 1 << 20; ++i) burst += static_cast<char>(((i * 13 + i / 1000) & 0x7F) | 0x20);
  std::atomic<bool> written{false};
  std::thread writer([&] {
    std::size_t at = 0;
    while (at < burst.size()) {
      ssize_t n = send(caller, burst.data() + at, burst.size() - at, 0);
      if (n <= 0) break;
      at += static_cast<std::size_t>(n);
    }
    written = at == burst.size();
  });
  // Busy: nothing is served until more than the wire takes in at once waits in the socket.
  auto end = Clock::now() + kDeadline;
  for (int waiting = 0; waiting < 100000 && Clock::now() < end;) {
    ioctl(doorFd_, FIONREAD, &waiting);
    std::this_thread::yield();
  }
  std::string got;
  got.reserve(burst.size());
  RunUntil([&] {
    while (InputReady()) got += static_cast<char>(ReadByte());
    return got.size() >= burst.size();
  });
  writer.join();
  EXPECT_TRUE(written.load());
  EXPECT_EQ(got.size(), burst.size());
  EXPECT_TRUE(got == burst);
  EXPECT_EQ(RingOverrunsNow(), 0);
}

// The door's clock stands still but for its sleeps: a key sequence the line brings in pieces
// reaches the door as one Esc, and a lone Esc only once its wait is over, with nothing typed.
TEST_F(LineTransport, AKeyInPiecesIsOneEscAndALoneEscWaitsItsTurn) {
  hw::testing::UseManualClock({2026, 12, 23, 10, 0, 0});
  const auto sleepFor = [](double seconds) {
    for (double slept = 0; slept < seconds; slept += 0.01) hw::MachineSleep(0.01);
  };
  int caller = CallerSocket();
  CallerWrites(caller, "a\x1b");
  sleepFor(0.02);
  EXPECT_EQ(ReadAll(), "a") << "the Esc waits for what may follow";
  CallerWrites(caller, "[A");
  sleepFor(0.2);
  EXPECT_EQ(ReadAll(), "\x1b") << "Up, in two pieces";
  CallerWrites(caller, "\x1b");
  sleepFor(0.2);
  EXPECT_EQ(ReadAll(), "\x1b") << "a lone Esc";
  CallerWrites(caller, "b");
  sleepFor(0.02);
  EXPECT_EQ(ReadAll(), "b");
}

TEST_F(LineTransport, TelnetIsSpokenOnAnInheritedSocket) {
  unsetenv("TRIWAVES_TELNET");
  int caller = CallerSocket();
  const std::string greeting("\xFF\xFB\x01\xFF\xFB\x03\xFF\xFB\x00\xFF\xFD\x03\xFF\xFD\x00", 15);
  EXPECT_EQ(CallerReads(caller, greeting.size()), greeting);
  CallerWrites(caller, std::string("\xFF\xFD\x01"
                                   "a\r\n\xFF\xFF"
                                   "\xFF\xFB\x18",
                                   11));
  EXPECT_TRUE(RunUntil([] { return RingCountNow() == 3; }));
  EXPECT_EQ(ReadAll(), "a\r\xFF");
  EXPECT_EQ(CallerReads(caller, 3), "\xFF\xFE\x18") << "terminal type refused";
  CallerWrites(caller, std::string("\xFF\xFD\x00", 3));  // binary agreed: no CR padding
  ASSERT_TRUE(DoorReadEverything());
  SendString("\xFF\n\r");
  EXPECT_EQ(CallerReads(caller, 4), "\xFF\xFF\n\r");
}

TEST_F(LineTransport, TcpConnectsToTheBbsSocket) {
  int server = socket(AF_INET, SOCK_STREAM, 0);
  fds_.push_back(server);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(server, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(listen(server, 1), 0);
  socklen_t length = sizeof address;
  getsockname(server, reinterpret_cast<sockaddr*>(&address), &length);
  setenv("TRIWAVES_LINE", ("tcp:127.0.0.1:" + std::to_string(ntohs(address.sin_port))).c_str(), 1);
  ASSERT_EQ(hw::ConnectLine(1, "fd:0"), 0) << "TRIWAVES_LINE wins over the hint";
  int caller = accept(server, nullptr, nullptr);
  fds_.push_back(caller);
  OpenPort(1, 0, 8, 0, 0, 3);
  SendString("hi");
  EXPECT_EQ(CallerReads(caller, 2), "hi");
  CallerWrites(caller, "k");
  EXPECT_TRUE(RunUntil([] { return RingCountNow() == 1; }));
  close(caller);
  fds_.pop_back();
  ReadAll();
  EXPECT_TRUE(RunUntil([] { return CarrierLost() == 1; }));
}

TEST_F(LineTransport, ListenTakesOneCaller) {
  // A free port: bind to 0, read it back, let it go.
  int probe = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
  close(probe);
  int port = ntohs(address.sin_port);
  int caller = socket(AF_INET, SOCK_STREAM, 0);
  fds_.push_back(caller);
  std::thread dialler([&] {
    for (int attempt = 0; attempt < 1000; ++attempt) {
      if (connect(caller, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  });
  int result = hw::ConnectLine(1, "listen:127.0.0.1:" + std::to_string(port));
  dialler.join();
  ASSERT_EQ(result, 0);
  OpenPort(1, 0, 8, 0, 0, 3);
  SendString("welcome");
  EXPECT_EQ(CallerReads(caller, 7), "welcome");
}

// How long listen: waits on the door's clock before it greets a caller, and what a caller's
// first bytes get: a raw client that waits for the door to speak first is greeted after a
// silent second, not left waiting; a telnet client that speaks first is greeted at once, and its
// opening is answered, not lost to the wait.
TEST_F(LineTransport, ListenGreetsASilentCallerSoonAndAnswersOneThatSpeaksFirst) {
  const struct {
    const char* name;
    std::string opening;
    double most;  // door seconds from the connection to the greeting
    std::string answer;
  } cases[] = {
      {"a raw client waiting in silence", "", 1.5, ""},
      {"a client opening with WILL ECHO", "\xFF\xFB\x01", 0, "\xFF\xFE\x01"},  // DONT ECHO
  };
  unsetenv("TRIWAVES_TELNET");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    hw::ResetLineHardware();
    hw::testing::UseManualClock({2026, 12, 23, 10, 0, 0});
    int probe = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
    close(probe);
    const int caller = socket(AF_INET, SOCK_STREAM, 0);
    fds_.push_back(caller);
    // The caller dials while the door waits for one, and wakes it as the connection would.
    double connectedAt = -1;
    door_test::WhenDoorWaits({[&] {
      ASSERT_EQ(connect(caller, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
      if (!c.opening.empty()) CallerWrites(caller, c.opening);
      connectedAt = hw::MonotonicSeconds();
      hw::WakeNoLaterThan(connectedAt);
    }});
    ASSERT_EQ(hw::ConnectLine(1, "listen:127.0.0.1:" + std::to_string(ntohs(address.sin_port))), 0);
    door_test::PendingSteps().clear();
    ASSERT_GE(connectedAt, 0);
    EXPECT_LE(hw::MonotonicSeconds() - connectedAt, c.most);
    OpenPort(1, 0, 8, 0, 0, 3);
    SendString("welcome");
    std::string got;
    EXPECT_TRUE(RunUntil([&] {
      got += CallerReads(caller, 1);
      return got.find("welcome") != std::string::npos;
    })) << got;
    EXPECT_NE(got.find(c.answer), std::string::npos) << "the opening unanswered";
    ClosePort();
  }
}

TEST_F(LineTransport, PtyAsASerialDeviceTakesTheRateFromTheUart) {
  int master = -1, slave = -1;
  char name[256];
  ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
  fds_.push_back(master);
  fds_.push_back(slave);
  hw::CableCtsFlow(2, true);
  ASSERT_EQ(hw::ConnectLine(2, name), 0);
  termios t{};
  ASSERT_EQ(tcgetattr(slave, &t), 0);
  EXPECT_NE(t.c_cflag & CRTSCTS, 0u) << "hardware flow: the kernel checks CTS before every byte";
  OpenPort(2, 0, 7, 2, 9600, 3);
  ASSERT_EQ(tcgetattr(slave, &t), 0);
  EXPECT_EQ(cfgetospeed(&t), static_cast<speed_t>(B9600));  // a pty keeps CS8 and no parity
  EXPECT_EQ(t.c_lflag & (ECHO | ICANON), 0u);
  SendString("ok");
  EXPECT_EQ(CallerReads(master, 2), "ok");
  ClosePort();
  ASSERT_EQ(tcgetattr(slave, &t), 0);
  EXPECT_NE(cfgetospeed(&t), static_cast<speed_t>(B9600)) << "the device's own settings are back";
  EXPECT_NE(t.c_cflag & CRTSCTS, 0u) << "the door's closing words still wait for CTS";
  hw::ResetLineHardware();  // every line let go
  ASSERT_EQ(tcgetattr(slave, &t), 0);
  EXPECT_EQ(t.c_cflag & CRTSCTS, 0u) << "the line let go as the BBS had it";
}

// The caller's pty on stdin: raw while the door runs, as it was once the line is released.
TEST_F(LineTransport, TtyOnStdinIsRawUntilTheLineIsReleased) {
  int master = -1, slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  fds_.push_back(master);
  fds_.push_back(slave);
  int savedStdin = dup(STDIN_FILENO);
  ASSERT_GE(dup2(slave, STDIN_FILENO), 0);
  termios before{};
  tcgetattr(slave, &before);
  ASSERT_EQ(hw::ConnectLine(1, ""), 0);  // no hint, no TRIWAVES_LINE: stdio
  termios raw{};
  tcgetattr(slave, &raw);
  EXPECT_EQ(raw.c_lflag & (ECHO | ICANON | ISIG), 0u);
  EXPECT_EQ(raw.c_iflag & ICRNL, 0u);
  EXPECT_NE(fcntl(STDIN_FILENO, F_GETFL) & O_NONBLOCK, 0);
  hw::ReleaseLines();
  termios after{};
  tcgetattr(slave, &after);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(fcntl(STDIN_FILENO, F_GETFL) & O_NONBLOCK, 0);
  dup2(savedStdin, STDIN_FILENO);
  close(savedStdin);
}

// A setting that can never open is found before the door starts: a port the resolver would take
// modulo 65536 (the door would listen on another than it says), or no HOST:PORT at all.
TEST_F(LineTransport, ASettingThatCanNeverOpenIsNamed) {
  const struct {
    const char* setting;
    std::string problem;
  } cases[] = {
      {"listen:127.0.0.1:2323", ""},
      {"tcp:[::1]:65535", ""},
      {"tcp:bbs:telnet", ""},
      {"fd:5", ""},
      {"listen:127.0.0.1:99999", "listen:127.0.0.1:99999: port 99999 is outside 1-65535"},
      {"listen::0", "listen::0: port 0 is outside 1-65535"},
      {"tcp:h:0065536", "tcp:h:0065536: port 0065536 is outside 1-65535"},
      {"tcp:nohostport", "tcp:nohostport: not HOST:PORT"},
      {"/dev/ttyS0", ""},
      {"./pty", ""},
      {"stdio", ""},
  };
  const std::string forms =
      ": not a line: stdio, fd:N, tcp:HOST:PORT, listen:HOST:PORT or a device "
      "path such as /dev/ttyS0";
  for (const char* mistyped : {"stdin", "TCP:bbs:23", "Listen:127.0.0.1:2323", "ttyS0", "STDIO"})
    EXPECT_EQ(hw::LineSettingProblem(mistyped), mistyped + forms) << mistyped;
  for (const auto& c : cases) EXPECT_EQ(hw::LineSettingProblem(c.setting), c.problem) << c.setting;
}

TEST_F(LineTransport, AnUnopenableLineIsADeviceIoError) {
  const char* badSettings[] = {"fd:987", "fd:x", "tcp:127.0.0.1:1", "tcp:nohostport",
                               "/nonexistent/ttyS9"};
  for (const char* setting : badSettings) {
    SCOPED_TRACE(setting);
    hw::ResetLineHardware();
    EXPECT_EQ(hw::ConnectLine(1, setting), 57);
  }
  EXPECT_EQ(hw::ConnectLine(5, "fd:1"), 57);
}

}  // namespace
