// The telnet codec: what a caller's client sends, what the door keeps as data and what it answers.
#include <gtest/gtest.h>

#include <string>

#include "driver/hardware/line/telnet.h"

namespace {

using hw::TelnetCodec;

// IAC verb option, spelled out so the table reads like the wire.
std::string Cmd(int verb, int option) {
  return std::string{static_cast<char>(255), static_cast<char>(verb), static_cast<char>(option)};
}
const int WILL = 251, WONT = 252, DO = 253, DONT = 254;
const int BINARY = 0, ECHO = 1, SGA = 3, TTYPE = 24, NAWS = 31, LINEMODE = 34;
const std::string IAC = "\xFF";

struct DecodeCase {
  const char* name;
  std::string in, data, reply;
};

// Every case starts after the door's greeting (WILL ECHO, WILL SGA, WILL BINARY, DO SGA, DO BINARY).
const DecodeCase kCases[] = {
    {"plain bytes pass", "hello", "hello", ""},
    {"agreement to our offers needs no answer",
     Cmd(DO, ECHO) + Cmd(DO, SGA) + Cmd(WILL, SGA) + Cmd(DO, BINARY) + Cmd(WILL, BINARY) + "x", "x",
     ""},
    {"other options are refused", Cmd(WILL, TTYPE) + Cmd(DO, NAWS) + Cmd(WILL, LINEMODE), "",
     Cmd(DONT, TTYPE) + Cmd(WONT, NAWS) + Cmd(DONT, LINEMODE)},
    {"the caller's own echo is refused", Cmd(WILL, ECHO), "", Cmd(DONT, ECHO)},
    {"an option asked for again is refused once",
     Cmd(WILL, TTYPE) + Cmd(WILL, TTYPE) + Cmd(DO, NAWS) + Cmd(DO, NAWS), "",
     Cmd(DONT, TTYPE) + Cmd(WONT, NAWS)},
    {"refusals of refused options are not answered", Cmd(WONT, TTYPE) + Cmd(DONT, NAWS), "", ""},
    {"a refusal of an offer just taken back", Cmd(DONT, ECHO) + Cmd(WONT, SGA), "", ""},
    {"doubled 0xFF is one data byte", "a" + IAC + IAC + "b",
     "a\xFF"
     "b",
     ""},
    {"subnegotiation is stripped",
     "a" + IAC + "\xFA\x18\x00VT100" + IAC + IAC + "x" + IAC +
         "\xF0"
         "b",
     "ab", ""},
    // No IAC SE: 512 bytes of it are dropped, then the caller's bytes are data again.
    {"an endless subnegotiation ends at 512 bytes",
     "a" + IAC + "\xFA" + std::string(512, '\x18') + "bc", "abc", ""},
    {"two-byte commands are stripped",
     "a" + IAC + "\xF1" + IAC +
         "\xF9"
         "b",
     "ab", ""},
    {"CR LF is CR", "a\r\nb", "a\rb", ""},
    {"CR NUL is CR", std::string("a\r\0b", 4), "a\rb", ""},
    {"LF alone stays", "a\nb", "a\nb", ""},
    {"CR CR LF is two CRs", "\r\r\n", "\r\r", ""},
};

TEST(Telnet, DecodeTable) {
  for (const DecodeCase& c : kCases) {
    SCOPED_TRACE(c.name);
    TelnetCodec codec;
    codec.Greeting();
    std::string data, reply;
    codec.Decode(c.in, data, reply);
    EXPECT_EQ(data, c.data);
    EXPECT_EQ(reply, c.reply);
  }
}

TEST(Telnet, AnySplitAcrossReadsGivesTheSameResult) {
  const std::string in = "ab\r\n" + Cmd(DO, ECHO) + IAC + "\xFA\x1F\x00\x50" + IAC + "\xF0" + "c" +
                         IAC + IAC + Cmd(WILL, TTYPE) + "\r" + std::string(1, '\0') + "d";
  TelnetCodec whole;
  whole.Greeting();
  std::string data, reply;
  whole.Decode(in, data, reply);
  EXPECT_EQ(data, "ab\rc\xFF\rd");
  for (std::size_t cut = 1; cut < in.size(); ++cut) {
    TelnetCodec split;
    split.Greeting();
    std::string d, r;
    split.Decode(in.substr(0, cut), d, r);
    split.Decode(in.substr(cut), d, r);
    EXPECT_EQ(d, data) << "cut at " << cut;
    EXPECT_EQ(r, reply) << "cut at " << cut;
  }
}

TEST(Telnet, GreetingOffersEchoSuppressGoAheadAndBinary) {
  TelnetCodec codec;
  EXPECT_EQ(codec.Greeting(),
            Cmd(WILL, ECHO) + Cmd(WILL, SGA) + Cmd(WILL, BINARY) + Cmd(DO, SGA) + Cmd(DO, BINARY));
}

TEST(Telnet, AnOptionTakenBackAndAskedForAgainIsAnsweredOnceEachTime) {
  TelnetCodec codec;
  codec.Greeting();
  std::string data, reply;
  codec.Decode(Cmd(DO, ECHO) + Cmd(DONT, ECHO), data, reply);
  EXPECT_EQ(reply, Cmd(WONT, ECHO));
  reply.clear();
  codec.Decode(Cmd(DO, ECHO) + Cmd(DO, ECHO), data, reply);
  EXPECT_EQ(reply, Cmd(WILL, ECHO));
}

TEST(Telnet, EncodeDoublesIacAndPadsCrOutsideBinary) {
  TelnetCodec codec;
  codec.Greeting();
  const std::string text = "a\xFF\n\rb";
  auto encode = [&codec](const std::string& in) {
    std::string out;
    codec.Encode(reinterpret_cast<const std::uint8_t*>(in.data()), in.size(), out);
    return out;
  };
  EXPECT_EQ(encode(text), "a\xFF\xFF\n\r" + std::string(1, '\0') + "b") << "binary not yet agreed";
  std::string data, reply;
  codec.Decode(Cmd(DO, BINARY), data, reply);
  EXPECT_EQ(encode(text), "a\xFF\xFF\n\rb");
}

}  // namespace
