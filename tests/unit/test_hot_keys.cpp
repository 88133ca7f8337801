#include <string>

#include "door_test_fixture.h"
#include "driver/hardware/testing/testing.h"
#include "terminal/colour_output.h"
#include "terminal/hot_keys.h"
#include "terminal/line_input.h"

namespace {

using door_test::DoorExited;
using door_test::DoorTest;

const std::string kF7 = std::string("\0\x41", 2);
const std::string kF10 = std::string("\0\x44", 2);

int Count(const std::string& text, const std::string& part) {
  int n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

class HotKeys : public DoorTest {
 protected:
  void SetUp() override {
    DoorTest::SetUp();
    ConnectCaller("FALSE");
    Setting(BbsName) = "THE BBS";
    Session.EndTime = 36000 + 1800;
    ArmHotKeys(true);
  }
};

TEST_F(HotKeys, TenPressedBeforeAPrintClosesTheDoorInsteadOfPrinting) {
  hw::testing::PressKey(kF10);
  try {
    PrintYellow("NEVER SHOWN");
    FAIL() << "the door did not close";
  } catch (const DoorExited& exited) { EXPECT_EQ(exited.status, 0); }
  std::string sent = Sent();
  EXPECT_NE(sent.find("Sysop has requested that you return to THE BBS . . ."), std::string::npos);
  EXPECT_NE(sent.find("Closing the Cyclescope door . . ."), std::string::npos);
  EXPECT_LT(sent.find("has requested"), sent.find("Closing the"));
  EXPECT_EQ(sent.find("NEVER SHOWN"), std::string::npos);
}

TEST_F(HotKeys, SevenChatsThenPausesAndTheInterruptedPromptGoesOn) {
  hw::testing::PressKey(kF7);
  for (const char* key : {"\x1b", "\r", "b", "\r"}) hw::testing::PressKey(key);
  Session.OutText = "Q?";
  float endTime = Session.EndTime;
  LineInput();
  EXPECT_EQ(Session.Answer, "b");
  EXPECT_EQ(Session.EndTime, endTime);  // no time passed on the manual clock: nothing charged
  std::string sent = Sent();
  EXPECT_EQ(Count(sent, "<Chat Mode Engaged>"), 1);
  EXPECT_LT(sent.find("<Chat Mode Ended>"), sent.find("Press [Enter] to continue..."));
}

TEST_F(HotKeys, SevenIsHeldBackWhileItsChatRunsAndServedAfterIt) {
  hw::testing::PressKey(kF7);
  hw::testing::PressKey(kF7);
  for (const char* key : {"\x1b", "\r", "\x1b", "\r", "b", "\r"}) hw::testing::PressKey(key);
  LineInput();
  EXPECT_EQ(Session.Answer, "b");
  std::string sent = Sent();
  std::size_t firstEngaged = sent.find("<Chat Mode Engaged>");
  std::size_t firstEnded = sent.find("<Chat Mode Ended>");
  std::size_t secondEngaged = sent.find("<Chat Mode Engaged>", firstEngaged + 1);
  ASSERT_NE(secondEngaged, std::string::npos);
  EXPECT_LT(firstEnded, secondEngaged);  // one chat after the other, never one inside the other
}

TEST_F(HotKeys, TheInterruptedPrintStillComesOutAfterTheChat) {
  hw::testing::PressKey(kF7);
  hw::testing::PressKey("\x1b");
  hw::testing::PressKey("\r");
  Session.OutText = "AFTER CHAT";
  PrintYellow(Session.OutText);
  std::string sent = Sent();
  EXPECT_LT(sent.find("<Chat Mode Ended>"), sent.find("AFTER CHAT"));
  EXPECT_EQ(Session.OutText, "");
}

TEST_F(HotKeys, SevenIsAnOrdinaryKeyInALocalSession) {
  ArmHotKeys(false);
  Session.LocalOnly = 1;
  hw::testing::PressKey(kF7);
  hw::testing::PressKey("a");
  hw::testing::PressKey("\r");
  LineInput();
  EXPECT_EQ(Session.Answer, "a");
  EXPECT_EQ(hw::testing::ScreenRowText(1).find("Chat"), std::string::npos);
}

TEST_F(HotKeys, TenClosesALocalSessionToo) {
  ArmHotKeys(false);
  Session.LocalOnly = 1;
  hw::testing::PressKey(kF10);
  EXPECT_THROW(LineInput(), DoorExited);
}

}  // namespace

namespace {

using door_test::DoorTest;

const std::string kF7Key = std::string("\0\x41", 2);

class ChatBreaksIn : public DoorTest {
 protected:
  void SetUp() override {
    DoorTest::SetUp();
    ConnectCaller("FALSE");
    Session.EndTime = 36000 + 1800;
    ArmHotKeys(true);
  }
};

TEST_F(ChatBreaksIn, WhatWasTypedBeforeTheChatIsDiscarded) {
  door_test::WhenDoorWaits({
      [] { CallerTypes("ab"); },
      [] { hw::testing::PressKey(kF7Key); },
      [] {  // the chat's ESC, then Enter at its pause
        hw::testing::PressKey("\x1b");
        hw::testing::PressKey("\r");
      },
      [] { CallerTypes("c\r"); },
  });
  Session.OutText = "Q?";
  LineInput();
  EXPECT_EQ(Session.Answer, "c");
}

TEST_F(ChatBreaksIn, QueuedAnswersAndThePromptSurviveTheChatsPause) {
  Session.TypeAhead = "25\r";
  for (const std::string& key : {kF7Key, std::string("\x1b"), std::string("\r")})
    hw::testing::PressKey(key);
  Session.OutText = "Day?";
  LineInput();
  EXPECT_EQ(Session.Answer, "25");
  std::string sent = Sent();
  EXPECT_LT(sent.find("<Chat Mode Ended>"), sent.find("Day? 25"));
}

}  // namespace
