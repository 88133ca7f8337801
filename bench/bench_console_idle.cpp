// What a door at a prompt costs on the sysop's console: CPU and wake-ups while it waits, and the
// time from a key to its echo. Runs the real `triwaves LOCAL` in a pty in a scratch directory,
// logs on, waits for the title's press-Enter prompt, then measures. A benchmark: it prints
// figures beside their targets and never fails a build.
//
//   bench_console_idle [path of triwaves]   (default: the triwaves beside this program's folder)
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr double kMeasureSeconds = 10;
constexpr int kKeystrokes = 200;

double Now() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

[[noreturn]] void Fail(const std::string& why) {
  std::fprintf(stderr, "bench_console_idle: %s\n", why.c_str());
  std::exit(1);
}

// Enough of a terminal to find text on the door's screen: cursor moves and printable
// characters; every other sequence is skipped.
struct ScreenModel {
  std::vector<std::string> rows = std::vector<std::string>(25, std::string(80, ' '));
  int row = 0, column = 0;
  std::string pending;  // an unfinished escape sequence or character from the last read

  void Feed(const std::string& bytes) {
    std::string s = pending + bytes;
    pending.clear();
    std::size_t i = 0;
    while (i < s.size()) {
      unsigned char b = static_cast<unsigned char>(s[i]);
      if (b == 0x1B) {
        std::size_t j = i + 2;
        while (j < s.size() && !(s[j] >= 0x40 && s[j] <= 0x7E)) ++j;
        if (j >= s.size()) {
          pending = s.substr(i);
          return;
        }
        if (s[j] == 'H') {
          int r = 1, c = 1;
          std::sscanf(s.c_str() + i + 2, "%d;%d", &r, &c);
          row = std::clamp(r - 1, 0, 24);
          column = std::clamp(c - 1, 0, 79);
        }
        i = j + 1;
        continue;
      }
      std::size_t length = b < 0x80 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
      if (i + length > s.size()) {
        pending = s.substr(i);
        return;
      }
      rows[row][column] = length == 1 && b >= 0x20 ? static_cast<char>(b) : '?';
      if (column < 79) ++column;
      i += length;
    }
  }
  bool Shows(const std::string& text) const {
    for (const auto& r : rows)
      if (r.find(text) != std::string::npos) return true;
    return false;
  }
};

struct Door {
  pid_t pid = -1;
  int pty = -1;
  ScreenModel screen;

  // Reads what the door sends for up to `seconds`; returns the bytes.
  std::string Read(double seconds) {
    std::string got;
    pollfd p{pty, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(seconds * 1000)) > 0) {
      char buffer[65536];
      ssize_t n = read(pty, buffer, sizeof buffer);
      if (n > 0) got.assign(buffer, static_cast<std::size_t>(n));
    }
    screen.Feed(got);
    return got;
  }
  // Waits until one of the texts shows; returns which.
  std::string WaitForEither(const std::string& a, const std::string& b, double seconds) {
    const double deadline = Now() + seconds;
    for (;;) {
      if (screen.Shows(a)) return a;
      if (screen.Shows(b)) return b;
      if (Now() > deadline)
        Fail("\"" + b + "\" never appeared on the console within " + std::to_string(int(seconds)) +
             " s");
      if (waitpid(pid, nullptr, WNOHANG) == pid)
        Fail("the door exited before \"" + b + "\" appeared");
      Read(0.1);
    }
  }
  void Type(const std::string& keys) {
    if (write(pty, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size()))
      Fail("cannot type on the console");
  }
  void DrainUntilQuiet(double quiet) {
    while (!Read(quiet).empty()) {}
  }
};

