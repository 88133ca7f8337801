// The machine's one wait: poll sources, hooks, deadlines and the manual clock's sleeps.
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include "driver/hardware/pc_clock.h"
#include "driver/hardware/mainboard/poll_loop.h"
#include "driver/hardware/testing/testing.h"

namespace {

struct Pipe {
  int fd[2] = {-1, -1};
  Pipe() { EXPECT_EQ(pipe(fd), 0); }
  ~Pipe() { close(fd[0]), close(fd[1]); }
  void Send() { EXPECT_EQ(write(fd[1], "x", 1), 1); }
};

struct Counts {
  int callbacks = 0, afterEvents = 0, beforeSleep = 0;
  int readFd = -1;
};
Counts gCounts;

void Readable(void* context, short revents) {
  auto* c = static_cast<Counts*>(context);
  ++c->callbacks;
  char b;
  if (revents & POLLIN) { EXPECT_EQ(read(c->readFd, &b, 1), 1); }
}
void AfterEvents(void* context) { ++static_cast<Counts*>(context)->afterEvents; }
void BeforeSleep(void* context) { ++static_cast<Counts*>(context)->beforeSleep; }

class PollLoop : public ::testing::Test {
 protected:
  void SetUp() override {
    hw::testing::ResetMachine();
    gCounts = Counts{};
    hw::SetAfterEventsHook(AfterEvents, &gCounts);
    hw::AddBeforeSleepHook(BeforeSleep, &gCounts);
  }
  void TearDown() override {
    hw::SetAfterEventsHook(nullptr, nullptr);
    hw::testing::ResetMachine();
  }
};

TEST_F(PollLoop, ReadySourceWakesTheSleepAndRunsItsCallback) {
  Pipe p;
  gCounts.readFd = p.fd[0];
  hw::AddPollSource(p.fd[0], POLLIN, Readable, &gCounts);
  p.Send();
  hw::MachineSleep(30);  // returns as soon as the byte is seen
  EXPECT_EQ(gCounts.callbacks, 1);
  EXPECT_EQ(gCounts.afterEvents, 1);
  EXPECT_EQ(gCounts.beforeSleep, 1);
  hw::PollDevicesNow();  // nothing ready: no callback, no after-events
  EXPECT_EQ(gCounts.callbacks, 1);
  EXPECT_EQ(gCounts.afterEvents, 1);
}

TEST_F(PollLoop, RemovedSourceIsNotPolledAndStaleIdsRemoveNothing) {
  Pipe a, b;
  gCounts.readFd = a.fd[0];
  int first = hw::AddPollSource(a.fd[0], POLLIN, Readable, &gCounts);
  hw::RemovePollSource(first);
  hw::testing::ResetMachine();
  int second = hw::AddPollSource(a.fd[0], POLLIN, Readable, &gCounts);
  EXPECT_NE(first, second);
  hw::RemovePollSource(first);  // a stale id from before the reset
  a.Send();
  hw::PollDevicesNow();
  EXPECT_EQ(gCounts.callbacks, 1);
}

TEST_F(PollLoop, ManualClockSleepsAdvanceTimeUpToTheEarliestDeadline) {
  hw::testing::UseManualClock({2026, 12, 23, 9, 0, 0});
  const double start = hw::MonotonicSeconds();
  hw::MachineSleep(0.2);
  EXPECT_NEAR(hw::MonotonicSeconds() - start, 0.2, 1e-9);
  hw::WakeNoLaterThan(start + 0.25);
  hw::WakeNoLaterThan(start + 0.9);  // the earlier deadline stands
  hw::MachineSleep(10);
  EXPECT_NEAR(hw::MonotonicSeconds() - start, 0.25, 1e-9);
  hw::MachineSleep(0.5);  // a deadline counts for one sleep only
  EXPECT_NEAR(hw::MonotonicSeconds() - start, 0.75, 1e-9);
}

TEST_F(PollLoop, ActivityIsTakenOnce) {
  EXPECT_FALSE(hw::TakeActivity());
  hw::NoteActivity();
  EXPECT_TRUE(hw::TakeActivity());
  EXPECT_FALSE(hw::TakeActivity());
}

}  // namespace
