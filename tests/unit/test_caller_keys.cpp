// What a caller's terminal sends that is no key, taken out before the UART sees it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/hardware/line/caller_keys.h"

namespace {

// Each arrival is one read from the line; the result is what the door's keys are.
std::string Filtered(const std::vector<std::string>& arrivals) {
  hw::CallerKeyFilter filter;
  std::string out;
  for (const std::string& bytes : arrivals) filter.Filter(bytes, out);
  return out;
}

TEST(CallerKeys, WhatIsAKeyAndWhatIsNot) {
  const struct {
    std::vector<std::string> arrivals;
    std::string keys;
  } cases[] = {
      {{"ab\r\ncd"}, "ab\rcd"},                    // Enter with its line feed
      {{std::string("a\r\0b", 4)}, "a\rb"},        // Enter with a NUL
      {{"a\r", "\nb"}, "a\rb"},                    // the line feed in the next read
      {{"a\n\nb"}, "a\n\nb"},                      // a lone line feed stays
      {{"\r\r\n"}, "\r\r"},                        // two Enters
      {{"\x1b[AQ\r"}, "Q\r"},                      // an arrow key
      {{"\x1b[1;5CQ"}, "Q"},                       // with a modifier
      {{"\x1b[15~x"}, "x"},                        // F5
      {{"\x1bOPx"}, "x"},                          // F1 (SS3)
      {{"\x1bxy"}, "y"},                           // Alt+x
      {{"\x1b"}, "\x1b"},                          // a lone Esc
      {{"a\x1b", "[A"}, "a\x1b[A"},                // Esc at the end of a read is lone
      {{"\x1b[1;", "5Cq"}, "q"},                   // a sequence split across reads
      {{"\x1b[12\rq"}, "\rq"},                     // broken off by a control byte
      {{"\x1b[24;2R"}, ""},                        // a position report no one asked for
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Filtered(c.arrivals), c.keys) << testing::PrintToString(c.arrivals);
  }
}

TEST(CallerKeys, TheCursorReportAskedForIsKeptAndNeverAKey) {
  hw::CallerKeyFilter filter;
  int row = 0, column = 0;
  filter.ExpectCursorReport();
  std::string out;
  filter.Filter("x\x1b[12;", out);
  EXPECT_FALSE(filter.CursorReported(row, column));
  filter.Filter("3Ry", out);
  EXPECT_EQ(out, "xy");  // keys typed around the report are kept
  ASSERT_TRUE(filter.CursorReported(row, column));
  EXPECT_EQ(row, 12);
  EXPECT_EQ(column, 3);
}

}  // namespace
