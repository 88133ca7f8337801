// Callers on UTF-8 terminals: code page 437 bytes leave the wire as UTF-8, and a UTF-8
// character typed by such a caller is one ignored key.
#include <gtest/gtest.h>

#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "driver/hardware/line/line_charset.h"
#include "driver/door_clock.h"
#include "driver/machine.h"
#include "driver/serial_port.h"
#include "session/session_state.h"
#include "terminal/line_input.h"
#include "tests/unit/door_test_fixture.h"

namespace {

// Bytes 128..255 as the published code page 437 mapping gives them in UTF-8 (0xFF is U+00A0).
const char* const kPublishedCp437[128] = {
    "\xC3\x87",     "\xC3\xBC",     "\xC3\xA9",     "\xC3\xA2",     "\xC3\xA4",     "\xC3\xA0",
    "\xC3\xA5",     "\xC3\xA7",     "\xC3\xAA",     "\xC3\xAB",     "\xC3\xA8",     "\xC3\xAF",
    "\xC3\xAE",     "\xC3\xAC",     "\xC3\x84",     "\xC3\x85",     "\xC3\x89",     "\xC3\xA6",
    "\xC3\x86",     "\xC3\xB4",     "\xC3\xB6",     "\xC3\xB2",     "\xC3\xBB",     "\xC3\xB9",
    "\xC3\xBF",     "\xC3\x96",     "\xC3\x9C",     "\xC2\xA2",     "\xC2\xA3",     "\xC2\xA5",
    "\xE2\x82\xA7", "\xC6\x92",     "\xC3\xA1",     "\xC3\xAD",     "\xC3\xB3",     "\xC3\xBA",
    "\xC3\xB1",     "\xC3\x91",     "\xC2\xAA",     "\xC2\xBA",     "\xC2\xBF",     "\xE2\x8C\x90",
    "\xC2\xAC",     "\xC2\xBD",     "\xC2\xBC",     "\xC2\xA1",     "\xC2\xAB",     "\xC2\xBB",
    "\xE2\x96\x91", "\xE2\x96\x92", "\xE2\x96\x93", "\xE2\x94\x82", "\xE2\x94\xA4", "\xE2\x95\xA1",
    "\xE2\x95\xA2", "\xE2\x95\x96", "\xE2\x95\x95", "\xE2\x95\xA3", "\xE2\x95\x91", "\xE2\x95\x97",
    "\xE2\x95\x9D", "\xE2\x95\x9C", "\xE2\x95\x9B", "\xE2\x94\x90", "\xE2\x94\x94", "\xE2\x94\xB4",
    "\xE2\x94\xAC", "\xE2\x94\x9C", "\xE2\x94\x80", "\xE2\x94\xBC", "\xE2\x95\x9E", "\xE2\x95\x9F",
    "\xE2\x95\x9A", "\xE2\x95\x94", "\xE2\x95\xA9", "\xE2\x95\xA6", "\xE2\x95\xA0", "\xE2\x95\x90",
    "\xE2\x95\xAC", "\xE2\x95\xA7", "\xE2\x95\xA8", "\xE2\x95\xA4", "\xE2\x95\xA5", "\xE2\x95\x99",
    "\xE2\x95\x98", "\xE2\x95\x92", "\xE2\x95\x93", "\xE2\x95\xAB", "\xE2\x95\xAA", "\xE2\x94\x98",
    "\xE2\x94\x8C", "\xE2\x96\x88", "\xE2\x96\x84", "\xE2\x96\x8C", "\xE2\x96\x90", "\xE2\x96\x80",
    "\xCE\xB1",     "\xC3\x9F",     "\xCE\x93",     "\xCF\x80",     "\xCE\xA3",     "\xCF\x83",
    "\xC2\xB5",     "\xCF\x84",     "\xCE\xA6",     "\xCE\x98",     "\xCE\xA9",     "\xCE\xB4",
    "\xE2\x88\x9E", "\xCF\x86",     "\xCE\xB5",     "\xE2\x88\xA9", "\xE2\x89\xA1", "\xC2\xB1",
    "\xE2\x89\xA5", "\xE2\x89\xA4", "\xE2\x8C\xA0", "\xE2\x8C\xA1", "\xC3\xB7",     "\xE2\x89\x88",
    "\xC2\xB0",     "\xE2\x88\x99", "\xC2\xB7",     "\xE2\x88\x9A", "\xE2\x81\xBF", "\xC2\xB2",
    "\xE2\x96\xA0", "\xC2\xA0",
};

std::string Encoded(const std::string& door) {
  std::string out;
  hw::Utf8LineCodec::Encode(reinterpret_cast<const std::uint8_t*>(door.data()), door.size(), out);
  return out;
}

TEST(LineCharset, EveryHighByteLeavesAsItsPublishedCharacter) {
  for (int b = 128; b < 256; ++b)
    EXPECT_EQ(Encoded(std::string(1, static_cast<char>(b))), kPublishedCp437[b - 128])
        << "byte " << b;
}

TEST(LineCharset, AsciiAnsiAndControlBytesPassUnchanged) {
  const std::string door = "\x1b[1;37;40mHi\n\r\b \b\a\x1b[2J";
  EXPECT_EQ(Encoded(door), door);
  // The graph's middle line and scale rule.
  EXPECT_EQ(Encoded("\xC4\xC2\xB3"), "─┬│");
}

std::string Decoded(const std::string& caller) {
  hw::Utf8LineCodec codec;
  std::string keys;
  codec.Decode(caller, keys);
  return keys;
}

// Whatever glyph the door shows, a UTF-8 caller can type back: the two- and three-byte ones alike.
TEST(LineCharset, EveryGlyphTypedBecomesItsOwnByte) {
  for (int b = 128; b < 256; ++b)
    EXPECT_EQ(Decoded(kPublishedCp437[b - 128]), std::string(1, static_cast<char>(b)))
        << "byte " << b;
}

TEST(LineCharset, TypedCharactersBecomeOneKeyEach) {
  struct Case {
    std::vector<std::string> reads;  // as the caller's bytes arrive
    std::string keys;
  } cases[] = {
      {{"a\xC3\xA9"
        "b"},
       "a\x82"
       "b"},  // é has a code page 437 byte
      {{"\xE2\x82\xAC\r"}, "\xFE\r"},  // € has none: still one key
      {{"\xC3", "\xA9"}, "\x82"},  // split across two reads
      {{"\xF0\x9F\x98\x80"
        "x"},
       "\xFE"
       "x"},  // four-byte character
      {{"\xE2\x82"
        "A"},
       "\xFE"
       "A"},  // cut short by ASCII
      {{"\x80\xBF"}, "\xFE\xFE"},  // stray continuation bytes
      // Characters whose only byte is below 128 are no keys of their own: no DEL, no ";".
      {{"\xE2\x8C\x82"
        "a"},
       "\xFE"
       "a"},  // the house glyph of DEL
      {{"\xE2\x98\xBA"}, "\xFE"},  // the smiley of byte 1
      {{"\xC0\xBB"
        "1"},
       "\xFE"
       "1"},  // ";" overlong in two bytes
      {{"\xE0\x80\xBB"}, "\xFE"},  // and in three
      {{"\xC0\x8D"}, "\xFE"},  // CR overlong
  };
  for (const auto& c : cases) {
    hw::Utf8LineCodec codec;
    std::string keys;
    for (const auto& read : c.reads) codec.Decode(read, keys);
    EXPECT_EQ(keys, c.keys);
  }
}

// The whole way through a socket: what the caller's terminal receives and what a prompt keeps.
class Utf8Caller : public door_test::DoorTest {
 protected:
  void SetUp() override {
    DoorTest::SetUp();
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sockets_), 0);
    setenv("TRIWAVES_CHARSET", "utf8", 1);
    setenv("TRIWAVES_TELNET", "0", 1);
    unsetenv("TRIWAVES_LINE");
    ASSERT_EQ(ConnectCallerLine(1, "fd:" + std::to_string(sockets_[0])), 0);
    OpenPort(1, 0, 8, 0, 38400, 3);
    Session.LocalOnly = 0;
    Caller(AnsiFlag) = "TRUE";
    Session.EndTime = static_cast<float>(ClockSeconds() + 3600);
  }
  void TearDown() override {
    unsetenv("TRIWAVES_CHARSET");
    unsetenv("TRIWAVES_TELNET");
    DoorTest::TearDown();
    close(sockets_[1]);
  }
  std::string CallerReceives() {
    std::string got;
    char buffer[4096];
    pollfd fd{sockets_[1], POLLIN, 0};
    while (poll(&fd, 1, 200) > 0) {
      ssize_t n = read(sockets_[1], buffer, sizeof buffer);
      if (n <= 0) break;
      got.append(buffer, static_cast<std::size_t>(n));
    }
    return got;
  }
  int sockets_[2] = {-1, -1};
};

TEST_F(Utf8Caller, GraphLinesArriveAsBoxDrawingCharacters) {
  SendString("\xB3 \xC4\xC4\xC2");
  FlushInput();  // any later wait writes the line out; make one now
  hw::MachineSleep(0);
  EXPECT_EQ(CallerReceives(), "│ ──┬");
}

TEST_F(Utf8Caller, AccentedCharacterAtAPromptLeavesTheAnswerUnchanged) {
  door_test::WhenDoorWaits({[this] {
    const std::string typed =
        "ab\xC3\xA9\xE2\x82\xAC"
        "c\r";
    ASSERT_EQ(write(sockets_[1], typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
  }});
  LineInput();
  EXPECT_EQ(Session.Answer, "abc");
}

}  // namespace
