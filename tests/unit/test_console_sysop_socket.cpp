// The headless door's socket in one process, the sysop's `--list` run in another as a sysop
// would: the socket's folder and modes, the door on the list while it serves, its socket gone
// at the end, a killed door's removed, and a `--list` in the moment between the door's bind and
// its listen (made to happen there by catching listen(2)) taking nothing from the door.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "driver/sysop_socket.h"
#include "driver/hardware/sysop_socket_lifetime.h"
#include "driver/hardware/mainboard/poll_loop.h"
#include "driver/hardware/testing/testing.h"
#include "tests/unit/scratch_directory.h"

namespace {

// Runs once at every listen(2) of this process while set: the door's socket is bound by then,
// and not yet listening.
std::function<void()> gBeforeListen;

}  // namespace

extern "C" int listen(int fd, int backlog) noexcept {
  using Listen = int (*)(int, int);
  static const auto real = reinterpret_cast<Listen>(dlsym(RTLD_NEXT, "listen"));
  if (gBeforeListen) std::exchange(gBeforeListen, nullptr)();
  return real(fd, backlog);
}

namespace {

DoorFacts Facts() { return {"John Smith", 42, ""}; }

class ConsoleSocket : public ::testing::Test {
 protected:
  void SetUp() override {
    hw::testing::ResetMachine();
    hw::testing::DetachConsole();  // headless: the door offers its socket
    setenv("XDG_RUNTIME_DIR", scratch_.Path().c_str(), 1);
    setenv("TRIWAVES_TMPDIR", scratch_.Path().c_str(), 1);  // a register of this test's own
    folder_ = scratch_.Path().string() + "/triwaves";
  }
  void TearDown() override {
    gBeforeListen = nullptr;
    hw::CloseSysopSocket();
    hw::testing::ResetMachine();
    unsetenv("XDG_RUNTIME_DIR");
    unsetenv("TRIWAVES_TMPDIR");
  }

  // The sysop's `triwaves --list` in a process of its own; the door goes on serving meanwhile
  // unless `serve` is false (the door is inside a routine and cannot).
  static std::string SysopList(bool serve = true) {
    int out[2];
    if (pipe(out) != 0) return "no pipe";
    const pid_t tool = fork();
    if (tool == 0) {
      dup2(out[1], STDOUT_FILENO);
      dup2(out[1], STDERR_FILENO);
      const int status = ListRunningDoors();
      std::fflush(nullptr);
      _exit(status);  // not exit(): the door's own handlers at exit would remove its socket
    }
    close(out[1]);
    int status = 0;
    while (waitpid(tool, &status, serve ? WNOHANG : 0) == 0) hw::MachineSleep(0.01);
    std::string text;
    char buffer[512];
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;)
      text.append(buffer, static_cast<std::size_t>(n));
    close(out[0]);
    return text;
  }
  std::string SocketPath(const std::string& node, pid_t pid) const {
    return folder_ + "/node" + node + "." + std::to_string(pid) + ".sock";
  }
  static mode_t ModeOf(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0 ? st.st_mode : 0;
  }

  ScratchDirectory scratch_;
  std::string folder_;
};

TEST_F(ConsoleSocket, AHeadlessDoorIsOnTheListUnderItsNodeUntilItEnds) {
  ASSERT_EQ(OfferSysopSocket("3", Facts), "");
  const std::string path = SocketPath("3", getpid());
  EXPECT_EQ(ModeOf(folder_), S_IFDIR | 0700);
  EXPECT_EQ(ModeOf(path), S_IFSOCK | 0600);
  EXPECT_EQ(FilesIn(folder_),
            std::vector<std::string>{"node3." + std::to_string(getpid()) + ".sock"});
  const std::string list = SysopList();
  EXPECT_NE(list.find("3     " + std::to_string(getpid())), std::string::npos) << list;
  EXPECT_NE(list.find("42m"), std::string::npos) << list;
  EXPECT_NE(list.find("headless  John Smith"), std::string::npos) << list;
  hw::CloseSysopSocket();
  EXPECT_EQ(ModeOf(path), 0u) << "the socket outlived its door";
  EXPECT_NE(SysopList().find("No door is running."), std::string::npos);
}

// A socket nobody listens on, left by a door that was killed, is removed by the next door.
TEST_F(ConsoleSocket, AKilledDoorsSocketIsRemovedByTheNextDoor) {
  ASSERT_EQ(mkdir(folder_.c_str(), 0700), 0);
  const pid_t killed = fork();
  if (killed == 0) _exit(0);
  waitpid(killed, nullptr, 0);
  const std::string stale = SocketPath("1", killed);
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", stale.c_str());
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  close(fd);
  ASSERT_EQ(OfferSysopSocket("2", Facts), "");
  EXPECT_EQ(ModeOf(stale), 0u);
  EXPECT_EQ(ModeOf(SocketPath("2", getpid())), S_IFSOCK | 0600);
}

// A `--list` while the door is between bind(2) and listen(2): the bound socket refuses
// connections then, as a killed door's does; the list must not take it for one and remove it.
TEST_F(ConsoleSocket, AListDuringTheDoorsStartLeavesItsSocket) {
  std::string listedMeanwhile = "never run";
  gBeforeListen = [&] { listedMeanwhile = SysopList(false); };
  ASSERT_EQ(OfferSysopSocket("4", Facts), "");
  EXPECT_NE(listedMeanwhile.find("No door is running."), std::string::npos) << listedMeanwhile;
  EXPECT_EQ(ModeOf(SocketPath("4", getpid())), S_IFSOCK | 0600) << "a live door's socket removed";
  const std::string list = SysopList();
  EXPECT_NE(list.find("John Smith"), std::string::npos) << list;
}

}  // namespace
