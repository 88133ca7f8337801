// The log every node shares, with other processes as the other nodes: a node waits while
// another holds the log in the middle of a record, nodes appending at the same moment leave
// whole lines, and a record cut short by a node's own limit is taken back without touching
// what the others wrote.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/types.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/log_append.h"
#include "common/text_file.h"
#include "tests/unit/file_size_limit.h"
#include "tests/unit/scratch_directory.h"

namespace {

constexpr char kLog[] = "TRIWAVES.ERR";

int Append(const std::string& record, LockWait wait = LockWait::UpToASecond) {
  int err = 0;
  bool busy = false;
  return AppendRecordAt(AT_FDCWD, kLog, record.data(), record.size(), err, wait, busy);
}

// A node in a process of its own, appending `records`; its exit status is the last code.
pid_t Node(const std::vector<std::string>& records, rlim_t sizeLimit = 0) {
  const pid_t pid = fork();
  if (pid != 0) return pid;
  int code = 0;
  {
    std::unique_ptr<FileSizeLimit> limit;
    if (sizeLimit) limit = std::make_unique<FileSizeLimit>(sizeLimit);
    for (const std::string& record : records) code = Append(record);
  }
  _exit(code);
}

int EndOf(pid_t pid) {
  int status = -1;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The kernel's list of locks shows a process that waits for one with "->".
bool WaitsForALock(pid_t pid) {
  std::ifstream locks("/proc/locks");
  for (std::string line; std::getline(locks, line);) {
    if (line.find(" -> ") == std::string::npos) continue;
    std::istringstream fields(line);
    std::string word;
    for (int i = 0; i < 6 && fields >> word; ++i) {}
    if (word == std::to_string(pid)) return true;
  }
  return false;
}

class SharedLog : public ::testing::Test {
 protected:
  ScratchDirectory scratch_;
};

TEST_F(SharedLog, ANodeWaitsWhileAnotherHoldsTheLogMidRecord) {
  const int held = open(kLog, O_RDWR | O_CREAT | O_APPEND, 0644);
  ASSERT_GE(held, 0);
  ASSERT_EQ(flock(held, LOCK_EX), 0);
  ASSERT_EQ(write(held, "Node 9 record, half", 19), 19);
  const pid_t waiting = Node({"Node 1 record\r\n"});
  while (!WaitsForALock(waiting)) {
    int status = 0;
    ASSERT_EQ(waitpid(waiting, &status, WNOHANG), 0) << "the node did not wait for the lock";
    usleep(1000);  // the node is on its way to the lock; only the kernel can tell when it is there
  }
  EXPECT_EQ(ReadFile(kLog), "Node 9 record, half");
  ASSERT_EQ(write(held, " written\r\n", 10), 10);
  ASSERT_EQ(flock(held, LOCK_UN), 0);
  EXPECT_EQ(EndOf(waiting), kErrNone);
  EXPECT_EQ(ReadFile(kLog), "Node 9 record, half written\r\nNode 1 record\r\n");
  close(held);
}

TEST_F(SharedLog, NodesAppendingAtOnceLeaveEveryRecordWholeOnALine) {
  constexpr int kNodes = 8, kRecords = 200;
  std::vector<pid_t> nodes;
  for (int n = 0; n < kNodes; ++n) {
    std::vector<std::string> records;
    for (int r = 0; r < kRecords; ++r)
      records.push_back("Node " + std::to_string(n) + " record " + std::to_string(r) + " " +
                        std::string(static_cast<std::size_t>(r % 97), 'x') + "\r\n");
    nodes.push_back(Node(records));
  }
  for (pid_t node : nodes) EXPECT_EQ(EndOf(node), kErrNone);
  std::istringstream log(ReadFile(kLog));
  std::vector<int> next(kNodes, 0);
  int lines = 0;
  for (std::string line; std::getline(log, line); ++lines) {
    int n = -1, r = -1;
    ASSERT_EQ(std::sscanf(line.c_str(), "Node %d record %d", &n, &r), 2) << line;
    ASSERT_TRUE(n >= 0 && n < kNodes) << line;
    EXPECT_EQ(r, next[static_cast<std::size_t>(n)]++) << "a node's records out of order or lost";
    EXPECT_EQ(line, "Node " + std::to_string(n) + " record " + std::to_string(r) + " " +
                        std::string(static_cast<std::size_t>(r % 97), 'x') + "\r");
  }
  EXPECT_EQ(lines, kNodes * kRecords);
}

// A node under a file-size limit (a quota) fails its record, which is taken back whole; the
// records of the others, before and after, stay as they were written.
TEST_F(SharedLog, ARecordCutShortIsTakenBackAndNoOtherRecordWithIt) {
  const std::string before = "Earlier record\r\n";
  ASSERT_EQ(Append(before), kErrNone);
  const std::string record = "Limited node, a record longer than its room\r\n";
  EXPECT_EQ(EndOf(Node({record}, before.size() + 10)), kErrDiskFull);
  EXPECT_EQ(ReadFile(kLog), before);
  ASSERT_EQ(Append("Free node\r\n"), kErrNone);
  EXPECT_EQ(ReadFile(kLog), before + "Free node\r\n");
}

// A lock nobody lets go (any user who can open the log can hold it): the main line waits a
// second and then appends without it, a crash handler does not wait; both say the lock was busy.
TEST_F(SharedLog, ALockHeldPastTheWaitIsPassedOver) {
  const int held = open(kLog, O_RDWR | O_CREAT | O_APPEND, 0644);
  ASSERT_GE(held, 0);
  ASSERT_EQ(write(held, "Held record\r\n", 13), 13);
  ASSERT_EQ(flock(held, LOCK_EX), 0);
  const pid_t holder = fork();  // the lock goes with the descriptor: another process holds it
  if (holder == 0) {
    pause();
    _exit(0);
  }
  close(held);
  for (LockWait wait : {LockWait::UpToASecond, LockWait::NotAtAll}) {
    const std::string record = wait == LockWait::NotAtAll ? "Crash\r\n" : "Hang-up\r\n";
    int err = 0;
    bool busy = false;
    EXPECT_EQ(AppendRecordAt(AT_FDCWD, kLog, record.data(), record.size(), err, wait, busy),
              kErrNone);
    EXPECT_TRUE(busy);
  }
  EXPECT_EQ(ReadFile(kLog), "Held record\r\nHang-up\r\nCrash\r\n");
  kill(holder, SIGKILL);
  waitpid(holder, nullptr, 0);
}

}  // namespace
