// What a caller's terminal sends that is no key of its own, taken out before the UART sees it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/hardware/line/caller_keys.h"

namespace {

constexpr double kWait = hw::kCallerSequenceWait;

struct Arrival {
  double at;  // seconds
  std::string bytes;
};

// Each arrival is one read from the line; the door looks whenever a held sequence's wait runs
// out, as the machine wakes for it. The result is what the door's keys are.
std::string Filtered(const std::vector<Arrival>& arrivals) {
  hw::CallerKeyFilter filter;
  std::string out;
  for (const Arrival& a : arrivals) {
    filter.Expire(a.at, out);
    filter.Filter(a.bytes, a.at, out);
  }
  filter.Expire(arrivals.back().at + 10 * kWait, out);
  return out;
}

// The bytes one at a time, `gap` seconds apart.
std::vector<Arrival> Paced(const std::string& bytes, double gap) {
  std::vector<Arrival> arrivals;
  for (std::size_t i = 0; i < bytes.size(); ++i)
    arrivals.push_back({gap * static_cast<double>(i), bytes.substr(i, 1)});
  return arrivals;
}

const std::string kEsc = "\x1b";
const double kSoon = kWait / 5, kLate = kWait * 4;

TEST(CallerKeys, WhatIsAKeyAndWhatIsNot) {
  const struct {
    const char* what;
    std::vector<Arrival> arrivals;
    std::string keys;
  } cases[] = {
      {"Enter with its line feed", {{0, "ab\r\ncd"}}, "ab\rcd"},
      {"Enter with a NUL", {{0, std::string("a\r\0b", 4)}}, "a\rb"},
      {"the line feed in the next read", {{0, "a\r"}, {kLate, "\nb"}}, "a\rb"},
      {"a lone line feed stays", {{0, "a\n\nb"}}, "a\n\nb"},
      {"two Enters", {{0, "\r\r\n"}}, "\r\r"},
      {"an arrow key is one Esc", {{0, "\x1b[AQ\r"}}, kEsc + "Q\r"},
      {"with a modifier", {{0, "\x1b[1;5CQ"}}, kEsc + "Q"},
      {"F5", {{0, "\x1b[15~x"}}, kEsc + "x"},
      {"F1 (SS3)", {{0, "\x1bOPx"}}, kEsc + "x"},
      {"Shift-F1 with xterm's SS3 modifier", {{0, "\x1bO2Px"}}, kEsc + "x"},
      {"the Linux console's F1", {{0, "\x1b[[Ax"}}, kEsc + "x"},
      {"Alt+x", {{0, "\x1bxy"}}, kEsc + "y"},
      {"Esc and Q bundled in one read: one Esc", {{0, "\x1bQ"}}, kEsc},
      {"a lone Esc", {{0, "\x1b"}}, kEsc},
      {"two Escs", {{0, "\x1b\x1b"}}, kEsc + kEsc},
      {"Esc, then [A in the next read soon after", {{0, "a\x1b"}, {kSoon, "[A"}}, "a" + kEsc},
      {"Esc, then [ typed after the wait", {{0, "a\x1b"}, {kLate, "[A"}}, "a" + kEsc + "[A"},
      {"a sequence split inside its parameters", {{0, "\x1b[1;"}, {kSoon, "5Cq"}}, kEsc + "q"},
      {"a stray Esc [ and typing after the wait", {{0, "\x1b["}, {kLate, "12;B"}}, kEsc + "12;B"},
      {"Esc O and Enter after the wait", {{0, "\x1bO"}, {kLate, "\r"}}, kEsc + "\r"},
      {"Esc O and Enter in the next read soon after", {{0, "\x1bO"}, {kSoon, "\r\n"}}, kEsc + "\r"},
      {"broken off by a control byte, which counts", {{0, "\x1b[12\rq"}}, kEsc + "\rq"},
      {"Esc and XON in one read", {{0, "\x1b\x11"}}, kEsc + "\x11"},
      {"XOFF inside a sequence", {{0, "\x1b[1\x13;5C"}}, kEsc + "\x13;5C"},
      {"Esc O, then XON in the next read", {{0, "\x1bO"}, {kSoon, "\x11"}}, kEsc + "\x11"},
      {"DEL after Esc is Backspace still", {{0, "\x1b\x7f"}}, kEsc + "\x7f"},
      {"a character above 127 after Esc", {{0, "\x1b[\xc3\xa9"}}, kEsc + "\xc3\xa9"},
      {"a sequence far longer than any key, swallowed whole",
       {{0, "\x1b[" + std::string(100, '1') + "mx"}},
       kEsc + "x"},
      {"the same, spread over many reads",
       {{0, "\x1b["},
        {kSoon, std::string(300, ';')},
        {2 * kSoon, std::string(300, '7')},
        {3 * kSoon, "~x"}},
       kEsc + "x"},
      {"Up then F1 at 2400 baud", Paced("\x1b[A\x1bOP", 0.0042), kEsc + kEsc},
      {"a position report no one asked for is no key", {{0, "\x1b[24;2R"}}, ""},
      {"one that only looks like a report is a key", {{0, "\x1b[1;2;3R"}}, kEsc},
  };
  for (const auto& c : cases) { EXPECT_EQ(Filtered(c.arrivals), c.keys) << c.what; }
}

TEST(CallerKeys, ASequenceIsHeldUntilItsWaitRunsOutAndNoLonger) {
  hw::CallerKeyFilter filter;
  std::string out;
  filter.Filter("\x1b", 1.0, out);
  EXPECT_EQ(filter.Deadline(), 1.0 + kWait);
  filter.Expire(1.0 + kWait / 2, out);
  EXPECT_EQ(out, "") << "still waiting for the rest";
  filter.Filter("[", 1.0 + kWait / 2, out);
  EXPECT_EQ(filter.Deadline(), 1.0 + kWait * 1.5) << "each byte that carries it on waits afresh";
  filter.Expire(1.0 + kWait * 1.5, out);
  EXPECT_EQ(out, kEsc);
  EXPECT_EQ(filter.Deadline(), 0);
  // Bytes read late, before the door looked, still finish what they belong to.
  filter.Filter("\x1b", 5.0, out);
  filter.Filter("[B", 9.0, out);
  EXPECT_EQ(out, kEsc + kEsc);
  EXPECT_EQ(filter.Deadline(), 0);
}

TEST(CallerKeys, TheCursorReportAskedForIsKeptAndNeverAKey) {
  const std::string bytes = "x\x1b[12;3Ry";
  // In one read, and byte by byte as a slow line brings it.
  for (const auto& arrivals : {std::vector<Arrival>{{0, bytes}}, Paced(bytes, kSoon)}) {
    hw::CallerKeyFilter filter;
    filter.ExpectCursorReport();
    std::string out;
    for (const Arrival& a : arrivals) {
      filter.Expire(a.at, out);
      filter.Filter(a.bytes, a.at, out);
    }
    EXPECT_EQ(out, "xy");  // keys typed around the report are kept
    int row = 0, column = 0;
    ASSERT_TRUE(filter.CursorReported(row, column));
    EXPECT_EQ(row, 12);
    EXPECT_EQ(column, 3);
  }
}

}  // namespace
