#include <string>
#include <vector>

#include "door_test_fixture.h"
#include "driver/hardware/testing/testing.h"
#include "terminal/line_input.h"

namespace {

using door_test::DoorTest;

const std::string kF1 = std::string("\0\x3b", 2);
const std::string kNl = "\n\r";  // the caller's line break
const std::string kEnterEnd = kNl + kNl;  // Enter: the line ends and one blank line follows

std::string Row(const std::string& text) { return text + std::string(80 - text.size(), ' '); }

struct LineCase {
  const char* name;
  std::vector<std::string> sysopKeys;  // PC key strings from the local keyboard, typed first
  std::vector<std::string> callerBursts;  // bytes from the caller, one burst per wait of the door
  std::vector<std::string> answers;  // Answer after each prompt "Q?"
  std::string sent;  // everything the (plain) caller receives
  std::string firstRow;  // row 1 of the local screen afterwards
};

const std::vector<LineCase>& LineCases() {
  static const std::vector<LineCase> cases = {
      {"typed word", {"a", "b", "c", "\r"}, {}, {"abc"}, "Q? abc" + kEnterEnd, "Q? abc"},
      {"enter on an empty line", {"\r"}, {}, {""}, "Q? " + kEnterEnd, "Q?"},
      {"backspace erases",
       {"a", "b", "\b", "c", "\r"},
       {},
       {"ac"},
       "Q? ab\b \bc" + kEnterEnd,
       "Q? ac"},
      {"backspace and bell on an empty answer do nothing",
       {"\b", "\a", "x", "\r"},
       {},
       {"x"},
       "Q? x" + kEnterEnd,
       "Q? x"},
      {"bell erases like backspace",
       {"a", "b", "\a", "\r"},
       {},
       {"a"},
       "Q? ab\b \b" + kEnterEnd,
       "Q? a"},
      {"delete erases like backspace, and on an empty answer does nothing",
       {"\x7f", "a", "b", "\x7f", "\r"},
       {},
       {"a"},
       "Q? ab\b \b" + kEnterEnd,
       "Q? a"},
      {"a caller's delete inside a burst",
       {},
       {"36\x7f\r"},
       {"3"},
       "Q? 36\b \b" + kEnterEnd,
       "Q? 3"},
      {"a second space is not kept",
       {"a", " ", " ", "b", "\r"},
       {},
       {"a b"},
       "Q? a \b \b b" + kEnterEnd,
       "Q? a b"},
      {"spaces at both ends are trimmed",
       {" ", "x", " ", "\r"},
       {},
       {"x"},
       "Q?  x " + kEnterEnd,
       "Q?  x"},
      {"function keys and control bytes are ignored",
       {kF1, "\x1b", "\x01", "\n", "k", "\r"},
       {},
       {"k"},
       "Q? k" + kEnterEnd,
       "Q? k"},
      {"type-ahead a;b;",
       {"a", ";", "b", ";", "\r"},
       {},
       {"a", "b", ""},
       "Q? a;b;" + kEnterEnd + "Q? b" + kEnterEnd + "Q? " + kEnterEnd,
       "Q? a;b;"},
      {"a lone semicolon answers two prompts with nothing",
       {";", "\r"},
       {},
       {"", ""},
       "Q? ;" + kEnterEnd + "Q? " + kEnterEnd,
       "Q? ;"},
      {"a date in one answer",
       {"1", "2", ";", "2", "5", ";", "1", "9", "6", "0", "\r"},
       {},
       {"12", "25", "1960"},
       "Q? 12;25;1960" + kEnterEnd + "Q? 25" + kEnterEnd + "Q? 1960" + kEnterEnd,
       "Q? 12;25;1960"},
      {"a caller's pasted date and Enter in one burst",
       {},
       {"8;15;1960\r"},
       {"8", "15", "1960"},
       "Q? 8;15;1960" + kEnterEnd + "Q? 15" + kEnterEnd + "Q? 1960" + kEnterEnd,
       "Q? 8;15;1960"},
      {"a telnet CR LF still ends the line",
       {},
       {"abc\r\n"},
       {"abc"},
       "Q? abc" + kEnterEnd,
       "Q? abc"},
      {"caller backspace inside a burst",
       {},
       {"ab\bc\r"},
       {"ac"},
       "Q? ab\b \bc" + kEnterEnd,
       "Q? ac"},
  };
  return cases;
}

class LineInputTest : public DoorTest {
 protected:
  void SetUp() override {
    DoorTest::SetUp();
    ConnectCaller("FALSE");
    Session.EndTime = 36000 + 3600;  // an hour left at 10:00
  }
};

TEST_F(LineInputTest, KeysGiveAnswerEchoAndScreen) {
  for (const auto& c : LineCases()) {
    SCOPED_TRACE(c.name);
    hw::testing::ResetMachine();
    ResetSessionState();
    hw::testing::UseManualClock({2026, 12, 23, 10, 0, 0});
    hw::testing::SetExitHook(door_test::ThrowOnExit);
    ConnectCaller("FALSE");
    Session.EndTime = 36000 + 3600;

    for (const auto& key : c.sysopKeys) hw::testing::PressKey(key);
    door_test::CallerSendsWhenDoorWaits(c.callerBursts);
    std::vector<std::string> answers;
    for (std::size_t i = 0; i < c.answers.size(); ++i) {
      Session.OutText = "Q?";
      LineInput();
      answers.push_back(Session.Answer);
      EXPECT_EQ(Session.OutText, "");
      EXPECT_EQ(Session.LastKey, "");
    }
    EXPECT_EQ(answers, c.answers);
    EXPECT_EQ(Sent(), c.sent);
    EXPECT_EQ(hw::testing::ScreenRowText(1), Row(c.firstRow));
    EXPECT_EQ(Session.TypeAhead, "");
  }
}

TEST_F(LineInputTest, TheKeyAfterTwoHundredFiftyThreeEndsTheLine) {
  for (int i = 0; i < kAnswerLimit; ++i) hw::testing::PressKey("x");
  hw::testing::PressKey("y");
  hw::testing::PressKey("z");
  Session.OutText = "Q?";
  LineInput();
  EXPECT_EQ(Session.Answer, std::string(253, 'x') + "\r");
  // No Enter was seen: one line break, not two; the y is dropped.
  EXPECT_EQ(Sent(), "Q? " + std::string(253, 'x') + kNl);
  Session.OutText = "Next?";
  hw::testing::PressKey("\r");
  LineInput();
  EXPECT_EQ(Session.Answer, "z");
}

TEST_F(LineInputTest, EveryByteFromTheLineIsTakenOrIgnoredByItsOwnRule) {
  std::string burst;  // every byte but Enter and XON/XOFF, which belong to the line's flow control
  for (int b = 0; b < 256; ++b)
    if (b != '\r' && b != 0x11 && b != 0x13) burst += static_cast<char>(b);
  door_test::CallerSendsWhenDoorWaits({burst + "\r"});
  LineInput();
  // Controls and bytes above 127 are ignored, BS and BEL find nothing to erase yet, the leading
  // space is trimmed, DEL erases the "~" before it, and the ";" sends the rest to the next prompts.
  EXPECT_EQ(Session.Answer, "!\"#$%&'()*+,-./0123456789:");
  EXPECT_EQ(Session.TypeAhead,
            "<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}\r");
}

TEST_F(LineInputTest, BytesWaitingBeforeThePromptAreDiscarded) {
  CallerTypes("stale\r");
  hw::testing::PressKey("a");
  hw::testing::PressKey("\r");
  LineInput();
  EXPECT_EQ(Session.Answer, "a");
}

TEST_F(LineInputTest, TheSysopCanAnswerForTheCaller) {
  hw::testing::PressKey("s");
  door_test::CallerSendsWhenDoorWaits({"c\r"});
  LineInput();
  EXPECT_EQ(Session.Answer, "sc");
}

TEST_F(LineInputTest, AnEndingSessionReturnsAtOnce) {
  Session.SessionEnding = 1;
  Session.OutText = "Q?";
  Session.Answer = "kept";
  LineInput();
  WaitKey();
  PagePause();
  EXPECT_EQ(Session.Answer, "kept");
  EXPECT_EQ(Sent(), "");
}

TEST_F(LineInputTest, WaitKeyTakesOneKeyUnflushedAndUpperCased) {
  CallerTypes("q");  // sent before the wait: WaitKey does not flush
  Session.TypeAhead = "x\r";
  WaitKey();
  EXPECT_EQ(Session.Answer, "Q");
  EXPECT_EQ(Session.TypeAhead, "x\r");  // type-ahead is only for LineInput
  EXPECT_EQ(Sent(), "");  // nothing is echoed
}

TEST_F(LineInputTest, WaitKeyEndsOnAFunctionKey) {
  hw::testing::PressKey(kF1);
  WaitKey();
  EXPECT_EQ(Session.Answer, kF1);
}

TEST_F(LineInputTest, GetKeyTakesThePortFirstOneByteAtATime) {
  CallerTypes("ab");
  hw::testing::PressKey("z");
  std::string key = "old";
  GetKey(key);
  EXPECT_EQ(key, "A");
  GetKey(key);
  EXPECT_EQ(key, "B");
  GetKey(key);
  EXPECT_EQ(key, "Z");
  GetKey(key);
  EXPECT_EQ(key, "");
}

TEST_F(LineInputTest, PagedLinesPauseAfterTheTwentyThird) {
  hw::testing::PressKey("\r");
  for (int i = 1; i <= 23; ++i) {
    Session.OutText = "L" + std::to_string(i);
    PagedNewLine();
  }
  EXPECT_EQ(Session.LineCount, 0);
  std::string sent = Sent();
  const std::string prompt = "Press [Enter] to continue...";
  std::size_t at = sent.find(prompt);
  ASSERT_NE(at, std::string::npos);
  EXPECT_LT(sent.find(kNl + "L23"), at);
  EXPECT_EQ(sent.find(prompt, at + 1), std::string::npos);

  Session.OutText = "L24";
  PagedNewLine();
  EXPECT_EQ(Session.LineCount, 1);
}

TEST_F(LineInputTest, PagedNewLineOfAnEndingSessionOnlyEndsTheLine) {
  Session.SessionEnding = 1;
  Session.LineCount = 22;
  Session.OutText = "kept";
  PagedNewLine();
  EXPECT_EQ(Sent(), kNl + " ");
  EXPECT_EQ(Session.OutText, "kept");
  EXPECT_EQ(Session.LineCount, 22);
}

TEST_F(LineInputTest, ALocalPromptNobodyCanAnswerClosesTheDoorAndSaysWhy) {
  door_test::InTempDirectory dir;
  Session.LocalOnly = 1;
  hw::testing::DetachConsole();
  Session.TypeAhead = "x\r";  // what is queued still answers
  LineInput();
  EXPECT_EQ(Session.Answer, "x");
  EXPECT_THROW(LineInput(), door_test::DoorExited);
  EXPECT_EQ(
      ReadFile("TRIWAVES.ERR"),
      "Cyclescope closed: no local keyboard to answer a prompt on 12-23-2026 at 10:00:00\r\n");
}

TEST_F(LineInputTest, WaitKeyWithNobodyToAnswerClosesTheDoor) {
  door_test::InTempDirectory dir;
  Session.LocalOnly = 1;
  hw::testing::DetachConsole();
  EXPECT_THROW(WaitKey(), door_test::DoorExited);
}

TEST(ProperCase, CapitalisesEachWordAndCollapsesSpaces) {
  const std::pair<const char*, const char*> cases[] = {
      {"  jOHN   smith  ", "John Smith"},     {"", ""},           {"   ", ""}, {"a", "A"},
      {"MARY-ANN o'neil", "Mary-ann O'neil"}, {"sysop", "Sysop"},
  };
  for (const auto& [name, expected] : cases) {
    std::string text = name;
    ProperCase(text);
    EXPECT_EQ(text, expected) << '"' << name << '"';
  }
}

}  // namespace
