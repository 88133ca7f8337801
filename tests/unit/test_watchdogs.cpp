// The idle limit, the minutes-left field and notice, and the time limit, on the manual clock
// (an idle wait of t seconds moves it by t, so limits are reached without real waiting).
#include <cmath>
#include <string>
#include <vector>

#include "driver/door_clock.h"
#include "driver/local_console.h"
#include "driver/screen_writer.h"
#include "session/start_session.h"
#include "terminal/line_input.h"
#include "terminal/watchdogs.h"
#include "tests/unit/caller_fixture.h"

namespace {

const std::string kWarning =
    "\n\r\n\rYou have 1 minute to enter a command \n\ror you will be returned to the BBS!!\n\r";
const std::string kTimeout =
    "\n\r\n\rYou have not input anything in 3 minutes!!\n\rYou are now being returned to the BBS.";

class WatchdogTest : public CallerFixture {};

// Steps the clock half a second at a time and notes when each message went to the caller.
TEST_F(WatchdogTest, IdleWarningAfter120SecondsAndTimeoutAfter180) {
  ConnectCaller(false);
  const double start = ClockSeconds();
  const float warnAt = static_cast<float>(std::floor(start + 120));
  const float deadline = static_cast<float>(std::floor(start + 180));
  float warned = 0;
  double warnedAt = -1, endedAt = -1;
  for (int step = 1; step <= 400 && Session.SessionEnding == 0; ++step) {
    hw::testing::AdvanceClock(0.5);
    InactivityCheck(warnAt, warned, deadline);
    const std::string sent = Sent();
    if (sent.empty()) continue;
    if (warnedAt < 0) {
      warnedAt = ClockSeconds() - start;
      EXPECT_EQ(sent, kWarning);
    } else {
      endedAt = ClockSeconds() - start;
      EXPECT_EQ(sent, kTimeout);
    }
  }
  EXPECT_EQ(warnedAt, 120.5);
  EXPECT_EQ(endedAt, 180.5);
  EXPECT_EQ(warned, 1);
  EXPECT_EQ(Session.SessionEnding, 1);
}

TEST_F(WatchdogTest, WarnsAgainOnceTheFlagIsCleared) {
  ConnectCaller(false);
  float warned = 0;
  float warnAt = static_cast<float>(ClockSeconds() + 120);
  hw::testing::AdvanceClock(121);
  InactivityCheck(warnAt, warned, warnAt + 60);
  InactivityCheck(warnAt, warned, warnAt + 60);
  EXPECT_EQ(Sent(), kWarning);  // once

  warned = 0;  // as an Enter and a new prompt leave it
  warnAt = static_cast<float>(ClockSeconds() + 120);
  InactivityCheck(warnAt, warned, warnAt + 60);
  EXPECT_EQ(Sent(), "");
  hw::testing::AdvanceClock(121);
  InactivityCheck(warnAt, warned, warnAt + 60);
  EXPECT_EQ(Sent(), kWarning);
}

TEST_F(WatchdogTest, BothIdleMessagesInOneLateCall) {
  ConnectCaller(false);
  float warned = 0;
  const float now = static_cast<float>(ClockSeconds());
  hw::testing::AdvanceClock(200);
  InactivityCheck(now + 120, warned, now + 180);
  EXPECT_EQ(Sent(), kWarning + kTimeout);
  EXPECT_EQ(Session.SessionEnding, 1);
}

int SecondsOfDay(const std::string& hhmmss) {
  return std::stoi(hhmmss.substr(0, 2)) * 3600 + std::stoi(hhmmss.substr(3, 2)) * 60 +
         std::stoi(hhmmss.substr(6, 2));
}

// The caller types without Enter at 60, 100 and 130 seconds: the prompt still warns at 120 and
// ends the door at 180, also when those minutes cross midnight.
TEST_F(WatchdogTest, TypingWithoutEnterDoesNotPostponeTheIdleLimit) {
  struct Start {
    hw::LocalTime at;
    const char* endsAt;
  };
  const Start starts[] = {
      {{2026, 12, 23, 10, 0, 0}, "10:03:00"},
      {{2026, 12, 23, 23, 59, 0}, "00:02:00"},
  };
  for (const Start& s : starts) {
    SCOPED_TRACE(s.endsAt);
    TearDown();
    SetUp();
    hw::testing::UseManualClock(s.at);
    ConnectCaller(false);
    Session.EndTime = static_cast<float>(ClockSeconds() + 3600);
    const double start = ClockSeconds();
    CallerSendsAt({{start + 60, "q"}, {start + 100, "z"}, {start + 130, "j"}});
    Session.OutText = "Your answer:";

    EXPECT_EQ(ExitStatusOf([] { LineInput(); }), 0);

    const std::string sent = Sent();
    const std::string expected =
        "Your answer: qz" + kWarning + "j" + kTimeout + "\n\rClosing the Cyclescope door . . .";
    EXPECT_EQ(sent.substr(0, expected.size()), expected);
    const int late = (SecondsOfDay(TimeText()) - SecondsOfDay(s.endsAt) + 86400) % 86400;
    EXPECT_LE(late, 1) << TimeText();  // the idle sleep may overshoot by up to a second
  }
}

// When each idle message reached the caller, on the door's clock: looked at before every sleep
// (the door sleeps again right after the warning) and once the door has left.
struct IdleMessagesSeen {
  std::string sent;
  double warnedAt = -1, endedAt = -1;
};
IdleMessagesSeen* gIdleSeen = nullptr;
void NoteIdleMessages(void*) {
  if (!gIdleSeen) return;
  gIdleSeen->sent += hw::testing::TakeSentBytes(1);
  if (gIdleSeen->warnedAt < 0 && gIdleSeen->sent.find(kWarning) != std::string::npos)
    gIdleSeen->warnedAt = ClockSeconds();
  if (gIdleSeen->endedAt < 0 && gIdleSeen->sent.find(kTimeout) != std::string::npos)
    gIdleSeen->endedAt = ClockSeconds();
}

// A silent caller at a prompt: the warning comes just past its second and the limit just past
// its own (both whole seconds of the prompt's start plus 120 and 180), however the start falls
// in its second and across midnight; 50 ms is far below the second a late wake would cost.
TEST_F(WatchdogTest, IdleWarningAndLimitComeJustPastTheirSecond) {
  struct Start {
    hw::LocalTime at;
    double into;  // seconds into that second when the prompt starts
  };
  const Start starts[] = {
      {{2026, 12, 23, 10, 0, 0}, 0.0},
      {{2026, 12, 23, 10, 0, 0}, 0.7},
      {{2026, 12, 23, 23, 58, 30}, 0.4},
  };
  hw::AddBeforeSleepHook(NoteIdleMessages, nullptr);
  for (const Start& s : starts) {
    SCOPED_TRACE(testing::Message() << s.at.hour << ":" << s.at.minute << " + " << s.into);
    TearDown();
    SetUp();
    hw::testing::UseManualClock(s.at);
    hw::testing::AdvanceClock(s.into);
    ConnectCaller(false);
    Session.EndTime = static_cast<float>(ClockSeconds() + 3600);
    const double start = ClockSeconds();
    IdleMessagesSeen seen;
    gIdleSeen = &seen;
    Session.OutText = "Your answer:";
    EXPECT_EQ(ExitStatusOf([] { LineInput(); }), 0);
    NoteIdleMessages(nullptr);  // the door left without another sleep, at the clock's time now
    gIdleSeen = nullptr;
    const double warnAt = std::floor(start + kIdleWarnSeconds);
    const double endAt = std::floor(start + kIdleLimitMinutes * 60);
    EXPECT_GT(seen.warnedAt, warnAt);
    EXPECT_LE(seen.warnedAt, warnAt + 0.05);
    EXPECT_GT(seen.endedAt, endAt);
    EXPECT_LE(seen.endedAt, endAt + 0.05);
  }
}

// An Enter after the warning ends that prompt; the next prompt has its own three minutes.
TEST_F(WatchdogTest, NextPromptWarnsAgainAfterAnEnter) {
  ConnectCaller(false);
  Session.EndTime = static_cast<float>(ClockSeconds() + 3600);
  CallerSendsAt({{ClockSeconds() + 125, "\r"}});
  Session.OutText = "First:";
  LineInput();
  EXPECT_EQ(Sent(), "First: " + kWarning + "\n\r\n\r");
  const int secondStart = SecondsOfDay(TimeText());

  Session.OutText = "Second:";
  EXPECT_EQ(ExitStatusOf([] { LineInput(); }), 0);
  EXPECT_EQ(Sent().substr(0, 8 + kWarning.size() + kTimeout.size()),
            "Second: " + kWarning + kTimeout);
  const int waited = SecondsOfDay(TimeText()) - secondStart;
  EXPECT_GE(waited, 180);
  EXPECT_LE(waited, 181);
}

TEST_F(WatchdogTest, MinutesLeftNoticeInTheLastThreeMinutes) {
  struct Case {
    float secondsLeft;
    std::string notice;
  };
  const Case cases[] = {{170, " <2 min> "}, {50, " <0 min> "}, {200, ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.secondsLeft);
    TearDown();
    SetUp();
    ConnectCaller(true);
    Session.EndTime = static_cast<float>(ClockSeconds()) + c.secondsLeft;
    TimeLeftTick(Session.EndTime);
    Sent();

    TimeLeftNotice();

    if (c.notice.empty()) {
      EXPECT_EQ(Sent(), "");
      EXPECT_EQ(Session.TimeNoticeArmed, 1);  // armed, not yet shown
      continue;
    }
    EXPECT_EQ(Sent(), "\x1b[1;37;41m" + c.notice);
    EXPECT_EQ(hw::testing::ScreenRowText(1).substr(0, c.notice.size()), c.notice);
    EXPECT_EQ(hw::testing::ScreenAttribute(1, 2), 0x4F);  // white on red
    TimeLeftNotice();
    EXPECT_EQ(Sent(), "") << "shown once per arming";
  }
}

TEST_F(WatchdogTest, MinutesFieldOnTheStatusLine) {
  ConnectCaller(true);
  WriteAt(24, 1, std::string(80, '\xDB'), 4);
  LocalLocate(5, 7);
  Session.EndTime = static_cast<float>(ClockSeconds() + 10 * 60 + 30);
  auto field = [] { return hw::testing::ScreenRowText(24).substr(75, 5); };

  TimeLeftTick(Session.EndTime);
  EXPECT_EQ(field(), " 10 \xDB");
  EXPECT_EQ(Session.MinutesLeftText, " 10");
  for (int column = 76; column <= 79; ++column)
    EXPECT_EQ(hw::testing::ScreenAttribute(24, column), 79) << column;
  EXPECT_EQ(hw::testing::ScreenAttribute(24, 80), 4);
  EXPECT_EQ(LocalCursorRow(), 5);
  EXPECT_EQ(LocalCursorColumn(), 7);

  hw::testing::AdvanceClock(60);
  TimeLeftTick(Session.EndTime);
  EXPECT_EQ(field(), " 9  \xDB");

  WriteAt(24, 79, "X", 79);  // the field is drawn only when the figure changes
  hw::testing::AdvanceClock(1);
  TimeLeftTick(Session.EndTime);
  EXPECT_EQ(field(), " 9 X\xDB");

  hw::testing::AdvanceClock(10 * 60);
  TimeLeftTick(Session.EndTime);
  EXPECT_EQ(field(), "-1  \xDB");
  EXPECT_EQ(Sent(), "");  // the status line is the sysop's alone
}

TEST_F(WatchdogTest, TimeRunningOutAtAPromptEndsTheDoor) {
  ConnectCaller(false);
  Session.EndTime = static_cast<float>(ClockSeconds() + 30);
  hw::testing::PressKey("a");
  hw::testing::PressKey("b");

  EXPECT_EQ(ExitStatusOf([] { LineInput(); }), 0);

  const std::string sent = Sent();
  EXPECT_NE(sent.find("ab\n\r>< Time Limit Exceeded ><\n\rClosing the Cyclescope door . . ."),
            std::string::npos)
      << sent;
  const std::string ended = TimeText();
  EXPECT_TRUE(ended == "10:00:30" || ended == "10:00:31") << ended;
}

// 30 minutes from 23:50 are 29 charged minutes: the door ends at 00:19, not at once, not never.
TEST_F(WatchdogTest, TimeLimitHoldsAcrossMidnight) {
  hw::testing::UseManualClock({2026, 12, 23, 23, 50, 0});
  ConnectCaller(false);
  Caller(MinutesLeft) = "30";
  SetEndTime();

  hw::testing::AdvanceClock(28 * 60 + 59);  // 00:18:59
  TimeLeftTick(Session.EndTime);
  EXPECT_EQ(Session.MinutesLeftText, " 0");
  TimeLimitCheck();  // still within the time

  hw::testing::AdvanceClock(2);
  EXPECT_EQ(ExitStatusOf([] { TimeLimitCheck(); }), 0);
  EXPECT_EQ(TimeText(), "00:19:01");
  EXPECT_NE(Sent().find(">< Time Limit Exceeded ><"), std::string::npos);
}

TEST_F(WatchdogTest, EndingSessionWithMinutesLeftShowsNoTimeLimit) {
  ConnectCaller(false);
  Session.EndTime = static_cast<float>(ClockSeconds() - 1);
  Session.SessionEnding = 1;
  Session.MinutesLeftText = " 5";
  TimeLimitCheck();
  EXPECT_EQ(Sent(), "");

  Session.MinutesLeftText = " 0";
  EXPECT_EQ(ExitStatusOf([] { TimeLimitCheck(); }), 0);
}

}  // namespace