std::string Slurp(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// CPU seconds used: schedstat's nanoseconds when the kernel has them, else utime + stime.
double CpuSeconds(pid_t pid) {
  std::string sched = Slurp("/proc/" + std::to_string(pid) + "/schedstat");
  if (!sched.empty()) return std::strtod(sched.c_str(), nullptr) * 1e-9;
  std::string stat = Slurp("/proc/" + std::to_string(pid) + "/stat");
  std::istringstream fields(stat.substr(stat.rfind(')') + 2));
  std::string field;
  double utime = 0, stime = 0;
  for (int i = 3; fields >> field; ++i) {
    if (i == 14) utime = std::strtod(field.c_str(), nullptr);
    if (i == 15) {
      stime = std::strtod(field.c_str(), nullptr);
      break;
    }
  }
  return (utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

long VoluntarySwitches(pid_t pid) {
  std::istringstream status(Slurp("/proc/" + std::to_string(pid) + "/status"));
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("voluntary_ctxt_switches:", 0) == 0)
      return std::strtol(line.c_str() + 24, nullptr, 10);
  }
  return 0;
}

std::string DefaultBinary() {
  char self[4096];
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return "triwaves";
  std::string path(self, static_cast<std::size_t>(n));
  path = path.substr(0, path.rfind('/'));  // .../build/bench
  return path.substr(0, path.rfind('/')) + "/triwaves";
}

Door Start(const std::string& binary, const std::string& directory) {
  Door door;
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  door.pid = forkpty(&door.pty, nullptr, nullptr, &size);
  if (door.pid < 0) Fail("forkpty failed");
  if (door.pid == 0) {
    if (chdir(directory.c_str()) != 0) _exit(127);
    setenv("TERM", "xterm", 1);
    unsetenv("TRIWAVES_CONSOLE");
    unsetenv("TRIWAVES_LINE");
    unsetenv("TRIWAVES_CLOCK");
    execl(binary.c_str(), "triwaves", "LOCAL", static_cast<char*>(nullptr));
    _exit(127);
  }
  return door;
}

void Row(const char* figure, const std::string& value, const char* target, bool met) {
  std::printf("%-34s %14s   %-22s %s\n", figure, value.c_str(), target, met ? "met" : "MISSED");
}

std::string Fixed(double v, const char* unit, int decimals = 3) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f %s", decimals, v, unit);
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string binary = argc > 1 ? argv[1] : DefaultBinary();
  if (access(binary.c_str(), X_OK) != 0) Fail("no door binary at " + binary);
  char scratch[] = "/tmp/triwaves-bench-XXXXXX";
  if (mkdtemp(scratch) == nullptr) Fail("cannot make a scratch directory");

  Door door = Start(binary, scratch);
  const std::string prompt = "Press [Enter] to continue...";
  if (door.WaitForEither("Enter your name", prompt, 10) != prompt) {
    door.Type("Bench Mark\r");  // the local logon
    door.WaitForEither(prompt, prompt, 10);
  }
  door.DrainUntilQuiet(0.3);

  // Idle at the prompt.
  const double cpu0 = CpuSeconds(door.pid);
  const long switches0 = VoluntarySwitches(door.pid);
  const double t0 = Now();
  while (Now() - t0 < kMeasureSeconds) door.Read(kMeasureSeconds - (Now() - t0));
  const double elapsed = Now() - t0;
  const double cpuPercent = (CpuSeconds(door.pid) - cpu0) / elapsed * 100;
  const double wakeups = static_cast<double>(VoluntarySwitches(door.pid) - switches0) / elapsed;

  // Key to echo: the time until the first bytes of the echo come back.
  std::vector<double> latency;
  for (int i = 0; i < kKeystrokes; ++i) {
    const std::string key(1, static_cast<char>('a' + i % 26));
    const double sent = Now();
    door.Type(key);
    std::string got = door.Read(2);
    if (got.empty()) Fail("no echo within 2 s of a key");
    latency.push_back((Now() - sent) * 1000);
    door.DrainUntilQuiet(0.005);
  }
  std::sort(latency.begin(), latency.end());
  const double median = latency[latency.size() / 2];
  const double p99 = latency[latency.size() * 99 / 100];

  door.Type("\x1b[21~");  // F10 ends the door
  const double deadline = Now() + 10;
  int status = 0;
  while (waitpid(door.pid, &status, WNOHANG) != door.pid) {
    if (Now() > deadline) {
      kill(door.pid, SIGKILL);
      waitpid(door.pid, &status, 0);
      break;
    }
    door.Read(0.05);
  }

  std::printf("triwaves LOCAL at a prompt (%.0f s idle, %d keystrokes)\n", elapsed, kKeystrokes);
  std::printf("%-34s %14s   %-22s\n", "figure", "measured", "target");
  Row("CPU while waiting", Fixed(cpuPercent, "% core"), "<= 0.1 % of one core", cpuPercent <= 0.1);
  Row("wake-ups while waiting", Fixed(wakeups, "/s", 1), "<= 20 /s", wakeups <= 20);
  Row("key-to-echo latency, median", Fixed(median, "ms"), "< 0.5 ms", median < 0.5);
  Row("key-to-echo latency, p99", Fixed(p99, "ms"), "< 2 ms", p99 < 2);
  std::string cleanup = std::string("rm -rf ") + scratch;
  if (std::system(cleanup.c_str()) != 0) std::fprintf(stderr, "could not remove %s\n", scratch);
  return 0;
}
