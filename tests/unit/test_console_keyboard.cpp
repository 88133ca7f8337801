// The console keyboard: terminal bytes into PC key strings, the hot-key traps, idling reads.
#include <gtest/gtest.h>

#include <vector>

#include "driver/hardware/console.h"
#include "driver/hardware/testing/testing.h"

namespace {

std::string Ext(int scan) { return std::string(1, '\0') + static_cast<char>(scan); }

std::vector<std::string> Drain() {
  std::vector<std::string> keys;
  for (std::string k = LocalKeyPoll(); !k.empty(); k = LocalKeyPoll()) keys.push_back(k);
  return keys;
}

class ConsoleKeyboard : public ::testing::Test {
 protected:
  void SetUp() override {
    hw::testing::ResetMachine();
    hw::testing::UseManualClock({2026, 12, 23, 12, 0, 0});
  }
};

struct KeyCase {
  const char* name;
  std::string typed;
  std::vector<std::string> keys;
};

TEST_F(ConsoleKeyboard, TtyBytesBecomePcKeys) {
  const std::vector<KeyCase> cases = {
      {"letters", "aZ9", {"a", "Z", "9"}},
      {"enter", "\r", {"\r"}},
      {"backspace as DEL", "\x7f", {"\x08"}},
      {"backspace as BS", "\x08", {"\x08"}},
      {"ctrl-@", std::string(1, '\0'), {Ext(0x03)}},
      {"xterm F1..F4", "\x1bOP\x1bOQ\x1bOR\x1bOS", {Ext(0x3B), Ext(0x3C), Ext(0x3D), Ext(0x3E)}},
      {"vt220 F5..F12",
       "\x1b[15~\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~\x1b[23~\x1b[24~",
       {Ext(0x3F), Ext(0x40), Ext(0x41), Ext(0x42), Ext(0x43), Ext(0x44), Ext(0x85), Ext(0x86)}},
      {"rxvt F1 F2", "\x1b[11~\x1b[12~", {Ext(0x3B), Ext(0x3C)}},
      {"rxvt shifted and ctrl F7", "\x1b[18$\x1b[18^", {Ext(0x5A), Ext(0x64)}},
      {"linux console shift F3 and F10", "\x1b[25~\x1b[34~", {Ext(0x56), Ext(0x5D)}},
      {"linux console F1..F5",
       "\x1b[[A\x1b[[B\x1b[[C\x1b[[D\x1b[[E",
       {Ext(0x3B), Ext(0x3C), Ext(0x3D), Ext(0x3E), Ext(0x3F)}},
      {"cursor keys", "\x1b[A\x1b[B\x1b[D\x1b[C", {Ext(0x48), Ext(0x50), Ext(0x4B), Ext(0x4D)}},
      {"application cursor keys", "\x1bOA\x1bOD", {Ext(0x48), Ext(0x4B)}},
      {"home end",
       "\x1b[H\x1b[F\x1b[1~\x1b[4~\x1b[7~\x1b[8~",
       {Ext(0x47), Ext(0x4F), Ext(0x47), Ext(0x4F), Ext(0x47), Ext(0x4F)}},
      {"ins del pgup pgdn",
       "\x1b[2~\x1b[3~\x1b[5~\x1b[6~",
       {Ext(0x52), Ext(0x53), Ext(0x49), Ext(0x51)}},
      {"xterm modified keys",
       "\x1b[1;5A\x1b[1;2P\x1b[21;5~\x1b[21;3~\x1b[1;5D\x1b[3;5~\x1b[1;2A",
       {Ext(0x8D), Ext(0x54), Ext(0x67), Ext(0x71), Ext(0x73), Ext(0x93), Ext(0x48)}},
      {"ss3 modified F1", "\x1bO5P\x1bO2S", {Ext(0x5E), Ext(0x57)}},
      {"shift F11 and ctrl F12", "\x1b[23;2~\x1b[24;5~", {Ext(0x87), Ext(0x8A)}},
      {"keypad enter", "\x1bOM", {"\r"}},
      {"unknown sequences swallowed", "\x1b[99~x\x1b[?1;2cy\x1b[200~z\x1b[I", {"x", "y", "z"}},
      {"utf-8 with a cp437 byte", "\xc3\xa9\xe2\x96\x91", {"\x82", "\xb0"}},
      {"utf-8 without one is ignored",
       "\xe2\x82\xac"
       "a",
       {"a"}},
      {"stray bytes ignored",
       "\x80\xbf\xc0\xff"
       "b",
       {"b"}},
      {"broken utf-8 keeps the next key",
       "\xc3"
       "c",
       {"c"}},
      {"alt and a letter, as a terminal sends it", "\x1bx", {std::string("\0\x2D", 2)}},
      {"alt and a digit",
       "\x1b"
       "1",
       {std::string("\0\x78", 2)}},
      {"alt and a key the PC has no alt code for", "\x1b!", {}},
      {"esc then a control key", "\x1b\r", {"\x1b", "\r"}},
      {"two escs", "\x1b\x1b[A", {"\x1b", Ext(0x48)}},
  };
  for (const auto& c : cases) {
    hw::testing::ResetMachine();
    hw::testing::TypeOnConsole(c.typed);
    EXPECT_EQ(Drain(), c.keys) << c.name;
  }
}

TEST_F(ConsoleKeyboard, LoneEscapeIsAKeyOnceItsWaitIsOver) {
  hw::testing::TypeOnConsole("\x1b");
  EXPECT_EQ(LocalKeyPoll(), "");
  hw::testing::AdvanceClock(0.5);
  EXPECT_EQ(LocalKeyPoll(), "\x1b");
}

TEST_F(ConsoleKeyboard, EscapeThenBracketTypedByHandAreTwoKeys) {
  hw::testing::TypeOnConsole("\x1b[");
  EXPECT_EQ(LocalKeyPoll(), "");
  hw::testing::AdvanceClock(0.5);
  EXPECT_EQ(Drain(), (std::vector<std::string>{"\x1b", "["}));
}

TEST_F(ConsoleKeyboard, IdleReadSettlesALoneEscape) {
  hw::testing::TypeOnConsole("\x1b");
  std::string key;
  for (int i = 0; i < 5 && key.empty(); ++i) key = LocalKeyRead();
  EXPECT_EQ(key, "\x1b");
}

TEST_F(ConsoleKeyboard, BrokenSequenceAfterItsWaitLeaksNothing) {
  hw::testing::TypeOnConsole("\x1b[1;5");
  hw::testing::AdvanceClock(0.5);
  EXPECT_EQ(LocalKeyPoll(), "");
  hw::testing::TypeOnConsole("A");
  EXPECT_EQ(Drain(), std::vector<std::string>{"A"});
}

TEST_F(ConsoleKeyboard, EveryByteGivesWellFormedKeys) {
  for (int b = 0; b < 256; ++b) hw::testing::TypeOnConsole(std::string(1, static_cast<char>(b)));
  hw::testing::AdvanceClock(1);
  for (const auto& key : Drain()) {
    ASSERT_TRUE(key.size() == 1 || (key.size() == 2 && key[0] == '\0'));
  }
}

TEST_F(ConsoleKeyboard, ArmedKeysAreTrappedAndCounted) {
  ArmHotKey(0x44, true);
  hw::testing::TypeOnConsole("a\x1b[21~b\x1b[21;5~");  // Ctrl-F10 is another key
  hw::testing::PressKey(Ext(0x44));
  hw::testing::PressKey(Ext(0x41));  // F7 not armed: an ordinary key
  EXPECT_EQ(Drain(), (std::vector<std::string>{"a", "b", Ext(0x67), Ext(0x41)}));
  EXPECT_TRUE(TakeHotKey(0x44));
  EXPECT_TRUE(TakeHotKey(0x44));
  EXPECT_FALSE(TakeHotKey(0x44));
  ArmHotKey(0x44, false);
  hw::testing::PressKey(Ext(0x44));
  EXPECT_EQ(LocalKeyPoll(), Ext(0x44));
}

TEST_F(ConsoleKeyboard, ReadReturnsOnceAfterActivityThenSleeps) {
  hw::testing::PressKey("k");
  EXPECT_EQ(LocalKeyRead(), "k");
  const double before = hw::MonotonicSeconds();
  EXPECT_EQ(LocalKeyRead(), "");  // the key was activity: no sleep yet
  EXPECT_EQ(hw::MonotonicSeconds(), before);
  hw::KeyReadDeadline(before + 7.5);  // a watchdog's next deadline
  EXPECT_EQ(LocalKeyRead(), "");  // nothing since: this one sleeps until the deadline
  EXPECT_DOUBLE_EQ(hw::MonotonicSeconds(), before + 7.5);
  EXPECT_EQ(LocalKeyRead(), "");  // no deadline: a minute at most
  EXPECT_DOUBLE_EQ(hw::MonotonicSeconds(), before + 7.5 + 60);
}

TEST_F(ConsoleKeyboard, DetachedConsoleHasNoKeyboard) {
  EXPECT_TRUE(LocalKeyboardPresent());
  hw::testing::DetachConsole();
  EXPECT_FALSE(LocalKeyboardPresent());
}

}  // namespace
