// The rlogin codec: the client's hand-over, the NUL answer, and the window-size messages that
// never reach the door as keys; the rlogin caller's terminal field and name as the door reads them.
#include <gtest/gtest.h>

#include <string>

#include "driver/hardware/line/rlogin.h"
#include "session/rlogin_logon.h"

namespace {

using hw::RloginCodec;
using hw::RloginHandoverState;

std::string Bytes(const char* text, std::size_t size) { return std::string(text, size); }
// The window-size message of an 80 x 25 window.
const std::string kWindow = Bytes("\xFF\xFFss\x00\x19\x00\x50\x00\x00\x00\x00", 12);

struct HandoverCase {
  const char* name;
  std::string in;
  RloginHandoverState state;
  std::string client, server, terminal, data, reply;
};

const HandoverCase kHandovers[] = {
    {"RFC 1282 order", Bytes("\0alice\0bob\0ansi-bbs/38400\0", 26), RloginHandoverState::Complete,
     "alice", "bob", "ansi-bbs/38400", "", Bytes("\0", 1)},
    {"password first, tag in the name", Bytes("\0s3cret\0[DP]Carol\0xtrn=BIO\0", 27),
     RloginHandoverState::Complete, "s3cret", "[DP]Carol", "xtrn=BIO", "", Bytes("\0", 1)},
    {"empty fields", Bytes("\0\0\0\0", 4), RloginHandoverState::Complete, "", "", "", "",
     Bytes("\0", 1)},
    {"keys typed ahead are data", Bytes("\0a\0b\0t\0Q\r", 9), RloginHandoverState::Complete, "a",
     "b", "t", "Q\r", Bytes("\0", 1)},
    {"not yet complete", Bytes("\0alice\0bob\0ansi", 15), RloginHandoverState::Waiting, "alice",
     "bob", "ansi", "", ""},
    {"a telnet client is no rlogin client", "\xFF\xFD\x01hello\0\0\0",
     RloginHandoverState::Malformed, "", "", "", "", ""},
    {"no end within 512 bytes", Bytes("\0", 1) + std::string(600, 'A'),
     RloginHandoverState::TooLong, std::string(511, 'A'), "", "", "", ""},
};

TEST(Rlogin, HandoverTable) {
  for (const HandoverCase& c : kHandovers) {
    SCOPED_TRACE(c.name);
    RloginCodec codec;
    std::string data, reply;
    codec.Decode(c.in, data, reply);
    EXPECT_EQ(codec.State(), c.state);
    EXPECT_EQ(codec.Handover().clientUser, c.client);
    EXPECT_EQ(codec.Handover().serverUser, c.server);
    EXPECT_EQ(codec.Handover().terminal, c.terminal);
    EXPECT_EQ(data, c.data);
    EXPECT_EQ(reply, c.reply);
  }
}

struct DataCase {
  const char* name;
  std::string in, data;
};

const DataCase kData[] = {
    {"plain keys", "hello\r", "hello\r"},
    {"a window-size message is no key", "a" + kWindow + "b", "ab"},
    {"two in a row", kWindow + kWindow + "Q", "Q"},
    {"0xFF not followed by the marker stays",
     "\xFF"
     "a\xFF\xFF"
     "b",
     "\xFF"
     "a\xFF\xFF"
     "b"},
    {"a third 0xFF before the marker", "\xFF" + kWindow + "x",
     "\xFF"
     "x"},
    {"FF FF s and another byte", "\xFF\xFFsx", "\xFF\xFFsx"},
    {"the size bytes may hold the marker's bytes",
     Bytes("\xFF\xFFss\xFF\xFFss\xFF\xFFss", 12) + "z", "z"},
};

TEST(Rlogin, WindowSizeMessagesAreTakenOutOfAnySplit) {
  const std::string handover = Bytes("\0a\0b\0ansi\0", 10);
  for (const DataCase& c : kData) {
    SCOPED_TRACE(c.name);
    const std::string wire = handover + c.in;
    for (std::size_t cut = 0; cut <= wire.size(); ++cut) {
      for (std::size_t step : {std::size_t{1}, std::size_t{3}, wire.size() + 1}) {
        RloginCodec codec;
        std::string data, reply;
        codec.Decode(wire.substr(0, cut), data, reply);
        for (std::size_t at = cut; at < wire.size(); at += step)
          codec.Decode(wire.substr(at, step), data, reply);
        ASSERT_EQ(data, c.data) << "cut at " << cut << ", then " << step << " bytes a read";
        ASSERT_EQ(reply, Bytes("\0", 1));
      }
    }
  }
}

TEST(Rlogin, NothingIsTakenAfterARefusedHandover) {
  RloginCodec codec;
  std::string data, reply;
  codec.Decode("GET / HTTP/1.0\r\n", data, reply);
  codec.Decode(Bytes("\0a\0b\0c\0", 8), data, reply);
  EXPECT_EQ(codec.State(), RloginHandoverState::Malformed);
  EXPECT_EQ(data, "");
  EXPECT_EQ(reply, "");
}

struct TerminalCase {
  const char* field;
  bool ansi;
  const char* speed;
};

const TerminalCase kTerminals[] = {
    {"ansi-bbs/38400", true, "38400"},
    {"xterm-256color/9600", true, "9600"},
    {"vt100", true, ""},
    {"xtrn=BIO", true, ""},
    {"", true, ""},
    {"dumb/2400", false, "2400"},
    {"TTY", false, ""},
    {"ansi/0", true, ""},
    {"ansi/fast", true, ""},
    {"ansi/1234567890", true, ""},
    {"ansi/0019200", true, "19200"},
};

TEST(Rlogin, TerminalFieldGivesAnsiAndSpeed) {
  for (const TerminalCase& c : kTerminals) {
    SCOPED_TRACE(c.field);
    const RloginTerminal terminal = ReadRloginTerminal(c.field);
    EXPECT_EQ(terminal.ansi, c.ansi);
    EXPECT_EQ(terminal.speed, c.speed);
  }
}

TEST(Rlogin, ShownNameHasNoControlBytesAndAnEnd) {
  EXPECT_EQ(RloginShownName("  Alice\x1b[2J Smith\x07 "), "Alice[2J Smith");
  EXPECT_EQ(RloginShownName(std::string(100, 'x')), std::string(40, 'x'));
  EXPECT_EQ(RloginShownName("\x01\x02"), "");
}

}  // namespace
