// The sysop's chat with a caller on the memory wire, and the return-to-BBS notice.
#include <string>
#include <vector>

#include "tests/unit/caller_fixture.h"
#include "terminal/hot_keys.h"
#include "terminal/sysop_interventions.h"

namespace {

const std::string W = "\x1b[1;37;40m";  // bright white
const std::string C = "\x1b[1;36;40m";  // bright cyan
const std::string G = "\x1b[1;32;40m";  // bright green
const std::string Y = "\x1b[1;33;40m";  // yellow
const std::string R = "\x1b[1;31;40m";  // bright red
const std::string NL = "\n\r" + W;  // NewLine of an empty text for an ANSI caller
const std::string kEsc = "\x1b";

const std::string kEngaged = NL + G + "<Chat Mode Engaged>" + NL + NL;
const std::string kEnded = NL + G + "<Chat Mode Ended>" + NL;

std::string Repeat(const std::string& piece, int times) {
  std::string all;
  for (int i = 0; i < times; ++i) all += piece;
  return all;
}

struct ChatCase {
  const char* name;
  std::string callerBytes;  // already waiting when the chat starts
  std::vector<std::string> sysopKeys;  // ESC is pressed after these
  std::string sentBetween;  // what the caller receives between the two banners
  int row;  // a local row to look at
  std::string rowText;
};

const std::vector<ChatCase> kChatCases = {
    {"caller types h i Enter", "hi\r", {}, C + "h" + C + "i" + NL + "\n" + C + "\r", 4, "hi"},
    {"caller's ESC is swallowed", "\x1bz", {"k"}, C + "z" + W + "k", 4, "zk"},
    {"LF after CR is not shown, the rest of its burst is",
     "\r\nab",
     {"k"},
     NL + "\n" + C + "\r" + C + "a" + C + "b" + W + "k",
     6,
     "abk"},
    {"any other control byte hides nothing behind it",
     "a\x01\x1f"
     "b",
     {},
     C + "a" + C + "b",
     4,
     "ab"},
    {"bytes of 128 and above are characters",
     "caf\x82 \x87"
     "a",
     {},
     C + "c" + C + "a" + C + "f" + C + "\x82" + C + " " + C + "\x87" + C + "a",
     4,
     "caf\x82 \x87"
     "a"},
    {"several BS in one burst",
     "typo\b\b\b\bhi",
     {},
     C + "t" + C + "y" + C + "p" + C + "o" + Repeat("\b \b", 4) + C + "h" + C + "i",
     4,
     "hi"},
    {"DEL erases as BS does", "ab\x7f", {"x"}, C + "a" + C + "b" + "\b \b" + W + "x", 4, "ax"},
    {"sysop presses Enter", "", {"\r"}, NL + "\n" + W + "\r", 4, ""},
    // The local screen shows the key's two characters; the caller gets no control byte.
    {"sysop presses an arrow key", "", {std::string("\0H", 2)}, W + "H", 4, std::string("\0H", 2)},
    {"sysop presses Alt-Q, whose scan code is itself a control byte",
     "",
     {std::string("\0\x10", 2)},
     "",
     4,
     std::string("\0\x10", 2)},
    {"sysop's Ctrl-S, Ctrl-G and Tab reach the caller as nothing",
     "",
     {"a", "\x13", "\x07", "\t", "b"},
     W + "a" + W + "b",
     4,
     "a\x13\x07\tb"},
    {"BS from either side",
     "ab\b",
     {"x", "y", "\b"},
     C + "a" + C + "b" + "\b \b" + W + "x" + W + "y" + "\b \b" + W,
     4,
     "ax"},
    {"space beyond column 72 breaks the line",
     std::string(72, 'a') + " ",
     {},
     Repeat(C + "a", 72) + "\n\r" + W + " ",
     4,
     std::string(72, 'a')},
    {"the word behind a line-breaking space follows on the new line",
     std::string(72, 'a') + " zebra",
     {},
     Repeat(C + "a", 72) + "\n\r" + W + " " + C + "z" + C + "e" + C + "b" + C + "r" + C + "a",
     5,
     "zebra"},
    {"space at column 72 does not",
     std::string(71, 'a') + " b",
     {},
     Repeat(C + "a", 71) + C + " " + C + "b",
     4,
     std::string(71, 'a') + " b"},
};

class SysopChatTest : public CallerFixture {};

TEST_F(SysopChatTest, CallerAndSysopKeysAsTheySee) {
  for (const ChatCase& c : kChatCases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    ConnectCaller(true);
    if (!c.callerBytes.empty()) CallerBytesWaiting(c.callerBytes);
    for (const std::string& key : c.sysopKeys) hw::testing::PressKey(key);
    hw::testing::PressKey(kEsc);

    std::string pending;
    SysopChat(pending);

    EXPECT_EQ(pending, kEsc);
    EXPECT_EQ(Sent(), kEngaged + c.sentBetween + kEnded);
    EXPECT_EQ(Row(c.row), c.rowText);
  }
}

TEST_F(SysopChatTest, LocalScreenShowsBannersHintAndColours) {
  ConnectCaller(true);
  CallerBytesWaiting("hi\r");
  hw::testing::PressKey("o");
  hw::testing::PressKey(kEsc);
  std::string pending;
  SysopChat(pending);

  EXPECT_EQ(Row(2), "<Chat Mode Engaged>");
  EXPECT_EQ(Row(3), "Sysop, press ESC to exit.");
  EXPECT_EQ(hw::testing::ScreenAttribute(3, 1), 15);  // "Sysop, press " white on black
  EXPECT_EQ(hw::testing::ScreenAttribute(3, 14), 14);  // "ESC " yellow
  EXPECT_EQ(hw::testing::ScreenAttribute(3, 18), 15);  // "to exit."
  EXPECT_EQ(Row(4), "hi");
  EXPECT_EQ(hw::testing::ScreenAttribute(4, 1), 11);  // the caller in bright cyan
  EXPECT_EQ(Row(5), "");  // Enter leaves one empty line
  EXPECT_EQ(Row(6), "o");
  EXPECT_EQ(hw::testing::ScreenAttribute(6, 1), 15);  // the sysop in bright white
  EXPECT_EQ(Row(7), "<Chat Mode Ended>");
}

// A caller who never stops sending: the sysop's ESC has its turn after a ring's worth (2048).
TEST_F(SysopChatTest, SysopsKeyHasItsTurnInALongBurst) {
  ConnectCaller(false);
  CallerBytesWaiting(std::string(1500, 'a'));
  hw::testing::CallerSends(1, std::string(1500, 'b'));  // behind the ring, on the line
  hw::testing::PressKey(kEsc);
  std::string pending;
  SysopChat(pending);
  std::string shown = Sent();
  std::erase_if(shown,
                [](char c) { return c == '\x11' || c == '\x13'; });  // the door's XOFF and XON
  EXPECT_EQ(shown, "\n\r<Chat Mode Engaged>\n\r\n\r" + std::string(1500, 'a') +
                       std::string(548, 'b') + "\n\r<Chat Mode Ended>\n\r");
}

TEST_F(SysopChatTest, PlainCallerGetsNoColourCodes) {
  ConnectCaller(false);
  CallerBytesWaiting("hi\r");
  hw::testing::PressKey(kEsc);
  std::string pending;
  SysopChat(pending);
  EXPECT_EQ(Sent(),
            "\n\r<Chat Mode Engaged>\n\r\n\r"
            "hi\n\r\n\r"
            "\n\r<Chat Mode Ended>\n\r");
}

// The sysop's keys on the manual clock: F10 two seconds into the chat, ESC at five.
double gChatStart = 0;
bool gF10Pressed = false, gEscPressed = false;
void PressKeysWhenDue(void*) {
  if (gChatStart <= 0) return;
  const double into = ClockSeconds() - gChatStart;
  if (into >= 2 && !gF10Pressed) {
    gF10Pressed = true;
    hw::testing::PressKey(std::string("\0\x44", 2));
  }
  if (into >= 5 && !gEscPressed) {
    gEscPressed = true;
    hw::testing::PressKey(kEsc);
  }
  if (!gF10Pressed) door_test::WakeMachineAt(gChatStart + 2);
  else if (!gEscPressed) door_test::WakeMachineAt(gChatStart + 5);
}

// F7's handler runs the chat; F10 stays live in it, even while nobody types.
TEST_F(SysopChatTest, ReturnKeyActsDuringAQuietChat) {
  ConnectCaller(false);
  Setting(BbsName) = "SUNNY SIDE";
  ArmHotKeys(true);
  gF10Pressed = gEscPressed = false;
  gChatStart = ClockSeconds();
  hw::AddBeforeSleepHook(PressKeysWhenDue, nullptr);

  EXPECT_EQ(ExitStatusOf([] {
              std::string pending;
              SysopChat(pending);
            }),
            0);
  EXPECT_TRUE(gF10Pressed);
  EXPECT_FALSE(gEscPressed) << "the door went on chatting after F10";
  gChatStart = 0;
  EXPECT_NE(Sent().find("has requested that you return to SUNNY SIDE . . ."), std::string::npos);
}

struct NoticeCase {
  std::string bbsName;
  int spaces;
};

TEST_F(SysopChatTest, ReturnNoticeCentresOnTheBbsName) {
  const std::vector<NoticeCase> cases = {
      {"THE BIORHYTHM BOARDS", 8},  // 20 characters
      {std::string(35, 'B'), 1},   {std::string(36, 'B'), 0},
      {std::string(38, 'B'), 0},  // would be negative
      {std::string(40, 'B'), 0},
  };
  for (const NoticeCase& c : cases) {
    SCOPED_TRACE(c.bbsName.size());
    TearDown();
    SetUp();
    ConnectCaller(true);
    Setting(BbsName) = c.bbsName;
    std::string scratch = "left over";

    SysopReturnNotice(scratch);

    EXPECT_EQ(scratch, "");
    EXPECT_EQ(Sent(), NL + NL + Y + std::string(c.spaces, ' ') + "Sysop " + R +
                          "has requested that you " + W + "return " + R + "to " + Y + c.bbsName +
                          " . . ." + NL + NL);
  }
}

TEST_F(SysopChatTest, ReturnNoticeOnTheLocalScreen) {
  ConnectCaller(true);
  Setting(BbsName) = "THE BIORHYTHM BOARDS";
  std::string scratch;
  SysopReturnNotice(scratch);
  EXPECT_EQ(Row(3), "        Sysop has requested that you return to THE BIORHYTHM BOARDS . . .");
  EXPECT_EQ(hw::testing::ScreenAttribute(3, 9), 14);  // "Sysop " yellow
  EXPECT_EQ(hw::testing::ScreenAttribute(3, 15), 12);  // "has requested..." bright red
  EXPECT_EQ(hw::testing::ScreenAttribute(3, 38), 15);  // "return " bright white
}

}  // namespace
