// The door's CPU per byte sent: a large SendString to a caller on a loopback TCP socket (through
// the fd: transport, raw and telnet), beside a plain program writing the same bytes with write(2)
// to the same kind of socket. A forked reader drains the caller's end. Prints figures; asserts
// nothing. Usage: bench_line [megabytes]
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "driver/hardware/line/line_cabling.h"
#include "driver/hardware/line/line_hardware.h"
#include "driver/hardware/caller_line.h"
#include "driver/hardware/mainboard/poll_loop.h"
#include "driver/hardware/testing/testing.h"
#include "driver/serial_port.h"

namespace {

struct Pair {
  int door, caller;
};

Pair LoopbackPair() {
  int server = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(server, reinterpret_cast<sockaddr*>(&address), sizeof address);
  listen(server, 1);
  socklen_t length = sizeof address;
  getsockname(server, reinterpret_cast<sockaddr*>(&address), &length);
  int caller = socket(AF_INET, SOCK_STREAM, 0);
  connect(caller, reinterpret_cast<sockaddr*>(&address), sizeof address);
  int door = accept(server, nullptr, nullptr);
  close(server);
  int on = 1;
  setsockopt(door, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  return {door, caller};
}

// A child that reads the caller's end until the door closes it.
pid_t Drain(const Pair& pair) {
  int fd = pair.caller;
  pid_t child = fork();
  if (child == 0) {
    close(pair.door);
    static char buffer[1 << 16];
    while (read(fd, buffer, sizeof buffer) > 0) {}
    _exit(0);
  }
  close(fd);
  return child;
}

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Something like graph rows: printable text with colour sequences and LF CR line ends.
std::string GraphLikeText(std::size_t size) {
  std::string text;
  const std::string row =
      "\x1b[1;33m12-23-2026 Wed \x1b[0;32m|      P    E         I         |\n\r";
  while (text.size() < size) text += row;
  text.resize(size);
  return text;
}

void Report(const char* what, double cpu, double wall, std::size_t bytes) {
  std::fflush(stdout);
  std::printf("%-34s %8.2f ns/byte CPU  %8.1f MB/s  (%.3f s CPU, %.3f s wall)\n", what,
              cpu * 1e9 / static_cast<double>(bytes), static_cast<double>(bytes) / wall / 1e6, cpu,
              wall);
  std::fflush(stdout);
}

void DoorSends(const std::string& text, int rounds, bool telnet) {
  Pair pair = LoopbackPair();
  pid_t reader = Drain(pair);
  hw::testing::ResetMachine();
  ResetSerialPort();
  if (telnet) unsetenv("TRIWAVES_TELNET");
  else setenv("TRIWAVES_TELNET", "0", 1);
  unsetenv("TRIWAVES_LINE");
  if (hw::ConnectLine(1, "fd:" + std::to_string(pair.door)) != 0) {
    std::printf("cannot connect the line\n");
    return;
  }
  OpenPort(1, 0, 8, 0, 38400, 3);
  SetCarrierMode(1);
  auto start = std::chrono::steady_clock::now();
  double cpu = CpuSeconds();
  for (int i = 0; i < rounds; ++i) SendString(text);
  hw::ReleaseLines();  // the last buffer out
  cpu = CpuSeconds() - cpu;
  double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  ClosePort();
  hw::ResetLineHardware();
  close(pair.door);
  waitpid(reader, nullptr, 0);
  Report(telnet ? "door SendString, telnet" : "door SendString, raw", cpu, wall,
         text.size() * rounds);
}

void PlainWrites(const std::string& text, int rounds) {
  Pair pair = LoopbackPair();
  pid_t reader = Drain(pair);
  auto start = std::chrono::steady_clock::now();
  double cpu = CpuSeconds();
  for (int i = 0; i < rounds; ++i) {
    for (std::size_t at = 0; at < text.size();) {
      std::size_t chunk = std::min<std::size_t>(16384, text.size() - at);
      ssize_t n = write(pair.door, text.data() + at, chunk);
      if (n <= 0) break;
      at += static_cast<std::size_t>(n);
    }
  }
  cpu = CpuSeconds() - cpu;
  double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  close(pair.door);
  waitpid(reader, nullptr, 0);
  Report("plain write(2), 16 KiB chunks", cpu, wall, text.size() * rounds);
}

// The caller sends XOFF, and XON two seconds later: the door's CPU while SendString waits.
void XoffWait() {
  int pair[2];
  socketpair(AF_UNIX, SOCK_STREAM, 0, pair);
  hw::testing::ResetMachine();
  ResetSerialPort();
  setenv("TRIWAVES_TELNET", "0", 1);
  hw::ConnectLine(1, "fd:" + std::to_string(pair[0]));
  OpenPort(1, 0, 8, 0, 38400, 3);
  SetCarrierMode(1);
  if (write(pair[1], "\x13", 1) != 1) return;
  hw::MachineSleep(0.05);  // the XOFF comes in
  std::thread caller([&] {
    std::this_thread::sleep_for(std::chrono::seconds(2));
    if (write(pair[1], "\x11", 1) != 1) return;
  });
  auto start = std::chrono::steady_clock::now();
  double cpu = CpuSeconds();
  SendString("held");
  cpu = CpuSeconds() - cpu;
  double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  caller.join();
  std::printf("waiting %.2f s for XON took %.2f ms CPU (%.3f %% of a core)\n", wall, cpu * 1e3,
              cpu / wall * 100);
  ClosePort();
  hw::ResetLineHardware();
  close(pair[0]);
  close(pair[1]);
}

}  // namespace

int main(int argc, char** argv) {
  int megabytes = argc > 1 ? std::atoi(argv[1]) : 64;
  const std::string graph = GraphLikeText(50 * 1024);  // about a 365-day graph
  int rounds = megabytes * 1024 / 50;
  std::printf("%d x %zu bytes to a loopback TCP caller\n", rounds, graph.size());
  PlainWrites(graph, rounds);
  DoorSends(graph, rounds, false);
  DoorSends(graph, rounds, true);
  XoffWait();
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("peak resident memory: %ld KiB\n", usage.ru_maxrss);
  return 0;
}
