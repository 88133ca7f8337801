// The floor for the door's cost per byte sent: a plain program writing the same bytes to the same
// kind of descriptor. Usage: raw_writer FILE FD [CHUNK]. Prints the CPU nanoseconds its write loop
// used (the reading of FILE and the process start are not counted).
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace {

long long CpuNanoseconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: raw_writer FILE FD [CHUNK]\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const int fd = std::atoi(argv[2]);
  const std::size_t chunk = argc > 3 ? std::strtoul(argv[3], nullptr, 10) : 4096;

  const long long start = CpuNanoseconds();
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    const std::size_t n = bytes.size() - sent < chunk ? bytes.size() - sent : chunk;
    const ssize_t w = write(fd, bytes.data() + sent, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      std::perror("write");
      return 1;
    }
    sent += static_cast<std::size_t>(w);
  }
  const long long used = CpuNanoseconds() - start;
  std::printf("%zu %lld\n", sent, used);
  return 0;
}
